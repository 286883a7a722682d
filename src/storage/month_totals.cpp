#include "storage/month_totals.h"

#include <SQLiteCpp/Statement.h>

#include <iterator>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const char* const tables[] = {
    R"(CREATE TABLE IF NOT EXISTS account_month_totals (
    account_id INTEGER NOT NULL,
    month TEXT NOT NULL,
    lines INTEGER NOT NULL,
    other_lines INTEGER NOT NULL,
    inexact_lines INTEGER NOT NULL,
    debit_up INTEGER,
    debit_down INTEGER,
    credit_up INTEGER,
    credit_down INTEGER,
    PRIMARY KEY (account_id, month),
    FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE
) WITHOUT ROWID)",
    R"(CREATE TABLE IF NOT EXISTS book_month_entries (
    book_id INTEGER NOT NULL,
    month TEXT NOT NULL,
    entries INTEGER NOT NULL,
    listed INTEGER NOT NULL,
    PRIMARY KEY (book_id, month),
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE
) WITHOUT ROWID)",
};

const char* const sum_columns[] = {"debit_up", "debit_down", "credit_up", "credit_down"};

// What one line adds to its row, as the values of lines, other_lines, inexact_lines and
// the four sums; `line` is the line's alias (NEW, OLD or a table alias).
std::string line_values(const std::string& line)
{
    const std::string type = line + ".type";
    const std::string amount = line + ".amount";
    const std::string whole = "typeof(" + amount + ") = 'integer'";
    auto part = [&](const char* side, const char* sign) {
        return "CASE WHEN " + type + " = '" + side + "' AND " + whole + " AND " + amount + sign + " 0 THEN " + amount
               + " ELSE 0 END";
    };
    return "1, CASE WHEN " + type + " IN ('debit', 'credit') THEN 0 ELSE 1 END, CASE WHEN " + type
           + " IN ('debit', 'credit') AND NOT " + whole + " THEN 1 ELSE 0 END, " + part("debit", " >") + ", "
           + part("debit", " <") + ", " + part("credit", " >") + ", " + part("credit", " <");
}

// The SET list that adds (op "+") or takes away (op "-") a change whose values are
// `value(column)`. An empty month holds zeros again, a sum leaving the 64-bit range turns
// NULL (SQLite's "+" would turn it into an inexact REAL) and stays so while the month has lines.
template <typename Value> std::string apply_list(const char* op, Value value)
{
    const std::string count = std::string("lines ") + op + " " + value("lines");
    std::string list = "lines = " + count;
    for (const char* column : {"other_lines", "inexact_lines"})
        list += std::string(", ") + column + " = " + column + " " + op + " " + value(column);
    for (const char* column : sum_columns) {
        const std::string changed = std::string(column) + " " + op + " " + value(column);
        list += std::string(", ") + column + " = CASE WHEN " + count + " = 0 THEN 0 WHEN typeof(" + changed
                + ") = 'integer' THEN " + changed + " END";
    }
    return list;
}

const std::string insert_columns =
    "account_month_totals (account_id, month, lines, other_lines, inexact_lines, debit_up, debit_down, credit_up, "
    "credit_down)";

// Adds (or takes away) each line that `from_where` selects (alias jd) to the month that
// `month` gives, one line after the other (an upsert handles each row alone, so no sum
// over several lines is ever formed).
std::string upsert_lines(const char* op, const std::string& month, const std::string& from_where)
{
    return "INSERT INTO " + insert_columns + " SELECT jd.account_id, " + month + ", " + line_values("jd") + " "
           + from_where + " ON CONFLICT (account_id, month) DO UPDATE SET "
           + apply_list(op, [](const char* column) { return std::string("excluded.") + column; });
}

std::string upsert_line(const std::string& line)
{
    // A line whose entry is missing is in no report, so it is in no month.
    return "INSERT INTO " + insert_columns + " SELECT " + line + ".account_id, substr(je.entry_date, 1, 7), "
           + line_values(line) + " FROM journal_entries je WHERE je.id = " + line
           + ".entry_id ON CONFLICT (account_id, month) DO UPDATE SET "
           + apply_list("+", [](const char* column) { return std::string("excluded.") + column; });
}

