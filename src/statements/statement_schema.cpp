#include "statements/statement_schema.h"

#include "storage/connection.h"
#include "storage/default_chart.h"

#include <QString>

namespace {

struct DefaultLine {
    qint64 code;
    const char* key;
};

// The built-in chart's accounts and their lines; the account's name must match as well.
const DefaultLine default_lines[] = {
    {101, "BS_CASH"},
    {102, "BS_ORDINARY_DEPOSIT"},
    {103, "BS_TIME_DEPOSIT"},
    {111, "BS_ACCOUNTS_RECEIVABLE"},
    {112, "BS_OTHER_RECEIVABLE"},
    {121, "BS_FARM_PRODUCTS"},
    {122, "BS_SUPPLIES"},
    {151, "BS_MACHINERY"},
    {152, "BS_ASSET_BLANK"}, // 車両運搬具 has no line of its own: a written-in row
    {153, "BS_ORCHARDS_LIVESTOCK"},
    {154, "BS_LAND"},
    {155, "BS_BUILDINGS"},
    {201, "BS_ACCOUNTS_PAYABLE"},
    {202, "BS_OTHER_PAYABLE"},
    {203, "BS_BORROWINGS"},
    {211, "BS_BORROWINGS"},
    {301, "BS_CAPITAL"},
    {311, "BS_OWNER_CONTRIBUTIONS"},
    {312, "BS_OWNER_DRAWINGS"},
    {401, "APF00110"}, // ① 販売金額
    {402, "APF00130"}, // ③ 雑収入
    {403, "APF00120"}, // ② 家事消費・事業消費金額
    {404, "APF00130"},
    {405, "APF00130"},
    {501, "APF00340"}, // ㉒ 雇人費
    {502, "APF00360"}, // ㉔ 地代・賃借料
    {503, "APF00320"}, // ⑳ 減価償却費
    {504, "APF00540"}, // ㊷ 繰入額等 貸倒引当金, not an expense line
    {511, "APF00210"}, // ⑨ 種苗費
    {512, "APF00230"}, // ⑪ 肥料費
    {513, "APF00260"}, // ⑭ 農薬・衛生費
    {514, "APF00270"}, // ⑮ 諸材料費
    {515, "APF00290"}, // ⑰ 動力光熱費
    {516, "APF00290"},
    {517, "APF00250"}, // ⑬ 農具費
    {518, "APF00280"}, // ⑯ 修繕費
    {519, "APF00380"}, // ㉖〜㉙, each under its own name
    {520, "APF00330"}, // ㉑ 荷造運賃手数料
    {521, "APF00380"},
    {522, "APF00200"}, // ⑧ 租税公課
    {523, "APF00360"},
    {524, "APF00380"},
    {525, "APF00390"}, // ㉚ 雑費
    {526, "APF00380"},
    {527, "APF00390"},
    {156, "BS_IMMATURE"},
    {408, "APF00440"}, // ㉞ 経費から差し引く果樹牛馬等の育成費用
};

} // namespace

void create_statement_tables(SQLite::Database& db, bool cascade)
{
    if (cascade) {
        db.exec(R"(CREATE TABLE IF NOT EXISTS statement_lines (
    account_id INTEGER PRIMARY KEY,
    line_key TEXT NOT NULL,
    FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE
))");
        db.exec(R"(CREATE TABLE IF NOT EXISTS statement_deductions (
    book_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    PRIMARY KEY (book_id, year),
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE
))");
    } else {
        db.exec(R"(CREATE TABLE IF NOT EXISTS statement_lines (
    account_id INTEGER PRIMARY KEY,
    line_key TEXT NOT NULL
))");
        db.exec(R"(CREATE TABLE IF NOT EXISTS statement_deductions (
    book_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    PRIMARY KEY (book_id, year)
))");
    }
}

QString default_statement_line(qint64 code, const QString& name)
{
    for (const DefaultAccount& account : default_agri_accounts) {
        if (account.code != code || QString::fromUtf8(account.name) != name)
            continue;
        for (const DefaultLine& line : default_lines)
            if (line.code == code)
                return QLatin1String(line.key);
    }
    return {};
}

void apply_default_statement_lines(SQLite::Database& db, qint64 book_id)
{
    SQLite::Statement accounts(db, "SELECT a.id, a.code, a.name FROM accounts a WHERE a.book_id = ? "
                                   "AND NOT EXISTS (SELECT 1 FROM statement_lines s WHERE s.account_id = a.id)");
    accounts.bind(1, static_cast<int64_t>(book_id));
    SQLite::Statement insert(db, "INSERT INTO statement_lines (account_id, line_key) VALUES (?, ?)");
    std::vector<std::pair<qint64, QString>> rows;
    while (accounts.executeStep()) {
        const QString key = default_statement_line(accounts.getColumn(1).getInt64(), text_of(accounts.getColumn(2)));
        if (!key.isEmpty())
            rows.emplace_back(accounts.getColumn(0).getInt64(), key);
    }
    for (const auto& [account_id, key] : rows) {
        insert.bind(1, static_cast<int64_t>(account_id));
        insert.bind(2, utf8(key));
        insert.exec();
        insert.reset();
    }
}

void apply_default_statement_lines_to_all_books(SQLite::Database& db)
{
    std::vector<qint64> books;
    SQLite::Statement query(db, "SELECT id FROM books ORDER BY id");
    while (query.executeStep())
        books.push_back(query.getColumn(0).getInt64());
    for (qint64 book_id : books)
        apply_default_statement_lines(db, book_id);
}
