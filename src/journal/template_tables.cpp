#include "journal/template_tables.h"

#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// {reference} is replaced by the foreign key clauses in the application database and
// dropped in a book file.
struct TableText {
    const char* head;
    const char* references;
};

const TableText tables[] = {
    {R"(CREATE TABLE IF NOT EXISTS entry_templates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT,
    UNIQUE (book_id, name))",
     R"(,
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE)"},
    {R"(CREATE TABLE IF NOT EXISTS entry_template_lines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    template_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    type TEXT NOT NULL,
    amount INTEGER)",
     R"(,
    FOREIGN KEY (template_id) REFERENCES entry_templates (id) ON DELETE CASCADE,
    FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE)"},
    {R"(CREATE TABLE IF NOT EXISTS business_shares (
    account_id INTEGER PRIMARY KEY,
    percent INTEGER NOT NULL)",
     R"(,
    FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE)"},
    {R"(CREATE TABLE IF NOT EXISTS import_rules (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    words TEXT NOT NULL,
    account_id INTEGER NOT NULL)",
     R"(,
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE,
    FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE)"},
    {R"(CREATE TABLE IF NOT EXISTS import_mappings (
    book_id INTEGER NOT NULL,
    bank_name TEXT NOT NULL,
    layout TEXT NOT NULL,
    header_rows INTEGER NOT NULL,
    date_column INTEGER NOT NULL,
    description_column INTEGER NOT NULL,
    deposit_column INTEGER NOT NULL,
    withdrawal_column INTEGER NOT NULL,
    balance_column INTEGER NOT NULL,
    PRIMARY KEY (book_id, bank_name))",
     R"(,
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE)"},
};

// Deleting an account or a template looks its lines up by these; without them every
// cascade would scan the whole table.
const char* const indexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_entry_template_lines_template ON entry_template_lines (template_id)",
    "CREATE INDEX IF NOT EXISTS idx_entry_template_lines_account ON entry_template_lines (account_id)",
    "CREATE INDEX IF NOT EXISTS idx_import_rules_account ON import_rules (account_id)",
};

struct FarmLine {
    const char* type;
    const char* account;
};

struct FarmTemplate {
    const char* name;
    const char* description;
    std::vector<FarmLine> lines;
};

// Amounts are left blank: each settlement and bill differs.
const FarmTemplate farm_templates[] = {
    {"JA精算", "JA精算", {{"debit", "普通預金"}, {"debit", "荷造運賃手数料"}, {"credit", "農産物売上"}}},
    {"電気代", "電気代", {{"debit", "動力光熱費"}, {"credit", "普通預金"}}},
    {"軽油・ガソリン代", "軽油・ガソリン代", {{"debit", "燃料費"}, {"credit", "現金"}}},
    {"家事消費", "家事消費", {{"debit", "事業主貸"}, {"credit", "家事消費"}}},
};

std::optional<qint64> account_named(SQLite::Database& db, qint64 book_id, const char* name)
{
    SQLite::Statement query(db, "SELECT id FROM accounts WHERE book_id = ? AND name = ?");
    query.bind(1, static_cast<int64_t>(book_id));
    query.bind(2, name);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getInt64();
}

} // namespace

void create_template_tables(SQLite::Database& db, bool cascade)
{
    for (const TableText& table : tables)
        db.exec(std::string(table.head) + (cascade ? table.references : "") + "\n)");
    add_template_partner_column(db);
    if (cascade) {
        for (const char* sql : indexes)
            db.exec(sql);
    }
}

void add_template_partner_column(SQLite::Database& db)
{
    SQLite::Statement has(db, "SELECT 1 FROM pragma_table_info('entry_templates') WHERE name = 'partner'");
    if (!has.executeStep())
        db.exec("ALTER TABLE entry_templates ADD COLUMN partner TEXT");
}

void add_farm_templates(SQLite::Database& db, qint64 book_id)
{
    SQLite::Statement exists(db, "SELECT 1 FROM entry_templates WHERE book_id = ? AND name = ?");
    SQLite::Statement add(db, "INSERT INTO entry_templates (book_id, name, description) VALUES (?, ?, ?)");
    SQLite::Statement add_line(db, "INSERT INTO entry_template_lines (template_id, account_id, type) VALUES (?, ?, ?)");
    for (const FarmTemplate& farm : farm_templates) {
        exists.bind(1, static_cast<int64_t>(book_id));
        exists.bind(2, farm.name);
        const bool taken = exists.executeStep();
        exists.reset();
        if (taken)
            continue;
        std::vector<qint64> accounts;
        for (const FarmLine& line : farm.lines) {
            if (const auto id = account_named(db, book_id, line.account))
                accounts.push_back(*id);
        }
        if (accounts.size() != farm.lines.size())
            continue; // the book lacks an account the template uses
        add.bind(1, static_cast<int64_t>(book_id));
        add.bind(2, farm.name);
        add.bind(3, farm.description);
        add.exec();
        add.reset();
        const qint64 template_id = db.getLastInsertRowid();
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            add_line.bind(1, static_cast<int64_t>(template_id));
            add_line.bind(2, static_cast<int64_t>(accounts[i]));
            add_line.bind(3, farm.lines[i].type);
            add_line.exec();
            add_line.reset();
        }
    }
}

void add_farm_templates_to_all_books(SQLite::Database& db)
{
    std::vector<qint64> books;
    SQLite::Statement query(db, "SELECT id FROM books ORDER BY id");
    while (query.executeStep())
        books.push_back(query.getColumn(0).getInt64());
    for (qint64 book_id : books)
        add_farm_templates(db, book_id);
}