// Takes a deleted line away from its row. The row may already be gone with its account,
// and a plain UPDATE never brings it back.
std::string remove_line(const std::string& line)
{
    // The values of one line, column by column, for the SET list.
    const std::string values = line_values(line);
    std::vector<std::string> parts;
    int depth = 0;
    std::string current;
    for (char c : values) {
        if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        current += c;
    }
    parts.push_back(current);
    const char* names[] = {"lines",      "other_lines", "inexact_lines", "debit_up",
                           "debit_down", "credit_up",   "credit_down"};
    auto value = [&](const char* column) {
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (std::string(names[i]) == column)
                return "(" + parts[i] + ")";
        return std::string("0");
    };
    return "UPDATE account_month_totals SET " + apply_list("-", value) + " WHERE account_id = " + line
           + ".account_id AND month = (SELECT substr(entry_date, 1, 7) FROM journal_entries WHERE id = " + line
           + ".entry_id)";
}

// The journal list shows an entry when one of its lines has an existing account.
std::string listable_lines(const std::string& entry_id)
{
    return "(SELECT COUNT(*) FROM journal_details d JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = "
           + entry_id + ")";
}

std::string is_listable(const std::string& line)
{
    return "EXISTS (SELECT 1 FROM accounts WHERE id = " + line + ".account_id)";
}

// The row of the month and book of the entry with id `entry_id`.
std::string entry_row(const std::string& entry_id)
{
    return "(book_id, month) = (SELECT book_id, substr(entry_date, 1, 7) FROM journal_entries WHERE id = " + entry_id
           + ")";
}

std::string count_entry(const std::string& entry, const std::string& listed)
{
    return "INSERT INTO book_month_entries (book_id, month, entries, listed) VALUES (" + entry + ".book_id, substr("
           + entry + ".entry_date, 1, 7), 1, " + listed
           + ") ON CONFLICT (book_id, month) DO UPDATE SET entries = entries + 1, listed = listed + excluded.listed";
}

std::string uncount_entry(const std::string& entry, const std::string& listed)
{
    return "UPDATE book_month_entries SET entries = entries - 1, listed = listed - " + listed
           + " WHERE book_id = " + entry + ".book_id AND month = substr(" + entry + ".entry_date, 1, 7)";
}

// The change of "listed" of the entry `entry_id` when one line changed: `was` and `is` say
// how many listable lines the entry had before and has now.
std::string listed_change(const std::string& entry_id, const std::string& was, const std::string& is)
{
    return "UPDATE book_month_entries SET listed = listed + ((" + is + ") > 0) - ((" + was + ") > 0) WHERE "
           + entry_row(entry_id);
}

std::string line_listed_insert()
{
    const std::string now = listable_lines("NEW.entry_id");
    return listed_change("NEW.entry_id", now + " - " + is_listable("NEW"), now);
}

std::string line_listed_delete()
{
    const std::string now = listable_lines("OLD.entry_id");
    return listed_change("OLD.entry_id", now + " + " + is_listable("OLD"), now);
}

std::string line_listed_update()
{
    const std::string old_now = listable_lines("OLD.entry_id");
    const std::string new_now = listable_lines("NEW.entry_id");
    return listed_change("OLD.entry_id",
                         old_now + " + " + is_listable("OLD") + " - (NEW.entry_id = OLD.entry_id AND "
                             + is_listable("NEW") + ")",
                         old_now)
           + " AND OLD.entry_id IS NOT NULL; "
           + listed_change("NEW.entry_id", new_now + " - " + is_listable("NEW"), new_now)
           + " AND NEW.entry_id IS NOT OLD.entry_id";
}

