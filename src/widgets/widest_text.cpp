#include "widgets/widest_text.h"

#include <cmath>

namespace vestamor {

namespace {

// How far under the widest sum a text may come and still be shaped: kerning and rounding move
// a short text's width by a pixel or two, never more.
constexpr qreal kSlack = 3.0;
// Candidates are thinned out in batches so that a long list stays cheap to hold.
constexpr int kBatch = 256;

}  // namespace

WidestText::WidestText(const QFont& font) : metrics_(font), exact_(font) {
    ascii_.fill(-1);
    evenDigits_ = true;
    for (char d = '1'; d <= '9'; ++d)
        evenDigits_ = evenDigits_ && metrics_.horizontalAdvance(QLatin1Char(d)) == metrics_.horizontalAdvance(QLatin1Char('0'));
}

qreal WidestText::advanceSum(const QString& text) {
    qreal sum = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < ascii_.size()) {
            qreal& a = ascii_[u];
            if (a < 0)
                a = metrics_.horizontalAdvance(ch);
            sum += a;
            continue;
        }
        auto it = others_.find(u);
        if (it == others_.end())
            it = others_.insert(u, metrics_.horizontalAdvance(ch));
        sum += it.value();
    }
    return sum;
}

void WidestText::add(const QString& text) {
    if (text.isEmpty())
        return;
    const qreal sum = advanceSum(text);
    if (sum + kSlack < estimate_)
        return;
    estimate_ = std::max(estimate_, sum);
    QString key = text;
    if (evenDigits_)
        for (QChar& ch : key)
            if (ch.unicode() >= '1' && ch.unicode() <= '9')
                ch = QLatin1Char('0');
    candidates_.insert(key, sum);
    if (candidates_.size() >= kBatch)
        prune();
}

void WidestText::prune() {
    for (auto it = candidates_.begin(); it != candidates_.end();)
        it = it.value() + kSlack < estimate_ ? candidates_.erase(it) : std::next(it);
    // Still many near the top: shape them now and keep only the result.
    if (candidates_.size() >= kBatch / 2) {
        for (auto it = candidates_.cbegin(); it != candidates_.cend(); ++it)
            shaped_ = std::max(shaped_, exact_.horizontalAdvance(it.key()));
        candidates_.clear();
    }
}

int WidestText::width() const {
    int widest = shaped_;
    for (auto it = candidates_.cbegin(); it != candidates_.cend(); ++it)
        if (it.value() + kSlack >= estimate_)
            widest = std::max(widest, exact_.horizontalAdvance(it.key()));
    // The sum of advances is the width before kerning, which only ever draws characters closer;
    // taking the larger of both never shows a value cut.
    return std::max(widest, static_cast<int>(std::ceil(estimate_)));
}

bool ReadsAsNumber(const QString& text) {
    bool digit = false;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= '0' && u <= '9')
            digit = true;
        else if (u != '-' && u != '+' && u != '.' && u != ':' && u != '/' && u != ' ')
            return false;
    }
    return digit;
}

}  // namespace vestamor
