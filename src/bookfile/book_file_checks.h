#pragma once

// Core-only: what a book file from anywhere must be like before its rows are read, and how
// a refusal shows what it found.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>

#include <exception>
#include <string_view>

// Throws BookFileRefusal when a column of the table `table` of `file` has a default that is
// not a constant of at most default_limit characters. SQLite gives the default to every
// row stored before the column was added, so a long one would let a few bytes of file
// fill the database with as many copies as the table has rows, and an expression would
// compute values of the file's own. The program's own defaults ('', a number, the time of
// the insert) all pass.
void require_constant_defaults(SQLite::Database& file, const char* table);

// The longest default a column of a book file may have, in characters.
inline constexpr int default_limit = 100;

// Throws BookFileRefusal, naming the table, the row and the column, for the first value
// the open reads that is longer than its kind allows (book_file_value_limits in the .cpp:
// numbers, dates and codes 100 characters, names 1,000, descriptions, notes and a rule's
// words 10,000, a version's lines 1,000,000). Asked of SQLite (length()) before any row is
// read by the open, so no such value is held in the program's memory.
void require_value_sizes(SQLite::Database& file);

// Bytes of a file's value as a refusal shows them: UTF-8 text as it is, with control
// characters and bytes that are not UTF-8 written as \xNN (so a NUL cannot cut the
// message short), cut after 40 characters with "…".
QString shown_bytes(std::string_view bytes);

// A file's value as a refusal shows it: "NULL", or shown_bytes of its text or bytes.
QString shown_value(const SQLite::Column& value);

// The message of a failed open: a refusal's as it is; SQLite's English message after a
// sentence in Japanese saying what it means for the file (damaged, read-only, disk full, …).
QString book_file_error_text(const std::exception& error);
