#pragma once

// Core-only: the layout versions of book files the import understands.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QtGlobal>

// A book being imported: the file it comes from (only ever read) and its rows, already
// copied into the application database under `book_id`, inside the import's transaction.
struct ImportedBook {
    SQLite::Database& file;
    SQLite::Database& app;
    qint64 book_id;
};

// The layout version of `file` (PRAGMA user_version). Throws BookFileRefusal for a file
// of a layout newer than SCHEMA_VERSION, or of no layout this program ever wrote.
int book_file_version(SQLite::Database& file);

// Brings `book`, imported from a file of layout `file_version`, up to SCHEMA_VERSION:
// one step per version, in order, each on the application database's rows of the book
// (the file itself is never changed). A failing step throws; the caller's transaction
// then stores nothing.
void upgrade_imported_book(const ImportedBook& book, int file_version);
