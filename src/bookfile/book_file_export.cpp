#include "bookfile/book_file_export.h"

#include "assets/asset_book_file.h"
#include "bookfile/book_file_values.h"
#include "common/book_queries.h"
#include "common/whole_file.h"
#include "journal/entry_history_book_file.h"
#include "journal/entry_info_book_file.h"
#include "journal/template_book_file.h"
#include "statements/statement_book_file.h"
#include "storage/connection.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_map>

namespace {

std::filesystem::path native_path(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Temporary files of a save are named ".teverin-save-" + 8 hex digits + ".tmp", whatever
// the target's name: short, so a target name near the file system's limit still leaves
// room, and recognisable, so the next save in that folder can remove what a killed save
// left behind. Hidden, so such a leftover does not clutter the user's folder meanwhile.
const QRegularExpression& temporary_name_pattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\.teverin-save-[0-9a-f]{8}\.tmp(-journal|-wal|-shm)?)")));
    return pattern;
}

// A name next to the target that nothing uses yet.
QString unused_save_path(const QString& target)
{
    const QDir folder = QFileInfo(target).dir();
    for (;;) {
        const QString candidate =
            folder.filePath(QStringLiteral(".teverin-save-%1.tmp")
                                .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

// Removes the files a killed save left in the target's folder. A save running at the same
// moment in another instance of the program loses its temporary file and reports an error;
// its target stays as it was.
void remove_leftover_temporary_files(const QString& target)
{
    const QDir folder = QFileInfo(target).dir();
    const QFileInfoList files = folder.entryInfoList({QStringLiteral(".teverin-save-*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || !temporary_name_pattern().match(file.fileName()).hasMatch()
            || same_file(file.filePath(), target))
            continue;
        QFile::remove(file.filePath());
    }
}

void remove_database_files(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void exec_for(SQLite::Database& db, const std::string& sql, qint64 value)
{
    SQLite::Statement statement(db, sql);
    statement.bind(1, static_cast<int64_t>(value));
    statement.exec();
}

// app id -> file id of the rows a temporary map table holds.
std::unordered_map<qint64, qint64> id_map(SQLite::Database& file, const char* table, qint64 size)
{
    std::unordered_map<qint64, qint64> ids;
    ids.reserve(std::size_t(size));
    SQLite::Statement query(file, std::string("SELECT app_id, file_id FROM temp.") + table);
    while (query.executeStep())
        ids.emplace(query.getColumn(0).getInt64(), query.getColumn(1).getInt64());
    return ids;
}

// The book's entries in the order the copy writes them, which numbers them 1, 2, ... in
// the file: their ids in the application database, increasing.
class EntryNumbers {
public:
    // Numbers the entry `id`, which must come after every entry numbered so far.
    qint64 add(qint64 id)
    {
        if (!m_ids.empty() && id <= m_ids.back())
            throw std::logic_error("entries numbered out of id order");
        m_ids.push_back(id);
        return qint64(m_ids.size());
    }

    // The number of the entry `id`, or 0 when it is not one of the book's. Asked mostly
    // entry after entry, so the entry asked last, and the one after it, are looked at first.
    qint64 find(qint64 id)
    {
        for (std::size_t at : {m_last, m_last + 1}) {
            if (at < m_ids.size() && m_ids[at] == id) {
                m_last = at;
                return qint64(at) + 1;
            }
        }
        const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
        if (found == m_ids.end() || *found != id)
            return 0;
        m_last = std::size_t(found - m_ids.begin());
        return qint64(m_last) + 1;
    }

    qint64 first() const { return m_ids.empty() ? 0 : m_ids.front(); }
    qint64 last() const { return m_ids.empty() ? -1 : m_ids.back(); }

private:
    std::vector<qint64> m_ids;
    std::size_t m_last = 0;
};

// What the copying statements hand over row by row through the functions below.
struct ExportTally {
    EntryNumbers numbers;
    ProgressTicker* ticker = nullptr;
    // The number of the entry of the line copied last; whether a line came before it in
    // a copy that needs entry order.
    qint64 last_line_entry = 0;
    bool unordered = false;
};

// Moves the progress bar after `done` entries of a phase: the entries take the first three
// tenths of the work, the lines the next six.
constexpr int progress_parts = 10;

// teverin_export_entry(id): numbers the entry; its number.
void number_entry(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<ExportTally*>(sqlite3_user_data(context));
    try {
        const qint64 number = tally->numbers.add(sqlite3_value_int64(values[0]));
        tally->ticker->advance_in_phase(number, 0, 3, progress_parts);
        sqlite3_result_int64(context, number);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

// teverin_export_number(id): the entry's number in the file, or NULL when it is not one
// of the book's entries.
void entry_number(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<ExportTally*>(sqlite3_user_data(context));
    const qint64 number =
        sqlite3_value_type(values[0]) == SQLITE_INTEGER ? tally->numbers.find(sqlite3_value_int64(values[0])) : 0;
    if (number > 0)
        sqlite3_result_int64(context, number);
    else
        sqlite3_result_null(context);
}

// teverin_export_line(entry id): the number of the line's entry, one of the book's; fails,
// noting ExportTally::unordered, when it comes before the entry of the line before.
void line_entry(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* tally = static_cast<ExportTally*>(sqlite3_user_data(context));
    const qint64 number = tally->numbers.find(sqlite3_value_int64(values[0]));
    if (number == 0) {
        sqlite3_result_error(context, "a line of an entry of another book", -1);
        return;
    }
    if (number < tally->last_line_entry) {
        tally->unordered = true;
        sqlite3_result_error(context, "lines out of entry order", -1);
        return;
    }
    tally->ticker->advance_in_phase(number, 3, 9, progress_parts);
    tally->last_line_entry = number;
    sqlite3_result_int64(context, number);
}

// The book's accounts, numbered 1, 2, ... in id order in temp.export_accounts: how many,
// and whether their ids in the application database run from the lowest to the highest
// without a gap (a book's chart is created at once, and its later accounts follow until
// another book adds one). Then an account's number in the file is its id minus one less
// than the lowest.
IdRun account_ids(SQLite::Database& file)
{
    // Distinct, as the accounts' key.
    IdRun ids = id_run(file, "SELECT count(*), min(app_id), max(app_id), 0 FROM temp.export_accounts");
    ids.consecutive = ids.consecutive && ids.lowest > std::numeric_limits<qint64>::min();
    return ids;
}

// Copies the book's lines in the order the application database stores them, which is
// entry and line id order for a book whose entries were never changed after they were
// written: no index is read, each line once. Returns false, having taken back what it
// copied, at the first line that does not follow in that order. A line on an account
// outside the book is left out.
bool copy_lines_in_stored_order(SQLite::Database& file, ExportTally& tally, const IdRun& accounts)
{
    // The lines read in id order from the table itself (the unary pluses keep the entry and
    // account indexes out; CROSS JOIN keeps the lines the outer loop). Each line's account
    // by subtracting the offset from an integer id in the range, instead of looking it up,
    // when the book's account ids run without a gap: the same lines as the join.
    SQLite::Statement lines(file, accounts.consecutive
                                      ? "INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                                        "SELECT teverin_export_line(d.entry_id), d.account_id - ?3, d.type, d.amount "
                                        "FROM app.journal_details AS d WHERE +d.entry_id BETWEEN ?1 AND ?2 "
                                        "AND +d.account_id BETWEEN ?4 AND ?5 AND typeof(d.account_id) = 'integer' "
                                        "AND teverin_export_number(d.entry_id) IS NOT NULL ORDER BY d.id"
                                      : "INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                                        "SELECT teverin_export_line(d.entry_id), a.file_id, d.type, d.amount "
                                        "FROM app.journal_details AS d CROSS JOIN temp.export_accounts AS a "
                                        "ON a.app_id = d.account_id WHERE +d.entry_id BETWEEN ?1 AND ?2 "
                                        "AND teverin_export_number(d.entry_id) IS NOT NULL ORDER BY d.id");
    lines.bind(1, static_cast<int64_t>(tally.numbers.first()));
    lines.bind(2, static_cast<int64_t>(tally.numbers.last()));
    if (accounts.consecutive) {
        lines.bind(3, static_cast<int64_t>(accounts.lowest - 1));
        lines.bind(4, static_cast<int64_t>(accounts.lowest));
        lines.bind(5, static_cast<int64_t>(accounts.highest));
    }
    try {
        lines.exec();
        return true;
    } catch (const SQLite::Exception&) {
        if (!tally.unordered)
            throw;
    }
    // SQLite undoes a statement that fails this way; whatever it kept would go here.
    file.exec("DELETE FROM main.journal_details");
    tally.last_line_entry = 0;
    return false;
}

// Copies the book's lines entry after entry, each entry's through the entry index, so
// they come in entry and line id order whatever order they are stored in.
void copy_lines_by_entry(SQLite::Database& file, const BookId& book_id)
{
    // CROSS JOIN keeps the entries the outer loop, walked in id order.
    SQLite::Statement lines(file, "INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                                  "SELECT teverin_export_line(e.id), a.file_id, d.type, d.amount "
                                  "FROM app.journal_entries AS e CROSS JOIN app.journal_details AS d "
                                  "ON d.entry_id = e.id JOIN temp.export_accounts AS a ON a.app_id = d.account_id "
                                  "WHERE +e.book_id = ? ORDER BY e.id, d.id");
    bind_book(lines, 1, book_id);
    lines.exec();
}

// Copies the book from the application database, attached to `file` as "app", by SQL:
// accounts are numbered 1, 2, ... in id order in a temporary map table (the rowids SQLite
// gives rows inserted one after another into an empty table), entries likewise as they are
// written (EntryNumbers), so the file lists them as the book did, and lines follow in entry
// and line id order.
void write_book(SQLite::Database& file, SQLite::Database& app, const BookId& book_id, const QString& book_name,
                const BookFileProgress& progress)
{
    SQLite::Transaction transaction(file);

    SQLite::Statement book(file, "INSERT INTO books (id, name) VALUES (1, ?)");
    book.bind(1, utf8(book_name));
    book.exec();

    // Without a book (none chosen) the file holds the book row alone.
    const qint64 source_book = book_id ? *book_id : -1;
    file.exec("CREATE TEMP TABLE export_accounts (file_id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL UNIQUE)");
    exec_for(file,
             "INSERT INTO temp.export_accounts (app_id) SELECT id FROM app.accounts WHERE book_id = ? ORDER BY id",
             source_book);
    file.exec("INSERT INTO main.accounts (id, book_id, code, name, category, subcategory) "
              "SELECT m.file_id, 1, a.code, a.name, a.category, a.subcategory FROM temp.export_accounts AS m "
              "JOIN app.accounts AS a ON a.id = m.app_id ORDER BY m.file_id");

    SQLite::Statement count(file, "SELECT count(*) FROM app.journal_entries WHERE book_id = ?");
    count.bind(1, static_cast<int64_t>(source_book));
    count.executeStep();
    ExportTally tally;
    ProgressTicker ticker(progress, count.getColumn(0).getInt64());
    tally.ticker = &ticker;
    const ConnectionFunction number_function(file, "teverin_export_entry", 1, &tally, number_entry);
    const ConnectionFunction find_function(file, "teverin_export_number", 1, &tally, entry_number);
    const ConnectionFunction line_function(file, "teverin_export_line", 1, &tally, line_entry);

    // The unary plus keeps SQLite from reading the entries through the book index, which
    // would then sort them; walking entries in id order needs no sort.
    // Every entry keeps its input time (created_at), which never changes.
    SQLite::Statement entries(file, "INSERT INTO main.journal_entries (id, book_id, entry_date, description, "
                                    "created_at) SELECT teverin_export_entry(e.id), 1, e.entry_date, e.description, "
                                    "e.created_at FROM app.journal_entries AS e WHERE +e.book_id = ? ORDER BY e.id");
    entries.bind(1, static_cast<int64_t>(source_book));
    entries.exec();
    const IdRun accounts = account_ids(file);
    if (!copy_lines_in_stored_order(file, tally, accounts))
        copy_lines_by_entry(file, book_id);

    // app id -> file id, for the tables that name accounts.
    const std::unordered_map<qint64, qint64> account_id_map = id_map(file, "export_accounts", accounts.count);
    export_statement_tables(file, app, book_id, account_id_map);
    export_template_tables(file, app, book_id, account_id_map);
    export_entry_history(file, app, book_id);
    export_asset_tables(file, app, book_id, account_id_map);
    export_entry_info_tables(file, book_id);
    transaction.commit();
    ticker.finish();
}

void write_book_file(const QString& path, const QString& db_path, const BookId& book_id, const QString& book_name,
                     const BookFileProgress& progress)
{
    SQLite::Database file(utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
    // Foreign keys stay unchecked on this connection: every row the copy writes names an
    // entry or account it wrote before (the application database holds them so, and the
    // maps give each its new id), and checking would look each one up again.
    // The map tables of the copy stay in memory, and so do the new file's pages until the
    // commit: a smaller cache would write them out and read them back meanwhile.
    file.exec("PRAGMA temp_store = MEMORY;");
    file.exec("PRAGMA main.cache_size = -262144;");
    // A file written once in bulk and read once in bulk: larger pages than the usual 4 KiB
    // mean fewer pages to fill, split and write (about a tenth of a large save). Any
    // SQLite reads the file the same whatever its page size.
    file.exec("PRAGMA main.page_size = 16384;");
    {
        SQLite::Transaction transaction(file);
        create_book_file_schema(file);
        transaction.commit();
    }
    SQLite::Statement attach(file, "ATTACH DATABASE ? AS app");
    attach.bind(1, utf8(db_path));
    attach.exec();
    SQLite::Database app = open_database(db_path);
    write_book(file, app, book_id, book_name, progress);
}

} // namespace

Status export_book_file(const QString& db_path, const BookId& book_id, const QString& book_name,
                        const QString& given_path, const BookFileProgress& progress)
{
    // As every file the program writes: nothing but a regular file is replaced, and a link
    // is saved through (the file it leads to is replaced, the link stays).
    if (const Status writable = check_whole_file_target(given_path); !writable)
        return writable;
    const QString target_path = link_end(given_path);
    // Moving a book file over the application database would throw away every book.
    if (same_file(target_path, db_path))
        return Status::fail(QStringLiteral("アプリケーションのデータベースファイルには保存できません。"));

    remove_leftover_temporary_files(target_path);
    const QString temporary = unused_save_path(target_path);
    try {
        // Both connections are closed when this returns, before the file is moved.
        write_book_file(temporary, db_path, book_id, book_name, progress);
    } catch (const std::exception& error) {
        remove_database_files(temporary);
        return Status::fail(error_text(error));
    }

    std::error_code error;
    std::filesystem::rename(native_path(temporary), native_path(target_path), error);
    if (error) {
        remove_database_files(temporary);
        return Status::fail(QString::fromStdString(error.message()));
    }
    return Status::ok();
}
