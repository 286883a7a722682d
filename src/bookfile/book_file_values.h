#pragma once

// Core-only: copying values between a book file and the application database.

#include "bookfile/book_file_progress.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

// Binds `value` at `index` exactly as it is stored: same storage class, same bytes,
// NULL stays NULL.
void bind_column(SQLite::Statement& target, int index, const SQLite::Column& value);

// A column's value as a comparable key (storage class and content), used to tell
// where one entry's rows end in a joined read.
struct ValueKey {
    int type = 0;
    qint64 integer = 0;
    std::string bytes;

    static ValueKey of(const SQLite::Column& value);
    bool operator==(const ValueKey&) const = default;
};

// Calls `progress` every few hundred entries, and at the end.
class ProgressTicker {
public:
    ProgressTicker(const BookFileProgress& progress, qint64 total);
    void step();
    void finish();

private:
    const BookFileProgress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};
