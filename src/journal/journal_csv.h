#pragma once

#include "common/types.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

// The header row of the journal CSV.
extern const QStringList JOURNAL_CSV_HEADER;

struct JournalCsvOutcome {
    enum class Kind {
        Written,
        DatabaseError, // the query failed; no file was created or replaced
        FileError,     // creating or writing the file failed; a file already there stays as it was
    };
    Kind kind = Kind::Written;
    QString error; // SQLite's message, or "{path}: {cause}" for a file (the device's message alone when written to one)

    bool ok() const { return kind == Kind::Written; }
};

// Writes every journal line of the book to `path` in the CSV dialect: the header row,
// then one row per line (entry id, date, description, account code, account name, the
// amount under debit or credit), oldest entry first, an entry's debit lines before its
// credit lines, lines of one type in line-id order. The file appears whole or not at all:
// an existing file is replaced only once every row is written.
JournalCsvOutcome export_journal_csv(const QString& db_path, const BookId& book_id, const QString& path);

// Writes the same rows to `device`, streaming them as the query reads them. Stops at the
// first failure of the database or of the device; what was written before stays written.
JournalCsvOutcome write_journal_csv(QIODevice* device, const QString& db_path, const BookId& book_id);
