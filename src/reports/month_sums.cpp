#include "reports/month_sums.h"

#include "storage/month_totals.h"

#include <SQLiteCpp/Statement.h>

#include <QtNumeric>

namespace {

// Sums kept apart by sign: every partial sum of the lines, in any order, lies between the
// sum of the negative and the sum of the positive amounts, so when both fit, SUM() over the
// lines never overflows and gives their total.
struct BoundedSums {
    qint64 debit_up = 0;
    qint64 debit_down = 0;
    qint64 credit_up = 0;
    qint64 credit_down = 0;

    // Adds one stored value (NULL: too large to hold); false when the figure is not exact.
    static bool add(qint64& sum, const SQLite::Column& value)
    {
        return !value.isNull() && !qAddOverflow(sum, qint64(value.getInt64()), &sum);
    }

    bool add_row(const SQLite::Statement& row, int first)
    {
        return add(debit_up, row.getColumn(first)) && add(debit_down, row.getColumn(first + 1))
               && add(credit_up, row.getColumn(first + 2)) && add(credit_down, row.getColumn(first + 3));
    }

    // side 1 debit, 2 credit.
    bool add_line(int side, qint64 amount)
    {
        qint64& sum = side == 1 ? (amount > 0 ? debit_up : debit_down) : (amount > 0 ? credit_up : credit_down);
        return !qAddOverflow(sum, amount, &sum);
    }

    SideSums sums() const { return {debit_up + debit_down, credit_up + credit_down}; }
};

// The lines of the days of `bound`'s month up to the bound, with the bound's own date or
// without it: the entries of each book that has entries in that month, from the entries'
// date index, then their lines. CROSS JOIN keeps that order, and the unary "+" keeps the
// lines' account index out of it.
std::string book_days_sql(bool inclusive)
{
    std::string sql = R"(
SELECT jd.account_id, CASE WHEN jd.type = 'debit' THEN 1 WHEN jd.type = 'credit' THEN 2 ELSE 0 END,
  typeof(jd.amount) = 'integer', jd.amount
FROM book_month_entries m
CROSS JOIN journal_entries je
CROSS JOIN journal_details jd
WHERE m.month = substr(?1, 1, 7) AND m.entries > 0
  AND je.book_id = m.book_id AND je.entry_date >= m.month AND je.entry_date %1 ?1
  AND jd.entry_id = je.id AND +jd.account_id IN (SELECT id FROM accounts WHERE book_id = ?2))";
    return sql.replace(sql.find("%1"), 2, inclusive ? "<=" : "<");
}

struct CountedBounded {
    BoundedSums sums;
    qint64 lines = 0;
};

// The sums of the book's accounts' lines dated before `bound`, or up to and including it.
std::optional<std::unordered_map<int64_t, CountedBounded>> bounded_book_sums(SQLite::Database& db, int64_t book_id,
                                                                             const std::string& bound, bool inclusive)
{
    if (!has_month_totals(db))
        return std::nullopt;
    std::unordered_map<int64_t, CountedBounded> bounded;
    SQLite::Statement months(db, R"(
SELECT t.account_id, t.inexact_lines, t.lines, t.debit_up, t.debit_down, t.credit_up, t.credit_down
FROM accounts a
JOIN account_month_totals t ON t.account_id = a.id
WHERE a.book_id = ? AND t.month < substr(?, 1, 7) AND t.lines > 0)");
    months.bind(1, book_id);
    months.bind(2, bound);
    while (months.executeStep()) {
        if (months.getColumn(1).getInt64() != 0)
            return std::nullopt;
        CountedBounded& account = bounded[months.getColumn(0).getInt64()];
        account.lines += months.getColumn(2).getInt64();
        if (!account.sums.add_row(months, 3))
            return std::nullopt;
    }

    SQLite::Statement days(db, book_days_sql(inclusive));
    days.bind(1, bound);
    days.bind(2, book_id);
    while (days.executeStep()) {
        CountedBounded& account = bounded[days.getColumn(0).getInt64()];
        ++account.lines;
        const int side = days.getColumn(1).getInt();
        if (side == 0)
            continue; // SUM(CASE ...) of either side leaves it out
        if (days.getColumn(2).getInt() == 0)
            return std::nullopt;
        if (!account.sums.add_line(side, days.getColumn(3).getInt64()))
            return std::nullopt;
    }
    return bounded;
}

const char* const ACCOUNT_DAYS_SQL = R"(
SELECT CASE WHEN jd.type = 'debit' THEN 1 WHEN jd.type = 'credit' THEN 2 ELSE 0 END,
  typeof(jd.amount) = 'integer', jd.amount
FROM book_month_entries m
CROSS JOIN journal_entries je
CROSS JOIN journal_details jd
WHERE m.month = substr(?1, 1, 7) AND m.entries > 0
  AND je.book_id = m.book_id AND je.entry_date >= m.month AND je.entry_date < ?1
  AND jd.entry_id = je.id AND +jd.account_id = ?2)";

} // namespace

std::optional<std::unordered_map<int64_t, SideSums>> book_sums_through(SQLite::Database& db, int64_t book_id,
                                                                       const std::string& end_date)
{
    const auto bounded = bounded_book_sums(db, book_id, end_date, true);
    if (!bounded)
        return std::nullopt;
    std::unordered_map<int64_t, SideSums> sums;
    for (const auto& [account_id, account] : *bounded)
        sums.emplace(account_id, account.sums.sums());
    return sums;
}

std::optional<std::unordered_map<int64_t, CountedSums>> book_sums_before(SQLite::Database& db, int64_t book_id,
                                                                         const std::string& bound)
{
    const auto bounded = bounded_book_sums(db, book_id, bound, false);
    if (!bounded)
        return std::nullopt;
    std::unordered_map<int64_t, CountedSums> sums;
    for (const auto& [account_id, account] : *bounded)
        sums.emplace(account_id, CountedSums{account.sums.sums(), account.lines});
    return sums;
}

std::optional<SideSums> account_sums_before(SQLite::Database& db, int64_t account_id, const std::string& start_date)
{
    if (!has_month_totals(db))
        return std::nullopt;
    BoundedSums bounded;
    SQLite::Statement months(db, R"(
SELECT other_lines + inexact_lines, debit_up, debit_down, credit_up, credit_down
FROM account_month_totals
WHERE account_id = ? AND month < substr(?, 1, 7) AND lines > 0)");
    months.bind(1, account_id);
    months.bind(2, start_date);
    while (months.executeStep()) {
        if (months.getColumn(0).getInt64() != 0 || !bounded.add_row(months, 1))
            return std::nullopt;
    }

    SQLite::Statement days(db, ACCOUNT_DAYS_SQL);
    days.bind(1, start_date);
    days.bind(2, account_id);
    while (days.executeStep()) {
        const int side = days.getColumn(0).getInt();
        if (side == 0 || days.getColumn(1).getInt() == 0)
            return std::nullopt;
        if (!bounded.add_line(side, days.getColumn(2).getInt64()))
            return std::nullopt;
    }
    return bounded.sums();
}
