#include "storage/connection.h"

#include <sqlite3.h>

#include <cassert>
#include <exception>

SQLite::Database open_database(const QString& path)
{
    SQLite::Database db(utf8(path), SQLite::OPEN_READWRITE, 5000);
    // Cascades and references hold on every write, whatever the operation.
    db.exec("PRAGMA foreign_keys = ON");
    return db;
}

Status recover_interrupted_write(const QString& path)
{
    return guarded([&] {
        SQLite::Database db(utf8(path), SQLite::OPEN_READWRITE, 5000);
        // The first read takes the shared lock, which is when SQLite looks for a hot journal.
        db.execAndGet("SELECT COUNT(*) FROM sqlite_master");
        return Status::ok();
    });
}

void set_triggers(SQLite::Database& db, bool on)
{
    const int status = sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, nullptr);
    if (status != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), status);
}

SetAsideIndexes::SetAsideIndexes(SQLite::Database& db, std::initializer_list<const char*> names, bool set_aside)
    : m_db(db)
{
    if (!set_aside)
        return;
    SQLite::Statement definition(db, "SELECT sql FROM main.sqlite_schema WHERE type = 'index' AND name = ? "
                                     "AND sql IS NOT NULL");
    for (const char* name : names) {
        definition.bind(1, name);
        if (definition.executeStep()) {
            m_definitions.push_back(definition.getColumn(0).getString());
            definition.reset();
            db.exec("DROP INDEX main." + quoted_identifier(name));
        } else {
            definition.reset();
        }
    }
}

SetAsideIndexes::~SetAsideIndexes()
{
    // Committed without them, the indexes would be gone for good.
    assert(m_definitions.empty() || std::uncaught_exceptions() > 0);
}

void SetAsideIndexes::build(const std::function<void(std::size_t done, std::size_t count)>& built)
{
    const std::size_t count = m_definitions.size();
    for (std::size_t done = 0; done < count; ++done) {
        m_db.exec(m_definitions[done]);
        if (built)
            built(done + 1, count);
    }
    m_definitions.clear();
}

std::string quoted_identifier(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
