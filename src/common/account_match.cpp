#include "common/account_match.h"

namespace {

// NFKC folds full-width digits and letters and half-width katakana into their usual forms;
// katakana then become hiragana so that either spelling finds the other.
QString folded(const QString& text)
{
    QString result = text.trimmed().normalized(QString::NormalizationForm_KC).toCaseFolded();
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= 0x30A1 && u <= 0x30F6)
            c = QChar(char16_t(u - 0x60));
    }
    return result;
}

} // namespace

bool account_label_matches(const QString& label, const QString& typed)
{
    const QString wanted = folded(typed);
    return wanted.isEmpty() || folded(label).contains(wanted);
}
