#pragma once

// Core-only.

#include "common/types.h"

#include <QString>
#include <SQLiteCpp/Database.h>

// Inserts the default chart for `book_id` through one prepared statement, in chart
// order. Commits nothing: the caller's transaction holds the book and its accounts.
void apply_default_chart(SQLite::Database& db, qint64 book_id);

// Inserts a book named `name`, applies the default chart to it, maps its accounts to
// their default statement lines and gives it the farm templates; returns its id.
// Commits nothing.
qint64 insert_book_with_default_chart(SQLite::Database& db, const QString& name);

// Deletes the book `book_id` with its accounts, entries, lines and monthly totals. The
// book's own totals go first, so the triggers of the many line deletes find no row of theirs
// to keep (a line of another book's account still updates that account's row); then the
// lines by entry in one pass, then the book, whose cascades take the rest. Needs foreign
// keys on; commits nothing.
void delete_book_rows(SQLite::Database& db, qint64 book_id);

// Deletes the book `book_id` in its own transaction when it is the only book, and then
// returns true: every table whose rows hang from the books through ON DELETE CASCADE
// references (directly or through other such tables) holds rows of that book alone, and
// is emptied whole, which SQLite does without visiting its rows. Returns false, having
// changed nothing, when another book exists or the book does not. Turns the connection's
// foreign keys off (it must be outside a transaction), and its triggers off while the
// tables are emptied (a trigger on the books still runs); throws when a reference is left
// dangling, before the commit.
bool delete_only_book(SQLite::Database& db, qint64 book_id);

// What delete_only_book does inside the caller's transaction, on a connection whose
// foreign keys are already off: commits nothing; false, having changed nothing, when
// another book exists or the book does not.
bool empty_only_book(SQLite::Database& db, qint64 book_id);

// Whether `book_id` exists and no other book does.
bool is_only_book(SQLite::Database& db, qint64 book_id);

// Whether the book `book_id` no longer exists: another copy of the program may have deleted
// it, or replaced it by opening a book file, while a screen of it stood open. Writes ask
// this inside their transaction. An absent id is left to the write itself (false).
bool book_gone(SQLite::Database& db, const BookId& book_id);
