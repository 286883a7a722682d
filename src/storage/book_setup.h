#pragma once

// Core-only.

#include <QString>
#include <SQLiteCpp/Database.h>

// Inserts the default chart for `book_id` through one prepared statement, in chart
// order. Commits nothing: the caller's transaction holds the book and its accounts.
void apply_default_chart(SQLite::Database& db, qint64 book_id);

// Inserts a book named `name` and applies the default chart to it; returns its id.
// Commits nothing.
qint64 insert_book_with_default_chart(SQLite::Database& db, const QString& name);
