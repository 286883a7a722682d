#include "common/integer_text.h"

#include <QList>
#include <limits>

namespace {

bool is_blank(char32_t c)
{
    // Unicode white space (the ideographic space U+3000 included) and the
    // separator controls U+001C to U+001F.
    return QChar::isSpace(c) || (c >= 0x1C && c <= 0x1F);
}

int decimal_digit(char32_t c)
{
    if (QChar::category(c) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(c);
}

} // namespace

IntegerText parse_integer_text(const QString& text)
{
    IntegerText result;
    const QList<uint> points = text.toUcs4();

    qsizetype begin = 0;
    qsizetype end = points.size();
    while (begin < end && is_blank(points[begin]))
        ++begin;
    while (end > begin && is_blank(points[end - 1]))
        --end;

    bool negative = false;
    if (begin < end && (points[begin] == u'+' || points[begin] == u'-')) {
        negative = points[begin] == u'-';
        ++begin;
    }
    if (begin == end)
        return result;

    // Accumulate as a negative number so that the minimum value fits.
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 accumulated = 0;
    bool overflow = false;
    for (qsizetype i = begin; i < end; ++i) {
        if (points[i] == u'_') {
            // An underscore stands only between two digits.
            if (i == begin || i + 1 == end || decimal_digit(points[i - 1]) < 0 || decimal_digit(points[i + 1]) < 0)
                return result;
            continue;
        }
        const int digit = decimal_digit(points[i]);
        if (digit < 0)
            return result;
        if (overflow)
            continue;
        if (accumulated < (min + digit) / 10) {
            overflow = true;
            continue;
        }
        accumulated = accumulated * 10 - digit;
    }

    if (overflow || (!negative && accumulated == min)) {
        result.kind = IntegerText::Kind::TooLarge;
        return result;
    }
    result.kind = IntegerText::Kind::Number;
    result.value = negative ? accumulated : -accumulated;
    return result;
}
