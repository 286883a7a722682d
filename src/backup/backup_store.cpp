#include "backup/backup_store.h"

#include "storage/connection.h"
#include "storage/migration.h"
#include "storage/schema.h"

#include <SQLiteCpp/Backup.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

const QString stamp_format = QStringLiteral("yyyyMMdd-HHmmss");

QString base_name(const QString& db_path)
{
    return QFileInfo(db_path).completeBaseName();
}

QString free_name(const QString& folder, const QString& stem, const QString& suffix)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = dir.filePath(QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix));
    return candidate;
}

void remove_with_journals(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Copies the database `from` into a new file `to` with SQLite's online backup. The source
// is read in one step, so the copy is one snapshot; a writer holding the source's
// exclusive lock is waited for as by any reader (up to 5 s).
void copy_database(const QString& from, const QString& to)
{
    SQLite::Database source(utf8(from), SQLite::OPEN_READONLY, 5000);
    SQLite::Database target(utf8(to), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
    SQLite::Backup backup(target, source);
    for (int attempt = 0;; ++attempt) {
        const int result = backup.executeStep();
        if (result == SQLITE_DONE)
            return;
        if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || attempt >= 50)
            throw std::runtime_error(sqlite3_errstr(result));
        QThread::msleep(100);
    }
}

// Copies `from` into `folder` as a new file named `stem` + ".db" (or with "-n"): written
// under a temporary name, renamed once complete. Returns the final path.
QString copy_into(const QString& from, const QString& folder, const QString& stem)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("フォルダを作成できません: %1").arg(folder).toStdString());
    const QString final_path = free_name(folder, stem, QStringLiteral(".db"));
    const QString part = final_path + QStringLiteral(".part");
    remove_with_journals(part);
    try {
        copy_database(from, part);
    } catch (...) {
        remove_with_journals(part);
        throw;
    }
    QFile::remove(part + QStringLiteral("-journal"));
    if (!QFile::rename(part, final_path)) {
        remove_with_journals(part);
        throw std::runtime_error(QStringLiteral("ファイルを書き込めません: %1").arg(final_path).toStdString());
    }
    return final_path;
}

struct Kept {
    QList<BackupCopy> kept;
    QList<BackupCopy> dropped;
};

Kept choose_kept(const QList<BackupCopy>& copies, const QDateTime& now)
{
    // `copies` is newest first, so the first copy met on a day or in a month is its newest.
    QSet<QDate> days;
    QSet<int> months;
    Kept result;
    for (const BackupCopy& copy : copies) {
        const QDate day = copy.taken.date();
        const int month = day.year() * 12 + day.month();
        bool keep = day == now.date();
        if (!days.contains(day) && days.size() < KEPT_DAILY_BACKUPS) {
            days.insert(day);
            keep = true;
        }
        if (!months.contains(month) && months.size() < KEPT_MONTHLY_BACKUPS) {
            months.insert(month);
            keep = true;
        }
        (keep ? result.kept : result.dropped).append(copy);
    }
    return result;
}

} // namespace

QString backup_folder(const QString& db_path)
{
    return QFileInfo(db_path).absoluteDir().filePath(QStringLiteral("backups"));
}

QList<BackupCopy> list_backups(const QString& db_path)
{
    static const QRegularExpression name_pattern(QStringLiteral("^(.+)-(\\d{8}-\\d{6})(?:-(\\d+))?\\.db$"));
    const QString base = base_name(db_path);
    QList<std::pair<BackupCopy, int>> found;
    const QDir dir(backup_folder(db_path));
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = name_pattern.match(info.fileName());
        if (!match.hasMatch() || match.captured(1) != base)
            continue;
        const QDateTime taken = QDateTime::fromString(match.captured(2), stamp_format);
        if (!taken.isValid())
            continue;
        found.append({BackupCopy{info.absoluteFilePath(), taken, info.size()}, match.captured(3).toInt()});
    }
    // Newest first; copies of the same second by their "-n" number.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.taken != b.first.taken)
            return a.first.taken > b.first.taken;
        return a.second > b.second;
    });
    QList<BackupCopy> copies;
    for (const auto& entry : found)
        copies.append(entry.first);
    return copies;
}

Result<BackupCopy> make_backup(const QString& db_path, const QDateTime& now)
{
    try {
        const QString path = copy_into(db_path, backup_folder(db_path),
                                       QStringLiteral("%1-%2").arg(base_name(db_path), now.toString(stamp_format)));
        rotate_backups(db_path, now);
        return Result<BackupCopy>::ok(BackupCopy{path, now, QFileInfo(path).size()});
    } catch (const std::exception& error) {
        return Result<BackupCopy>::fail(error_text(error));
    }
}

Result<std::optional<BackupCopy>> make_daily_backup(const QString& db_path, const QDateTime& now)
{
    using Daily = Result<std::optional<BackupCopy>>;
    for (const BackupCopy& copy : list_backups(db_path))
        if (copy.taken.date() == now.date())
            return Daily::ok(std::nullopt);
    const Result<BackupCopy> made = make_backup(db_path, now);
    if (!made)
        return Daily::fail(made.error());
    return Daily::ok(*made);
}

