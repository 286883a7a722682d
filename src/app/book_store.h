#pragma once

#include "common/result.h"

#include <QString>
#include <QStringList>

#include <optional>

struct BookRef {
    qint64 id = 0;
    QString name;
};

// Book queries and writes on the application database at `db_path`. Each call opens
// its own connection; failures carry SQLite's message and change nothing.

// The book with the lowest id, or none.
Result<std::optional<BookRef>> load_first_book(const QString& db_path);

// All book names in ascending id order.
Result<QStringList> load_book_names(const QString& db_path);

// The id of the book named exactly `name`, or none.
Result<std::optional<qint64>> find_book_id(const QString& db_path, const QString& name);

Result<qint64> count_books(const QString& db_path);

struct CreatedBook {
    bool name_taken = false; // a book of that name exists; nothing was written
    qint64 id = 0;
};

// Stores a book named `name` with the default chart in one transaction.
Result<CreatedBook> create_book(const QString& db_path, const QString& name);

// Deletes the book with its accounts, entries and lines (foreign-key cascades), in one
// transaction.
Status delete_book(const QString& db_path, qint64 book_id);
