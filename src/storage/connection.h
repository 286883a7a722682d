#pragma once

// Core-only: the database access helpers. Views never include this header.

#include "common/result.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>

// Opens an existing database read-write (never creates it) with a 5 s busy timeout and
// foreign keys enforced.
// Throws SQLite::Exception on failure.
SQLite::Database open_database(const QString& path);

// Turns the triggers of every table on or off for this connection.
void set_triggers(SQLite::Database& db, bool on);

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
