#include "storage/book_setup.h"

#include "journal/template_tables.h"
#include "statements/statement_schema.h"

#include "storage/connection.h"
#include "storage/default_chart.h"

#include <SQLiteCpp/Statement.h>

void apply_default_chart(SQLite::Database& db, qint64 book_id)
{
    SQLite::Statement insert(
        db, "INSERT INTO accounts (book_id, code, name, category, subcategory) VALUES (?, ?, ?, ?, ?)");
    for (const DefaultAccount& account : default_agri_accounts) {
        insert.bind(1, static_cast<int64_t>(book_id));
        insert.bind(2, static_cast<int64_t>(account.code));
        insert.bind(3, account.name);
        insert.bind(4, account.category);
        insert.bind(5, account.subcategory);
        insert.exec();
        insert.reset();
    }
}

qint64 insert_book_with_default_chart(SQLite::Database& db, const QString& name)
{
    SQLite::Statement insert(db, "INSERT INTO books (name) VALUES (?)");
    insert.bind(1, utf8(name));
    insert.exec();
    const qint64 book_id = db.getLastInsertRowid();
    apply_default_chart(db, book_id);
    apply_default_statement_lines(db, book_id);
    add_farm_templates(db, book_id);
    return book_id;
}

void delete_book_rows(SQLite::Database& db, qint64 book_id)
{
    for (const char* sql : {
             "DELETE FROM account_month_totals WHERE account_id IN (SELECT id FROM accounts WHERE book_id = ?)",
             "DELETE FROM book_month_entries WHERE book_id = ?",
             "DELETE FROM journal_details WHERE entry_id IN (SELECT id FROM journal_entries WHERE book_id = ?)",
             "DELETE FROM books WHERE id = ?",
         }) {
        SQLite::Statement remove(db, sql);
        remove.bind(1, static_cast<int64_t>(book_id));
        remove.exec();
    }
}

bool book_gone(SQLite::Database& db, const BookId& book_id)
{
    if (!book_id)
        return false;
    SQLite::Statement query(db, "SELECT 1 FROM books WHERE id = ?");
    query.bind(1, static_cast<int64_t>(*book_id));
    return !query.executeStep();
}
