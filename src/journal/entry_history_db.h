#pragma once

// Core-only: the history and closed-year tables on an open database, for the journal
// store's write paths, the schema and the book files.

#include "journal/entry_history.h"

#include <SQLiteCpp/Database.h>

#include <optional>

// Creates entry_versions, year_locks and year_lock_events with their indexes, each only if
// missing. `cascade`: the application database's ON DELETE CASCADE references to books;
// a book file's tables carry none (its book is checked on import).
void create_entry_history_tables(SQLite::Database& db, bool cascade = true);

// The entry as it stands, with its book, or nothing when there is no such entry. Every
// part an edit can change is read here, so the history keeps all of it.
struct EntrySnapshot {
    qint64 book_id = 0;
    EntryVersion entry;

    bool same_content(const EntrySnapshot& other) const;
};
std::optional<EntrySnapshot> read_entry_snapshot(SQLite::Database& db, qint64 entry_id);

// Stores `snapshot` as the version before a change of kind `change` ("edit" or "delete"),
// stamped with the current local time. Runs inside the caller's transaction.
void record_entry_version(SQLite::Database& db, const EntrySnapshot& snapshot, const char* change);

// The year of `date` (its first four characters) when that year of the book is closed.
std::optional<int> closed_year_of(SQLite::Database& db, qint64 book_id, const QString& date);

// The lines of a version as stored in entry_versions.lines, or nothing when the text is
// not such a list.
std::optional<QList<EntryVersionLine>> parse_version_lines(const QString& json);
