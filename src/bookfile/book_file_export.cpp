#include "bookfile/book_file_export.h"

#include "bookfile/book_file_values.h"
#include "common/book_queries.h"
#include "common/whole_file.h"
#include "journal/entry_info_book_file.h"
#include "statements/statement_book_file.h"
#include "storage/connection.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <filesystem>
#include <optional>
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

void write_book(SQLite::Database& file, SQLite::Database& app, const BookId& book_id, const QString& book_name,
                const BookFileProgress& progress)
{
    SQLite::Transaction transaction(file);

    SQLite::Statement book(file, "INSERT INTO books (id, name) VALUES (1, ?)");
    book.bind(1, utf8(book_name));
    book.exec();

    // Accounts keep their relative order, so the file lists them as the book did.
    std::unordered_map<qint64, qint64> account_id_map;
    SQLite::Statement accounts(app, "SELECT id, code, name, category, subcategory FROM accounts "
                                    "WHERE book_id = ? ORDER BY id ASC");
    bind_book(accounts, 1, book_id);
    SQLite::Statement add_account(file, "INSERT INTO accounts (book_id, code, name, category, subcategory) "
                                        "VALUES (1, ?, ?, ?, ?)");
    while (accounts.executeStep()) {
        for (int column = 1; column <= 4; ++column)
            bind_column(add_account, column, accounts.getColumn(column));
        add_account.exec();
        add_account.reset();
        account_id_map[accounts.getColumn(0).getInt64()] = file.getLastInsertRowid();
    }

    // One read of the entries with their lines, in entry id order and within an entry
    // in line id order, so new ids keep both orders. The unary plus keeps SQLite from
    // reading entries through the book index, which would then sort every line; walking
    // entries in id order needs no sort.
    ProgressTicker ticker(progress, count_book_entries(app, book_id));
    SQLite::Statement entries(app, "SELECT e.id, e.entry_date, e.description, d.account_id, d.type, d.amount, "
                                   "d.id IS NOT NULL "
                                   "FROM journal_entries AS e LEFT JOIN journal_details AS d ON d.entry_id = e.id "
                                   "WHERE +e.book_id = ? ORDER BY e.id ASC, d.id ASC");
    bind_book(entries, 1, book_id);
    EntryWriter writer(file, 1);
    std::optional<qint64> old_entry;
    while (entries.executeStep()) {
        const qint64 entry_id = entries.getColumn(0).getInt64();
        if (entry_id != old_entry) {
            writer.add_entry(entries.getColumn(1), entries.getColumn(2));
            old_entry = entry_id;
            ticker.step();
        }
        if (entries.getColumn(6).getInt() == 0)
            continue; // an entry without lines
        const SQLite::Column account_id = entries.getColumn(3);
        const auto account = account_id.isInteger() ? account_id_map.find(account_id.getInt64()) : account_id_map.end();
        if (account == account_id_map.end())
            continue; // a line on an account outside the book
        writer.add_line(account->second, entries.getColumn(4), entries.getColumn(5));
    }
    writer.finish();
    export_statement_tables(file, app, book_id, account_id_map);
    export_entry_info_tables(file, app, book_id);
    transaction.commit();
    ticker.finish();
}

void write_book_file(const QString& path, const QString& db_path, const BookId& book_id, const QString& book_name,
                     const BookFileProgress& progress)
{
    SQLite::Database file(utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
    file.exec("PRAGMA foreign_keys = ON;");
    {
        SQLite::Transaction transaction(file);
        create_book_file_schema(file);
        transaction.commit();
    }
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
