#pragma once

#include "common/types.h"

#include <QString>
#include <QStringList>

// The header row of the journal CSV.
extern const QStringList JOURNAL_CSV_HEADER;

struct JournalCsvOutcome {
    enum class Kind {
        Written,
        DatabaseError, // the query failed; no file was created or replaced
        FileError,     // creating or writing the file failed; what was written stays
    };
    Kind kind = Kind::Written;
    QString error; // SQLite's or the file system's message

    bool ok() const { return kind == Kind::Written; }
};

// Writes every journal line of the book to `path` in the CSV dialect: the header row,
// then one row per line (entry id, date, description, account code, account name, the
// amount under debit or credit), oldest entry first, an entry's debit lines before its
// credit lines, lines of one type in line-id order. Every row is read before the file is
// touched; an existing file is replaced.
JournalCsvOutcome export_journal_csv(const QString& db_path, const BookId& book_id, const QString& path);
