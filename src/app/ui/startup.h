#pragma once

#include "common/result.h"
#include "storage/migration.h"

#include <QLockFile>
#include <QString>

#include <memory>

// The start-up steps before the main window: the data folder, the lock that keeps a second
// copy of the program out of it, the log file "teverin.log", the database on the first run,
// and the migration of an older database. Returns the lock, to be held while the program
// runs; returns null after telling the user (the program then exits with status 1) when
// the data folder cannot be created, another copy holds the folder, or the database is of
// a newer version. A failed migration is printed and start-up goes on.
std::unique_ptr<QLockFile> prepare_storage();

// Brings the database at `path` up to SCHEMA_VERSION when it is older (see
// migrate_application_database), printing the outcome. A file whose version cannot be read
// is left to the main window, which reports it as for any unusable database. Returns false
// after the error box when the database is of a newer version.
bool bring_database_up_to_date(const QString& path);

// Migrates the database at `path` on a worker thread while the GUI thread keeps painting.
// The progress dialog "データベースの更新" stands meanwhile: at once when `long_expected`,
// otherwise once the work has taken a second.
Result<MigrationDone> migrate_with_progress(const QString& path, bool long_expected);
