#include "journal/entry_info.h"

#include "common/book_queries.h"
#include "storage/connection.h"

#include <string>

namespace {

std::string entry_info_table(bool cascade)
{
    const std::string on_delete = cascade ? " ON DELETE CASCADE" : "";
    return "CREATE TABLE IF NOT EXISTS entry_info (\n"
           "    entry_id INTEGER PRIMARY KEY,\n"
           "    book_id INTEGER NOT NULL,\n"
           "    voucher_no INTEGER NOT NULL,\n"
           "    partner TEXT,\n"
           + (cascade ? "    FOREIGN KEY (entry_id) REFERENCES journal_entries (id)" + on_delete
                            + ",\n    FOREIGN KEY (book_id) REFERENCES books (id)" + on_delete + ",\n"
                      : std::string())
           + "    UNIQUE (book_id, voucher_no)\n)";
}

std::string counters_table(bool cascade)
{
    return std::string("CREATE TABLE IF NOT EXISTS voucher_counters (\n"
                       "    book_id INTEGER PRIMARY KEY,\n"
                       "    last_no INTEGER NOT NULL")
           + (cascade ? ",\n    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE" : "") + "\n)";
}

// A search on a partner reads the book's partners through the first index and their
// entries through it again; a search on an amount range reads the lines through the second.
const char* const search_indexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_entry_info_partner ON entry_info (book_id, partner)",
    "CREATE INDEX IF NOT EXISTS idx_journal_details_amount ON journal_details (amount, entry_id)",
};

// Numbers continue after both the counter and the highest number present, so an entry
// numbered before the counter existed (an imported book) never shares a number.
const char* const number_sql = R"(
INSERT INTO entry_info (entry_id, book_id, voucher_no)
SELECT e.id, e.book_id,
       MAX(COALESCE((SELECT c.last_no FROM voucher_counters c WHERE c.book_id = e.book_id), 0),
           COALESCE((SELECT MAX(i.voucher_no) FROM entry_info i WHERE i.book_id = e.book_id), 0))
       + ROW_NUMBER() OVER (PARTITION BY e.book_id ORDER BY e.entry_date, e.id)
FROM journal_entries e
WHERE (?1 IS NULL OR e.book_id = ?1) AND NOT EXISTS (SELECT 1 FROM entry_info i WHERE i.entry_id = e.id)
ORDER BY e.book_id, e.entry_date, e.id)";

const char* const raise_counters_sql = R"(
INSERT INTO voucher_counters (book_id, last_no)
SELECT book_id, MAX(voucher_no) FROM entry_info WHERE (?1 IS NULL OR book_id = ?1) GROUP BY book_id
ON CONFLICT (book_id) DO UPDATE SET last_no = MAX(last_no, excluded.last_no))";

// Takes the book's next number: after the counter, or after the highest number when the
// book has no counter yet.
const char* const next_number_sql = R"(
INSERT INTO voucher_counters (book_id, last_no)
VALUES (?1, (SELECT COALESCE(MAX(voucher_no), 0) + 1 FROM entry_info WHERE book_id = ?1))
ON CONFLICT (book_id) DO UPDATE SET last_no = last_no + 1
RETURNING last_no)";

} // namespace

void create_entry_info_tables(SQLite::Database& db, bool application)
{
    db.exec(entry_info_table(application));
    db.exec(counters_table(application));
    if (application)
        for (const char* sql : search_indexes)
            db.exec(sql);
}

bool has_entry_info(SQLite::Database& db)
{
    return db.tableExists("entry_info");
}

namespace {

void exec_for_book(SQLite::Database& db, const char* sql, std::optional<qint64> book_id)
{
    SQLite::Statement statement(db, sql);
    if (book_id)
        statement.bind(1, static_cast<int64_t>(*book_id));
    statement.exec();
}

} // namespace

void number_unnumbered_entries(SQLite::Database& db, std::optional<qint64> book_id)
{
    exec_for_book(db, number_sql, book_id);
    raise_voucher_counters(db, book_id);
}

void raise_voucher_counters(SQLite::Database& db, std::optional<qint64> book_id)
{
    exec_for_book(db, raise_counters_sql, book_id);
}

std::optional<QString> stored_partner(const QString& partner)
{
    const QString trimmed = partner.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

qint64 store_entry_info(SQLite::Database& db, qint64 entry_id, const QString& partner)
{
    if (!has_entry_info(db))
        return 0;
    const std::optional<QString> stored = stored_partner(partner);
    SQLite::Statement update(db, "UPDATE entry_info SET partner = ? WHERE entry_id = ? RETURNING voucher_no");
    if (stored)
        update.bind(1, utf8(*stored));
    update.bind(2, static_cast<int64_t>(entry_id));
    if (update.executeStep())
        return update.getColumn(0).getInt64();

    SQLite::Statement book(db, "SELECT book_id FROM journal_entries WHERE id = ?");
    book.bind(1, static_cast<int64_t>(entry_id));
    if (!book.executeStep())
        throw std::runtime_error("the entry to number does not exist");
    const qint64 book_id = book.getColumn(0).getInt64();

    SQLite::Statement next(db, next_number_sql);
    next.bind(1, static_cast<int64_t>(book_id));
    next.executeStep();
    const qint64 number = next.getColumn(0).getInt64();
    next.reset();

    SQLite::Statement insert(db, "INSERT INTO entry_info (entry_id, book_id, voucher_no, partner) VALUES (?, ?, ?, ?)");
    insert.bind(1, static_cast<int64_t>(entry_id));
    insert.bind(2, static_cast<int64_t>(book_id));
    insert.bind(3, static_cast<int64_t>(number));
    if (stored)
        insert.bind(4, utf8(*stored));
    insert.exec();
    return number;
}

QHash<qint64, EntryInfo> read_entry_info(SQLite::Database& db, const QList<qint64>& entry_ids)
{
    QHash<qint64, EntryInfo> info;
    if (entry_ids.isEmpty() || !has_entry_info(db))
        return info;
    SQLite::Statement read(db, "SELECT voucher_no, partner FROM entry_info WHERE entry_id = ?");
    for (qint64 id : entry_ids) {
        read.bind(1, static_cast<int64_t>(id));
        if (read.executeStep())
            info.insert(id, {read.getColumn(0).getInt64(), optional_text(read.getColumn(1))});
        read.reset();
    }
    return info;
}

Result<QStringList> load_book_partners(const QString& db_path, const BookId& book_id)
{
    return guarded([&]() -> Result<QStringList> {
        SQLite::Database db = open_database(db_path);
        if (!has_entry_info(db))
            return Result<QStringList>::ok({});
        // One index step per distinct partner, however many entries name each.
        SQLite::Statement partners(db, R"(
WITH RECURSIVE p(name) AS (
  SELECT MIN(partner) FROM entry_info WHERE book_id = ?1 AND partner IS NOT NULL
  UNION ALL
  SELECT (SELECT MIN(partner) FROM entry_info WHERE book_id = ?1 AND partner > p.name) FROM p WHERE p.name IS NOT NULL
)
SELECT name FROM p WHERE name IS NOT NULL)");
        bind_book(partners, 1, book_id);
        QStringList names;
        while (partners.executeStep())
            names.append(text_of(partners.getColumn(0)));
        return Result<QStringList>::ok(names);
    });
}
