/*
 * Reads the update service's JSON reply into TUpdateParam. A strict reader keeps every top-level
 * member in order, with its raw text. ReadMembers applies the wrapper rule first. ParseJsonValues
 * folds the members into name and value pairs, where a later duplicate (letter case ignored)
 * replaces an earlier one. ParseUpdateReply takes only an object that names a version and builds
 * every field from those pairs. Numbers become text by rounding to the nearest whole number,
 * halves to even, within 32 bits; the ad and install items are cut up by tag and separator.
 */
#include "update/update_reply.h"

#include <algorithm>
#include <limits>

namespace vestamor {

namespace {

// The service's reply is small and flat, but it comes from the network: nesting deeper than
// this is refused rather than risking the stack.
constexpr int kMaxDepth = 256;

// Literal covers null, true and false; their text by the reply rules is empty.
enum class JsonKind { String, Number, Array, Object, Literal };

// One top-level member as read: its value as text by the reply rules, and what it was.
struct JsonMember {
    QString name;
    QString text;
    JsonKind kind = JsonKind::Literal;
    QString raw;  // the value's JSON text as sent
};

// A strict JSON reader that keeps what QJsonDocument throws away and the reply rules need:
// every top-level member in order (duplicates included) and the exact text of each number.
class JsonReader {
public:
    // Only a reference to the text is kept, so the text must outlive the reader; ReadMembers's
    // local copy does.
    explicit JsonReader(const QString& text) : text_(text) {}

    // Any JSON value is accepted as the document, but members are collected only from a top-level
    // object. Anything other than blanks after the value fails the read, so "{}x" is refused.
    // isObject is set from the first character before the read, so it can be true for a document
    // that then fails.
    bool readDocument(QList<JsonMember>& members, bool& isObject) {
        skipSpace();
        isObject = peek() == u'{';
        if (isObject) {
            if (!readTopObject(members))
                return false;
        } else {
            JsonKind kind;
            if (!readValue(kind, nullptr, 0))
                return false;
        }
        skipSpace();
        return pos_ == text_.size();
    }

private:
    // At the end this gives a null QChar, which matches none of the characters callers test for,
    // so they need no separate end check.
    QChar peek() const { return pos_ < text_.size() ? text_.at(pos_) : QChar(); }
    bool atEnd() const { return pos_ >= text_.size(); }

    // Only the four JSON blanks are skipped; any other whitespace fails the read at the next
    // token.
    void skipSpace() {
        while (!atEnd()) {
            const char16_t c = text_.at(pos_).unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++pos_;
        }
    }

    bool expect(char16_t c) {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }

    // Called with pos_ on the '{'. Values are read at depth 1 so that nesting inside them counts
    // against kMaxDepth.
    bool readTopObject(QList<JsonMember>& members) {
        ++pos_;  // '{'
        skipSpace();
        if (expect(u'}'))
            return true;
        for (;;) {
            skipSpace();
            QString name;
            if (peek() != u'"' || !readString(&name))
                return false;
            skipSpace();
            if (!expect(u':'))
                return false;
            skipSpace();
            // Taken after the blanks are skipped, so raw runs from the value's first character to
            // just past its last.
            const qsizetype start = pos_;
            JsonKind kind;
            QString decoded;
            if (!readValue(kind, &decoded, 1))
                return false;
            const QString raw = text_.mid(start, pos_ - start);
            // Duplicate names are appended, not merged; which one counts is decided by LastMember
            // and ParseJsonValues.
            members.append({name, valueText(kind, decoded, raw), kind, raw});
            skipSpace();
            if (expect(u'}'))
                return true;
            if (!expect(u','))
                return false;
        }
    }

