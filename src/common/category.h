#pragma once

#include <QString>
#include <QStringList>

// The five categories, in report order.
const QStringList& categories();

// 1 to 5 for the five categories in report order, 0 for any other text.
int category_order(const QString& category);

// Assets and expenses keep a debit balance; every other category text a credit balance.
bool is_debit_balance_account(const QString& category);

// Balance over a set of lines, by the account's balance side.
// Returns false when the result leaves the 64-bit range.
bool balance_for(bool debit_balance, qint64 debit_sum, qint64 credit_sum, qint64* balance);
