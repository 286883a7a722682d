#include "reports/trial_balance_data.h"

#include "common/book_queries.h"
#include "common/category.h"
#include "reports/month_sums.h"
#include "storage/connection.h"

#include <QtNumeric>

namespace {

// Every account's debit and credit sums in one pass. The lines are read in table order
// (NOT INDEXED, and CROSS JOIN keeps them the outer loop): walking the account_id index
// instead would fetch each line by a random lookup, which costs several times more on a
// large book than sorting the sums' groups. The accounts of the book are chosen by their
// id, as a per-account sum would, so the result is the same as summing each account alone.
const char* const SUMS_SQL = R"(
SELECT a.name, a.category, s.debit, s.credit
FROM accounts a
LEFT JOIN (
  SELECT jd.account_id AS account_id,
    SUM(CASE WHEN jd.type = 'debit' THEN jd.amount END) AS debit,
    SUM(CASE WHEN jd.type = 'credit' THEN jd.amount END) AS credit
  FROM journal_details jd NOT INDEXED
  CROSS JOIN journal_entries je ON je.id = jd.entry_id
  WHERE je.entry_date <= ? AND jd.account_id IN (SELECT id FROM accounts WHERE book_id = ?)
  GROUP BY jd.account_id
) s ON s.account_id = a.id
WHERE a.book_id = ?
ORDER BY a.code)";

// The accounts of the book in code order, for the sums read from the monthly totals.
const char* const ACCOUNTS_SQL = "SELECT id, name, category FROM accounts WHERE book_id = ? ORDER BY code";

qint64 sum_of(const SQLite::Column& column)
{
    return column.isNull() ? 0 : column.getInt64();
}

TrialBalanceResult failed(TrialBalanceFailure failure, QString error = {})
{
    TrialBalanceResult result;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

} // namespace

TrialBalanceResult read_trial_balance(const QString& db_path, const BookId& book_id, const QString& end_date)
{
    TrialBalanceData data;
    data.end_date = end_date;
    for (const QString& category : categories())
        data.groups.push_back({category, category_order(category), {}, 0, 0});

    // Adds one account's row; false when a figure leaves the 64-bit range.
    const auto add_account = [&data](const QString& name, const QString& category, qint64 debit, qint64 credit) {
        const int order = category_order(category);
        if (order == 0)
            return true;
        const bool debit_side = is_debit_balance_account(category);
        qint64 balance = 0;
        if (!balance_for(debit_side, debit, credit, &balance))
            return false;
        if (balance == 0)
            return true;
        TrialBalanceGroup& group = data.groups[order - 1];
        TrialBalanceAccount row{name, debit_side ? balance : 0, debit_side ? 0 : balance};
        if (qAddOverflow(group.total_debit, row.debit, &group.total_debit)
            || qAddOverflow(group.total_credit, row.credit, &group.total_credit))
            return false;
        group.accounts.push_back(std::move(row));
        return true;
    };

    try {
        SQLite::Database db = open_database(db_path);
        // Whole months come from the monthly totals; when they cannot vouch for the figure
        // SUM() would give, the lines are summed as before, so the answer is the same.
        const auto totals = book_id ? book_sums_through(db, *book_id, utf8(end_date)) : std::nullopt;
        if (totals) {
            SQLite::Statement accounts(db, ACCOUNTS_SQL);
            accounts.bind(1, static_cast<int64_t>(*book_id));
            while (accounts.executeStep()) {
                const auto found = totals->find(accounts.getColumn(0).getInt64());
                const SideSums sums = found == totals->end() ? SideSums{} : found->second;
                if (!add_account(text_of(accounts.getColumn(1)), text_of(accounts.getColumn(2)), sums.debit,
                                 sums.credit))
                    return failed(TrialBalanceFailure::Overflow);
            }
        } else {
            SQLite::Statement sums(db, SUMS_SQL);
            sums.bind(1, utf8(end_date));
            bind_book(sums, 2, book_id);
            bind_book(sums, 3, book_id);
            while (sums.executeStep()) {
                if (!add_account(text_of(sums.getColumn(0)), text_of(sums.getColumn(1)), sum_of(sums.getColumn(2)),
                                 sum_of(sums.getColumn(3))))
                    return failed(TrialBalanceFailure::Overflow);
            }
        }
    } catch (const std::exception& error) {
        // SQLite refusing a sum is the same overflow as a balance of ours leaving the range.
        if (is_integer_overflow(error))
            return failed(TrialBalanceFailure::Overflow);
        return failed(TrialBalanceFailure::Database, error_text(error));
    }

    for (const TrialBalanceGroup& group : data.groups) {
        if (qAddOverflow(data.grand_debit, group.total_debit, &data.grand_debit)
            || qAddOverflow(data.grand_credit, group.total_credit, &data.grand_credit))
            return failed(TrialBalanceFailure::Overflow);
    }
    return {std::move(data), TrialBalanceFailure::Database, {}};
}