    // Strings give their decoded text, and numbers the rounded whole-number text of
    // JsonNumberText, which is empty out of 32-bit range. Arrays and objects give their compacted
    // JSON text, and literals give empty text.
    static QString valueText(JsonKind kind, const QString& decoded, const QString& raw) {
        switch (kind) {
        case JsonKind::String:
            return decoded;
        case JsonKind::Number:
            return JsonNumberText(raw);
        case JsonKind::Array:
        case JsonKind::Object:
            return compact(raw);
        case JsonKind::Literal:
            break;
        }
        return QString();
    }

    // The value's JSON text without the blanks between tokens; strings are kept as written.
    static QString compact(const QString& raw) {
        QString out;
        out.reserve(raw.size());
        bool inString = false;
        bool escaped = false;
        // Blanks inside strings are kept; escaped stops \" from ending a string. Example: [ 1, "a
        // b" ] becomes [1,"a b"].
        for (const QChar ch : raw) {
            const char16_t c = ch.unicode();
            if (inString) {
                out.append(ch);
                if (escaped)
                    escaped = false;
                else if (c == u'\\')
                    escaped = true;
                else if (c == u'"')
                    inString = false;
            } else if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                continue;
            } else {
                out.append(ch);
                // A quote outside a string opens one.
                inString = c == u'"';
            }
        }
        return out;
    }

    // readContainer passes depth + 1 to each element, so a value nested deeper than kMaxDepth
    // containers fails here instead of recursing further.
    bool readValue(JsonKind& kind, QString* decoded, int depth) {
        if (depth > kMaxDepth)
            return false;
        const QChar c = peek();
        if (c == u'"') {
            kind = JsonKind::String;
            return readString(decoded);
        }
        if (c == u'{') {
            kind = JsonKind::Object;
            return readContainer(u'}', true, depth);
        }
        if (c == u'[') {
            kind = JsonKind::Array;
            return readContainer(u']', false, depth);
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            kind = JsonKind::Number;
            return readNumber();
        }
        kind = JsonKind::Literal;
        // Only the word itself is matched; whatever follows is left to the caller's check for ','
        // or the closing bracket, so "truex" fails there.
        for (const QLatin1String word : {QLatin1String("null"), QLatin1String("true"), QLatin1String("false")}) {
            if (QStringView(text_).mid(pos_, word.size()) == word) {
                pos_ += word.size();
                return true;
            }
        }
        return false;
    }

    // Called with pos_ on the opening bracket. Nested names and values are checked for syntax only
    // and not kept, as nullptr is passed on.
    bool readContainer(char16_t close, bool isObject, int depth) {
        ++pos_;
        skipSpace();
        if (expect(close))
            return true;
        for (;;) {
            skipSpace();
            if (isObject) {
                if (peek() != u'"' || !readString(nullptr))
                    return false;
                skipSpace();
                if (!expect(u':'))
                    return false;
                skipSpace();
            }
            JsonKind kind;
            if (!readValue(kind, nullptr, depth + 1))
                return false;
            skipSpace();
            if (expect(close))
                return true;
            if (!expect(u','))
                return false;
        }
    }

