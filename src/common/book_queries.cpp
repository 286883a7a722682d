#include "common/book_queries.h"

void bind_book(SQLite::Statement& statement, int index, const BookId& book_id)
{
    if (book_id)
        statement.bind(index, static_cast<int64_t>(*book_id));
    else
        statement.bind(index); // NULL matches no row
}

qint64 count_book_entries(SQLite::Database& db, const BookId& book_id)
{
    SQLite::Statement count(db, "SELECT COUNT(*) FROM journal_entries WHERE book_id = ?");
    bind_book(count, 1, book_id);
    count.executeStep();
    return count.getColumn(0).getInt64();
}
