#include "bookfile/book_file_import.h"

#include "bookfile/book_file_reading.h"
#include "bookfile/book_file_values.h"
#include "bookfile/book_file_versions.h"
#include "journal/entry_info_book_file.h"
#include "statements/statement_book_file.h"
#include "storage/book_setup.h"
#include "storage/connection.h"

#include <optional>
#include <unordered_map>

namespace {

using Refusal = BookFileRefusal;

// Every table the import reads. Each must be an ordinary table without generated
// columns; a table a later layout adds is read, and so listed, too.
constexpr const char* read_tables[] = {"books",           "accounts",        "journal_entries",
                                       "journal_details", "statement_lines", "statement_deductions",
                                       "entry_info",      "voucher_counters"};

QString id_text(const SQLite::Column& id)
{
    return id.isNull() ? QStringLiteral("NULL") : text_of(id);
}

[[noreturn]] void refuse_absent(const char* table, const SQLite::Column& id, const char* column)
{
    throw Refusal(QStringLiteral("%1 テーブルの id %2 の行に %3 がありません。")
                      .arg(QLatin1String(table), id_text(id), QLatin1String(column)));
}

[[noreturn]] void refuse_not_integer(const char* table, const SQLite::Column& id, const char* column)
{
    throw Refusal(QStringLiteral("%1 テーブルの id %2 の行の %3 が整数ではありません。")
                      .arg(QLatin1String(table), id_text(id), QLatin1String(column)));
}

void require_value(const char* table, const SQLite::Column& id, const SQLite::Column& value, const char* column)
{
    if (value.isNull())
        refuse_absent(table, id, column);
}

// Integers only: a text, a fraction or a number beyond 64 bits would not come back as
// the same amount or code.
void require_integer(const char* table, const SQLite::Column& id, const SQLite::Column& value, const char* column)
{
    require_value(table, id, value, column);
    if (!value.isInteger())
        refuse_not_integer(table, id, column);
}

// The tables read must be ordinary ones: a view or a virtual table would run code of the
// file's own when read, and so would a generated column. Checked before any row is read.
void require_plain_tables(SQLite::Database& file)
{
    SQLite::Statement schema(file, "SELECT name, type, sql FROM sqlite_schema WHERE lower(name) = ?");
    for (const char* table : read_tables) {
        schema.bind(1, table);
        while (schema.executeStep()) {
            const QString type = text_of(schema.getColumn(1));
            const QString sql = text_of(schema.getColumn(2)).trimmed();
            if (type != QLatin1String("table") || sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                throw Refusal(
                    QStringLiteral("ファイルの %1 は通常のテーブルではありません。").arg(text_of(schema.getColumn(0))));
        }
        schema.reset();
        require_no_generated_columns(file, table);
    }
}

qint64 count_entries(SQLite::Database& file)
{
    return file.execAndGet("SELECT COUNT(*) FROM journal_entries").getInt64();
}

void copy_accounts(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                   std::unordered_map<qint64, qint64>& account_id_map)
{
    SQLite::Statement accounts(file, "SELECT id, code, name, category, subcategory FROM accounts ORDER BY id ASC");
    SQLite::Statement add(app, "INSERT INTO accounts (book_id, code, name, category, subcategory) "
                               "VALUES (?, ?, ?, ?, ?)");
    while (accounts.executeStep()) {
        const SQLite::Column id = accounts.getColumn(0);
        require_integer("accounts", id, id, "id");
        require_integer("accounts", id, accounts.getColumn(1), "code");
        require_value("accounts", id, accounts.getColumn(2), "name");
        require_value("accounts", id, accounts.getColumn(3), "category");
        add.bind(1, static_cast<int64_t>(book_id));
        for (int column = 1; column <= 4; ++column)
            bind_column(add, column + 1, accounts.getColumn(column));
        add.exec();
        add.reset();
        account_id_map[id.getInt64()] = app.getLastInsertRowid();
    }
}

// Lines name their entry by id, so two entries sharing an id could not be told apart:
// the joined read below would merge them into one entry carrying both sets of lines.
void require_distinct_entry_ids(SQLite::Database& file)
{
    SQLite::Statement repeated(file, "SELECT id FROM journal_entries WHERE id IS NOT NULL "
                                     "GROUP BY id HAVING COUNT(*) > 1 LIMIT 1");
    if (repeated.executeStep())
        throw Refusal(QStringLiteral("journal_entries テーブルに id %1 の行が複数あります。")
                          .arg(text_of(repeated.getColumn(0))));
}

void copy_entries(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                  const std::unordered_map<qint64, qint64>& account_id_map, ProgressTicker& ticker)
{
    require_distinct_entry_ids(file);
    // One read of every entry with its lines, in entry id order and within an entry in
    // line id order. The file has no index on the lines' entry_id; the join lets SQLite
    // build a temporary one instead of scanning all lines once per entry.
    SQLite::Statement entries(file, "SELECT e.id, e.entry_date, e.description, "
                                    "d.id, d.account_id, d.type, d.amount, d.entry_id IS NOT NULL "
                                    "FROM journal_entries AS e LEFT JOIN journal_details AS d ON d.entry_id = e.id "
                                    "ORDER BY e.id ASC, d.id ASC");
    EntryWriter writer(app, book_id);
    std::optional<ValueKey> old_entry;
    while (entries.executeStep()) {
        const SQLite::Column entry_id = entries.getColumn(0);
        ValueKey key = ValueKey::of(entry_id);
        // An entry without an id has no lines and stands alone.
        if (!old_entry || key != *old_entry || key.type == SQLite::Null) {
            require_value("journal_entries", entry_id, entries.getColumn(1), "entry_date");
            writer.add_entry(entries.getColumn(1), entries.getColumn(2));
            old_entry = std::move(key);
            ticker.step();
        }
        if (entries.getColumn(7).getInt() == 0)
            continue; // an entry without lines

        const SQLite::Column account_id = entries.getColumn(4);
        if (!account_id.isInteger())
            continue; // a line on no account of the file
        const auto account = account_id_map.find(account_id.getInt64());
        if (account == account_id_map.end())
            continue; // a line on an account that is not in the file

        const SQLite::Column line_id = entries.getColumn(3);
        require_value("journal_details", line_id, entries.getColumn(5), "type");
        require_integer("journal_details", line_id, entries.getColumn(6), "amount");
        writer.add_line(account->second, entries.getColumn(5), entries.getColumn(6));
    }
    writer.finish();
    ticker.finish();
}

} // namespace

Result<BookFileImport> import_book_file(const QString& db_path, const QString& file_path,
                                        const ConfirmReplace& confirm_replace, const BookFileProgress& progress)
{
    try {
        // Read and written at once, the application database would lock itself out of
        // the commit; it holds every book, not one to take in.
        if (same_file(file_path, db_path))
            throw Refusal(QStringLiteral("アプリケーションのデータベースファイルは開けません。"));
        SQLite::Database file = open_book_file_for_reading(file_path);
        const int file_version = book_file_version(file);
        require_plain_tables(file);

        SQLite::Statement first_book(file, "SELECT id, name FROM books ORDER BY id ASC LIMIT 1");
        if (!first_book.executeStep())
            return Result<BookFileImport>::ok({BookFileImport::Outcome::NoBook, {}});
        require_value("books", first_book.getColumn(0), first_book.getColumn(1), "name");
        const QString name = text_of(first_book.getColumn(1));

        SQLite::Database app = open_database(db_path);
        app.exec("PRAGMA foreign_keys = ON;");
        // SQLite's statement journals for the many inserts stay in memory instead of
        // temporary files: about a third of the time of a large book.
        app.exec("PRAGMA temp_store = MEMORY;");

        std::optional<qint64> existing;
        {
            SQLite::Statement find(app, "SELECT id FROM books WHERE name = ?");
            find.bind(1, utf8(name));
            if (find.executeStep())
                existing = find.getColumn(0).getInt64();
        }
        // Asked before anything is written, so no transaction is open meanwhile.
        if (existing && !(confirm_replace && confirm_replace(name)))
            return Result<BookFileImport>::ok({BookFileImport::Outcome::Declined, name});

        // The clock of the progress bar starts before a replaced book is deleted, so a
        // long deletion counts towards showing the bar.
        ProgressTicker ticker(progress, count_entries(file));
        SQLite::Transaction transaction(app);
        if (existing)
            delete_book_rows(app, *existing);
        SQLite::Statement add_book(app, "INSERT INTO books (name) VALUES (?)");
        // Stored as the text the window shows and looks the book up by.
        add_book.bind(1, utf8(name));
        add_book.exec();
        const qint64 book_id = app.getLastInsertRowid();

        std::unordered_map<qint64, qint64> account_id_map;
        copy_accounts(file, app, book_id, account_id_map);
        copy_entries(file, app, book_id, account_id_map, ticker);
        import_statement_tables(file, app, book_id, first_book.getColumn(0), account_id_map);
        import_entry_info_tables(file, app, book_id, first_book.getColumn(0));
        upgrade_imported_book({file, app, book_id}, file_version);
        transaction.commit();

        // Fresh statistics keep the ledger and journal queries on their fast plans after
        // a large import; the book is stored whatever happens here.
        try {
            app.exec("PRAGMA optimize;");
        } catch (const std::exception&) {
        }
        return Result<BookFileImport>::ok({BookFileImport::Outcome::Imported, name});
    } catch (const std::exception& error) {
        return Result<BookFileImport>::fail(error_text(error));
    }
}
