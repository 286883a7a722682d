#pragma once

// Core-only: opening a book file that comes from anywhere, and what it must be like to be read.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

// A file the program will not take in; the message is shown to the user as it is.
class BookFileRefusal : public std::runtime_error {
public:
    explicit BookFileRefusal(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The book file at a path as the open reads it, so that nothing beside it is created or
// changed: the file itself, or, for a file that needs the -wal and -shm files a reader of
// WAL mode uses (a -wal that holds rows not yet in the file, or both side files there;
// SQLite reads a -wal beside a file whatever its header says), a copy of the file and its
// -wal in a private temporary folder, removed with this object. A file with a rollback
// journal beside it that a writer left mid-way is copied with it too, and the copy brought
// back to the file's last commit, which a reader of the file itself cannot do.
// A reader of the file itself would create a -shm, or write into one a writer keeps, and
// read as immutable it would not see the -wal's rows; the copy is read with them.
// Throws BookFileRefusal for a path that is not a regular file (as
// open_book_file_for_reading) and when the copy cannot be made.
class ReadableBookFile {
public:
    explicit ReadableBookFile(const QString& path);
    ~ReadableBookFile();
    ReadableBookFile(const ReadableBookFile&) = delete;
    ReadableBookFile& operator=(const ReadableBookFile&) = delete;

    // The path to read: the file's, or its copy's.
    const QString& path() const { return m_path; }

private:
    std::unique_ptr<QTemporaryDir> m_copy;
    QString m_path;
};

// Opens the book file at `path` read-only, with SQLite's defensive mode on and nothing of
// its schema allowed to run (no triggers, no views, no untrusted functions). Nothing is
// created beside the file, so a file on read-only media opens as well as anywhere else:
// a file in WAL mode whose -wal file holds nothing is read as immutable, without the
// -wal and -shm files a reader would otherwise create (and leave behind).
// Throws BookFileRefusal when `path`, or a -journal, -wal or -shm file beside it, is
// there but is not a regular file (a folder, a FIFO, a device, a socket), since opening
// one could wait for ever; SQLite::Exception when SQLite cannot open the file.
SQLite::Database open_book_file_for_reading(const QString& path);

// An absolute file: URI that SQLite reads back as `path`, whatever characters the name holds.
std::string file_uri(const QString& path);

// Attaches the book file at `path`, already opened by open_book_file_for_reading, to
// `db` as the schema `schema`, read-only and read exactly as that function reads it (as
// immutable when it does), so nothing is created beside the file either. `db` must have
// been opened with SQLite::OPEN_URI. Also keeps SQL functions named in the file's schema
// from running on `db` (SQLite's trusted-schema setting off), and turns on its defensive mode.
void attach_book_file(SQLite::Database& db, const QString& path, const char* schema);

// Throws BookFileRefusal when the table `table` of `file` has a generated or hidden
// column: reading a row would compute it with an expression of the file's own.
void require_no_generated_columns(SQLite::Database& file, const char* table);
