#include "statements/monthly_data.h"

#include "common/account_label.h"
#include "common/csv_writer.h"
#include "common/whole_file.h"
#include "statements/statement_data.h"
#include "storage/connection.h"
#include "storage/month_totals.h"

#include <QHash>
#include <QtNumeric>

#include <map>
#include <optional>

namespace {

struct Overflow {};

qint64 add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        throw Overflow{};
    return sum;
}

qint64 sub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (qSubOverflow(a, b, &difference))
        throw Overflow{};
    return difference;
}

const QString REVENUE = QStringLiteral("収益");
const QString EXPENSE = QStringLiteral("費用");

// The year's revenue and expense accounts' months, as stored: every month of the year of
// every such account of the book that has lines in it.
const char* const TOTALS_SQL = R"(
SELECT a.id, a.code, a.name, a.category, t.month, t.inexact_lines, t.debit_up, t.debit_down, t.credit_up, t.credit_down
FROM accounts a
JOIN account_month_totals t ON t.account_id = a.id
WHERE a.book_id = ?1 AND a.category IN (?2, ?3) AND t.month >= ?4 AND t.month <= ?5 AND t.lines > 0)";

// The same from the lines, grouped by account and month, when the totals cannot vouch
// for a sum.
const char* const LINES_SQL = R"(
SELECT a.id, a.code, a.name, a.category, substr(je.entry_date, 1, 7) AS month,
  SUM(CASE WHEN jd.type = 'debit' THEN jd.amount END), SUM(CASE WHEN jd.type = 'credit' THEN jd.amount END)
FROM accounts a
JOIN journal_details jd ON jd.account_id = a.id
JOIN journal_entries je ON je.id = jd.entry_id
WHERE a.book_id = ?1 AND a.category IN (?2, ?3) AND je.entry_date >= ?4 AND je.entry_date < ?5
GROUP BY a.id, month)";

struct AccountMonths {
    qint64 code = 0;
    QString name;
    bool revenue = false;
    MonthFigures debit{};
    MonthFigures credit{};
};

using Accounts = std::map<qint64, AccountMonths>; // by id

QString month_text(int year, int month)
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

// 0-11 for the year's months, -1 for any other text.
int month_index(const QHash<QString, int>& months, const QString& text)
{
    return months.value(text, -1);
}

AccountMonths& account_of(Accounts& accounts, const SQLite::Statement& row)
{
    AccountMonths& account = accounts[row.getColumn(0).getInt64()];
    account.code = row.getColumn(1).getInt64();
    account.name = text_of(row.getColumn(2));
    account.revenue = text_of(row.getColumn(3)) == REVENUE;
    return account;
}

void bind_common(SQLite::Statement& query, const BookId& book_id)
{
    query.bind(1, static_cast<int64_t>(*book_id));
    query.bind(2, utf8(REVENUE));
    query.bind(3, utf8(EXPENSE));
}

// From the totals; absent when a sum there is too large to hold or an amount is not an
// integer (the lines then give the figure SUM() gives, or its error).
std::optional<Accounts> from_totals(SQLite::Database& db, const BookId& book_id, int year,
                                    const QHash<QString, int>& months)
{
    if (!has_month_totals(db))
        return std::nullopt;
    Accounts accounts;
    SQLite::Statement query(db, TOTALS_SQL);
    bind_common(query, book_id);
    query.bind(4, utf8(month_text(year, 1)));
    query.bind(5, utf8(month_text(year, 12)));
    while (query.executeStep()) {
        const int month = month_index(months, text_of(query.getColumn(4)));
        if (month < 0)
            continue;
        if (query.getColumn(5).getInt64() != 0)
            return std::nullopt;
        for (int column = 6; column <= 9; ++column)
            if (query.getColumn(column).isNull())
                return std::nullopt;
        AccountMonths& account = account_of(accounts, query);
        // Each of the four sums fits, and a month's positive and negative sums together
        // are what SUM() over its lines gives.
        account.debit[month] = add(query.getColumn(6).getInt64(), query.getColumn(7).getInt64());
        account.credit[month] = add(query.getColumn(8).getInt64(), query.getColumn(9).getInt64());
    }
    return accounts;
}

Accounts from_lines(SQLite::Database& db, const BookId& book_id, int year, const QHash<QString, int>& months)
{
    Accounts accounts;
    SQLite::Statement query(db, LINES_SQL);
    bind_common(query, book_id);
    query.bind(4, utf8(month_text(year, 1)));
    query.bind(5, utf8(month_text(year, 13)));
    while (query.executeStep()) {
        const int month = month_index(months, text_of(query.getColumn(4)));
        if (month < 0)
            continue;
        AccountMonths& account = account_of(accounts, query);
        account.debit[month] = query.getColumn(5).isNull() ? 0 : query.getColumn(5).getInt64();
        account.credit[month] = query.getColumn(6).isNull() ? 0 : query.getColumn(6).getInt64();
    }
    return accounts;
}

