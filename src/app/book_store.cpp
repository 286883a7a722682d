#include "app/book_store.h"

#include "storage/book_setup.h"
#include "storage/connection.h"

Result<std::optional<BookRef>> load_first_book(const QString& db_path)
{
    return guarded([&]() -> Result<std::optional<BookRef>> {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT id, name FROM books ORDER BY id ASC LIMIT 1");
        if (!query.executeStep())
            return Result<std::optional<BookRef>>::ok(std::nullopt);
        return Result<std::optional<BookRef>>::ok(BookRef{query.getColumn(0).getInt64(), text_of(query.getColumn(1))});
    });
}

Result<QStringList> load_book_names(const QString& db_path)
{
    return guarded([&]() -> Result<QStringList> {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT name FROM books ORDER BY id ASC");
        QStringList names;
        while (query.executeStep())
            names.append(text_of(query.getColumn(0)));
        return Result<QStringList>::ok(names);
    });
}

namespace {

std::optional<qint64> book_id_by_name(SQLite::Database& db, const QString& name)
{
    SQLite::Statement query(db, "SELECT id FROM books WHERE name = ?");
    query.bind(1, utf8(name));
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getInt64();
}

} // namespace

Result<std::optional<qint64>> find_book_id(const QString& db_path, const QString& name)
{
    return guarded([&]() -> Result<std::optional<qint64>> {
        SQLite::Database db = open_database(db_path);
        return Result<std::optional<qint64>>::ok(book_id_by_name(db, name));
    });
}

Result<qint64> count_books(const QString& db_path)
{
    return guarded([&]() -> Result<qint64> {
        SQLite::Database db = open_database(db_path);
        return Result<qint64>::ok(db.execAndGet("SELECT COUNT(*) FROM books").getInt64());
    });
}

Result<CreatedBook> create_book(const QString& db_path, const QString& name)
{
    return guarded([&]() -> Result<CreatedBook> {
        SQLite::Database db = open_database(db_path);
        if (book_id_by_name(db, name))
            return Result<CreatedBook>::ok(CreatedBook{true, 0});
        SQLite::Transaction transaction(db);
        const qint64 id = insert_book_with_default_chart(db, name);
        transaction.commit();
        return Result<CreatedBook>::ok(CreatedBook{false, id});
    });
}

Status delete_book(const QString& db_path, qint64 book_id)
{
    return guarded([&]() -> Status {
        SQLite::Database db = open_database(db_path);
        if (delete_only_book(db, book_id))
            return Status::ok();
        db.exec("PRAGMA foreign_keys = ON;");
        SQLite::Transaction transaction(db);
        delete_book_rows(db, book_id);
        transaction.commit();
        return Status::ok();
    });
}
