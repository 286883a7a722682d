#include "bookfile/book_file_import.h"

#include "assets/asset_book_file.h"
#include "bookfile/book_file_checks.h"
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

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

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
    return shown_value(id);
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
                throw Refusal(QStringLiteral("ファイルの %1 は通常のテーブルではありません。")
                                  .arg(shown_value(schema.getColumn(0))));
        }
        schema.reset();
        require_no_generated_columns(file, table);
        require_constant_defaults(file, table);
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
                          .arg(shown_value(repeated.getColumn(0))));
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
// Reads the file's entries and lines as take_entries and take_lines took them in.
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

// The input time each entry of the file keeps: the one its first version in the file's
// history kept (take_file_input_times), else the entry's own created_at; only a text is a
// time, and an entry with neither has none (NULL).
std::string taken_input_time(SQLite::Database& app, const SQLite::Column& file_book_id)
{
    const bool own_time =
        app.execAndGet("SELECT EXISTS (SELECT 1 FROM pragma_table_info('journal_entries', 'bookfile') "
                       "WHERE lower(name) = 'created_at')")
            .getInt()
        != 0;
    const std::string own = own_time ? "CASE WHEN typeof(e.created_at) = 'text' THEN e.created_at END" : "NULL";
    if (!take_file_input_times(app, file_book_id))
        return own + " FROM bookfile.journal_entries AS e";
    return "coalesce(t.created_at, " + own
           + ") FROM bookfile.journal_entries AS e LEFT JOIN temp.import_input_times AS t ON t.file_id = e.id";
}

// Takes the file's entries, attached as "bookfile", into a temporary table in the order
// they go into the book, id order, each given the id it will have (import_entries.app_id,
// from `first_entry` on) and the input time it keeps (taken_input_time).
void take_entries(SQLite::Database& app, qint64 first_entry, const SQLite::Column& file_book_id)
{
    // INTEGER affinity on both sides of the line join, as in the file's own tables, so
    // the index on file_id serves it.
    app.exec("CREATE TEMP TABLE import_entries (app_id INTEGER PRIMARY KEY, file_id INTEGER, entry_date, "
             "description, created_at)");
    // A row inserted without an id gets one more than the largest in the table: after a
    // row just below `first_entry`, the entries take first_entry, first_entry + 1, ...
    SQLite::Statement below(app, "INSERT INTO temp.import_entries (app_id) VALUES (?)");
    below.bind(1, static_cast<int64_t>(first_entry - 1));
    below.exec();
    app.exec("INSERT INTO temp.import_entries (file_id, entry_date, description, created_at) "
             "SELECT e.id, e.entry_date, e.description, "
             + taken_input_time(app, file_book_id) + " ORDER BY e.id ASC");
    SQLite::Statement remove_below(app, "DELETE FROM temp.import_entries WHERE app_id = ?");
    remove_below.bind(1, static_cast<int64_t>(first_entry - 1));
    remove_below.exec();
}

// Lets the lines find their entry in temp.import_entries by the file's id.
void index_taken_entries(SQLite::Database& app)
{
    app.exec("CREATE INDEX IF NOT EXISTS temp.import_entries_file_id ON import_entries (file_id)");
}

// How many entries take_entries took, and their ids. When these are the integers lowest,
// ..., highest without a gap (as in every file this program writes), an entry's id in the
// book is its id in the file plus `offset`, and the lines need no lookup to find it.
struct TakenIds : IdRun {
    qint64 offset = 0;
};

TakenIds taken_ids(SQLite::Database& app, qint64 first_entry)
{
    // The ids are distinct (require_distinct_entry_ids).
    TakenIds ids{id_run(app, "SELECT count(*), min(file_id), max(file_id), "
                             "count(*) FILTER (WHERE typeof(file_id) <> 'integer') FROM temp.import_entries"),
                 0};
    ids.consecutive = ids.consecutive && !__builtin_sub_overflow(first_entry, ids.lowest, &ids.offset);
    return ids;
}

// The lines the book takes from the file: those on an account of the file (an integer
// account_id that `temp.import_account_map` maps), of an entry take_entries took, with the
// ids they will have in the book.
const char* const taken_lines =
    "FROM bookfile.journal_details AS d JOIN temp.import_entries AS e ON e.file_id = d.entry_id "
    "JOIN temp.import_account_map AS a ON a.file_id = d.account_id "
    "WHERE typeof(d.account_id) = 'integer'";

