/*
 * Checks that the stored monthly totals stay exact: a report read through them must equal the same
 * report summed from the journal lines. Each test fills a temporary book, changes it by SQL or
 * through the program's functions, and reads it back. DB_PATH leads to the same database as the
 * TempBook in scope, so the TempBook has to exist before a report is read. Results are flattened
 * to text, failures included, so both ways of reading must also fail alike. The later tests
 * compare totals with worked figures, a deleted book with SQLite's own cascades, and a migrated
 * database with a new one.
 */
#include "app/book_store.h"
#include "journal/journal_store.h"
#include "reports/ledger_data.h"
#include "reports/trial_balance_data.h"
#include "statements/statement_data.h"
#include "storage/app_paths.h"
#include "storage/migration.h"
#include "storage/schema.h"
#include "support/temp_book.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

namespace {

// The ends of the 64-bit range let two lines overflow a sum: MAX and 1 each fit, MAX + 1 does not.
const qint64 MAX = std::numeric_limits<qint64>::max();
const qint64 MIN = std::numeric_limits<qint64>::min();

// A failed read becomes text as well, so a comparison also demands the same failure code and error
// text from both databases.
QString trial_balance_text(const TrialBalanceResult& result)
{
    if (!result.data)
        return QStringLiteral("failure %1 %2").arg(int(result.failure)).arg(result.error);
    QStringList lines;
    for (const TrialBalanceGroup& group : result.data->groups) {
        for (const TrialBalanceAccount& account : group.accounts)
            lines.append(QStringLiteral("%1: %2 %3 %4")
                             .arg(group.category, account.name)
                             .arg(account.debit)
                             .arg(account.credit));
        // The total is written even for a group without accounts, so an empty group and a missing
        // one give different text.
        lines.append(
            QStringLiteral("%1 total %2 %3").arg(group.category).arg(group.total_debit).arg(group.total_credit));
    }
    lines.append(QStringLiteral("grand %1 %2").arg(result.data->grand_debit).arg(result.data->grand_credit));
    return lines.join(u'\n');
}

// The opening balance comes first and each row carries its balance beside its amount, so a wrong
// start shows even when the listed lines agree.
QString ledger_text(const LedgerResult& result)
{
    if (!result.data)
        return QStringLiteral("failure %1 %2").arg(int(result.failure)).arg(result.error);
    QStringList lines{QStringLiteral("opening %1").arg(result.data->opening_balance)};
    for (const LedgerLine& line : result.data->transactions)
        lines.append(QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(line.entry_date, line.description, line.type)
                         .arg(line.amount)
                         .arg(line.balance));
    return lines.join(u'\n');
}

// The flag at the end of each row is compared along with the sums, so two results with equal
// amounts but different flags still count as different.
QString figures_text(const Result<std::vector<AccountFigures>>& result)
{
    if (!result)
        return QStringLiteral("failure %1").arg(result.error());
    QStringList lines;
    for (const AccountFigures& account : *result)
        lines.append(QStringLiteral("%1 %2 %3 %4: %5 %6 / %7 %8 %9")
                         .arg(account.id)
                         .arg(account.code)
                         .arg(account.name, account.key)
                         .arg(account.opening_debit)
                         .arg(account.opening_credit)
                         .arg(account.year_debit)
                         .arg(account.year_credit)
                         .arg(account.has_year_lines));
    return lines.join(u'\n');
}

// A copy of the database whose totals vouch for nothing, so every report sums the lines
// with the plain query.
QString plain_copy(const TempBook& book, int round)
{
    // VACUUM INTO refuses a target file that already holds data, so each copy made for one
    // TempBook needs its own round number.
    const QString copy = book.file_in_dir(QStringLiteral("plain-%1.db").arg(round));
    // SQLite writes the copy itself, so it is one consistent snapshot that includes changes still
    // waiting in a write-ahead log.
    book.exec("VACUUM INTO ?", {copy});
    SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
    // The journal lines stay as they are; only the totals are spoiled. NULL in debit_up is what a
    // month holds when its sum is too large, so no month's debit sum can be used here.
    db.exec("UPDATE account_month_totals SET debit_up = NULL, other_lines = other_lines + 1");
    return copy;
}

// Runs a delete on a connection that enforces foreign keys, as the program's own connections
// do, so the cascades run.
void delete_with_cascades(const TempBook& book, const char* sql, qint64 id)
{
    {
        // The inner block ends the statement and then the connection before the totals are
        // checked.
        SQLite::Database db = book.open();
        // SQLite keeps this setting per connection, so it has to be made on the very connection
        // that runs the delete.
        db.exec("PRAGMA foreign_keys = ON");
        SQLite::Statement remove(db, sql);
        // qint64 is long long, while int64_t is plain long on some platforms; the cast selects one
        // bind overload without ambiguity.
        remove.bind(1, static_cast<int64_t>(id));
        remove.exec();
    }
    book.check_month_totals();
}

// Dates around month, year and book boundaries, and text an imported book may hold.
const QStringList dates = {
    "2023-12-31", "2024-01-01",  "2024-01-15", "2024-01-31",     "2024-02-01",       "2024-02-29",
    "2024-03-01", "2024-12-31",  "2025-01-01", "2024-1-5",       "2024/01/05",       "2024-01",
    "2024",       "2024-01-01x", "",           "２０２４-01-01", "2024-01-01 10:00",
};

// Used as the last day of a trial balance and as the first or last day of a ledger. Some bounds
// fall inside a month, such as 2024-02-15, so that month counts only in part. As text, "2024-1-5"
// sorts after "2024-03-01" but before "2024-12-31", because '-' comes before '2'.
const QStringList bounds = {
    "0000-01-01", "2023-12-31", "2024-01-01", "2024-01-02", "2024-01-31", "2024-02-01", "2024-02-15", "2024-03-01",
    "2024-12-31", "2025-01-01", "9999-12-31", "2024-01",    "2024",       "2024-1-5",   "",           "2024-01-01x",
};

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data exists. Every test makes its own TempBook, so none depends on what another left behind.
class TestMonthTotals : public QObject {
    Q_OBJECT

private slots:
    // Random books with every kind of line, changed in every way the program or an import can
    // change them; every report read from the totals equals the plain query's.
    void reports_equal_the_plain_query_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("extreme");
        // Four seeds with two rows each give eight runs. The seed goes into the row's name, so a
        // failure tells which draws led to it.
        for (quint32 seed = 1; seed <= 4; ++seed) {
            QTest::newRow(qPrintable(QStringLiteral("small amounts %1").arg(seed))) << seed << false;
            QTest::newRow(qPrintable(QStringLiteral("extreme amounts %1").arg(seed))) << seed << true;
        }
    }

