/*
 * Reads the journal and the ledgers of one book for a span of dates from SQLite and pushes them,
 * one entry or one ledger line at a time, into callbacks that can stop the reading by returning
 * false. The long queries hold placeholders that are filled in once the database is open, so the
 * column positions stay the same with and without voucher numbers. For the ledgers, an account's
 * lines are probed first, then its opening balance is worked out, then a running balance is
 * carried through the lines. An empty book id succeeds with nothing read.
 */
#include "printing/book_print_rows.h"

#include "common/category.h"
#include "journal/entry_info.h"
#include "reports/ledger_data.h"
#include "reports/month_sums.h"
#include "storage/connection.h"

#include <QtNumeric>

#include <string>

namespace {

const QString DEBIT = QStringLiteral("debit");
const QString CREDIT = QStringLiteral("credit");

// The entries of the period through the entries' (book_id, entry_date, id) index, each
// entry's lines through the entry_id index, already in line order: one pass, no sorting.
// The voucher number comes by the entry's id, the key of entry_info; %NUMBER% is that
// column, or NULL where the database keeps no numbers.
const char* const JOURNAL_SQL = R"(
SELECT je.id, je.entry_date, je.description, jd.type, jd.amount, a.name, %NUMBER%
FROM journal_entries je
JOIN journal_details jd ON jd.entry_id = je.id
LEFT JOIN accounts a ON a.id = jd.account_id
%INFO%
WHERE je.book_id = ? AND je.entry_date BETWEEN ? AND ?
ORDER BY je.entry_date, je.id, jd.id)";

// The book is filtered here alone: OPENING_SQL and PERIOD_SQL go by account id and rely on getting
// ids from this list.
const char* const ACCOUNTS_SQL = "SELECT id, code, name, category FROM accounts WHERE book_id = ? ORDER BY code";

// As the ledger screen reads them (reports/ledger_data.cpp): the account's own lines
// through the account_id index, the "+" keeping the date out of index use.
const char* const OPENING_SQL = R"(
SELECT jd.type, SUM(jd.amount)
FROM journal_details jd
JOIN journal_entries je ON je.id = jd.entry_id
WHERE jd.account_id = ? AND +je.entry_date < ?
GROUP BY jd.type)";

// The counterpart is read from the other side of the entry: one opposite line gives its account's
// name, several give 複合仕訳, none gives NULL. With 1000 debited to A against credits of 600 to B and
// 400 to C, A's line shows 複合仕訳, while the lines of B and C both show A.
const char* const PERIOD_SQL = R"(
SELECT je.entry_date, je.description, jd.type, jd.amount,
  (SELECT CASE WHEN COUNT(*) > 1 THEN '複合仕訳' ELSE GROUP_CONCAT(oa.name) END
   FROM journal_details od
   LEFT JOIN accounts oa ON oa.id = od.account_id
   WHERE od.entry_id = jd.entry_id AND od.type <> jd.type) AS other_account_display,
  %NUMBER%
FROM journal_details jd
JOIN journal_entries je ON je.id = jd.entry_id
%INFO%
WHERE jd.account_id = ? AND +je.entry_date BETWEEN ? AND ?
ORDER BY je.entry_date, je.id, jd.id)";

// `sql` with its voucher number column: entry_info joined by the entry's id (entries
// without a row get NULL) where the database has the table, else NULL throughout.
std::string with_numbers(SQLite::Database& db, std::string sql)
{
    const bool numbered = has_entry_info(db);
    // 8 and 6 are the lengths of the placeholders, and only the first of each is replaced. A query
    // without one of them would make replace throw std::out_of_range, so `sql` must hold both.
    sql.replace(sql.find("%NUMBER%"), 8, numbered ? "ei.voucher_no" : "NULL");
    sql.replace(sql.find("%INFO%"), 6, numbered ? "LEFT JOIN entry_info ei ON ei.entry_id = je.id" : "");
    return sql;
}

// The voucher number as printed: its digits, or nothing for an entry without one.
QString number_text(const SQLite::Column& column)
{
    // SQLite reads NULL as 0 here, so an entry without a row and a database without the table both
    // end as empty text, as does a number of 0 or less.
    const qint64 number = column.getInt64();
    return number > 0 ? QString::number(number) : QString();
}

// Gives back the constant for the two usual types, so the lines of a large book share one text
// instead of each keeping its own; any other text passes through unchanged.
QString shared_type(const QString& type)
{
    if (type == DEBIT)
        return DEBIT;
    if (type == CREDIT)
        return CREDIT;
    return type;
}

QString overflow_message(qint64 code, const QString& name)
{
    // The name is filled in last, so a "%1" inside an account name is not taken for a placeholder.
    return QStringLiteral("勘定科目「%1 %2」の残高が大きすぎるため印刷できません。").arg(code).arg(name);
}

// The sums of the account's lines before `start_date`: whole months from the totals,
// else the lines themselves.
SideSums sums_before(SQLite::Database& db, int64_t account_id, const std::string& start_date)
{
    if (const std::optional<SideSums> before = account_sums_before(db, account_id, start_date))
        return *before;
    // A type without lines yields no row, and its side keeps the value SideSums starts with. SUM
    // raises an integer overflow error when a total leaves 64 bits, which leaves this function as
    // an exception.
    SideSums sums;
    SQLite::Statement opening(db, OPENING_SQL);
    opening.bind(1, account_id);
    opening.bind(2, start_date);
    while (opening.executeStep()) {
        const QString type = text_of(opening.getColumn(0));
        if (type == DEBIT)
            sums.debit = opening.getColumn(1).getInt64();
        else if (type == CREDIT)
            sums.credit = opening.getColumn(1).getInt64();
    }
    return sums;
}

} // namespace

