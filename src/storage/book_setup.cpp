#include "storage/book_setup.h"

#include "journal/template_tables.h"
#include "statements/statement_schema.h"

#include "storage/connection.h"
#include "storage/default_chart.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The tables whose rows hang from the books through ON DELETE CASCADE references.
std::vector<std::string> tables_hanging_from_books(SQLite::Database& db)
{
    std::vector<std::pair<std::string, std::string>> cascades; // (child, parent)
    SQLite::Statement references(db, "SELECT t.name, f.\"table\" FROM sqlite_schema AS t "
                                     "JOIN pragma_foreign_key_list(t.name) AS f "
                                     "WHERE t.type = 'table' AND f.on_delete = 'CASCADE'");
    while (references.executeStep())
        cascades.emplace_back(references.getColumn(0).getString(), references.getColumn(1).getString());
    std::vector<std::string> tables;
    std::vector<std::string> parents{"books"};
    while (!parents.empty()) {
        const std::string parent = parents.back();
        parents.pop_back();
        for (const auto& [child, of] : cascades) {
            if (of != parent || std::find(tables.begin(), tables.end(), child) != tables.end() || child == "books")
                continue;
            tables.push_back(child);
            parents.push_back(child);
        }
    }
    return tables;
}

// Turns the connection's triggers back on when the deletion ends, whichever way.
class TriggersOff {
public:
    explicit TriggersOff(SQLite::Database& db) : m_db(db) { set_triggers(m_db, false); }
    ~TriggersOff()
    {
        try {
            set_triggers(m_db, true);
        } catch (const std::exception&) {
        }
    }
    TriggersOff(const TriggersOff&) = delete;
    TriggersOff& operator=(const TriggersOff&) = delete;

private:
    SQLite::Database& m_db;
};

} // namespace

bool empty_only_book(SQLite::Database& db, qint64 book_id)
{
    if (!is_only_book(db, book_id))
        return false;
    {
        // The triggers of these tables keep the monthly totals line by line, and the totals
        // go whole with the rest.
        const TriggersOff triggers_off(db);
        for (const std::string& table : tables_hanging_from_books(db))
            db.exec("DELETE FROM " + quoted_identifier(table));
    }
    SQLite::Statement remove(db, "DELETE FROM books WHERE id = ?");
    remove.bind(1, static_cast<int64_t>(book_id));
    remove.exec();
    SQLite::Statement dangling(db, "PRAGMA main.foreign_key_check");
    if (dangling.executeStep())
        throw std::runtime_error("a reference to a deleted book's row was left");
    return true;
}

bool delete_only_book(SQLite::Database& db, qint64 book_id)
{
    db.exec("PRAGMA foreign_keys = OFF");
    SQLite::Transaction transaction(db);
    if (!empty_only_book(db, book_id))
        return false;
    transaction.commit();
    return true;
}

bool is_only_book(SQLite::Database& db, qint64 book_id)
{
    SQLite::Statement query(db, "SELECT NOT EXISTS (SELECT 1 FROM books WHERE id <> ?1) "
                                "AND EXISTS (SELECT 1 FROM books WHERE id = ?1)");
    query.bind(1, static_cast<int64_t>(book_id));
    query.executeStep();
    return query.getColumn(0).getInt() != 0;
}

bool book_gone(SQLite::Database& db, const BookId& book_id)
{
    if (!book_id)
        return false;
    SQLite::Statement query(db, "SELECT 1 FROM books WHERE id = ?");
    query.bind(1, static_cast<int64_t>(*book_id));
    return !query.executeStep();
}