// Takes the lines into a temporary table in entry and line id order (import_lines.seq).
void take_lines(SQLite::Database& app)
{
    index_taken_entries(app);
    // A line on no account of the file (its account_id not an integer, or no account of
    // the file's) is left out. line_id keeps the file's value as it is, for messages.
    app.exec("CREATE TEMP TABLE import_lines (seq INTEGER PRIMARY KEY, entry_id INTEGER NOT NULL, line_id, "
             "account_id INTEGER NOT NULL, type, amount)");
    app.exec(std::string("INSERT INTO temp.import_lines (entry_id, line_id, account_id, type, amount) "
                         "SELECT e.app_id, d.id, a.app_id, d.type, d.amount ")
             + taken_lines + " ORDER BY e.app_id ASC, d.id ASC");
}

bool has_dateless_entry(SQLite::Database& app)
{
    return app.execAndGet("SELECT EXISTS (SELECT 1 FROM temp.import_entries WHERE entry_date IS NULL)").getInt() != 0;
}

// What the copying statements hand over row by row through the functions
// teverin_import_entry and teverin_import_line: each entry's month, whether it has a line,
// the book's monthly totals, and the progress.
struct CopyTally {
    qint64 first_entry = 0;
    int lines_to = 0; // where the lines end on the progress bar
    MonthTotalsBuilder totals;
    std::vector<int> months; // by entry, from first_entry on
    std::vector<bool> listed;
    ProgressTicker* ticker = nullptr;
    // The copy in the file's order: the last line's entry and id, and whether a line came
    // out of order or could not be stored.
    qint64 last_entry = -1;
    qint64 last_line = 0;
    bool unordered = false;
};

// The page cache of the open's connection: the pages the copy changes, and the sorts of
// the temporary tables, stay in memory until the commit instead of being written out and
// read back.
const char* const cache_size_pragma = "PRAGMA main.cache_size = -131072;";

// SQLite's helpers for a sort: one fewer than the processor's threads, at least one.
int sort_threads()
{
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 8);
}

// Moves the progress bar after `done` entries of a phase, in twentieths of the work: the
// entries take the first four, the lines and their indexes the next twelve, the rest of the
// book the last four.
constexpr int progress_parts = 20;
constexpr int lines_from = 4;
constexpr int lines_to = 16;

