#pragma once

// Core-only: copying values between a book file and the application database.

#include "bookfile/book_file_progress.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QString>

#include <string>
#include <vector>

// Whether both paths name one existing file (a link, another spelling of the path).
bool same_file(const QString& a, const QString& b);

// Binds `value` at `index` exactly as it is stored: same storage class, same bytes,
// NULL stays NULL.
void bind_column(SQLite::Statement& target, int index, const SQLite::Column& value);

// Distinct ids counted by a query, and whether they are the integers lowest, ..., highest
// without a gap: then a row's new id is its id plus an offset, with no lookup.
struct IdRun {
    qint64 count = 0;
    bool consecutive = false;
    qint64 lowest = 0;
    qint64 highest = 0;
};

// Runs `sql`, which gives count(*), min(id), max(id) and how many of the ids are not
// integers, over ids known to be distinct.
IdRun id_run(SQLite::Database& db, const std::string& sql);

// A column's value as a comparable key (storage class and content), used to tell
// where one entry's rows end in a joined read.
struct ValueKey {
    int type = 0;
    qint64 integer = 0;
    std::string bytes;

    static ValueKey of(const SQLite::Column& value);
    bool operator==(const ValueKey&) const = default;
};

// A function of `db`'s SQL named `name`, taking `arguments` values and given `data`, for
// as long as this object lives: for copies that see every row as it goes across. Direct
// only, so no view, trigger or attached schema can call it.
class ConnectionFunction {
public:
    ConnectionFunction(SQLite::Database& db, const char* name, int arguments, void* data,
                       void (*function)(sqlite3_context*, int, sqlite3_value**));
    ~ConnectionFunction();
    ConnectionFunction(const ConnectionFunction&) = delete;
    ConnectionFunction& operator=(const ConnectionFunction&) = delete;

private:
    SQLite::Database& m_db;
    const char* m_name;
    int m_arguments;
};

// Calls `progress` every few hundred entries (or after each group of entries advanced at
// once), and at the end.
class ProgressTicker {
public:
    ProgressTicker(const BookFileProgress& progress, qint64 total);
    void step();
    // Counts `count` entries done at once and reports them.
    void advance(qint64 count);
    // Reports `done` entries' worth of work when that is more than reported so far.
    void advance_to(qint64 done);
    // For work in phases that each go over the entries, the phase taking the parts `from`
    // to `to` of `parts` of the whole: reports, every few hundred entries, where the work
    // stands after `done` entries of that phase. A phase may start again from its first
    // entry; the bar never moves back.
    void advance_in_phase(qint64 done, int from, int to, int parts);
    void finish();
    qint64 total() const { return m_total; }

private:
    const BookFileProgress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    int m_phase = -1;
    qint64 m_next_in_phase = 0;
};

// A value read from one database, kept to be written into another later.
struct StoredValue {
    int type = SQLite::Null;
    qint64 integer = 0;
    double real = 0;
    std::string bytes;

    static StoredValue of(const SQLite::Column& value);
    static StoredValue of_integer(qint64 value);
    void bind_to(SQLite::Statement& target, int index) const;
};

// Inserts rows into one table many at a time: one statement of many VALUES rows costs
// far less than as many single-row statements. Rows are inserted in the order given, so
// they receive consecutive ids in that order.
class RowInserter {
public:
    // `insert_head` is "INSERT INTO table (a, b, c)"; `columns` the number of columns.
    RowInserter(SQLite::Database& db, const std::string& insert_head, int columns);

    // Inserts `values.size() / columns` rows and returns the id of the first; ids
    // follow one another.
    qint64 insert(const std::vector<StoredValue>& values);

private:
    SQLite::Database& m_db;
    int m_columns;
    SQLite::Statement m_batch;
    SQLite::Statement m_single;
};

// Writes journal entries with their lines into the book `book_id` of one database, many
// rows per statement, in the order added. A line belongs to the entry added last; call
// finish() to store what still waits.
class EntryWriter {
public:
    EntryWriter(SQLite::Database& db, qint64 book_id);

    void add_entry(const SQLite::Column& entry_date, const SQLite::Column& description);
    void add_line(qint64 account_id, const SQLite::Column& type, const SQLite::Column& amount);
    void finish();

private:
    void store_waiting();

    RowInserter m_entries;
    RowInserter m_lines;
    StoredValue m_book;
    // Until its entry is stored, a waiting line's entry_id holds the entry's place among
    // the waiting entries.
    std::vector<StoredValue> m_entry_rows;
    std::vector<StoredValue> m_line_rows;
    qint64 m_place = 0;
};