QStringList rotate_backups(const QString& db_path, const QDateTime& now)
{
    Kept chosen = choose_kept(list_backups(db_path), now);
    const bool good_kept = std::any_of(chosen.kept.cbegin(), chosen.kept.cend(),
                                       [](const BackupCopy& copy) { return passes_integrity_check(copy.path); });
    if (!good_kept) {
        // The last good copy stays, however old: without it nothing could be restored.
        const auto good = std::find_if(chosen.dropped.begin(), chosen.dropped.end(),
                                       [](const BackupCopy& copy) { return passes_integrity_check(copy.path); });
        if (good != chosen.dropped.end())
            chosen.dropped.erase(good);
    }
    QStringList removed;
    for (const BackupCopy& copy : chosen.dropped)
        if (QFile::remove(copy.path))
            removed.append(copy.path);
    return removed;
}

bool passes_integrity_check(const QString& path)
{
    try {
        SQLite::Database db(utf8(path), SQLite::OPEN_READONLY, 5000);
        SQLite::Statement check(db, "PRAGMA integrity_check");
        return check.executeStep() && check.getColumn(0).getString() == "ok" && !check.executeStep();
    } catch (const std::exception&) {
        return false;
    }
}

bool recovers_and_passes_integrity_check(const QString& db_path)
{
    // Its failure is the check's to report.
    static_cast<void>(recover_interrupted_write(db_path));
    return passes_integrity_check(db_path);
}

Result<QStringList> books_in(const QString& path)
{
    try {
        SQLite::Database db(utf8(path), SQLite::OPEN_READONLY, 5000);
        SQLite::Statement books(db, "SELECT name FROM books ORDER BY id");
        QStringList names;
        while (books.executeStep())
            names.append(text_of(books.getColumn(0)));
        return Result<QStringList>::ok(names);
    } catch (const std::exception& error) {
        return Result<QStringList>::fail(error_text(error));
    }
}

std::optional<BackupCopy> newest_good_backup(const QString& db_path)
{
    for (const BackupCopy& copy : list_backups(db_path))
        if (passes_integrity_check(copy.path))
            return copy;
    return std::nullopt;
}

namespace {

// Keeps the database at `db_path` before it is replaced (see restore_backup); fails with
// the reason when it cannot.
Status keep_current(const QString& db_path, const QDateTime& now)
{
    if (!QFileInfo::exists(db_path))
        return Status::ok();
    if (passes_integrity_check(db_path)) {
        const Result<BackupCopy> kept = make_backup(db_path, now);
        return kept ? Status::ok() : Status::fail(kept.error());
    }
    // Unreadable as a database: its bytes are kept as they are, for whoever may yet rescue
    // something from them.
    const QString folder = backup_folder(db_path);
    if (!QDir().mkpath(folder))
        return Status::fail(QStringLiteral("フォルダを作成できません: %1").arg(folder));
    const QString damaged =
        free_name(folder, QStringLiteral("%1-%2").arg(base_name(db_path), now.toString(stamp_format)),
                  QStringLiteral(".damaged"));
    if (!QFile::copy(db_path, damaged))
        return Status::fail(QStringLiteral("ファイルを書き込めません: %1").arg(damaged));
    return Status::ok();
}

} // namespace

Result<RestoreOutcome> restore_backup(const QString& db_path, const QString& backup_path, const QDateTime& now,
                                      const std::function<bool(const QString& reason)>& without_copy)
{
    using Restored = Result<RestoreOutcome>;
    if (!passes_integrity_check(backup_path))
        return Restored::fail(QStringLiteral("バックアップが壊れています: %1").arg(backup_path));
    const Result<int> version = read_schema_version(backup_path);
    if (!version)
        return Restored::fail(version.error());
    if (*version > SCHEMA_VERSION)
        return Restored::fail(
            QStringLiteral("このバックアップは新しい版のTeverinで作成されたため復元できません（形式 %1）")
                .arg(*version));
    QString replacement;
    try {
        // The restored file is built complete beside the database before anything changes,
        // and before the copy of the current one, whose rotation may remove `backup_path`.
        replacement = copy_into(backup_path, QFileInfo(db_path).absolutePath(),
                                QStringLiteral("%1.restore").arg(base_name(db_path)));

        if (const Status kept = keep_current(db_path, now); !kept) {
            if (!without_copy || !without_copy(kept.error())) {
                remove_with_journals(replacement);
                return Restored::ok(RestoreOutcome::Declined);
            }
        }

        // A journal left beside the old file would be played into the restored one.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(db_path + QLatin1String(suffix));
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(replacement.toStdU16String()),
                                std::filesystem::path(db_path.toStdU16String()), error);
        if (error)
            throw std::runtime_error(error.message());
        replacement.clear();
        // A copy from before the last migration is brought up to date as at start-up.
        if (*version < SCHEMA_VERSION) {
            const Result<MigrationDone> migrated = migrate_application_database(db_path);
            if (!migrated)
                return Restored::fail(migrated.error());
        }
        return Restored::ok(RestoreOutcome::Restored);
    } catch (const std::exception& error) {
        if (!replacement.isEmpty())
            remove_with_journals(replacement);
        return Restored::fail(error_text(error));
    }
}