// teverin_import_entry(app_id, month): notes the entry's month; true.
void tally_entry(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<CopyTally*>(sqlite3_user_data(context));
    try {
        const qint64 entry = sqlite3_value_int64(values[0]) - tally->first_entry;
        tally->months.at(std::size_t(entry)) = tally->totals.month(values[1]);
        tally->ticker->advance_in_phase(entry + 1, 0, lines_from, progress_parts);
        sqlite3_result_int(context, 1);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

// Adds a line of the entry `entry` (counted from the first) to the totals, given the
// function arguments (entry, account, type, amount), and moves the progress bar.
void add_line(CopyTally& tally, qint64 entry, sqlite3_value** values)
{
    const int month = tally.months.at(std::size_t(entry));
    tally.listed[std::size_t(entry)] = true;
    tally.totals.add_line(sqlite3_value_int64(values[1]), month, values[2], values[3]);
    tally.ticker->advance_in_phase(entry + 1, lines_from, tally.lines_to, progress_parts);
}

// teverin_import_line(entry_id, account_id, type, amount): adds the line to the totals and
// moves the progress bar by the entries done; true.
void tally_line(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<CopyTally*>(sqlite3_user_data(context));
    try {
        add_line(*tally, sqlite3_value_int64(values[0]) - tally->first_entry, values);
        sqlite3_result_int(context, 1);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

// teverin_import_file_line(entry_id, account_id, type, amount, file line id), for lines
// read in the file's order: adds the line as tally_line does and gives back its entry id,
// or fails, noting CopyTally::unordered, at a line that does not follow the one before in
// entry and line id order, that the book could not hold (which the copy in order then
// names, as the first of the file's) or whose entry id is NULL.
void tally_file_line(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<CopyTally*>(sqlite3_user_data(context));
    try {
        // No entry id: one of the file's that is not an integer.
        const bool entry_id = sqlite3_value_type(values[0]) == SQLITE_INTEGER;
        const qint64 entry = sqlite3_value_int64(values[0]) - tally->first_entry;
        const bool storable =
            sqlite3_value_type(values[2]) != SQLITE_NULL && sqlite3_value_type(values[3]) == SQLITE_INTEGER;
        const bool integer_id = sqlite3_value_type(values[4]) == SQLITE_INTEGER;
        const qint64 line = integer_id ? sqlite3_value_int64(values[4]) : 0;
        if (!entry_id || !storable || !integer_id || entry < tally->last_entry
            || (entry == tally->last_entry && line <= tally->last_line)) {
            tally->unordered = true;
            sqlite3_result_error(context, "lines out of order", -1);
            return;
        }
        tally->last_entry = entry;
        tally->last_line = line;
        add_line(*tally, entry, values);
        sqlite3_result_int64(context, sqlite3_value_int64(values[0]));
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

// Copies the lines straight from the file in the order SQLite reads them, which for a file
// this program wrote is entry and line id order: no temporary copy, no sort. Returns false,
// having taken back the lines it copied, when a line does not follow in that order or
// could not be stored.
bool copy_lines_in_file_order(SQLite::Database& app, CopyTally& tally, const TakenIds& ids)
{
    try {
        if (ids.consecutive) {
            // Each line's entry by adding the offset to an integer id in the range, instead
            // of looking it up: the same lines as the join of taken_lines. An entry id of
            // another kind (which the join would compare as a number) sends the lines the
            // sorted way, through the join.
            SQLite::Statement copy(
                app, "INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                     "SELECT teverin_import_file_line(CASE WHEN typeof(d.entry_id) = 'integer' THEN d.entry_id + ?1 "
                     "END, a.app_id, d.type, d.amount, d.id), a.app_id, d.type, d.amount "
                     "FROM bookfile.journal_details AS d JOIN temp.import_account_map AS a ON a.file_id = d.account_id "
                     "WHERE typeof(d.account_id) = 'integer' "
                     "AND (typeof(d.entry_id) <> 'integer' OR d.entry_id BETWEEN ?2 AND ?3)");
            copy.bind(1, static_cast<int64_t>(ids.offset));
            copy.bind(2, static_cast<int64_t>(ids.lowest));
            copy.bind(3, static_cast<int64_t>(ids.highest));
            copy.exec();
        } else {
            index_taken_entries(app);
            app.exec(std::string("INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                                 "SELECT teverin_import_file_line(e.app_id, a.app_id, d.type, d.amount, d.id), "
                                 "a.app_id, d.type, d.amount ")
                     + taken_lines);
        }
        return true;
    } catch (const SQLite::Exception&) {
        if (!tally.unordered)
            throw;
    }
    // SQLite undoes a statement that fails this way; whatever it kept would go here.
    SQLite::Statement undo(app, "DELETE FROM main.journal_details WHERE entry_id >= ?");
    undo.bind(1, static_cast<int64_t>(tally.first_entry));
    undo.exec();
    tally.totals.clear_lines();
    tally.listed.assign(tally.listed.size(), false);
    return false;
}

// Builds the set-aside `indexes` with a small page cache meanwhile: SQLite then sorts their
// keys in runs of a few MiB on its worker threads (PRAGMA threads, with temporary files)
// and merges them, instead of sorting the whole table's keys as one run on this thread;
// at 2.2 million lines the amounts' index takes 0.9 s instead of 2.7 s. The changed pages
// the smaller cache cannot hold are written to the database file, as the commit would.
void build_in_sorted_runs(SQLite::Database& app, SetAsideIndexes& indexes,
                          const std::function<void(std::size_t, std::size_t)>& built = {})
{
    if (!indexes.any())
        return;
    app.exec("PRAGMA main.cache_size = -4096;");
    indexes.build(built);
    app.exec(cache_size_pragma);
}

// Copies the entries take_entries took in, and their lines, into the book `book_id`: the
// entries in one statement, then the lines in one, each row handed on the way to
// CopyTally, which adds up the book's monthly totals (written once at the end) and moves
// the progress bar. The lines come straight from the file when they are in order, and
// otherwise through take_lines, which sorts them; a book with an entry without a date is
// refused before anything is copied.
//
// The journal tables' triggers are off on this connection meanwhile (the copy would
// otherwise update the monthly totals line by line). `line_indexes`, when set aside, are
// built once the lines are in; the progress bar gives them the larger part of the lines'.
void copy_entries(SQLite::Database& app, qint64 book_id, qint64 first_entry, SetAsideIndexes& line_indexes,
                  ProgressTicker& ticker)
{
    const TakenIds ids = taken_ids(app, first_entry);
    CopyTally tally;
    tally.first_entry = first_entry;
    tally.lines_to = line_indexes.any() ? lines_from + (lines_to - lines_from) / 3 : lines_to;
    tally.months.assign(std::size_t(ids.count), 0);
    tally.listed.assign(std::size_t(ids.count), false);
    tally.ticker = &ticker;
    const ConnectionFunction entry_function(app, "teverin_import_entry", 2, &tally, tally_entry);
    const ConnectionFunction line_function(app, "teverin_import_line", 4, &tally, tally_line);
    const ConnectionFunction file_line_function(app, "teverin_import_file_line", 5, &tally, tally_file_line);

    bool lines_taken = false;
    if (has_dateless_entry(app)) {
        // Refuses that entry, or a line before it.
        take_lines(app);
        lines_taken = true;
        require_storable_entries(app);
    }
    // Every entry keeps the input time the file gives it (take_entries).
    SQLite::Statement entries(app,
                              "INSERT INTO main.journal_entries (id, book_id, entry_date, description, created_at) "
                              "SELECT app_id, ?, entry_date, description, created_at FROM temp.import_entries "
                              "WHERE teverin_import_entry(app_id, substr(entry_date, 1, 7)) ORDER BY app_id");
    entries.bind(1, static_cast<int64_t>(book_id));
    entries.exec();
    if (lines_taken || !copy_lines_in_file_order(app, tally, ids)) {
        if (!lines_taken)
            take_lines(app);
        require_storable_entries(app);
        app.exec("INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                 "SELECT entry_id, account_id, type, amount FROM temp.import_lines "
                 "WHERE teverin_import_line(entry_id, account_id, type, amount) ORDER BY seq");
    }
    build_in_sorted_runs(app, line_indexes, [&](std::size_t done, std::size_t count) {
        ticker.advance_to(ticker.total() * (tally.lines_to * qint64(count) + (lines_to - tally.lines_to) * qint64(done))
                          / (progress_parts * qint64(count)));
    });
    for (std::size_t entry = 0; entry < tally.months.size(); ++entry)
        tally.totals.add_entry(tally.months[entry], tally.listed[entry]);
    tally.totals.write(app, book_id);
}

// Whether the file's book will be the larger part of the journal: fewer entries in the
// books already there (an emptied book's are gone) than in the file. Its lines then go in
// without their indexes, and its voucher numbers without the index on partners, each built
// once at the end by sorting the whole table's keys (build_in_sorted_runs). Kept row by
// row, an index takes keys that arrive in no order (amounts), or at the end of one of a
// few runs in the middle of the index (accounts, partners): at 1,000,000 entries the lines
// take about 5.2 s with their indexes kept and 3.4 s with them built at the end, the
// voucher numbers 1.8 and 1.6 s. The entries' index, whose keys arrive nearly in order,
// costs about the same either way and is kept.
bool indexes_built_at_end(SQLite::Database& app, qint64 file_entries)
{
    return app.execAndGet("SELECT count(*) FROM main.journal_entries").getInt64() < file_entries;
}

// A table of the application database with references to other tables, and the largest
// rowid it held before the import: the rows the import adds come after it.
struct ReferringTable {
    std::string name;
    qint64 last_row = 0;
};

// The tables whose references check_references checks for the rows an import adds: every
// ordinary table with references but the journal's and the voucher numbers (their rows
// take the book's id and ids from the import's maps of the rows just written, take_entries
// and import_entry_info_tables) and the monthly totals (written from those maps).
std::vector<ReferringTable> referring_tables(SQLite::Database& app)
{
    std::vector<ReferringTable> tables;
    SQLite::Statement referring(app, "SELECT DISTINCT t.name FROM pragma_table_list AS t "
                                     "JOIN pragma_foreign_key_list(t.name, 'main') AS f "
                                     "WHERE t.schema = 'main' AND t.type = 'table' AND t.wr = 0 "
                                     "AND t.name NOT IN ('journal_entries', 'journal_details', 'entry_info') "
                                     "ORDER BY t.name");
    while (referring.executeStep())
        tables.push_back({referring.getColumn(0).getString(), 0});
    for (ReferringTable& table : tables)
        table.last_row =
            app.execAndGet("SELECT coalesce(max(rowid), 0) FROM main." + quoted_identifier(table.name)).getInt64();
    return tables;
}

// With foreign keys off, refuses a row the import added to `tables` whose reference
// finds no row, as SQLite would have with them on (rows that were there before are not
// the import's to judge).
void check_references(SQLite::Database& app, const std::vector<ReferringTable>& tables)
{
    for (const ReferringTable& table : tables) {
        // (reference id, child column, parent table, parent column) in column order.
        SQLite::Statement references(app, "SELECT f.id, f.\"from\", f.\"table\", f.\"to\" "
                                          "FROM pragma_foreign_key_list(?, 'main') AS f ORDER BY f.id, f.seq");
        references.bind(1, table.name);
        std::map<int, std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> by_id;
        while (references.executeStep()) {
            auto& reference = by_id[references.getColumn(0).getInt()];
            reference.first = references.getColumn(2).getString();
            // Without a parent column the reference names the parent's key, its rowid here.
            const std::string to =
                references.getColumn(3).isNull() ? "rowid" : quoted_identifier(references.getColumn(3).getString());
            reference.second.emplace_back(quoted_identifier(references.getColumn(1).getString()), to);
        }
        for (const auto& [id, reference] : by_id) {
            std::string present;
            std::string matched;
            for (const auto& [from, to] : reference.second) {
                present += " AND c." + from + " IS NOT NULL";
                matched += (matched.empty() ? "p." : " AND p.") + to + " = c." + from;
            }
            SQLite::Statement dangling(
                app, "SELECT 1 FROM main." + quoted_identifier(table.name) + " AS c WHERE c.rowid > ?" + present
                         + " AND NOT EXISTS (SELECT 1 FROM main." + quoted_identifier(reference.first) + " AS p WHERE "
                         + matched + ") LIMIT 1");
            dangling.bind(1, static_cast<int64_t>(table.last_row));
            if (dangling.executeStep())
                throw std::runtime_error("FOREIGN KEY constraint failed");
        }
    }
}

// The file being opened and the application database, attached to each other.
struct ImportSource {
    SQLite::Database& file;
    SQLite::Database& app;
    const SQLite::Column& file_book_id;
    int file_version;
    qint64 entries; // the file's
};

// Stores the file's book as a new book named `name` in one transaction, replacing the
// book `existing` if given; commits. With `references_on`, foreign keys are on and a
// replaced book goes through its cascades; otherwise they are off, and a replaced book
// must be the only one: false, having changed nothing, if it no longer is.
bool copy_book(const ImportSource& source, const QString& name, const std::optional<qint64>& existing,
               bool references_on, ProgressTicker& ticker)
{
    SQLite::Database& file = source.file;
    SQLite::Database& app = source.app;
    // Outside the transaction, where it takes effect.
    app.exec(references_on ? "PRAGMA foreign_keys = ON;" : "PRAGMA foreign_keys = OFF;");
    SQLite::Transaction transaction(app);
    if (existing) {
        // The replaced book's history, and its entries as deletions, go to the book that
        // takes its place (restore_replaced_history): replacing a book leaves a trace of
        // every entry it held.
        keep_replaced_history(app, *existing);
        if (references_on)
            delete_book_rows(app, *existing);
        else if (!empty_only_book(app, *existing))
            return false;
    }
    // After an emptied book, so its tables' new rows are all checked.
    const std::vector<ReferringTable> referring = references_on ? std::vector<ReferringTable>{} : referring_tables(app);
    SQLite::Statement add_book(app, "INSERT INTO books (name) VALUES (?)");
    // Stored as the text the window shows and looks the book up by.
    add_book.bind(1, utf8(name));
    add_book.exec();
    const qint64 book_id = app.getLastInsertRowid();
    if (existing)
        restore_replaced_history(app, book_id);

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
    take_entries(app, first_entry, source.file_book_id);
    // The file's voucher numbers are checked on another thread while the journal is
    // copied: the check reads the file through `file`, which nothing else uses meanwhile
    // (or, should no thread be had, on this one when its result is asked for). A refusal
    // it finds comes after those of the tables read before the voucher numbers, as if
    // checked in turn.
    std::future<CheckedEntryInfo> checking =
        std::async(std::launch::async | std::launch::deferred, [&file] { return check_file_entry_info(file); });
    const bool build_at_end = indexes_built_at_end(app, source.entries);
    SetAsideIndexes line_indexes(
        app, {"idx_journal_details_amount", "idx_journal_details_account_id", "idx_journal_details_entry_id"},
        build_at_end);
    set_triggers(app, false);
    copy_entries(app, book_id, first_entry, line_indexes, ticker);
    set_triggers(app, true);
    CheckedEntryInfo checked_entry_info;
    std::exception_ptr entry_info_refusal;
    try {
        checked_entry_info = checking.get();
    } catch (...) {
        entry_info_refusal = std::current_exception();
    }

    const SQLite::Column& file_book_id = source.file_book_id;
    import_statement_tables(file, app, book_id, file_book_id, account_id_map);
    import_template_tables(file, app, book_id, file_book_id, account_id_map);
    import_entry_history(file, app, book_id, file_book_id);
    import_asset_tables(file, app, book_id, file_book_id, account_id_map);
    if (entry_info_refusal)
        std::rethrow_exception(entry_info_refusal);
    SetAsideIndexes partner_index(app, {"idx_entry_info_partner"}, build_at_end);
    import_entry_info_tables(file, app, book_id, file_book_id, checked_entry_info);
    build_in_sorted_runs(app, partner_index);
    upgrade_imported_book({file, app, book_id}, source.file_version);
    if (!references_on)
        check_references(app, referring);
    ticker.finish();
    transaction.commit();
    return true;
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
        const ReadableBookFile readable(file_path);
        SQLite::Database file = open_book_file_for_reading(readable.path());
        const int file_version = book_file_version(file);
        require_plain_tables(file);
        require_value_sizes(file);

        SQLite::Statement first_book(file, "SELECT id, name FROM books ORDER BY id ASC LIMIT 1");
        if (!first_book.executeStep())
            return Result<BookFileImport>::ok({BookFileImport::Outcome::NoBook, {}});
        require_value("books", first_book.getColumn(0), first_book.getColumn(1), "name");
        const QString name = text_of(first_book.getColumn(1));

        SQLite::Database app(file_uri(db_path), SQLite::OPEN_READWRITE | SQLite::OPEN_URI, 5000);
        // Temporary storage in files, SQLite's default, so that its sorts may run on
        // worker threads (build_in_sorted_runs). The temporary tables have a large cache
        // of their own, so they stay in memory all the same.
        app.exec("PRAGMA temp_store = FILE;");
        app.exec("PRAGMA temp.cache_size = -131072;");
        app.exec("PRAGMA threads = " + std::to_string(sort_threads()) + ";");
        app.exec(cache_size_pragma);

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
        attach_book_file(app, readable.path(), "bookfile");

        const SQLite::Column file_book_id = first_book.getColumn(0);
        const qint64 entries = count_entries(file);
        const ImportSource source{file, app, file_book_id, file_version, entries};
        // A replaced book that is not the only one goes through its cascading references,
        // so those stay on. Otherwise none are needed: a replaced only book is emptied table
        // by table, and every row written names the book, an account or an entry written
        // before it, through the import's maps; the other tables' new rows are checked
        // before the commit (check_references). Checked row by row, where every line looks
        // its entry and account up again, they cost about a tenth of a large copy. Should
        // another book appear meanwhile, the copy is made again with them on.
        bool references_on = existing && !is_only_book(app, *existing);
        // The clock of the progress bar starts before a replaced book is deleted, so a
        // long deletion counts towards showing the bar.
        ProgressTicker ticker(progress, entries);
        while (!copy_book(source, name, existing, references_on, ticker))
            references_on = true;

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
        return Result<BookFileImport>::fail(book_file_error_text(error));
    }
}