    static int hexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // Called with pos_ on the opening quote; on success pos_ is just past the closing quote. Raw
    // characters below 0x20 fail, as JSON requires; out may be null to only check the syntax.
    bool readString(QString* out) {
        ++pos_;  // opening quote
        for (;;) {
            if (atEnd())
                return false;
            const QChar ch = text_.at(pos_++);
            const char16_t c = ch.unicode();
            if (c == u'"')
                return true;
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                if (out)
                    out->append(ch);
                continue;
            }
            if (atEnd())
                return false;
            const char16_t e = text_.at(pos_++).unicode();
            char16_t decodedChar = 0;
            switch (e) {
            case u'"': decodedChar = u'"'; break;
            case u'\\': decodedChar = u'\\'; break;
            case u'/': decodedChar = u'/'; break;
            case u'b': decodedChar = u'\b'; break;
            case u'f': decodedChar = u'\f'; break;
            case u'n': decodedChar = u'\n'; break;
            case u'r': decodedChar = u'\r'; break;
            case u't': decodedChar = u'\t'; break;
            case u'u': {
                if (pos_ + 4 > text_.size())
                    return false;
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexDigit(text_.at(pos_++).unicode());
                    if (d < 0)
                        return false;
                    code = code * 16 + d;
                }
                decodedChar = static_cast<char16_t>(code);
                break;
            }
            default:
                return false;
            }
            if (out)
                out->append(QChar(decodedChar));
        }
    }

    bool isDigit() const {
        const QChar c = peek();
        return c >= u'0' && c <= u'9';
    }

    // Follows the JSON number grammar. "01" reads only the "0", and the "1" then fails the
    // caller's separator check. "1." and "1e" fail here, since a fraction or an exponent needs at
    // least one digit.
    bool readNumber() {
        expect(u'-');
        if (expect(u'0')) {
            // no leading zeros
        } else if (isDigit()) {
            while (isDigit())
                ++pos_;
        } else {
            return false;
        }
        if (expect(u'.')) {
            if (!isDigit())
                return false;
            while (isDigit())
                ++pos_;
        }
        if (peek() == u'e' || peek() == u'E') {
            ++pos_;
            if (peek() == u'+' || peek() == u'-')
                ++pos_;
            if (!isDigit())
                return false;
            while (isDigit())
                ++pos_;
        }
        return true;
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

}  // namespace

