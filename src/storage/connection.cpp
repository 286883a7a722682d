#include "storage/connection.h"

SQLite::Database open_database(const QString& path)
{
    return SQLite::Database(utf8(path), SQLite::OPEN_READWRITE, 5000);
}
