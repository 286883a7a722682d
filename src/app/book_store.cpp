#include "app/book_store.h"

#include "storage/book_setup.h"
#include "storage/connection.h"

Result<std::optional<BookRef>> load_first_book(const QString& db_path)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT id, name FROM books ORDER BY id ASC LIMIT 1");
        if (!query.executeStep())
            return Result<std::optional<BookRef>>::ok(std::nullopt);
        return Result<std::optional<BookRef>>::ok(BookRef{query.getColumn(0).getInt64(), text_of(query.getColumn(1))});
    } catch (const std::exception& error) {
        return Result<std::optional<BookRef>>::fail(error_text(error));
    }
}

Result<QStringList> load_book_names(const QString& db_path)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT name FROM books ORDER BY id ASC");
        QStringList names;
        while (query.executeStep())
            names.append(text_of(query.getColumn(0)));
        return Result<QStringList>::ok(names);
    } catch (const std::exception& error) {
        return Result<QStringList>::fail(error_text(error));
    }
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
    try {
        SQLite::Database db = open_database(db_path);
        return Result<std::optional<qint64>>::ok(book_id_by_name(db, name));
    } catch (const std::exception& error) {
        return Result<std::optional<qint64>>::fail(error_text(error));
    }
}

Result<qint64> count_books(const QString& db_path)
{
    try {
        SQLite::Database db = open_database(db_path);
        return Result<qint64>::ok(db.execAndGet("SELECT COUNT(*) FROM books").getInt64());
    } catch (const std::exception& error) {
        return Result<qint64>::fail(error_text(error));
    }
}

Result<CreatedBook> create_book(const QString& db_path, const QString& name)
{
    try {
        SQLite::Database db = open_database(db_path);
        if (book_id_by_name(db, name))
            return Result<CreatedBook>::ok(CreatedBook{true, 0});
        SQLite::Transaction transaction(db);
        const qint64 id = insert_book_with_default_chart(db, name);
        transaction.commit();
        return Result<CreatedBook>::ok(CreatedBook{false, id});
    } catch (const std::exception& error) {
        return Result<CreatedBook>::fail(error_text(error));
    }
}

Status delete_book(const QString& db_path, qint64 book_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        db.exec("PRAGMA foreign_keys = ON;");
        SQLite::Transaction transaction(db);
        delete_book_rows(db, book_id);
        transaction.commit();
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}
