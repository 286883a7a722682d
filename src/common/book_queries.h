#pragma once

// Core-only (SQLiteCpp): what several stores ask of a book.

#include "common/types.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Binds the book id at `index`; an absent id binds NULL, which matches no row.
void bind_book(SQLite::Statement& statement, int index, const BookId& book_id);

// The number of journal entries of the book (0 for an absent id). Throws on a database failure.
qint64 count_book_entries(SQLite::Database& db, const BookId& book_id);
