#pragma once

// Core-only: the database access helpers. Views never include this header.

#include "common/result.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// Opens an existing database read-write (never creates it) with a 5 s busy timeout and
// foreign keys enforced.
// Throws SQLite::Exception on failure.
SQLite::Database open_database(const QString& path);

// Opens the existing database at `path` read-write (never creating it) and reads its schema,
// so that SQLite rolls back a write that a stopped run left half done: its hot journal is
// played back into the file and removed. A read-only connection cannot do that and fails
// as if the file were damaged. Fails with SQLite's message (a file that is no database, or
// one that cannot be written), having changed nothing then.
Status recover_interrupted_write(const QString& path);

// Turns the triggers of every table on or off for this connection.
void set_triggers(SQLite::Database& db, bool on);

// Indexes set aside while one transaction fills their table with many rows: with
// `set_aside`, the constructor drops those of `names` the database has, and build()
// creates them again from the definitions the database stored, each in one sorted pass.
// That costs less than keeping them row by row when the new rows are most of the table.
// A rollback brings them back as they were; build() must come before the commit.
class SetAsideIndexes {
public:
    SetAsideIndexes(SQLite::Database& db, std::initializer_list<const char*> names, bool set_aside);
    ~SetAsideIndexes();
    SetAsideIndexes(const SetAsideIndexes&) = delete;
    SetAsideIndexes& operator=(const SetAsideIndexes&) = delete;

    bool any() const { return !m_definitions.empty(); }
    // Creates the indexes again, in the order named, calling `built(done, count)` after each.
    void build(const std::function<void(std::size_t done, std::size_t count)>& built = {});

private:
    SQLite::Database& m_db;
    std::vector<std::string> m_definitions;
};

// A table or column name as SQL text, in double quotes: for names read from the schema,
// which no statement can take as a bound parameter.
std::string quoted_identifier(const std::string& name);

inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

inline QString text_of(const SQLite::Column& column)
{
    return QString::fromStdString(column.getString());
}

inline std::optional<QString> optional_text(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return text_of(column);
}