std::vector<std::string> triggers()
{
    return {
        "CREATE TRIGGER IF NOT EXISTS month_totals_line_insert AFTER INSERT ON journal_details BEGIN "
            + upsert_line("NEW") + "; " + line_listed_insert() + "; END",
        "CREATE TRIGGER IF NOT EXISTS month_totals_line_delete AFTER DELETE ON journal_details BEGIN "
            + remove_line("OLD") + "; " + line_listed_delete() + "; END",
        "CREATE TRIGGER IF NOT EXISTS month_totals_line_update AFTER UPDATE OF entry_id, account_id, type, amount "
        "ON journal_details BEGIN "
            + remove_line("OLD") + "; " + upsert_line("NEW") + "; " + line_listed_update() + "; END",
        // An account's lines go before it, while it still makes their entries listed.
        "CREATE TRIGGER IF NOT EXISTS month_totals_account_delete BEFORE DELETE ON accounts BEGIN "
        "DELETE FROM journal_details WHERE account_id = OLD.id; END",
        "CREATE TRIGGER IF NOT EXISTS month_totals_entry_insert AFTER INSERT ON journal_entries BEGIN "
            + count_entry("NEW", "0") + "; END",
        // The lines go first, while their entry still gives their month; the cascade then
        // finds none.
        "CREATE TRIGGER IF NOT EXISTS month_totals_entry_delete BEFORE DELETE ON journal_entries BEGIN "
        "DELETE FROM journal_details WHERE entry_id = OLD.id; "
            + uncount_entry("OLD", "0") + "; END",
        "CREATE TRIGGER IF NOT EXISTS month_totals_entry_update AFTER UPDATE OF book_id, entry_date "
        "ON journal_entries BEGIN "
            + uncount_entry("OLD", "(" + listable_lines("OLD.id") + " > 0)") + "; "
            + count_entry("NEW", "(" + listable_lines("NEW.id") + " > 0)") + "; END",
        "CREATE TRIGGER IF NOT EXISTS month_totals_entry_move AFTER UPDATE OF entry_date ON journal_entries "
        "WHEN substr(OLD.entry_date, 1, 7) IS NOT substr(NEW.entry_date, 1, 7) BEGIN "
            + upsert_lines("-", "substr(OLD.entry_date, 1, 7)", "FROM journal_details jd WHERE jd.entry_id = NEW.id")
            + "; "
            + upsert_lines("+", "substr(NEW.entry_date, 1, 7)", "FROM journal_details jd WHERE jd.entry_id = NEW.id")
            + "; END",
    };
}

} // namespace

void create_month_totals(SQLite::Database& db)
{
    for (const char* sql : tables)
        db.exec(sql);
    for (const std::string& sql : triggers())
        db.exec(sql);
}

void fill_month_totals(SQLite::Database& db)
{
    // Line by line, in the order of the table's key, so a sum too large to hold turns
    // NULL instead of failing the whole step.
    db.exec(upsert_lines("+", "substr(je.entry_date, 1, 7)",
                         "FROM journal_details jd JOIN journal_entries je ON je.id = jd.entry_id "
                         "WHERE true ORDER BY jd.account_id, substr(je.entry_date, 1, 7)"));
    db.exec("INSERT INTO book_month_entries (book_id, month, entries, listed) "
            "SELECT e.book_id, substr(e.entry_date, 1, 7), COUNT(*), SUM(EXISTS (SELECT 1 FROM journal_details d "
            "JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = e.id)) FROM journal_entries e GROUP BY 1, 2");
}

namespace {

// The month's storage class as the first character of its key.
char month_kind(int type)
{
    return type == SQLITE_BLOB ? 'b' : type == SQLITE_TEXT ? 't' : 'n';
}

// The month's bytes (none for NULL).
std::string_view month_bytes(sqlite3_value* month, int type)
{
    if (type != SQLITE_BLOB && type != SQLITE_TEXT)
        return {};
    // The pointer first, then the size, as SQLite asks.
    const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(month) : sqlite3_value_text(month);
    return {static_cast<const char*>(bytes), std::size_t(sqlite3_value_bytes(month))};
}

void bind_month(SQLite::Statement& statement, int index, const std::string& key)
{
    const std::string bytes = key.substr(1);
    if (key[0] == 'b')
        statement.bind(index, bytes.data(), int(bytes.size()));
    else if (key[0] == 't')
        statement.bind(index, bytes);
    else
        statement.bind(index);
}

bool is_text(sqlite3_value* value, std::string_view text)
{
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return false;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return std::string_view(bytes, std::size_t(sqlite3_value_bytes(value))) == text;
}

} // namespace

