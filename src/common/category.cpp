#include "common/category.h"

#include <QtNumeric>

const QStringList& categories()
{
    static const QStringList list = {
        QStringLiteral("資産"), QStringLiteral("負債"), QStringLiteral("純資産"),
        QStringLiteral("収益"), QStringLiteral("費用"),
    };
    return list;
}

int category_order(const QString& category)
{
    const qsizetype index = categories().indexOf(category);
    return index < 0 ? 0 : int(index) + 1;
}

bool is_debit_balance_account(const QString& category)
{
    return category == QStringLiteral("資産") || category == QStringLiteral("費用");
}

bool balance_for(bool debit_balance, qint64 debit_sum, qint64 credit_sum, qint64* balance)
{
    const qint64 plus = debit_balance ? debit_sum : credit_sum;
    const qint64 minus = debit_balance ? credit_sum : debit_sum;
    return !qSubOverflow(plus, minus, balance);
}