// The first name that matches with letter case ignored wins. A missing name and an empty value
// both give an empty string.
QString JsonValue(const TJsonValues& values, const QString& name) {
    for (const auto& [key, value] : values) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

// Exactly one leading byte order mark is dropped; invalid UTF-8 is left to fromUtf8's replacement
// characters.
QString DecodeReplyBody(const QByteArray& body) {
    QString text = QString::fromUtf8(body);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Rounds exactly on the decimal text: a double would misplace halves such as
// 2.50000000000000001.
QString JsonNumberText(const QString& number) {
    // All digits go into one string, and pointPos counts how many lie before the decimal point;
    // the exponent then shifts pointPos. Example "1.25e1": digits "125", pointPos 1 + 1 = 2.
    qsizetype i = 0;
    const bool negative = number.startsWith(u'-');
    if (negative)
        ++i;
    QString digits;
    qsizetype pointPos = 0;  // digits before the decimal point
    while (i < number.size() && number.at(i).isDigit()) {
        digits.append(number.at(i++));
        ++pointPos;
    }
    if (i < number.size() && number.at(i) == u'.') {
        ++i;
        while (i < number.size() && number.at(i).isDigit())
            digits.append(number.at(i++));
    }
    if (i < number.size() && (number.at(i) == u'e' || number.at(i) == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < number.size() && (number.at(i) == u'+' || number.at(i) == u'-'))
            expNegative = number.at(i++) == u'-';
        qint64 exponent = 0;
        while (i < number.size() && number.at(i).isDigit()) {
            // Anything past a few thousand already pushes every digit out of range or to zero.
            exponent = std::min<qint64>(exponent * 10 + number.at(i++).digitValue(), 1'000'000);
        }
        pointPos += expNegative ? -exponent : exponent;
    }
    // Leading zeros carry no value; dropping them keeps the digit count honest.
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == u'0')
        ++lead;
    digits.remove(0, lead);
    // Example "0.07": digits "007", pointPos 1; dropping two zeros leaves "7" with pointPos -1, a
    // value below 0.1.
    pointPos -= lead;
    // Every zero spelling, such as "-0" or "0.000", gives "0" without a sign.
    if (digits.isEmpty())
        return QStringLiteral("0");

    // More than ten digits before the point is beyond 32 bits whatever the fraction.
    if (pointPos > 10)
        return QString();
    // Missing places are padded with zeros: "5e3" has digits "5" and pointPos 4, so intDigits is
    // "5000". Because pointPos is at most 10, whole fits in qint64.
    const qsizetype intLen = std::max<qsizetype>(pointPos, 0);
    QString intDigits = digits.left(intLen);
    while (intDigits.size() < intLen)
        intDigits.append(u'0');
    qint64 whole = intDigits.isEmpty() ? 0 : intDigits.toLongLong();

    // Compare the fraction with one half.
    int vsHalf = -1;  // below
    // A fraction is looked at only when the point lies inside the digits. A negative pointPos
    // means the value is below 0.1, which leaves vsHalf below half.
    if (pointPos >= 0 && pointPos < digits.size()) {
        const QStringView fraction = QStringView(digits).mid(pointPos);
        const int first = fraction.at(0).digitValue();
        if (first > 5) {
            vsHalf = 1;
        } else if (first == 5) {
            vsHalf = 0;
            for (qsizetype k = 1; k < fraction.size(); ++k) {
                if (fraction.at(k) != u'0') {
                    vsHalf = 1;
                    break;
                }
            }
        }
    }
    // Halves round to even: 2.5 gives 2, 3.5 gives 4 and 2.51 gives 3; "1.25e1" gives 12.
    if (vsHalf > 0 || (vsHalf == 0 && whole % 2 != 0))
        ++whole;
    if (negative)
        whole = -whole;
    // The range check comes after the sign, so -2147483648 is kept while 2147483648 gives empty
    // text.
    if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
        return QString();
    return QString::number(whole);
}

namespace {

// The reply's members with the wrapper rule applied. False when the text is not JSON.
bool ReadMembers(const QString& text, QList<JsonMember>& members, bool& isObject) {
    QString body = text;
    // Wrapper rule: a leading '[' is dropped together with the text's last character, so ["{...}"]
    // without the quotes, [{"ver":"1"}], is read as the object inside.
    if (body.startsWith(u'['))
        body = body.mid(1).chopped(body.size() > 1 ? 1 : 0);
    JsonReader reader(body);
    return reader.readDocument(members, isObject);
}

// The last member of that name (letter case ignored), as a later one replaces an earlier one.
const JsonMember* LastMember(const QList<JsonMember>& members, const QString& name) {
    // Searched from the end, so the last of several same-named members is found.
    for (auto it = members.crbegin(); it != members.crend(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0)
            return &*it;
    }
    return nullptr;
}

}  // namespace

// The found pairs are merged into `values`, which is not cleared first. A name already there
// (letter case ignored) is overwritten in place, keeping its position and spelling. Text that is
// JSON but not an object adds nothing and still returns true.
bool ParseJsonValues(const QString& text, TJsonValues& values) {
    QList<JsonMember> members;
    bool isObject = false;
    if (!ReadMembers(text, members, isObject))
        return false;
    for (auto& member : members) {
        bool replaced = false;
        for (auto& existing : values) {
            if (existing.first.compare(member.name, Qt::CaseInsensitive) == 0) {
                existing.second = member.text;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            values.append({std::move(member.name), std::move(member.text)});
    }
    return true;
}

bool ParseUpdateReply(const QString& text, TUpdateParam& param) {
    // Only an object that names a version is a reply: anything else (null, a bare number or
    // text, an empty object) says nothing about versions, and taking it would show an empty
    // notice and replace the good reply kept from before.
    QList<JsonMember> members;
    bool isObject = false;
    if (!ReadMembers(text, members, isObject) || !isObject)
        return false;
    const JsonMember* version = LastMember(members, QStringLiteral("ver"));
    // A "ver" that is null, true, false, an array or an object is refused, as is a missing one.
    if (!version || (version->kind != JsonKind::String && version->kind != JsonKind::Number))
        return false;
    // A version sent as a number keeps the digits as sent: 1.2 is version "1.2", not 1.
    const QString versionText = version->kind == JsonKind::Number ? version->raw : version->text;
    if (versionText.trimmed().isEmpty())
        return false;
    TJsonValues values;
    // The result is not checked: ReadMembers has already accepted the same text.
    ParseJsonValues(text, values);
    const auto get = [&values](const char* name) { return JsonValue(values, QString::fromLatin1(name)); };

    TUpdateParam read;
    read.retucode = get("retucode");
    read.softno = get("softno");
    read.ver = versionText;
    read.disdate = get("disdate");
    read.date = get("date");
    read.webroot = get("webroot");
    // The service writes line breaks in content as "#$A"; they become "\r\n".
    read.content = get("content").replace(QStringLiteral("#$A"), QStringLiteral("\r\n"));
    read.minver = get("minver");
    read.update1 = get("update1");
    read.update2 = get("update2");
    read.download = get("download");
    read.updatetip = get("updatetip");
    read.size = get("size");
    read.news = get("news");
    read.AdMsgText = {get("admsg"), get("admsg2"), get("admsg3"), get("admsg4")};
    for (std::size_t k = 0; k < read.AdMsg.size(); ++k)
        read.AdMsg[k] = ParseAdMsg(read.AdMsgText[k]);
    read.InstallText = get("install");
    read.Install = ParseInstall(read.InstallText);
    // Only adurl1 to adurl8 are read; the last two AdUrl entries stay empty.
    for (int k = 0; k < 8; ++k)
        read.AdUrl[k] = JsonValue(values, QStringLiteral("adurl%1").arg(k + 1));
    // param is left untouched by every failure above and is replaced whole only here.
    param = std::move(read);
    return true;
}

// Returns the text after the first case-sensitive occurrence of tag, up to the separator less one
// character. Example: "Caption:Hello!|#0" gives "Hello". Without the separator it returns
// everything after the tag; without the tag it returns empty text.
QString ExtractTagValue(const QString& text, const QString& tag, const QString& separator) {
    const qsizetype at = text.indexOf(tag, 0, Qt::CaseSensitive);
    if (at < 0)
        return QString();
    const QString rest = text.mid(at + tag.size());
    const qsizetype end = rest.indexOf(separator, 0, Qt::CaseSensitive);
    if (end < 0)
        return rest;
    // The character just before the separator is part of the service's item syntax.
    return rest.left(std::max<qsizetype>(end - 1, 0));
}

// Without "Caption:", or with an empty caption, the whole text becomes the caption and Hint and
// Link stay empty.
TAdMsgRec ParseAdMsg(const QString& text) {
    const QString separator = QStringLiteral("|#0");
    TAdMsgRec rec;
    rec.Caption = ExtractTagValue(text, QStringLiteral("Caption:"), separator);
    if (rec.Caption.isEmpty()) {
        rec.Caption = text;
        return rec;
    }
    rec.Hint = ExtractTagValue(text, QStringLiteral("Hint:"), separator);
    rec.Link = ExtractTagValue(text, QStringLiteral("Link:"), separator);
    return rec;
}

namespace {
// Blanks are spaces and control characters, as the service writes them.
QString TrimBlanks(const QString& text) {
    // Every character at or below U+0020 counts as a blank, so tabs, line breaks and other control
    // characters are trimmed too.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}
}  // namespace

// Uses the same fallback as ParseAdMsg: without a Tag, the whole text becomes the Tag. A missing
// Name defaults to the Tag followed by ".exe".
TInstallRec ParseInstall(const QString& text) {
    const QString separator = QStringLiteral("|#0");
    TInstallRec rec;
    rec.Tag = TrimBlanks(ExtractTagValue(text, QStringLiteral("Tag:"), separator));
    if (rec.Tag.isEmpty()) {
        rec.Tag = text;
        return rec;
    }
    rec.Url = TrimBlanks(ExtractTagValue(text, QStringLiteral("Url:"), separator));
    rec.Name = TrimBlanks(ExtractTagValue(text, QStringLiteral("Name:"), separator));
    if (rec.Name.isEmpty())
        rec.Name = rec.Tag + QStringLiteral(".exe");
    return rec;
}

}  // namespace vestamor
