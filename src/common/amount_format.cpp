#include "common/amount_format.h"

QString comma_grouped(qint64 amount)
{
    // Work on the digits of the magnitude as text, so the minimum value needs no negation.
    QString digits = QString::number(amount);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    const qsizetype size = digits.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (i > 0 && (size - i) % 3 == 0)
            grouped.append(u',');
        grouped.append(digits.at(i));
    }
    return negative ? u'-' + grouped : grouped;
}

QString space_signed(qint64 amount)
{
    return amount < 0 ? comma_grouped(amount) : u' ' + comma_grouped(amount);
}
