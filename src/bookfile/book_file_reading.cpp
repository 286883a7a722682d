#include "bookfile/book_file_reading.h"

#include "storage/connection.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>
#include <vector>

namespace {

std::filesystem::path native_path(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Whether something other than a regular file (or a link to one) is at `path`. A path
// that names nothing, or that cannot be looked at, is left to SQLite to report.
bool irregular(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return false;
    return !std::filesystem::is_regular_file(status);
}

// The paths SQLite opens its side files beside: the path as given, and where a link
// leads, since SQLite on Unix names the -journal, -wal and -shm files after the
// resolved path.
std::vector<std::filesystem::path> database_paths(const QString& path)
{
    std::vector<std::filesystem::path> paths{native_path(path)};
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(paths.front(), error);
    if (!error && resolved != paths.front())
        paths.push_back(resolved);
    return paths;
}

std::filesystem::path with_suffix(std::filesystem::path path, const char* suffix)
{
    path += suffix;
    return path;
}

// Whether the file's header says WAL mode (read version 2), in which a reader needs the
// -wal and -shm files beside it.
bool in_wal_mode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // SQLite reports what is wrong
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0")) && header.at(19) == 2;
}

bool has_content(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

bool is_there(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Whether a file in WAL mode must be opened as a usual reader: when its -wal holds rows
// not yet in the file itself, or when -wal and -shm are both there already (a reader
// then creates nothing, and a writer that has the file open sees the reader).
bool needs_wal_reader(const std::vector<std::filesystem::path>& paths)
{
    for (const std::filesystem::path& path : paths) {
        const std::filesystem::path wal = with_suffix(path, "-wal");
        if (has_content(wal) || (is_there(wal) && is_there(with_suffix(path, "-shm"))))
            return true;
    }
    return false;
}

// A file in WAL mode with an empty or absent -wal holds everything in itself: read as
// immutable it needs no -wal or -shm file, which a read-only folder could not take and
// a writable one would keep after this reader. Without both side files no writer has
// it open, so nothing changes it while it is read.
bool read_as_immutable(const QString& path)
{
    return in_wal_mode(path) && !needs_wal_reader(database_paths(path));
}

void configure(SQLite::Database& db, std::initializer_list<std::pair<int, int>> settings)
{
    sqlite3* handle = db.getHandle();
    for (const auto& [option, value] : settings) {
        const int status = sqlite3_db_config(handle, option, value, nullptr);
        if (status != SQLITE_OK)
            throw SQLite::Exception(handle, status);
    }
}

// Refuses a path whose file, or a side file SQLite would open beside it, is not a regular
// file: opening one could wait for ever.
void require_regular_files(const std::vector<std::filesystem::path>& paths)
{
    for (const std::filesystem::path& base : paths) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            if (irregular(with_suffix(base, suffix)))
                throw BookFileRefusal(QStringLiteral("通常のファイルではないため開けません。"));
        }
    }
}

QString qt_path(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

} // namespace

ReadableBookFile::ReadableBookFile(const QString& path) : m_path(path)
{
    const std::vector<std::filesystem::path> paths = database_paths(path);
    require_regular_files(paths);
    // Whatever the file's header says: SQLite reads a -wal it finds beside a file.
    const bool wal = needs_wal_reader(paths);
    // SQLite names the side files after the resolved path (the last one).
    const std::filesystem::path journal = with_suffix(paths.back(), "-journal");
    // A rollback journal left by a writer that stopped mid-way: SQLite must write the
    // file back to its last commit before reading it, which a reader cannot.
    const bool pending_journal = !wal && has_content(journal);
    if (!wal && !pending_journal)
        return;
    const std::filesystem::path side = wal ? with_suffix(paths.back(), "-wal") : journal;
    const QString suffix = wal ? QStringLiteral("-wal") : QStringLiteral("-journal");
    const QString failed = QStringLiteral("帳簿ファイルを一時フォルダにコピーできないため読み込めません。");
    m_copy = std::make_unique<QTemporaryDir>();
    if (!m_copy->isValid())
        throw BookFileRefusal(failed);
    const QString copy = m_copy->filePath(QStringLiteral("book.accbook"));
    const QString copy_side = copy + suffix;
    if (!QFile::copy(path, copy) || (is_there(side) && !QFile::copy(qt_path(side), copy_side)))
        throw BookFileRefusal(failed);
    // A copy keeps the permissions of its original, which may be read-only; the copy is
    // this reader's own.
    for (const QString& copied : {copy, copy_side}) {
        if (QFile::exists(copied))
            QFile::setPermissions(copied, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (pending_journal) {
        // SQLite brings the copy back to the file's last commit at its first read, as it
        // would the file itself for its next writer.
        SQLite::Database rollback(utf8(copy), SQLite::OPEN_READWRITE, 5000);
        configure(rollback, {
                                {SQLITE_DBCONFIG_DEFENSIVE, 1},
                                {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                                {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                            });
        rollback.execAndGet("SELECT count(*) FROM sqlite_schema");
    }
    m_path = copy;
}

ReadableBookFile::~ReadableBookFile() = default;

SQLite::Database open_book_file_for_reading(const QString& path)
{
    require_regular_files(database_paths(path));

    SQLite::Database file = read_as_immutable(path) ? SQLite::Database(file_uri(path) + "?immutable=1",
                                                                       SQLite::OPEN_READONLY | SQLite::OPEN_URI, 5000)
                                                    : SQLite::Database(utf8(path), SQLite::OPEN_READONLY, 5000);

    configure(file, {
                        {SQLITE_DBCONFIG_DEFENSIVE, 1},
                        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                    });
    return file;
}

std::string file_uri(const QString& path)
{
    // '%', '?' and '#' are escaped.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded().toStdString();
}

void attach_book_file(SQLite::Database& db, const QString& path, const char* schema)
{
    // Triggers and views of the attached file never run: nothing is written to it, and
    // the import reads only tables it checked to be ordinary ones.
    configure(db, {{SQLITE_DBCONFIG_DEFENSIVE, 1}, {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}});
    SQLite::Statement attach(db, std::string("ATTACH DATABASE ? AS ") + schema);
    attach.bind(1, file_uri(path) + (read_as_immutable(path) ? "?immutable=1" : "?mode=ro"));
    attach.exec();
}

void require_no_generated_columns(SQLite::Database& file, const char* table)
{
    // hidden: 1 a virtual table's hidden column, 2 and 3 generated columns.
    SQLite::Statement hidden(file, "SELECT 1 FROM pragma_table_xinfo(?) WHERE hidden <> 0 LIMIT 1");
    hidden.bind(1, table);
    if (hidden.executeStep())
        throw BookFileRefusal(
            QStringLiteral("%1 テーブルに生成列があるため読み込めません。").arg(QLatin1String(table)));
}
