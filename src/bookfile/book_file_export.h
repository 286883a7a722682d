#pragma once

#include "bookfile/book_file_progress.h"
#include "common/result.h"
#include "common/types.h"

#include <QString>

// Saves the book `book_id` of the application database at `db_path` as a book file at
// `target_path`: the book as id 1 named `book_name`, its accounts, its entries in id
// order and their lines in id order (lines on accounts outside the book are left out).
// An absent `book_id` writes the book row alone. The file, marked with SCHEMA_VERSION, is
// built complete under a short temporary name in the target's folder and only then moved
// over `target_path`, so an existing file there is replaced whole; temporary files a
// killed save left in that folder are removed first. On failure the target is left exactly as it
// was, the temporary file is removed and the error carries SQLite's (or the file
// system's) message. The application database is only read. As a whole file
// (common/whole_file.h): a target that is not a regular file is refused, and a link is
// saved through, the link staying as it was.
Status export_book_file(const QString& db_path, const BookId& book_id, const QString& book_name,
                        const QString& target_path, const BookFileProgress& progress = {});
