#pragma once

// Core-only: bringing an older application database up to SCHEMA_VERSION at start-up.

#include "common/result.h"

#include <QString>

// PRAGMA user_version of the database at `path`, read without changing the file. Fails
// with SQLite's message (a missing file, a file that is not a database).
Result<int> read_schema_version(const QString& path);

struct MigrationDone {
    int from = 0;
    int to = 0;
    QString copy_path; // the copy of the database as it was before
};

// Brings the application database at `path` from its version (between 0 and
// SCHEMA_VERSION) up to SCHEMA_VERSION. First a consistent copy of the database is written
// beside it as "{file}.v{old}.bak" (or "{file}.v{old}-{n}.bak" when that name is taken);
// then every step runs in one transaction. Fails with SQLite's message, having changed
// nothing and removed the copy.
Result<MigrationDone> migrate_application_database(const QString& path);

// Whether the migration of the database at `path` may take more than about a second on a
// slow machine, guessed from the file's size (copying it and building its indexes each
// read the whole file).
bool migration_looks_long(const QString& path);