// Rebuilds entries from joined rows. The rows of one entry follow each other, so a change of id
// means the entry before is complete: ids 7, 7, 9 hand over entry 7 with two lines when 9 is read,
// and entry 9 after the loop.
Status read_journal_for_print(const QString& db_path, const BookId& book_id, const QString& start_date,
                              const QString& end_date, const PrintedEntrySink& sink)
{
    if (!book_id)
        return Status::ok();
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement rows(db, with_numbers(db, JOURNAL_SQL));
        rows.bind(1, static_cast<int64_t>(*book_id));
        rows.bind(2, utf8(start_date));
        rows.bind(3, utf8(end_date));
        // One object is refilled for every entry, so a sink that wants to keep something past its
        // return must copy it.
        PrintedEntry entry;
        bool any = false;
        while (rows.executeStep()) {
            const qint64 id = rows.getColumn(0).getInt64();
            if (!any || id != entry.id) {
                if (any && !sink(entry))
                    return Status::ok();
                any = true;
                entry.id = id;
                entry.entry_date = text_of(rows.getColumn(1));
                entry.description = optional_text(rows.getColumn(2)).value_or(QString());
                entry.number = number_text(rows.getColumn(6));
                entry.lines.clear();
            }
            entry.lines.push_back(PrintedLine{shared_type(text_of(rows.getColumn(3))), text_of(rows.getColumn(5)),
                                              rows.getColumn(4).getInt64()});
        }
        // No later row pushes out the last entry, so it is handed over here. The sink's answer is
        // ignored because nothing is left to read.
        if (any)
            sink(entry);
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}

Status read_ledgers_for_print(const QString& db_path, const BookId& book_id, const QString& start_date,
                              const QString& end_date, const PrintedLedgerSink& sink)
{
    if (!book_id)
        return Status::ok();
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement accounts(db, ACCOUNTS_SQL);
        accounts.bind(1, static_cast<int64_t>(*book_id));
        SQLite::Statement period(db, with_numbers(db, PERIOD_SQL));
        while (accounts.executeStep()) {
            const int64_t account_id = accounts.getColumn(0).getInt64();
            PrintedAccount account;
            account.code = accounts.getColumn(1).getInt64();
            account.name = text_of(accounts.getColumn(2));
            account.is_debit_balance_account = is_debit_balance_account(text_of(accounts.getColumn(3)));

            // The one prepared statement serves every account; SQLite refuses new bindings on a
            // statement that has been stepped until it is reset.
            period.reset();
            period.bind(1, account_id);
            period.bind(2, utf8(start_date));
            period.bind(3, utf8(end_date));
            // This step also loads the first line, which the do-while below reads before stepping
            // again; another step in between would lose it. Testing first also spares accounts
            // without lines the work of an opening balance.
            if (!period.executeStep())
                continue; // no lines in the period: the account is not printed

            SideSums before;
            // SQLite's overflow error does not say which account it met, so it is caught here,
            // where the code and name are at hand. Other errors go on to the outer catch with
            // their own message.
            try {
                before = sums_before(db, account_id, utf8(start_date));
            } catch (const std::exception& error) {
                if (is_integer_overflow(error))
                    return Status::fail(overflow_message(account.code, account.name));
                throw;
            }
            if (!balance_for(account.is_debit_balance_account, before.debit, before.credit, &account.opening_balance))
                return Status::fail(overflow_message(account.code, account.name));
            if (!sink.account(account))
                return Status::ok();

            // A debit-balance account grows with its debits, any other with its credits.
            const QString& growing = account.is_debit_balance_account ? DEBIT : CREDIT;
            qint64 balance = account.opening_balance;
            PrintedLedgerLine line;
            do {
                line.entry_date = text_of(period.getColumn(0));
                line.number = number_text(period.getColumn(5));
                line.type = shared_type(text_of(period.getColumn(2)));
                line.amount = period.getColumn(3).getInt64();
                line.description =
                    ledger_full_description(optional_text(period.getColumn(1)), optional_text(period.getColumn(4)));
                // From an opening balance of 1000 on a debit-balance account, a debit of 300 gives
                // 1300 and a credit of 500 then gives 800. Both functions return true when the
                // result does not fit in 64 bits; the sink has by then already received the lines
                // before this one.
                const bool overflow = line.type == growing ? qAddOverflow(balance, line.amount, &balance)
                                                           : qSubOverflow(balance, line.amount, &balance);
                if (overflow)
                    return Status::fail(overflow_message(account.code, account.name));
                line.balance = balance;
                if (!sink.line(line))
                    return Status::ok();
            } while (period.executeStep());
        }
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}

Result<qint64> count_lines_for_print(const QString& db_path, const BookId& book_id, const QString& start_date,
                                     const QString& end_date)
{
    if (!book_id)
        return Result<qint64>::ok(0);
    return guarded([&] {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement count(db, R"(
SELECT COUNT(*) FROM journal_entries je JOIN journal_details jd ON jd.entry_id = je.id
WHERE je.book_id = ? AND je.entry_date BETWEEN ? AND ?)");
        count.bind(1, static_cast<int64_t>(*book_id));
        count.bind(2, utf8(start_date));
        count.bind(3, utf8(end_date));
        // COUNT without GROUP BY gives exactly one row even when nothing matches, so the step's
        // result needs no test.
        count.executeStep();
        return Result<qint64>::ok(count.getColumn(0).getInt64());
    });
}
