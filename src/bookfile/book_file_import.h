#pragma once

#include "bookfile/book_file_progress.h"
#include "common/result.h"

#include <QString>

#include <functional>

struct BookFileImport {
    enum class Outcome {
        Imported, // the book is stored (replacing one of the same name, if confirmed)
        NoBook,   // the file's books table is empty; nothing was written
        Declined, // a book of that name exists and the user kept it; nothing was written
    };
    Outcome outcome = Outcome::Imported;
    QString name; // the name of the file's first book (empty for NoBook)
};

// Asked before anything is written when the application database already holds a book
// named `name`; true replaces that book.
using ConfirmReplace = std::function<bool(const QString& name)>;

// Adds the book file at `file_path` to the application database at `db_path` as a new
// book named like the file's book with the lowest id, holding every account and entry of
// the file and the lines whose account is one of the file's accounts. A book of the same
// name is replaced in the same transaction, after `confirm_replace` agreed.
//
// The file is untrusted: it is opened read-only, with SQLite's defensive mode on and
// nothing of its schema allowed to run (no triggers, no views, no untrusted functions),
// and nothing is created beside it (see open_book_file_for_reading). Refused before any
// row is read: a path that is not a regular file, a file of a newer layout than
// SCHEMA_VERSION, and a file whose tables are views, virtual tables or have generated
// columns. A file of an older layout is brought up to date inside the import's
// transaction; the file itself is never changed.
// A file whose values the application database could not hold faithfully is refused
// with a message naming the table and the row: an account code or a line amount that is
// not an integer, or an absent book name, account code, name or category, entry date,
// line type or amount; so is a file whose entries repeat an id, since their lines could
// not be told apart, and the application database itself. On any failure nothing is
// stored and the error carries the refusal or SQLite's message.
Result<BookFileImport> import_book_file(const QString& db_path, const QString& file_path,
                                        const ConfirmReplace& confirm_replace, const BookFileProgress& progress = {});
