#include "statements/statement_book_file.h"

#include "bookfile/book_file_checks.h"
#include "bookfile/book_file_reading.h"
#include "statements/statement_lines.h"
#include "statements/statement_schema.h"
#include "storage/connection.h"

#include <algorithm>

namespace {

bool has_table(SQLite::Database& file, const char* table)
{
    SQLite::Statement query(file, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND lower(name) = ?");
    query.bind(1, table);
    return query.executeStep();
}

QString row_text(const SQLite::Column& value)
{
    return shown_value(value);
}

[[noreturn]] void refuse(const char* table, const QString& row, const QString& what)
{
    throw BookFileRefusal(QStringLiteral("%1 テーブルの %2 の行の%3").arg(QLatin1String(table), row, what));
}

} // namespace

void export_statement_tables(SQLite::Database& file, SQLite::Database& app, const BookId& book_id,
                             const std::unordered_map<qint64, qint64>& account_id_map)
{
    if (!book_id)
        return;
    SQLite::Statement lines(app, "SELECT s.account_id, s.line_key FROM statement_lines s "
                                 "JOIN accounts a ON a.id = s.account_id WHERE a.book_id = ? ORDER BY a.id");
    lines.bind(1, static_cast<int64_t>(*book_id));
    SQLite::Statement add_line(file, "INSERT INTO statement_lines (account_id, line_key) VALUES (?, ?)");
    while (lines.executeStep()) {
        const auto account = account_id_map.find(lines.getColumn(0).getInt64());
        if (account == account_id_map.end())
            continue;
        add_line.bind(1, static_cast<int64_t>(account->second));
        add_line.bind(2, lines.getColumn(1).getString());
        add_line.exec();
        add_line.reset();
    }
    SQLite::Statement deductions(app, "SELECT year, amount FROM statement_deductions WHERE book_id = ? ORDER BY year");
    deductions.bind(1, static_cast<int64_t>(*book_id));
    SQLite::Statement add_deduction(file, "INSERT INTO statement_deductions (book_id, year, amount) VALUES (1, ?, ?)");
    while (deductions.executeStep()) {
        add_deduction.bind(1, deductions.getColumn(0).getInt64());
        add_deduction.bind(2, deductions.getColumn(1).getInt64());
        add_deduction.exec();
        add_deduction.reset();
    }
}

void import_statement_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                             const SQLite::Column& file_book_id,
                             const std::unordered_map<qint64, qint64>& account_id_map)
{
    if (!has_table(file, "statement_lines")) {
        apply_default_statement_lines(app, book_id);
    } else {
        SQLite::Statement lines(file, "SELECT account_id, line_key FROM statement_lines ORDER BY account_id");
        SQLite::Statement add(app, "INSERT INTO statement_lines (account_id, line_key) VALUES (?, ?) "
                                   "ON CONFLICT (account_id) DO UPDATE SET line_key = excluded.line_key");
        while (lines.executeStep()) {
            const SQLite::Column account_id = lines.getColumn(0);
            const SQLite::Column key = lines.getColumn(1);
            const QString row = QStringLiteral("account_id %1").arg(row_text(account_id));
            if (!account_id.isInteger())
                refuse("statement_lines", row, QStringLiteral(" account_id が整数ではありません。"));
            if (!key.isText() || !is_mappable_key(text_of(key)))
                refuse("statement_lines", row,
                       QStringLiteral(" line_key「%1」は決算書の行ではありません。").arg(row_text(key)));
            const auto account = account_id_map.find(account_id.getInt64());
            if (account == account_id_map.end())
                continue; // a line of an account that is not in the file
            add.bind(1, static_cast<int64_t>(account->second));
            add.bind(2, key.getString());
            add.exec();
            add.reset();
        }
    }

    if (!has_table(file, "statement_deductions"))
        return;
    SQLite::Statement deductions(file, "SELECT book_id, year, amount FROM statement_deductions ORDER BY year");
    SQLite::Statement add(app, "INSERT INTO statement_deductions (book_id, year, amount) VALUES (?, ?, ?) "
                               "ON CONFLICT (book_id, year) DO UPDATE SET amount = excluded.amount");
    const auto& choices = deduction_choices();
    while (deductions.executeStep()) {
        const SQLite::Column owner = deductions.getColumn(0);
        const SQLite::Column year = deductions.getColumn(1);
        const SQLite::Column amount = deductions.getColumn(2);
        const QString row = QStringLiteral("year %1").arg(row_text(year));
        if (!year.isInteger() || year.getInt64() < 1 || year.getInt64() > 9999)
            refuse("statement_deductions", row, QStringLiteral(" year が年ではありません。"));
        if (!amount.isInteger() || std::find(choices.begin(), choices.end(), amount.getInt64()) == choices.end())
            refuse("statement_deductions", row,
                   QStringLiteral(" amount（%1）は青色申告特別控除額として選べません。").arg(row_text(amount)));
        if (!owner.isInteger() || !file_book_id.isInteger() || owner.getInt64() != file_book_id.getInt64())
            continue; // a choice of another book of the file
        add.bind(1, static_cast<int64_t>(book_id));
        add.bind(2, year.getInt64());
        add.bind(3, amount.getInt64());
        add.exec();
        add.reset();
    }
}