MonthlyData compute(const Accounts& accounts, int year)
{
    MonthlyData data;
    data.year = year;
    std::vector<const AccountMonths*> ordered;
    for (const auto& [id, account] : accounts)
        ordered.push_back(&account);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const AccountMonths* a, const AccountMonths* b) { return a->code < b->code; });
    for (const AccountMonths* account : ordered) {
        MonthlyAccount row{account->code, account->name, {}, 0};
        for (int month = 0; month < 12; ++month) {
            const qint64 figure = account->revenue ? sub(account->credit[month], account->debit[month])
                                                   : sub(account->debit[month], account->credit[month]);
            row.months[month] = figure;
            row.total = add(row.total, figure);
            MonthFigures& sums = account->revenue ? data.revenue_months : data.expense_months;
            sums[month] = add(sums[month], figure);
        }
        (account->revenue ? data.revenue : data.expenses).push_back(std::move(row));
    }
    qint64 running = 0;
    for (int month = 0; month < 12; ++month) {
        data.revenue_total = add(data.revenue_total, data.revenue_months[month]);
        data.expense_total = add(data.expense_total, data.expense_months[month]);
        data.difference_months[month] = sub(data.revenue_months[month], data.expense_months[month]);
        running = add(running, data.difference_months[month]);
        data.running_difference[month] = running;
    }
    data.difference_total = sub(data.revenue_total, data.expense_total);
    return data;
}

QString label(const MonthlyAccount& account)
{
    return account_label(account.code, account.name);
}

} // namespace

Result<MonthlyData> read_monthly_data(const QString& db_path, const BookId& book_id, int year)
{
    using Monthly = Result<MonthlyData>;
    if (!book_id)
        return Monthly::ok(MonthlyData{year, {}, {}, {}, {}, {}, {}, 0, 0, 0});
    QHash<QString, int> months;
    for (int month = 1; month <= 12; ++month)
        months.insert(month_text(year, month), month - 1);
    try {
        SQLite::Database db = open_database(db_path);
        std::optional<Accounts> accounts = from_totals(db, book_id, year, months);
        if (!accounts)
            accounts = from_lines(db, book_id, year, months);
        return Monthly::ok(compute(*accounts, year));
    } catch (const Overflow&) {
        return Monthly::fail(statement_overflow_text());
    } catch (const std::exception& error) {
        if (QString::fromUtf8(error.what()).contains(QLatin1String("integer overflow")))
            return Monthly::fail(statement_overflow_text());
        return Monthly::fail(error_text(error));
    }
}

std::vector<MonthlyRow> monthly_rows(const MonthlyData& data)
{
    std::vector<MonthlyRow> rows;
    for (const MonthlyAccount& account : data.revenue)
        rows.push_back({label(account), account.months, account.total, false, account.name});
    rows.push_back({QStringLiteral("収入計"), data.revenue_months, data.revenue_total, true, {}});
    for (const MonthlyAccount& account : data.expenses)
        rows.push_back({label(account), account.months, account.total, false, account.name});
    rows.push_back({QStringLiteral("経費計"), data.expense_months, data.expense_total, true, {}});
    rows.push_back({QStringLiteral("差引"), data.difference_months, data.difference_total, true, {}});
    rows.push_back({QStringLiteral("差引（累計）"), data.running_difference, data.difference_total, true, {}});
    return rows;
}

Status write_monthly_csv(QIODevice* device, const MonthlyData& data)
{
    CsvWriter writer(device);
    QStringList header{QStringLiteral("科目")};
    for (int month = 1; month <= 12; ++month)
        header.append(QStringLiteral("%1月").arg(month));
    header.append(QStringLiteral("合計"));
    if (!writer.write_row(header))
        return Status::fail(writer.error());
    for (const MonthlyRow& row : monthly_rows(data)) {
        QStringList fields{row.label};
        for (const qint64 figure : row.months)
            fields.append(CsvWriter::field(figure));
        fields.append(CsvWriter::field(row.total));
        if (!writer.write_row(fields))
            return Status::fail(writer.error());
    }
    return Status::ok();
}

Status save_monthly_csv(const QString& path, const MonthlyData& data)
{
    return write_whole_file(path, [&](QIODevice& device) { return write_monthly_csv(&device, data); });
}