int MonthTotalsBuilder::month(sqlite3_value* month)
{
    const int type = sqlite3_value_type(month);
    const char kind = month_kind(type);
    const std::string_view bytes = month_bytes(month, type);
    // Entries mostly come month after month: the last month found, without a key built.
    if (m_last_month >= 0) {
        const std::string& last = m_months[std::size_t(m_last_month)];
        if (last[0] == kind && std::string_view(last).substr(1) == bytes)
            return m_last_month;
    }
    std::string key(1, kind);
    key.append(bytes);
    const auto [found, added] = m_month_numbers.try_emplace(std::move(key), int(m_months.size()));
    if (added) {
        m_months.push_back(found->first);
        m_entries.emplace_back();
    }
    m_last_month = found->second;
    return m_last_month;
}

void MonthTotalsBuilder::add_line(qint64 account_id, int month, sqlite3_value* type, sqlite3_value* amount)
{
    Sums& row = m_lines[LineKey{account_id, month}];
    ++row.lines;
    const bool debit = is_text(type, "debit");
    const bool credit = is_text(type, "credit");
    if (!debit && !credit) {
        ++row.other_lines;
        return;
    }
    if (sqlite3_value_type(amount) != SQLITE_INTEGER) {
        ++row.inexact_lines;
        return;
    }
    const qint64 value = sqlite3_value_int64(amount);
    if (value == 0)
        return;
    std::optional<qint64>& sum = row.sums[std::size_t((credit ? 2 : 0) + (value < 0 ? 1 : 0))];
    qint64 added = 0;
    if (sum && !__builtin_add_overflow(*sum, value, &added))
        sum = added;
    else
        sum.reset();
}

void MonthTotalsBuilder::add_entry(int month, bool listed)
{
    Entries& row = m_entries[std::size_t(month)];
    ++row.entries;
    row.listed += listed ? 1 : 0;
}

void MonthTotalsBuilder::write(SQLite::Database& db, qint64 book_id) const
{
    SQLite::Statement lines(db, "INSERT INTO " + insert_columns + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& [key, row] : m_lines) {
        lines.bind(1, static_cast<int64_t>(key.account_id));
        bind_month(lines, 2, m_months[std::size_t(key.month)]);
        lines.bind(3, static_cast<int64_t>(row.lines));
        lines.bind(4, static_cast<int64_t>(row.other_lines));
        lines.bind(5, static_cast<int64_t>(row.inexact_lines));
        for (std::size_t i = 0; i < row.sums.size(); ++i) {
            if (row.sums[i])
                lines.bind(int(6 + i), static_cast<int64_t>(*row.sums[i]));
            else
                lines.bind(int(6 + i));
        }
        lines.exec();
        lines.reset();
    }
    SQLite::Statement entries(db, "INSERT INTO book_month_entries (book_id, month, entries, listed) "
                                  "VALUES (?, ?, ?, ?)");
    for (std::size_t month = 0; month < m_months.size(); ++month) {
        const Entries& row = m_entries[month];
        if (row.entries == 0)
            continue;
        entries.bind(1, static_cast<int64_t>(book_id));
        bind_month(entries, 2, m_months[month]);
        entries.bind(3, static_cast<int64_t>(row.entries));
        entries.bind(4, static_cast<int64_t>(row.listed));
        entries.exec();
        entries.reset();
    }
}

bool has_month_totals(SQLite::Database& db)
{
    return db.tableExists("account_month_totals") && db.tableExists("book_month_entries");
}
