#include "bookfile/book_file_import.h"

#include "assets/asset_book_file.h"
#include "bookfile/book_file_reading.h"
#include "bookfile/book_file_values.h"
#include "bookfile/book_file_versions.h"
#include "journal/entry_history_book_file.h"
#include "journal/entry_info_book_file.h"
#include "journal/template_book_file.h"
#include "statements/statement_book_file.h"
#include "storage/book_setup.h"
#include "storage/connection.h"
#include "storage/month_totals.h"

#include <algorithm>
#include <optional>

#include <unordered_map>
#include <vector>

namespace {

using Refusal = BookFileRefusal;

// Every table the import reads. Each must be an ordinary table without generated
// columns; a table a later layout adds is read, and so listed, too.
constexpr const char* read_tables[] = {"books",           "accounts",
                                       "journal_entries", "journal_details",
                                       "statement_lines", "statement_deductions",
                                       "entry_templates", "entry_template_lines",
                                       "business_shares", "import_rules",
                                       "import_mappings", "entry_versions",
                                       "year_locks",      "year_lock_events",
                                       "fixed_assets",    "growing_costs",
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

// The file's journal tables have every column the copy reads: preparing a query of them
// refuses a missing table or column, named as the file has it, before anything is copied.
void require_journal_columns(SQLite::Database& file)
{
    SQLite::Statement columns(file, "SELECT e.id, e.entry_date, e.description, "
                                    "d.id, d.account_id, d.type, d.amount, d.entry_id IS NOT NULL "
                                    "FROM journal_entries AS e LEFT JOIN journal_details AS d ON d.entry_id = e.id");
}

// Refuses the first entry or line, in entry id order and within an entry in line id
// order, that the application database could not hold: an entry without a date, or a
// line on one of the file's accounts without a type or with an amount that is not an
// integer. Lines on no account of the file are left out of the copy and so not checked.
// Reads the file's entries and lines as read_entries took them into its temporary tables.
void require_storable_entries(SQLite::Database& app)
{
    SQLite::Statement dateless(app, "SELECT app_id, file_id FROM temp.import_entries WHERE entry_date IS NULL "
                                    "ORDER BY app_id LIMIT 1");
    SQLite::Statement line(app, "SELECT entry_id, line_id, type, amount FROM temp.import_lines "
                                "WHERE type IS NULL OR typeof(amount) <> 'integer' ORDER BY seq LIMIT 1");
    const bool has_dateless = dateless.executeStep();
    const bool has_line = line.executeStep();
    if (has_dateless && (!has_line || dateless.getColumn(0).getInt64() <= line.getColumn(0).getInt64()))
        refuse_absent("journal_entries", dateless.getColumn(1), "entry_date");
    if (!has_line)
        return;
    const SQLite::Column line_id = line.getColumn(1);
    require_value("journal_details", line_id, line.getColumn(2), "type");
    require_integer("journal_details", line_id, line.getColumn(3), "amount");
}

// The id AUTOINCREMENT would give the next row of `table`.
qint64 next_id(SQLite::Database& app, const char* table)
{
    SQLite::Statement query(app, std::string("SELECT max(coalesce((SELECT seq FROM main.sqlite_sequence "
                                             "WHERE name = ?), 0), coalesce((SELECT max(id) FROM main.")
                                     + table + "), 0)) + 1");
    query.bind(1, table);
    query.executeStep();
    return query.getColumn(0).getInt64();
}

// Takes the file's entries and lines, attached as "bookfile", into temporary tables in the
// order they go into the book: entries in id order, each given the id it will have
// (import_entries.app_id, from `first_entry` on), and the lines whose account
// `temp.import_account_map` maps in entry and line id order (import_lines.seq).
void read_entries(SQLite::Database& app, qint64 first_entry)
{
    // INTEGER affinity on both sides of the line join, as in the file's own tables, so
    // the index on file_id serves it.
    app.exec("CREATE TEMP TABLE import_entries (app_id INTEGER PRIMARY KEY, file_id INTEGER, entry_date, "
             "description)");
    // A row inserted without an id gets one more than the largest in the table: after a
    // row just below `first_entry`, the entries take first_entry, first_entry + 1, ...
    SQLite::Statement below(app, "INSERT INTO temp.import_entries (app_id) VALUES (?)");
    below.bind(1, static_cast<int64_t>(first_entry - 1));
    below.exec();
    app.exec("INSERT INTO temp.import_entries (file_id, entry_date, description) "
             "SELECT id, entry_date, description FROM bookfile.journal_entries ORDER BY id ASC");
    SQLite::Statement remove_below(app, "DELETE FROM temp.import_entries WHERE app_id = ?");
    remove_below.bind(1, static_cast<int64_t>(first_entry - 1));
    remove_below.exec();
    app.exec("CREATE INDEX temp.import_entries_file_id ON import_entries (file_id)");
    // A line on no account of the file (its account_id not an integer, or no account of
    // the file's) is left out. line_id keeps the file's value as it is, for messages.
    app.exec("CREATE TEMP TABLE import_lines (seq INTEGER PRIMARY KEY, entry_id INTEGER NOT NULL, line_id, "
             "account_id INTEGER NOT NULL, type, amount)");
    app.exec("INSERT INTO temp.import_lines (entry_id, line_id, account_id, type, amount) "
             "SELECT e.app_id, d.id, a.app_id, d.type, d.amount FROM bookfile.journal_details AS d "
             "JOIN temp.import_entries AS e ON e.file_id = d.entry_id "
             "JOIN temp.import_account_map AS a ON a.file_id = d.account_id "
             "WHERE typeof(d.account_id) = 'integer' ORDER BY e.app_id ASC, d.id ASC");
}

// How many entries go into the application database per statement, with their lines;
// the progress bar moves after each group.
constexpr qint64 entries_per_group = 4096;

// One pass over the lines read_entries took in, in their order, and one over the entries:
// the seq of the first line of each group of entries_per_group entries and one past the
// last line (the lines are in entry order, so a group's lines are those from its start up
// to the next group's), and the book's monthly totals.
std::vector<qint64> scan_taken_rows(SQLite::Database& app, qint64 first_entry, qint64 entry_count,
                                    MonthTotalsBuilder& totals)
{
    std::vector<qint64> starts;
    std::vector<bool> listed(std::size_t(entry_count), false);
    const qint64 end_entry = first_entry + entry_count;
    qint64 next_group = first_entry;
    qint64 next_seq = 1;
    SQLite::Statement lines(app, "SELECT l.seq, l.entry_id, l.account_id, substr(e.entry_date, 1, 7), l.type, l.amount "
                                 "FROM temp.import_lines AS l JOIN temp.import_entries AS e ON e.app_id = l.entry_id "
                                 "ORDER BY l.seq");
    while (lines.executeStep()) {
        const qint64 seq = lines.getColumn(0).getInt64();
        const qint64 entry = lines.getColumn(1).getInt64();
        for (; next_group <= entry && next_group < end_entry; next_group += entries_per_group)
            starts.push_back(seq);
        next_seq = seq + 1;
        listed[std::size_t(entry - first_entry)] = true;
        totals.add_line(lines.getColumn(2).getInt64(), lines.getColumn(3), lines.getColumn(4), lines.getColumn(5));
    }
    for (; next_group < end_entry; next_group += entries_per_group)
        starts.push_back(next_seq);
    starts.push_back(next_seq);

    SQLite::Statement entries(app, "SELECT app_id, substr(entry_date, 1, 7) FROM temp.import_entries");
    while (entries.executeStep())
        totals.add_entry(entries.getColumn(1), listed[std::size_t(entries.getColumn(0).getInt64() - first_entry)]);
    return starts;
}

// Copies the entries and lines read_entries took in into the book `book_id`, a group of
// entries with their lines at a time.
//
// The journal tables' triggers are off on this connection meanwhile (the copy would
// otherwise update the monthly totals line by line); the book's totals are added up from
// the rows taken in and written once at the end.
void copy_entries(SQLite::Database& app, qint64 book_id, qint64 first_entry, ProgressTicker& ticker)
{
    const qint64 entry_count = app.execAndGet("SELECT count(*) FROM temp.import_entries").getInt64();
    MonthTotalsBuilder totals;
    const std::vector<qint64> line_starts = scan_taken_rows(app, first_entry, entry_count, totals);
    SQLite::Statement entries(app, "INSERT INTO main.journal_entries (id, book_id, entry_date, description) "
                                   "SELECT app_id, ?, entry_date, description FROM temp.import_entries "
                                   "WHERE app_id BETWEEN ? AND ? ORDER BY app_id");
    SQLite::Statement lines(app, "INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                                 "SELECT entry_id, account_id, type, amount FROM temp.import_lines "
                                 "WHERE seq >= ? AND seq < ? ORDER BY seq");
    std::size_t group = 0;
    for (qint64 first = first_entry; first < first_entry + entry_count; first += entries_per_group, ++group) {
        const qint64 last = std::min(first_entry + entry_count - 1, first + entries_per_group - 1);
        entries.bind(1, static_cast<int64_t>(book_id));
        entries.bind(2, static_cast<int64_t>(first));
        entries.bind(3, static_cast<int64_t>(last));
        entries.exec();
        entries.reset();
        lines.bind(1, static_cast<int64_t>(line_starts[group]));
        lines.bind(2, static_cast<int64_t>(line_starts[group + 1]));
        lines.exec();
        lines.reset();
        ticker.advance(last - first + 1);
    }
    totals.write(app, book_id);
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

        SQLite::Database app(file_uri(db_path), SQLite::OPEN_READWRITE | SQLite::OPEN_URI, 5000);
        app.exec("PRAGMA foreign_keys = ON;");
        // SQLite's statement journals for the many inserts stay in memory instead of
        // temporary files: about a third of the time of a large book.
        app.exec("PRAGMA temp_store = MEMORY;");
        // The pages the copy changes, and the sorts of the temporary tables and the totals,
        // stay in memory until the commit instead of being written out and read back.
        app.exec("PRAGMA cache_size = -131072;");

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

        // The entries and lines are copied from the file by SQL, read-only and unchanged.
        attach_book_file(app, file_path, "bookfile");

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
        require_distinct_entry_ids(file);
        require_journal_columns(file);
        app.exec("CREATE TEMP TABLE import_account_map (file_id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL)");
        {
            SQLite::Statement map(app, "INSERT INTO temp.import_account_map (file_id, app_id) VALUES (?, ?)");
            for (const auto& [file_id, app_id] : account_id_map) {
                map.bind(1, static_cast<int64_t>(file_id));
                map.bind(2, static_cast<int64_t>(app_id));
                map.exec();
                map.reset();
            }
        }
        const qint64 first_entry = next_id(app, "journal_entries");
        read_entries(app, first_entry);
        require_storable_entries(app);
        set_triggers(app, false);
        copy_entries(app, book_id, first_entry, ticker);
        set_triggers(app, true);

        import_statement_tables(file, app, book_id, first_book.getColumn(0), account_id_map);
        import_template_tables(file, app, book_id, first_book.getColumn(0), account_id_map);
        import_entry_history(file, app, book_id, first_book.getColumn(0));
        import_asset_tables(file, app, book_id, first_book.getColumn(0), account_id_map);
        import_entry_info_tables(file, app, book_id, first_book.getColumn(0));
        upgrade_imported_book({file, app, book_id}, file_version);
        transaction.commit();

        // Fresh statistics keep the ledger and journal queries on their fast plans after
        // a large import; the book is stored whatever happens here.
        try {
            // Statistics from a sample of each index: as good for choosing plans, and
            // they take a moment instead of a read of every index.
            app.exec("PRAGMA analysis_limit = 1000;");
            app.exec("PRAGMA optimize;");
        } catch (const std::exception&) {
        }
        return Result<BookFileImport>::ok({BookFileImport::Outcome::Imported, name});
    } catch (const std::exception& error) {
        return Result<BookFileImport>::fail(error_text(error));
    }
}
