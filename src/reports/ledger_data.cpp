#include "reports/ledger_data.h"

#include "common/account_label.h"
#include "common/category.h"
#include "journal/entry_info.h"
#include "reports/month_sums.h"
#include "storage/connection.h"

#include <QtNumeric>

namespace {

const QString DEBIT = QStringLiteral("debit");
const QString CREDIT = QStringLiteral("credit");

// Both ledger queries walk the account's own lines through the account_id index. The unary
// "+" keeps the date out of index use: once statistics exist SQLite may otherwise walk every
// entry in the date range through the entries' date index, which for an account with few
// lines costs the whole book.

// Lines of the account before the period, summed per type.
const char* const OPENING_SQL = R"(
SELECT jd.type, SUM(jd.amount)
FROM journal_details jd
JOIN journal_entries je ON je.id = jd.entry_id
WHERE jd.account_id = ? AND +je.entry_date < ?
GROUP BY jd.type)";

// Lines of the period with their counterpart. The counterpart subquery reaches the other
// lines of the same entry through the entry_id index, so each row costs a few lookups,
// never a pass over the table. COUNT(*) counts every opposite line, also one whose account
// is missing; GROUP_CONCAT then names the one opposite account, or nothing.
const char* const PERIOD_SQL = R"(
SELECT je.entry_date, je.description, jd.type, jd.amount,
  (SELECT CASE WHEN COUNT(*) > 1 THEN '複合仕訳' ELSE GROUP_CONCAT(oa.name) END
   FROM journal_details od
   LEFT JOIN accounts oa ON oa.id = od.account_id
   WHERE od.entry_id = jd.entry_id AND od.type <> jd.type) AS other_account_display,
  %INFO%
WHERE jd.account_id = ? AND +je.entry_date BETWEEN ? AND ?
ORDER BY je.entry_date, je.id, jd.id)";

LedgerResult failed(LedgerFailure failure, QString error = {})
{
    LedgerResult result;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

// Shares one copy of the two usual type texts between all lines.
QString shared_type(const QString& type)
{
    if (type == DEBIT)
        return DEBIT;
    if (type == CREDIT)
        return CREDIT;
    return type;
}

} // namespace

QString ledger_full_description(const std::optional<QString>& description, const std::optional<QString>& counterpart)
{
    const QString text = description.value_or(QString());
    if (!counterpart)
        return text;
    const QString bracketed = u'(' + *counterpart + u')';
    return text.isEmpty() ? bracketed : text + u' ' + bracketed;
}

LedgerResult read_ledger_data(const QString& db_path, const BookId& book_id, const QString& account_label,
                              const QString& start_date, const QString& end_date)
{
    const IntegerText code = account_label_code(account_label);
    if (!code.is_number() || !book_id)
        return failed(LedgerFailure::AccountNotFound);

    try {
        SQLite::Database db = open_database(db_path);

        SQLite::Statement account(db, "SELECT id, name, category FROM accounts WHERE book_id = ? AND code = ?");
        account.bind(1, static_cast<int64_t>(*book_id));
        account.bind(2, static_cast<int64_t>(code.value));
        if (!account.executeStep())
            return failed(LedgerFailure::AccountNotFound);
        const int64_t account_id = account.getColumn(0).getInt64();

        LedgerData data;
        data.account_name = text_of(account.getColumn(1));
        data.start_date = start_date;
        data.end_date = end_date;
        data.is_debit_balance_account = is_debit_balance_account(text_of(account.getColumn(2)));

        qint64 debit_sum = 0;
        qint64 credit_sum = 0;
        // Whole months before the period come from the monthly totals; when they cannot
        // vouch for the figures SUM() would give, the lines are summed as before.
        if (const std::optional<SideSums> before = account_sums_before(db, account_id, utf8(start_date))) {
            debit_sum = before->debit;
            credit_sum = before->credit;
        } else {
            SQLite::Statement opening(db, OPENING_SQL);
            opening.bind(1, account_id);
            opening.bind(2, utf8(start_date));
            while (opening.executeStep()) {
                const QString type = text_of(opening.getColumn(0));
                if (type == DEBIT)
                    debit_sum = opening.getColumn(1).getInt64();
                else if (type == CREDIT)
                    credit_sum = opening.getColumn(1).getInt64();
            }
        }
        if (!balance_for(data.is_debit_balance_account, debit_sum, credit_sum, &data.opening_balance))
            return failed(LedgerFailure::Overflow);

        // A debit-balance account grows with its debits, any other with its credits.
        const QString& growing = data.is_debit_balance_account ? DEBIT : CREDIT;
        qint64 balance = data.opening_balance;
        // The number and partner of each line's entry, when the database keeps them.
        std::string period_sql = PERIOD_SQL;
        period_sql.replace(period_sql.find("%INFO%"), 6,
                           has_entry_info(db) ? "ei.voucher_no, ei.partner\n"
                                                "FROM journal_details jd\n"
                                                "JOIN journal_entries je ON je.id = jd.entry_id\n"
                                                "JOIN accounts a ON a.id = jd.account_id\n"
                                                "LEFT JOIN entry_info ei ON ei.entry_id = je.id"
                                              : "NULL, NULL\n"
                                                "FROM journal_details jd\n"
                                                "JOIN journal_entries je ON je.id = jd.entry_id\n"
                                                "JOIN accounts a ON a.id = jd.account_id");
        SQLite::Statement period(db, period_sql);
        period.bind(1, account_id);
        period.bind(2, utf8(start_date));
        period.bind(3, utf8(end_date));
        while (period.executeStep()) {
            LedgerLine line;
            line.entry_date = text_of(period.getColumn(0));
            line.type = shared_type(text_of(period.getColumn(2)));
            line.amount = period.getColumn(3).getInt64();
            line.description =
                ledger_full_description(optional_text(period.getColumn(1)), optional_text(period.getColumn(4)));
            const bool overflow = line.type == growing ? qAddOverflow(balance, line.amount, &balance)
                                                       : qSubOverflow(balance, line.amount, &balance);
            if (overflow)
                return failed(LedgerFailure::Overflow);
            line.balance = balance;
            line.voucher_no = period.getColumn(5).getInt64();
            line.partner = optional_text(period.getColumn(6));
            data.transactions.push_back(std::move(line));
        }

        LedgerResult result;
        result.data = std::move(data);
        return result;
    } catch (const std::exception& error) {
        // SQLite refusing a sum is the same overflow as a balance of ours leaving the range.
        if (is_integer_overflow(error))
            return failed(LedgerFailure::Overflow);
        return failed(LedgerFailure::Database, error_text(error));
    }
}
