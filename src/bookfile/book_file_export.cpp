#include "bookfile/book_file_export.h"

#include "assets/asset_book_file.h"
#include "bookfile/book_file_values.h"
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

// How many entries go into the file per statement, with their lines; the progress bar
// moves after each group.
constexpr qint64 entries_per_group = 4096;

// Copies the book from the application database, attached to `file` as "app", by SQL:
// accounts and entries are numbered 1, 2, ... in id order in temporary map tables (the
// rowids SQLite gives rows inserted one after another into an empty table), so the file
// lists them as the book did, and lines follow in entry and line id order.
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

    // The unary plus keeps SQLite from reading the entries through the book index, which
    // would then sort them; walking entries in id order needs no sort.
    file.exec("CREATE TEMP TABLE export_entries (file_id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL UNIQUE)");
    exec_for(
        file,
        "INSERT INTO temp.export_entries (app_id) SELECT id FROM app.journal_entries WHERE +book_id = ? ORDER BY id",
        source_book);
    const qint64 entry_count = file.execAndGet("SELECT count(*) FROM temp.export_entries").getInt64();

    ProgressTicker ticker(progress, entry_count);
    SQLite::Statement entries(file, "INSERT INTO main.journal_entries (id, book_id, entry_date, description) "
                                    "SELECT m.file_id, 1, e.entry_date, e.description FROM temp.export_entries AS m "
                                    "JOIN app.journal_entries AS e ON e.id = m.app_id "
                                    "WHERE m.file_id BETWEEN ? AND ? ORDER BY m.file_id");
    // A line on an account outside the book is left out. CROSS JOIN keeps the entries the
    // outer loop: their lines then come from the entry index already in entry and line id
    // order, where the other way round would scan every line of every book and sort.
    SQLite::Statement lines(file, "INSERT INTO main.journal_details (entry_id, account_id, type, amount) "
                                  "SELECT m.file_id, a.file_id, d.type, d.amount FROM temp.export_entries AS m "
                                  "CROSS JOIN app.journal_details AS d ON d.entry_id = m.app_id "
                                  "JOIN temp.export_accounts AS a ON a.app_id = d.account_id "
                                  "WHERE m.file_id BETWEEN ? AND ? ORDER BY m.file_id, d.id");
    for (qint64 first = 1; first <= entry_count; first += entries_per_group) {
        const qint64 last = std::min(entry_count, first + entries_per_group - 1);
        for (SQLite::Statement* statement : {&entries, &lines}) {
            statement->bind(1, static_cast<int64_t>(first));
            statement->bind(2, static_cast<int64_t>(last));
            statement->exec();
            statement->reset();
        }
        ticker.advance(last - first + 1);
    }

    // app id -> file id, for the tables that name accounts.
    const std::unordered_map<qint64, qint64> account_id_map =
        id_map(file, "export_accounts", file.execAndGet("SELECT count(*) FROM temp.export_accounts").getInt64());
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
                        const QString& target_path, const BookFileProgress& progress)
{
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
