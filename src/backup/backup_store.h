#pragma once

// Core-only: copies of the application database kept in the "backups" folder beside it.

#include "common/result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Daily copies kept by the rotation: the newest copy of each of the most recent days.
inline constexpr int KEPT_DAILY_BACKUPS = 14;
// Monthly copies kept by the rotation: the newest copy of each of the most recent months.
inline constexpr int KEPT_MONTHLY_BACKUPS = 12;

struct BackupCopy {
    QString path;
    QDateTime taken; // local time, read from the file name
    qint64 size = 0; // bytes
};

// The folder "backups" beside the application database at `db_path`.
QString backup_folder(const QString& db_path);

// The copies in the backup folder of `db_path` ("{base}-YYYYMMDD-HHMMSS[-n].db"), newest
// first. Other files there (unfinished copies, kept damaged databases) are not listed.
QList<BackupCopy> list_backups(const QString& db_path);

// Copies the database at `db_path` with SQLite's online backup (one consistent snapshot,
// even while another connection writes) into its backup folder, named after `now`, then
// applies the rotation. The copy is written under a temporary name and renamed once
// complete. Fails with SQLite's or the file system's message, leaving no partial copy.
Result<BackupCopy> make_backup(const QString& db_path, const QDateTime& now);

// make_backup, unless a copy taken on the day of `now` already exists (then nothing).
Result<std::optional<BackupCopy>> make_daily_backup(const QString& db_path, const QDateTime& now);

// Deletes the copies that neither belong to the day of `now` nor are the newest of one of
// the KEPT_DAILY_BACKUPS most recent days or KEPT_MONTHLY_BACKUPS most recent months. The
// newest copy that passes the integrity check is never deleted, even when it falls out of
// both. Returns the deleted paths.
QStringList rotate_backups(const QString& db_path, const QDateTime& now);

// Whether the database at `path` opens and PRAGMA integrity_check answers "ok".
bool passes_integrity_check(const QString& path);

// At start-up: passes_integrity_check after SQLite has rolled back a write that a stopped
// run left half done (recover_interrupted_write). The journal of such a write alone fails
// the read-only check of a database that is sound; whatever stops the rollback (a file that
// is no database, a read-only one) the check then reports.
bool recovers_and_passes_integrity_check(const QString& db_path);

// The names of the books a copy holds, by id; fails with SQLite's message.
Result<QStringList> books_in(const QString& path);

// The newest copy that passes the integrity check.
std::optional<BackupCopy> newest_good_backup(const QString& db_path);

enum class RestoreOutcome { Restored, Declined };

// Replaces the database at `db_path` by the copy at `backup_path`, which must pass the
// integrity check. The current database is first kept: as a backup (make_backup) when it
// passes the check, otherwise its file as it is under "{base}-YYYYMMDD-HHMMSS.damaged" in
// the backup folder. When it cannot be kept, `without_copy` is asked with the reason
// whether to restore all the same; false (or no `without_copy`) changes nothing
// (Declined). The database is replaced whole (a complete temporary file renamed over it);
// a copy of an older layout is then migrated to SCHEMA_VERSION. A copy of a newer layout
// is refused. Fails with the reason, having changed nothing (a failed migration leaves the
// restored copy as it was).
Result<RestoreOutcome> restore_backup(const QString& db_path, const QString& backup_path, const QDateTime& now,
                                      const std::function<bool(const QString& reason)>& without_copy = {});