    void reports_equal_the_plain_query()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, extreme);
        QRandomGenerator random(seed);
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        // Code 901 has an unknown category in book 1 and a known one in the other book, so a
        // report that mixed up the two books' accounts would differ.
        book.add_account(1, 901, QStringLiteral("謎の科目"), QStringLiteral("不明"));
        book.add_account(other, 901, QStringLiteral("仮勘定"), QStringLiteral("費用"));
        const QList<qint64> codes = {101, 102, 111, 201, 301, 401, 511, 901};

        // In the extreme rows, values 0, 1 and 2 out of six give an amount near MAX, near MIN or
        // from -999 to 0. The other half falls through to the ordinary range, so sums that
        // overflow and sums that fit occur side by side.
        const auto amount = [&]() -> qint64 {
            if (extreme) {
                switch (random.bounded(6)) {
                case 0:
                    return MAX - random.bounded(3);
                case 1:
                    return MIN + random.bounded(3);
                case 2:
                    return -qint64(random.bounded(1000));
                default:
                    break;
                }
            }
            // Ordinary amounts run from 0 to 99999, so a line of zero is possible too.
            return random.bounded(100000);
        };
        // Adds an entry of one to four lines, one time in four to the other book. Sides and
        // amounts are drawn freely, so debits need not equal credits; the comparison needs equal
        // reports, not balanced ones.
        const auto add_random_entry = [&]() {
            const qint64 book_id = random.bounded(4) == 0 ? other : 1;
            QList<TestLine> lines;
            for (int n = 1 + random.bounded(4); n > 0; --n)
                lines.append(
                    {random.bounded(2) ? "debit" : "credit", codes.at(random.bounded(codes.size())), amount()});
            return book.add_entry(book_id, dates.at(random.bounded(dates.size())), QStringLiteral("取引"), lines);
        };
        for (int i = 0; i < 60; ++i)
            add_random_entry();

        // Lines only an imported or older book holds: a type of neither side, an amount that is
        // not an integer, an account that is gone, a line of this book's account in another
        // book's entry.
        const auto first_entry = [&](qint64 book_id) {
            // Looks the entry up anew at each call and takes the lowest id the book holds at that
            // moment.
            return book.count("SELECT MIN(id) FROM journal_entries WHERE book_id = ?", {book_id});
        };
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'memo', ?)",
                  {first_entry(1), book.account_id(101), amount()});
        // One real number among the amounts makes SQLite's SUM return a floating-point value
        // instead of an integer. The rows with small amounts stay free of that, so they test
        // integer sums alone.
        if (extreme)
            book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'debit', 2.5)",
                      {first_entry(1), book.account_id(102)});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, 99999, 'debit', 5)",
                  {first_entry(1)});
        // The account is book 1's and the entry is the other book's, so the line's book depends on
        // which of the two a query goes by; both ways of reading must choose alike.
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'credit', ?)",
                  {first_entry(other), book.account_id(101), amount()});

        // Changes: entries moved across months and books, lines edited and deleted, entries
        // and an account deleted, more entries.
        for (int i = 0; i < 25; ++i) {
            // SQLite's own random() picks the row, independent of the seed. The seed therefore
            // fixes the kinds of change and the new values, but not which entry or line they hit.
            const qint64 entry = book.count("SELECT id FROM journal_entries ORDER BY random() LIMIT 1");
            const qint64 line = book.count("SELECT id FROM journal_details ORDER BY random() LIMIT 1");
            switch (random.bounded(7)) {
            case 0:
                // Moving an entry takes all its lines along: the old month's totals must fall and
                // the new month's rise by the same amounts.
                book.exec("UPDATE journal_entries SET entry_date = ? WHERE id = ?",
                          {dates.at(random.bounded(dates.size())), entry});
                break;
            case 1:
                // The lines keep their accounts, so after a move an entry of one book can hold
                // lines on accounts of the other.
                book.exec("UPDATE journal_entries SET book_id = ? WHERE id = ?",
                          {random.bounded(2) ? other : 1, entry});
                break;
            case 2:
                // In the extreme rows this can push a month's sum out of range or bring it back,
                // so a total must be able to become exact again.
                book.exec("UPDATE journal_details SET amount = ? WHERE id = ?", {amount(), line});
                break;
            case 3:
                // bounded(7) leaves out the last code, 901. The account is looked up without a
                // book, so a line in the other book's entry can end up on an account of another
                // book.
                book.exec("UPDATE journal_details SET type = ?, account_id = ? WHERE id = ?",
                          {random.bounded(2) ? "debit" : "credit", book.account_id(codes.at(random.bounded(7))), line});
                break;
            case 4:
                // An entry may lose its last line this way. It then drops out of the journal pages
                // but still counts as an entry.
                book.exec("DELETE FROM journal_details WHERE id = ?", {line});
                break;
            case 5:
                book.exec("DELETE FROM journal_entries WHERE id = ?", {entry});
                break;
            default:
                add_random_entry();
                break;
            }
        }
        // The ledger loop below still asks for code 111 in this book, so the answer for an account
        // that no longer exists is compared too.
        delete_with_cascades(book, "DELETE FROM accounts WHERE id = ?", book.account_id(111, other));

        // Every journal page, the last included and one beyond it, against the OFFSET walk.
        for (const qint64 book_id : {qint64(1), other}) {
            // Counts the entries a page can show, those with at least one line on an existing
            // account, by the same condition as the walk below.
            const qint64 listed = book.count(
                "SELECT COUNT(*) FROM journal_entries e WHERE book_id = ? AND EXISTS (SELECT 1 FROM journal_details d "
                "JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = e.id)",
                {book_id});
            // A page size of 1 puts a page boundary between all neighbouring entries; 7 usually
            // leaves a last page that is only partly filled.
            for (const int per_page : {1, 7}) {
                // With 10 listed entries and 7 per page the offsets are 0, 7 and 14: a full page,
                // one of three entries, and an empty one past the end.
                for (qint64 offset = 0; offset <= listed + per_page; offset += per_page) {
                    const Result<QList<JournalListEntry>> page = load_journal_page(DB_PATH, book_id, offset, per_page);
                    QVERIFY2(page, qPrintable(page.error()));
                    QStringList ids;
                    for (const JournalListEntry& entry : *page)
                        ids.append(QString::number(entry.id));
                    // Many entries share a date, so the id breaks ties in the order. Without it,
                    // equal dates could come in any order and the pages could not be compared.
                    QStringList walked;
                    for (const QStringList& row :
                         query_rows(DB_PATH,
                                    "SELECT e.id FROM journal_entries e WHERE e.book_id = ? AND EXISTS (SELECT 1 "
                                    "FROM journal_details d JOIN accounts a ON a.id = d.account_id "
                                    "WHERE d.entry_id = e.id) ORDER BY e.entry_date DESC, e.id DESC LIMIT ? OFFSET ?",
                                    {book_id, per_page, offset}))
                        walked.append(row.at(0));
                    QCOMPARE(ids, walked);
                }
            }
            // This count includes entries without a line to show, so it can exceed the number
            // listed above.
            const Result<qint64> count = count_journal_entries(DB_PATH, book_id);
            QVERIFY(count);
            QCOMPARE(*count, book.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = ?", {book_id}));
        }

        // Taken after the last change. From here on the book is only read, so one copy serves
        // every comparison below.
        const QString plain = plain_copy(book, 0);
        for (const QString& bound : bounds) {
            for (const qint64 book_id : {qint64(1), other}) {
                QCOMPARE(trial_balance_text(read_trial_balance(DB_PATH, book_id, bound)),
                         trial_balance_text(read_trial_balance(plain, book_id, bound)));
                for (const qint64 code : {101, 102, 111, 901}) {
                    const QString label = QString::number(code);
                    // Equal bounds make a period of a single day; the open end lets the ledger run
                    // on from its first day.
                    for (const QString& end : {bound, LEDGER_OPEN_END})
                        QCOMPARE(ledger_text(read_ledger_data(DB_PATH, book_id, label, bound, end)),
                                 ledger_text(read_ledger_data(plain, book_id, label, bound, end)));
                }
            }
        }
        // The statements' figures: the year's first day is the boundary of the opening
        // balances, and the dates before it include text such as "2024" and "2024-01".
        for (const int year : {1, 2023, 2024, 2025, 2026}) {
            // No date lies in year 1 or in 2026. Plain dates all come after the first and before
            // the second, so their lines count nowhere in the opening balance for one and wholly
            // in it for the other.
            for (const qint64 book_id : {qint64(1), other})
                QCOMPARE(figures_text(read_account_figures(DB_PATH, book_id, year)),
                         figures_text(read_account_figures(plain, book_id, year)));
        }
    }

    // Deleting a book, an account or an entry, and the program's own cascades, keep the
    // totals exact (the check runs on every read).
    void deletions_keep_totals_exact()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        book.add_entry(1, "2024-01-05", QStringLiteral("a"), {{"debit", 101, 100}, {"credit", 401, 100}});
        book.add_entry(other, "2024-01-06", QStringLiteral("b"), {{"debit", 101, 7}, {"credit", 401, 7}});
        // Both lines debit one account in one month, so its February sum is MAX + 1 and cannot be
        // held.
        const qint64 moved =
            book.add_entry(1, "2024-02-01", QStringLiteral("c"), {{"debit", 101, MAX}, {"debit", 101, 1}});
        QCOMPARE(book.rows("SELECT month, lines, debit_up FROM account_month_totals WHERE account_id = ? "
                           "ORDER BY month",
                           {book.account_id(101)}),
                 (QList<QStringList>{{"2024-01", "1", "100"}, {"2024-02", "2", "<NULL>"}}));
        // The month that held a sum too large empties and holds an exact figure again.
        book.exec("DELETE FROM journal_details WHERE entry_id = ?", {moved});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'debit', 3)",
                  {moved, book.account_id(101)});
        // Moves the remaining line of 3 into January, where the sum becomes 100 + 3 = 103 over two
        // lines.
        book.exec("UPDATE journal_entries SET entry_date = '2024-01-31' WHERE id = ?", {moved});
        // February keeps its row with zero lines and a zero sum, so a row alone does not mean that
        // the month has lines.
        QCOMPARE(book.rows("SELECT month, lines, debit_up FROM account_month_totals WHERE account_id = ? "
                           "ORDER BY month",
                           {book.account_id(101)}),
                 (QList<QStringList>{{"2024-01", "2", "103"}, {"2024-02", "0", "0"}}));
        delete_with_cascades(book, "DELETE FROM accounts WHERE id = ?", book.account_id(401));
        // Deleting a book that shares lines with another: a line of book 1's account in the
        // book's entry, and one of the book's account in book 1's entry.
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES "
                  "((SELECT MIN(id) FROM journal_entries WHERE book_id = ?), ?, 'debit', 11), "
                  "((SELECT MIN(id) FROM journal_entries WHERE book_id = 1), ?, 'credit', 13)",
                  {other, book.account_id(102), book.account_id(102, other)});
        const Status deleted = delete_book(DB_PATH, other);
        QVERIFY2(deleted, qPrintable(deleted.error()));
        book.check_month_totals();
        // The line of 11 was the only one on this account, and it lay in an entry of the deleted
        // book, so it has to go although its account stays.
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details WHERE account_id = ?", {book.account_id(102)}), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM book_month_entries WHERE book_id = ?", {other}), 0);
        // The number bound here is a book id: the statement deletes all of book 1's entries at
        // once, and the cascade takes their lines.
        delete_with_cascades(book, "DELETE FROM journal_entries WHERE book_id = ?", 1);
        // Emptied months may keep their rows, so the test asks for rows that still count lines,
        // not for an empty table.
        QCOMPARE(book.count("SELECT COUNT(*) FROM account_month_totals WHERE lines <> 0"), 0);
    }

    // Deleting a book leaves the database as SQLite's own cascades from the book row would:
    // every table compared row by row with a copy where the book row alone was deleted,
    // whether the book is the only one (emptied whole) or one of two, also for a table
    // that hangs from the entries in a later layout.
    void deleting_a_book_equals_its_cascades_data()
    {
        QTest::addColumn<bool>("only");
        QTest::newRow("the only book") << true;
        QTest::newRow("one of two books") << false;
    }

    void deleting_a_book_equals_its_cascades()
    {
        QFETCH(bool, only);
        TempBook book;
        // The test adds this table itself and ties it to the entries by a cascade, so its rows
        // must disappear with their entries in both databases.
        book.exec("CREATE TABLE entry_notes (id INTEGER PRIMARY KEY, "
                  "entry_id INTEGER NOT NULL REFERENCES journal_entries (id) ON DELETE CASCADE, note TEXT)");
        // Gives a book two entries, one note and one locked year. The second entry sums to MAX +
        // 1, so the tables compared later also hold a total that is NULL.
        const auto fill = [&](qint64 id) {
            const qint64 entry =
                book.add_entry(id, "2024-01-05", QStringLiteral("a"), {{"debit", 101, 5}, {"credit", 401, 5}});
            book.add_entry(id, "2024-02-05", QStringLiteral("b"), {{"debit", 101, MAX}, {"debit", 101, 1}});
            book.exec("INSERT INTO entry_notes (entry_id, note) VALUES (?, 'メモ')", {entry});
            book.exec("INSERT INTO year_locks (book_id, year, closed_at) VALUES (?, 2023, '2024-03-01 10:00:00')",
                      {id});
        };
        fill(1);
        if (!only)
            fill(book.add_book_with_chart(QStringLiteral("残す帳簿")));
        const QString expected_path = book.file_in_dir(QStringLiteral("cascaded.db"));
        // Copying the file keeps all row ids, which the comparison row by row needs. Only the main
        // file is copied, so the changes must have reached it by now. The copy fails if the target
        // exists.
        QVERIFY(QFile::copy(book.path, expected_path));
        {
            SQLite::Database expected(expected_path.toStdString(), SQLite::OPEN_READWRITE);
            // The setting comes first and outside a transaction, because SQLite ignores it inside
            // one; without it the book row would go and its dependent rows would stay.
            expected.exec("PRAGMA foreign_keys = ON; DELETE FROM books WHERE id = 1");
        }

        const Status deleted = delete_book(DB_PATH, 1);
        QVERIFY2(deleted, qPrintable(deleted.error()));
        const QList<QStringList> tables =
            book.rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
        // Makes sure the list really holds the added table, so that the loop below cannot pass
        // without comparing it.
        QVERIFY(tables.contains(QStringList{QStringLiteral("entry_notes")}));
        for (const QStringList& table : tables) {
            // Sorting by the first two columns makes the order independent of how rows are stored.
            // Each table needs at least two columns, or SQLite rejects the query.
            const QString dump = QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(table.first());
            QCOMPARE(book.rows(dump), query_rows(expected_path, dump));
        }
        QCOMPARE(book.count("SELECT COUNT(*) FROM books"), only ? 0 : 1);
        // The two entries are those that fill gave the remaining book.
        QVERIFY(book.count("SELECT COUNT(*) FROM journal_entries") == (only ? 0 : 2));
        // The program's own connections keep triggers and foreign keys after the deletion.
        const qint64 next = book.add_empty_book(QStringLiteral("次の帳簿"));
        // The new book starts without accounts, so both codes the entry uses are added first.
        book.add_account(next, 101, QStringLiteral("現金"), QStringLiteral("資産"));
        book.add_account(next, 401, QStringLiteral("売上"), QStringLiteral("収益"));
        book.add_entry(next, "2024-05-01", QStringLiteral("c"), {{"debit", 101, 3}, {"credit", 401, 3}});
        // The entry just added must have reached the totals, which shows that they are still kept
        // up after the deletion.
        book.check_month_totals();
    }

    // A database of the previous layout gets its totals from the lines it holds (a sum too
    // large to hold as NULL), and its layout then equals that of a database created today.
    void migration_builds_totals_and_the_current_layout()
    {
        TempBook book;
        book.add_entry(1, "2024-01-05", QStringLiteral("a"), {{"debit", 101, MAX}, {"debit", 101, 9}});
        book.add_entry(1, "2024-03-05", QStringLiteral("b"), {{"debit", 101, 5}, {"credit", 401, 5}});
        {
            SQLite::Database db = book.open();
            // The names are collected first, so no trigger is dropped while the query over
            // sqlite_master is still being stepped.
            QStringList triggers;
            SQLite::Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
            while (names.executeStep())
                triggers.append(QString::fromStdString(names.getColumn(0).getString()));
            for (const QString& name : triggers)
                db.exec(qPrintable(QStringLiteral("DROP TRIGGER %1").arg(name)));
            // Layout 1 is the one before the monthly totals: the later tables go too.
            db.exec("DROP TABLE account_month_totals; DROP TABLE book_month_entries");
            db.exec("DROP TABLE statement_lines; DROP TABLE statement_deductions");
            db.exec("DROP TABLE entry_info; DROP TABLE voucher_counters; DROP INDEX idx_journal_details_amount");
            // Marks the file as layout 1, so the migration has steps to run and must bring back
            // everything dropped above.
            db.exec("PRAGMA user_version = 1");
        }
        const Result<MigrationDone> migrated = migrate_application_database(book.path);
        QVERIFY2(migrated, qPrintable(migrated.error()));
        // January's debits are MAX + 9, too large, so the sum is NULL while the two lines and the
        // credit sum of 0 are still exact.
        QCOMPARE(book.rows("SELECT account_id, month, lines, debit_up, credit_up FROM account_month_totals "
                           "ORDER BY account_id, month"),
                 (QList<QStringList>{{QString::number(book.account_id(101)), "2024-01", "2", "<NULL>", "0"},
                                     {QString::number(book.account_id(101)), "2024-03", "1", "5", "0"},
                                     {QString::number(book.account_id(401)), "2024-03", "1", "0", "5"}}));
        // January counts one entry although it has two lines: this table counts entries.
        QCOMPARE(book.rows("SELECT book_id, month, entries FROM book_month_entries ORDER BY month"),
                 (QList<QStringList>{{"1", "2024-01", "1"}, {"1", "2024-03", "1"}}));

        TempBook fresh;
        // The sql column holds the text of each CREATE statement, so the migration must use the
        // same wording as the current schema, not just equivalent definitions. Sorting by name
        // hides the order of creation.
        const QString layout = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name";
        QCOMPARE(book.rows(layout), fresh.rows(layout));
        QCOMPARE(book.value("PRAGMA user_version").toInt(), SCHEMA_VERSION);
    }
};

QTEST_MAIN(TestMonthTotals)
#include "test_month_totals.moc"
