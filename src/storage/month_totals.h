#pragma once

// Core-only: the monthly totals that the reports read instead of summing every line.
//
// account_month_totals holds, per account and month (the first seven characters of the
// entry's date text), the number of lines, the lines of neither side ("other") or with an
// amount that is not an integer ("inexact"), and the sums of the positive and of the
// negative debit and credit amounts. A sum that would leave the 64-bit range is NULL
// ("too large to hold") until its month is empty again; a report that meets one reads the
// lines instead. Keeping positive and negative amounts apart bounds every partial sum of
// the lines, so a report knows from the totals alone whether summing the lines in any
// order stays in range. book_month_entries holds, per book and month, the number of entries
// and of listed entries (those with a line whose account exists, as the journal list shows).
// Triggers keep both exact in the same transaction as every change of lines or entries.

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QtGlobal>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Creates both tables and their triggers, each only if missing.
void create_month_totals(SQLite::Database& db);

// Fills both tables from the lines and entries already stored (they must be empty).
void fill_month_totals(SQLite::Database& db);

// Whether the database keeps the monthly totals (one whose update to the current layout
// failed at start-up does not; its reports then read the lines).
bool has_month_totals(SQLite::Database& db);

// Adds up the rows of both tables for lines and entries handed over one by one, as the
// triggers would keep them, and writes them for one book. For a writer that stores a
// book's rows with the triggers off and sees every row anyway (the import of a book file,
// from inside its copying statements): no query of its own; the book's accounts and
// months must have no rows yet. A month is given as SQLite gives substr(entry_date, 1, 7)
// and is numbered once (month()); lines and entries name it by that number.
class MonthTotalsBuilder {
public:
    int month(sqlite3_value* month);
    void add_line(qint64 account_id, int month, sqlite3_value* type, sqlite3_value* amount);
    void add_entry(int month, bool listed);
    // Forgets the lines added so far (the entries stay).
    void clear_lines() { m_lines.clear(); }
    void write(SQLite::Database& db, qint64 book_id) const;

private:
    struct Sums {
        qint64 lines = 0;
        qint64 other_lines = 0;
        qint64 inexact_lines = 0;
        // debit up and down, credit up and down; empty once too large to hold.
        std::array<std::optional<qint64>, 4> sums{0, 0, 0, 0};
    };
    struct Entries {
        qint64 entries = 0;
        qint64 listed = 0;
    };
    struct LineKey {
        qint64 account_id;
        int month;
        bool operator==(const LineKey& other) const { return account_id == other.account_id && month == other.month; }
    };
    struct LineKeyHash {
        std::size_t operator()(const LineKey& key) const
        {
            return std::hash<qint64>()(key.account_id * 1000003 + key.month);
        }
    };
    // A month's key is its storage class and bytes: a month of text and one of bytes are
    // different months, as in SQLite. Numbered in the order first met.
    std::unordered_map<std::string, int> m_month_numbers;
    std::vector<std::string> m_months;
    int m_last_month = -1;
    std::vector<Entries> m_entries;
    std::unordered_map<LineKey, Sums, LineKeyHash> m_lines;
};
