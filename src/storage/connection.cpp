#include "storage/connection.h"

SQLite::Database open_database(const QString& path)
{
    SQLite::Database db(utf8(path), SQLite::OPEN_READWRITE, 5000);
    // Cascades and references hold on every write, whatever the operation.
    db.exec("PRAGMA foreign_keys = ON");
    return db;
}
