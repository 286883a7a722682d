#include "storage/connection.h"

#include <sqlite3.h>

SQLite::Database open_database(const QString& path)
{
    SQLite::Database db(utf8(path), SQLite::OPEN_READWRITE, 5000);
    // Cascades and references hold on every write, whatever the operation.
    db.exec("PRAGMA foreign_keys = ON");
    return db;
}

void set_triggers(SQLite::Database& db, bool on)
{
    const int status = sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, nullptr);
    if (status != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), status);
}

std::string quoted_identifier(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
