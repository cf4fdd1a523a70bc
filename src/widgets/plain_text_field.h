#pragma once

#include <QPlainTextEdit>

namespace vestamor {

// A multi-line text field that takes only plain text from the clipboard or a drop, and takes
// nothing when there is nothing to take. The toolkit's own paste hands the field whatever the
// clipboard gives, which is no data at all on a desktop where nothing was ever copied; the
// field then reads through a null pointer and the program dies with what was being typed.
class PlainTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextField(QWidget* parent = nullptr);

    // The most characters the field holds; 0 for no limit. A paste is cut to what still fits.
    void setMaxLength(int length) { maxLength_ = length; }
    int maxLength() const { return maxLength_; }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int maxLength_ = 0;
};

}  // namespace vestamor
