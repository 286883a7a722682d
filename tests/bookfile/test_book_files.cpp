/*
 * Tests writing one book of the application database to a standalone SQLite file, reading such
 * files back as new books, and refusing files that do not fit. A test first builds a temporary
 * application database and often a hand-made book file, then runs the save or the open, either
 * through the main window's buttons with dialog answers queued in advance or by calling the export
 * and import functions directly. Results are judged by flattening rows to text lines with ids
 * taken out, so a book compares equal in the database and in a file. Refusals are judged by
 * comparing snapshots and file digests taken before and after. Because of that, a snapshot has to
 * be taken after the whole setup and before the click or call it is meant to watch.
 */
#include "accounts/ui/accounts_frame.h"
#include "app/ui/app.h"
#include "bookfile/book_file_checks.h"
#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "bookfile/book_file_reading.h"
#include "storage/app_paths.h"
#include "storage/schema.h"
#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif
#if defined(Q_OS_LINUX) && __has_include(<linux/capability.h>)
// Set only where the kernel header can be included. The capability calls below go through
// syscall() directly, so the test needs no capability library at link time.
#define TEVERIN_LINUX_CAPABILITIES 1
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
// Without the header the guard class further down compiles to an empty object. The tests that rely
// on it write a probe file afterwards and skip themselves if the folder turns out to be writable.
#define TEVERIN_LINUX_CAPABILITIES 0
#endif

namespace {

// Has to stay the same text as the name inserted by make_loose_book_file. Tests create a book of
// this name to provoke the overwrite question, and look the imported book up by it.
const QString file_book_name = QStringLiteral("ファイル帳簿");

// Turns each row into one line, its cells parted by '|', so a failed comparison prints something
// readable. A '|' inside a value is not escaped.
QStringList joined(const QList<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& row : rows)
        lines.append(row.join(u'|'));
    return lines;
}

// What a book holds, ids aside: its accounts, then each entry (numbered in id order)
// with its lines in id order, each line naming its account by code.
QStringList book_content(const QString& path, qint64 book_id)
{
    // Read in id order, so the order of the accounts is part of what is compared, while the ids
    // themselves are left out. A copy that shuffled the chart would show up here.
    QStringList content = joined(
        query_rows(path,
                   QStringLiteral("SELECT 'account', code, name, category, subcategory FROM accounts WHERE book_id = ? "
                                  "ORDER BY id"),
                   {book_id}));
    // The subquery counts the book's entries up to this one, so entries with ids 12, 15 and 20
    // come out as 1, 2 and 3 and match a file that numbers from 1. The left joins keep an entry
    // without lines as a single row with NULL for code, type and amount. The account is joined
    // without looking at its book, so a line on another book's account is listed too; callers
    // remove it when they expect the save to drop it.
    content += joined(query_rows(
        path,
        QStringLiteral("SELECT 'entry', (SELECT COUNT(*) FROM journal_entries x WHERE x.book_id = e.book_id "
                       "AND x.id <= e.id), e.entry_date, e.description, a.code, d.type, d.amount "
                       "FROM journal_entries e LEFT JOIN journal_details d ON d.entry_id = e.id "
                       "LEFT JOIN accounts a ON a.id = d.account_id WHERE e.book_id = ? ORDER BY e.id, d.id"),
        {book_id}));
    return content;
}

// Every row of the application database, and its tables and indexes, to prove that a
// refused file changed nothing.
QStringList database_snapshot(const TempBook& db)
{
    // sqlite_sequence is among the tables because AUTOINCREMENT counters do not go back when a row
    // is deleted. A book inserted and then removed again would therefore still show as a change.
    QStringList snapshot;
    // One arg() call fills both %1 markers, so the table's name becomes the first cell of its rows
    // as well as their source. The label tells apart equal rows of different tables.
    for (const char* table : {"books", "accounts", "journal_entries", "journal_details", "users", "sqlite_sequence"})
        snapshot += joined(db.rows(QStringLiteral("SELECT '%1', * FROM %1 ORDER BY rowid").arg(QLatin1String(table))));
    // The definitions are included so that an index or trigger dropped for a copy and not put back
    // is noticed as well.
    snapshot += joined(db.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name")));
    return snapshot;
}

// The indexes of the application database as it defines them.
QList<QStringList> index_definitions(const TempBook& db)
{
    // Sorted by name rather than by position in the schema, since an index that is dropped and
    // built again may take another place there.
    return db.rows(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'index' ORDER BY name"));
}

// A file that cannot be opened gives an empty digest, while an existing empty file gives the hash
// of no bytes. A target that is missing before and after an operation thus compares equal, and one
// created in between does not.
QByteArray file_digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Creates the file if needed and runs all statements of `sql` in turn. The connection closes on
// return, so the file can be copied, damaged or opened by the code under test straight away. A
// statement that fails throws and so fails the test.
void make_database(const QString& path, const QString& sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(sql.toStdString());
}

// A book file with loose columns, so a test can leave out what the program's own files
// always hold; `extra` runs after the base rows.
void make_loose_book_file(const QString& path, const QString& extra)
{
    make_database(
        path,
        QStringLiteral(
            "CREATE TABLE books (id INTEGER PRIMARY KEY, name TEXT);"
            "CREATE TABLE accounts (id INTEGER PRIMARY KEY, book_id INTEGER, code INTEGER, name TEXT, category TEXT, "
            "  subcategory TEXT);"
            "CREATE TABLE journal_entries (id INTEGER PRIMARY KEY, book_id INTEGER, entry_date TEXT, description TEXT, "
            "  created_at TEXT);"
            "CREATE TABLE journal_details (id INTEGER PRIMARY KEY, entry_id INTEGER, account_id INTEGER, type TEXT, "
            "  amount INTEGER);"
            "INSERT INTO books VALUES (1, 'ファイル帳簿');"
            "INSERT INTO accounts VALUES (1, 1, 101, '現金', '資産', '流動資産'), (2, 1, 401, '売上', '収益', NULL);"
            "INSERT INTO journal_entries VALUES (1, 1, '2024-01-05', '販売', '2024-01-05 10:00:00');"
            "INSERT INTO journal_details VALUES (1, 1, 1, 'debit', 500), (2, 1, 2, 'credit', 500);")
            + extra);
}

// A book file of `entries` entries of two lines each, with voucher numbers and partners.
void make_numbered_book_file(const QString& path, int entries)
{
    make_loose_book_file(
        path,
        QStringLiteral("CREATE TABLE entry_info (entry_id INTEGER PRIMARY KEY, book_id INTEGER, voucher_no INTEGER, "
                       "  partner TEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO journal_entries SELECT i, 1, printf('2024-%02d-01', i % 12 + 1), 'e' || i, NULL "
                       "FROM n;"
                       "INSERT INTO journal_details SELECT 2 * e.id - 1, e.id, 1 + e.id % 2, 'debit', e.id * 7 % 50 "
                       "FROM journal_entries e WHERE e.id > 1;"
                       "INSERT INTO journal_details SELECT 2 * e.id, e.id, 2 - e.id % 2, 'credit', e.id * 7 % 50 "
                       "FROM journal_entries e WHERE e.id > 1;"
                       "INSERT INTO entry_info SELECT id, 1, id, '取引先' || (id % 5) FROM journal_entries")
            .arg(entries));
}

#ifdef Q_OS_UNIX
// "fifo:" a FIFO at `path`; "fifo-link:" a link at `path` to a FIFO; "fifo-journal:" a
// book file at `path` with a FIFO in place of its rollback journal.
bool make_fifo(const QString& kind, const QString& path)
{
    // mkfifo returns 0 on success. Mode 0600 lets the owner read and write, so a refusal of the
    // pipe cannot come from its permissions.
    if (kind == QLatin1String("fifo:"))
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    // The pipe gets a name of its own, `path` plus ".fifo", and `path` becomes the link. The
    // import is then handed a path whose own entry is a link and must look at what it leads to.
    if (kind == QLatin1String("fifo-link:"))
        return make_fifo(QStringLiteral("fifo:"), path + QStringLiteral(".fifo"))
               && QFile::link(path + QStringLiteral(".fifo"), path);
    // The book file itself is in order here. SQLite looks for a rollback journal under the file's
    // name plus "-journal", so the pipe lies exactly where a reader would go to open one.
    make_loose_book_file(path, {});
    return make_fifo(QStringLiteral("fifo:"), path + QStringLiteral("-journal"));
}
#else
// Reports failure on systems without FIFOs. The test rows that would call it are left out there by
// the same condition.
bool make_fifo(const QString&, const QString&)
{
    return false;
}
#endif

// The content of every file made by make_loose_book_file with no extra rows, as imported.
const QStringList loose_book_content = {"account|101|現金|資産|流動資産", "account|401|売上|収益|<NULL>",
                                        "entry|1|2024-01-05|販売|101|debit|500",
                                        "entry|1|2024-01-05|販売|401|credit|500"};

// Every name in a folder, hidden ones included.
QStringList folder_names(const QString& path)
{
    // QDir::System makes the listing include FIFOs, devices and broken links, which are skipped
    // otherwise. Sorting by name lets two listings be compared directly.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// While alive, the calling thread works without the capability that lets root write into
// any folder, so a folder without write permission cannot be written by root either.
// SQLite opens a book file on the thread that calls the import, so that is the thread
// that counts.
class WithoutFolderOverride {
public:
    // Lowers the calling thread's effective set and leaves the permitted set alone, which is what
    // allows the destructor to raise it again. A failure of either call is not reported; callers
    // find out by trying to write.
    WithoutFolderOverride()
    {
#if TEVERIN_LINUX_CAPABILITIES
        // If the current sets cannot be read there is nothing to restore later, so the constructor
        // stops with m_lowered still false.
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 of the interface passes capabilities as two 32-bit parts, hence arrays of two.
        // Both are copied because capset replaces the complete sets, not single bits.
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Both capabilities have numbers below 32, so their bits lie in the first part. The second
        // one is dropped too because it also bypasses permission checks on folders.
        lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        // Remembered so that the destructor writes the saved sets back only if they were really
        // changed.
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
#endif
    }
    // Has to run on the thread that constructed the object, since capabilities belong to a thread.
    // The tests end it early through std::optional::reset(), before they give the folder its
    // permissions back.
    ~WithoutFolderOverride()
    {
#if TEVERIN_LINUX_CAPABILITIES
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    // A copy would restore the saved sets a second time, possibly while the original is still
    // meant to be in force.
    WithoutFolderOverride(const WithoutFolderOverride&) = delete;
    WithoutFolderOverride& operator=(const WithoutFolderOverride&) = delete;

private:
#if TEVERIN_LINUX_CAPABILITIES
    // Process id 0 stands for the calling thread in both system calls.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    // The sets as they were before lowering, kept whole for the way back.
    __user_cap_data_struct m_saved[2]{};
    // Stays false when reading or lowering failed, which turns the destructor into a no-op.
    bool m_lowered = false;
#endif
};

// The book the save tests use: entries out of date order, a credit line before its
// debit, an entry without description, one without lines, one line on another book's
// account, and an account without subcategory.
qint64 fill_sample_book(const TempBook& db, const QString& name)
{
    // Returns the id of the sample book. Its accounts are numbered before those of the other book,
    // except for code 901, which is added last and so comes after them: the book's account ids do
    // not form one run.
    const qint64 book = db.add_book_with_chart(name);
    const qint64 other = db.add_book_with_chart(QStringLiteral("別の帳簿"));
    db.add_account(book, 901, QStringLiteral("仮勘定"), QStringLiteral("資産"), std::nullopt);
    // The first entry has the latest date, so a save that sorted by date instead of by id would
    // give it another number.
    db.add_entry(book, QStringLiteral("2024-03-01"), QStringLiteral("肥料を購入"),
                 {{"credit", 101, 12000}, {"debit", 512, 12000}});
    db.add_entry(book, QStringLiteral("2024-01-15"), std::nullopt,
                 {{"debit", 101, 30000}, {"credit", 401, 20000}, {"credit", 405, 10000}});
    db.add_entry(book, QStringLiteral("2024-02-01"), QStringLiteral("行のない仕訳"), {});
    // Gets one line on the book's own account 901 here and a second one, on account 101 of the
    // other book, by the statement that follows. A save has to keep the first and leave out the
    // second.
    const qint64 mixed =
        db.add_entry(book, QStringLiteral("2024-02-10"), QStringLiteral("他の帳簿の科目"), {{"debit", 901, 700}});
    db.exec(
        QStringLiteral("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'credit', 700)"),
        {mixed, db.account_id(101, other)});
    db.exec(QStringLiteral("DELETE FROM books WHERE id = ?"), {other}); // its accounts stay: foreign keys off
    return book;
}

} // namespace

// Each private slot is run by Qt Test as a test. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row and reads the row's columns with QFETCH. The
// tests share no members, so they do not depend on one another's order.
class TestBookFiles : public QObject {
    Q_OBJECT

private slots:
    // Saves the sample book through the button and examines the resulting file table by table,
    // then compares it with the database as a whole. The single checks pin down numbering, order
    // and schema, which book_content leaves out.
    void save_writes_the_current_book()
    {
        TempBook db;
        const qint64 book = fill_sample_book(db, QStringLiteral("保存する帳簿"));
        App app(db.path);
        app.book_selection_combo->setEditText(QStringLiteral("保存する帳簿"));
        app.switch_book(QStringLiteral("保存する帳簿"));
        // Taken after the window is built and the book chosen, so that anything those steps write
        // is not put down to the save.
        const QStringList before = database_snapshot(db);
        const QString target = db.file_in_dir(QStringLiteral("保存.accbook"));

        FakeDialogs fake;
        // Queued before the click, because click() runs the complete save, dialogs included,
        // before it returns.
        fake.answer_file(target);
        app.save_book_button->click();

        QCOMPARE(
            fake.summary(),
            QStringList({QStringLiteral("save_file|名前を付けて保存|会計帳簿ファイル|*.accbook;すべてのファイル|*.*"),
                         QStringLiteral("info|成功|帳簿「保存する帳簿」が正常に保存されました。")}));
        QCOMPARE(fake.calls.at(0).default_suffix, QStringLiteral("accbook"));
        // The save's dialogs have no owner window. The question and the messages of the open, in
        // contrast, belong to the App, as the tests for opening check.
        QCOMPARE(fake.calls.at(0).owner, nullptr);
        QCOMPARE(fake.calls.at(1).owner, nullptr);
        QCOMPARE(database_snapshot(db), before);

        // Exactly the four tables, the statement, template, history and register tables, the book as id 1, everything
        // numbered from 1.
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' "
                                                          "AND name <> 'sqlite_sequence' ORDER BY rowid"))),
                 QStringList({"books", "accounts", "journal_entries", "journal_details", "statement_lines",
                              "statement_deductions", "entry_templates", "entry_template_lines", "business_shares",
                              "import_rules", "import_mappings", "entry_versions", "year_locks", "year_lock_events",
                              "fixed_assets", "growing_costs", "entry_info", "voucher_counters"}));
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT * FROM books"))), QStringList({"1|保存する帳簿"}));
        // The layout number written into the file is what the open later compares with its own: a
        // file with SCHEMA_VERSION + 1 is refused there.
        QCOMPARE(query_rows(target, QStringLiteral("PRAGMA user_version")).at(0).at(0),
                 QString::number(SCHEMA_VERSION));
        // Deleting an entry takes its lines along, while an account still used by a line cannot be
        // deleted. The column name is quoted because TABLE is an SQL keyword.
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT \"table\", on_delete FROM pragma_foreign_key_list("
                                                          "'journal_details') ORDER BY \"table\""))),
                 QStringList({"accounts|NO ACTION", "journal_entries|CASCADE"}));
        // 46 rows between ids 1 and 46 leave no room for a gap: the 45 accounts of the chart and
        // the added 901, whose id in the database was not next to the others.
        QCOMPARE(query_rows(target, QStringLiteral("SELECT MIN(id), MAX(id), COUNT(*), MIN(book_id), MAX(book_id) "
                                                   "FROM accounts"))
                     .at(0),
                 QStringList({"1", "46", "46", "1", "1"}));
        // The numbers follow the order of the ids in the database, so 2024-03-01 is entry 1
        // although it is the latest date.
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT id, book_id, entry_date FROM journal_entries"))),
                 QStringList({"1|1|2024-03-01", "2|1|2024-01-15", "3|1|2024-02-01", "4|1|2024-02-10"}));
        // Six of the seven stored lines: two of entry 1, three of entry 2, none of entry 3 and one
        // of entry 4. The credit of entry 1 stays ahead of its debit, as it was stored.
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT id, entry_id, type, amount FROM journal_details"))),
                 QStringList({"1|1|credit|12000", "2|1|debit|12000", "3|2|debit|30000", "4|2|credit|20000",
                              "5|2|credit|10000", "6|4|debit|700"}));
        // The test data passes no creation time, and still all four entries must have a date and
        // time in the file.
        QCOMPARE(query_rows(target, QStringLiteral("SELECT COUNT(*) FROM journal_entries WHERE created_at "
                                                   "GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:*'"))
                     .at(0)
                     .at(0),
                 QStringLiteral("4"));

        // The same accounts, entries and lines, the other book's line left out.
        QStringList expected = book_content(db.path, book);
        // book_content lists this line because it looks accounts up without regard to their book;
        // the save leaves it out.
        expected.removeAll(QStringLiteral("entry|4|2024-02-10|他の帳簿の科目|101|credit|700"));
        QCOMPARE(book_content(target, 1), expected);
        // These three lines make sure that the sample still holds a NULL subcategory, a NULL
        // description and an entry without lines. If the sample lost them, the comparison above
        // would pass without testing them.
        QVERIFY(expected.contains(QStringLiteral("account|901|仮勘定|資産|<NULL>")));
        QVERIFY(expected.contains(QStringLiteral("entry|2|2024-01-15|<NULL>|101|debit|30000")));
        QVERIFY(expected.contains(QStringLiteral("entry|3|2024-02-01|行のない仕訳|<NULL>|<NULL>|<NULL>")));
    }

    // Lines go into the file in entry and line id order whatever order the application
    // database stores them in, and only the book's: an edited entry's lines stored after
    // later entries', other books' entries and lines in between.
    void save_lists_lines_in_entry_order_data()
    {
        // The columns switch on separate disturbances of the storage order, so a failing row tells
        // which of them the export cannot cope with.
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("interleaved");
        QTest::addColumn<bool>("gap"); // an account of the book added after the other book's
        QTest::newRow("stored in entry order") << false << false << false;
        QTest::newRow("an edited entry's line stored last") << true << false << false;
        QTest::newRow("another book's entries in between") << false << true << false;
        QTest::newRow("both") << true << true << false;
        QTest::newRow("the book's accounts not numbered in one run") << false << true << true;
    }

    // Builds one book in an awkward storage order, exports it directly and compares the raw rows,
    // ids included. The expected rows are computed from the database, since the account ids depend
    // on the switches.
    void save_lists_lines_in_entry_order()
    {
        QFETCH(bool, edited);
        QFETCH(bool, interleaved);
        QFETCH(bool, gap);
        TempBook db;
        const qint64 book = db.add_book_with_chart(QStringLiteral("保存する帳簿"));
        const qint64 other = db.add_book_with_chart(QStringLiteral("別の帳簿"));
        // Adds a balanced entry whose description carries its amount, so an entry that ends up in
        // the wrong place can be recognised in a failure message.
        const auto add = [&](qint64 owner, const QString& date, qint64 amount) {
            return db.add_entry(owner, date, QStringLiteral("仕訳%1").arg(amount),
                                {{"debit", 101, amount}, {"credit", 401, amount}});
        };
        // The book's first entry has no lines, so the first line read may be another book's.
        db.add_entry(book, QStringLiteral("2024-01-01"), QStringLiteral("行なし"), {});
        // These rows get ids between those of the book's empty first entry and its next one. An
        // export that read a plain range of entry or line ids would pick them up.
        if (interleaved) {
            const qint64 foreign = add(other, QStringLiteral("2024-01-11"), 900);
            // The book's account on the other book's entry: not the book's line.
            db.exec(QStringLiteral("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                                   "VALUES (?, ?, 'debit', 901)"),
                    {foreign, db.account_id(101, book)});
        }
        // Added with the later date first, so order by id and order by date disagree: this one
        // becomes entry 2 in the file and the 2024-01-05 one entry 3.
        const qint64 first = add(book, QStringLiteral("2024-01-10"), 100);
        const qint64 second = add(book, QStringLiteral("2024-01-05"), 200);
        if (interleaved)
            add(other, QStringLiteral("2024-01-12"), 800);
        // The new line belongs to the earlier entry but gets a higher id than the later entry's
        // lines, as happens when an entry is edited. In the file it has to come directly after its
        // entry's other two lines.
        if (edited)
            db.exec(QStringLiteral("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                                   "VALUES (?, ?, 'debit', 50)"),
                    {first, db.account_id(512, book)});
        // The other book's account on the book's entry: left out, as always.
        db.exec(QStringLiteral("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                               "VALUES (?, ?, 'credit', 50)"),
                {second, db.account_id(401, other)});
        // Account 599 gets an id beyond those of the other book's accounts, so the book's accounts
        // no longer form one unbroken range of ids.
        if (gap) {
            const qint64 later = db.add_account(book, 599, QStringLiteral("後から加えた費用"), QStringLiteral("費用"));
            db.exec(QStringLiteral("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                                   "VALUES (?, ?, 'debit', 30)"),
                    {second, later});
        }
        // OR REPLACE works whether or not the entries already have a row here. The numbers 7 and 3
        // run against the entry order, and one partner is NULL, so mixed-up rows would be seen.
        db.exec(QStringLiteral("INSERT OR REPLACE INTO entry_info (entry_id, book_id, voucher_no, partner) "
                               "VALUES (?, ?, 7, '甲'), (?, ?, 3, NULL)"),
                {first, book, second, book});

        const QString target = db.file_in_dir(QStringLiteral("保存.accbook"));
        QVERIFY(export_book_file(db.path, book, QStringLiteral("保存する帳簿"), target));

        // Account ids in the file are numbered 1, 2, ... in the book's id order.
        const auto file_account = [&](qint64 code) {
            // Counts the book's accounts up to this one, which is the number the export gives it.
            // With the 45 accounts of the chart, code 599 becomes 46 however large its id in the
            // database is.
            return db.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE book_id = ? AND id <= ?"),
                            {book, db.account_id(code, book)});
        };
        // The lines start with entry 2, since entry 1 has none.
        QStringList expected = {QStringLiteral("2|%1|debit|100").arg(file_account(101)),
                                QStringLiteral("2|%1|credit|100").arg(file_account(401))};
        if (edited)
            expected += QStringLiteral("2|%1|debit|50").arg(file_account(512));
        expected += {QStringLiteral("3|%1|debit|200").arg(file_account(101)),
                     QStringLiteral("3|%1|credit|200").arg(file_account(401))};
        if (gap)
            expected += QStringLiteral("3|%1|debit|30").arg(file_account(599));
        // Sorted by line id, so this checks the order in which lines were numbered and not just
        // which lines are there.
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT entry_id, account_id, type, amount "
                                                          "FROM journal_details ORDER BY id"))),
                 expected);
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT id, entry_date FROM journal_entries ORDER BY id"))),
                 QStringList({"1|2024-01-01", "2|2024-01-10", "3|2024-01-05"}));
        // Entry ids are translated to the file's numbering and the book becomes 1, while voucher
        // numbers and partners are carried over unchanged. The entry without lines has no row.
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT entry_id, book_id, voucher_no, partner "
                                                          "FROM entry_info ORDER BY entry_id"))),
                 QStringList({"2|1|7|甲", "3|1|3|<NULL>"}));
        QStringList content = book_content(db.path, book);
        // Demands exactly one removal, which shows that the line on the other book's account was
        // really stored. Otherwise its absence from the file would prove nothing.
        QVERIFY(content.removeAll(QStringLiteral("entry|3|2024-01-05|仕訳200|401|credit|50")) == 1);
        QCOMPARE(book_content(target, 1), content);
    }

    // With no current book the save still goes through: it produces a file with book row 1, an
    // empty name and neither accounts nor entries. The success message then shows empty brackets.
    void save_without_book_writes_the_book_row_alone()
    {
        TempBook db;
        // Done before the App is built, so that it starts without a current book instead of losing
        // one.
        db.exec(QStringLiteral("DELETE FROM books"));
        App app(db.path);
        QVERIFY(!app.current_book_id);
        const QString target = db.file_in_dir(QStringLiteral("空.accbook"));
        FakeDialogs fake;
        fake.answer_file(target);
        app.save_book_button->click();
        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|帳簿「」が正常に保存されました。"));
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT * FROM books"))), QStringList({"1|"}));
        QCOMPARE(book_content(target, 1), QStringList());
    }

    void save_replaces_an_existing_file_data()
    {
        // The cases differ between a null and an empty QByteArray: QByteArray() is null,
        // QByteArray("") is not. The test tells them apart with isNull(), so isEmpty() would
        // wrongly turn the empty file into a book file.
        QTest::addColumn<QByteArray>("old_content"); // null: a book file saved earlier from another book
        QTest::newRow("earlier book file") << QByteArray();
        QTest::newRow("text file") << QByteArray("memo\n");
        QTest::newRow("empty file") << QByteArray("");
    }

    // Whatever the target held before, the saved file must contain the current book and nothing of
    // the old content.
    void save_replaces_an_existing_file()
    {
        QFETCH(QByteArray, old_content);
        TempBook db;
        const QString target = db.file_in_dir(QStringLiteral("既存.accbook"));
        if (old_content.isNull()) {
            // The temporary database starts with book 1, so the book added here is number 2. It is
            // exported to the target and deleted again, leaving book 1 to be saved over it.
            db.add_book_with_chart(QStringLiteral("古い帳簿"));
            db.add_entry(2, QStringLiteral("2023-12-31"), QStringLiteral("古い仕訳"), {{"debit", 101, 1}});
            QVERIFY(export_book_file(db.path, 2, QStringLiteral("古い帳簿"), target));
            db.exec(QStringLiteral("DELETE FROM books WHERE id = 2"));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old_content);
        }
        db.add_entry(1, QStringLiteral("2024-04-01"), QStringLiteral("新しい仕訳"),
                     {{"debit", 101, 9}, {"credit", 401, 9}});

        App app(db.path);
        FakeDialogs fake;
        fake.answer_file(target);
        app.save_book_button->click();
        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|帳簿「農業メイン帳簿」が正常に保存されました。"));
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT * FROM books"))), QStringList({"1|農業メイン帳簿"}));
        QCOMPARE(book_content(target, 1), book_content(db.path, 1));
        // Hidden files are listed as well, because the temporary file of a save has a name that
        // starts with a dot. Nothing but the database and the target may remain.
        QCOMPARE(QDir(db.dir()).entryList(QDir::Files | QDir::Hidden), QStringList({"accounting.db", "既存.accbook"}));
    }

    void save_to_a_link_or_a_device_data()
    {
        // The rows name what the user picks in the dialog. The second column says whether the path
        // finally leads to a regular file, which is what decides between saving and refusing.
        QTest::addColumn<QString>("target"); // a name in the folder
        QTest::addColumn<bool>("saved");
        // "real/既存.accbook" is a book file saved earlier; "device" a character device like
        // /dev/null, made in the folder (a failing check must not replace the machine's own).
        QTest::newRow("a link to a book file") << "link.accbook" << true;
        QTest::newRow("a link to a link to a book file") << "link-to-link.accbook" << true;
        QTest::newRow("a device") << "device" << false;
        QTest::newRow("a link to a device") << "device-link.accbook" << false;
        QTest::newRow("a named pipe") << "pipe.accbook" << false;
    }

    // A link is saved through: the file it leads to gets the book, the link stays. Anything
    // but a regular file is refused, naming the file, and stays as it was.
    void save_to_a_link_or_a_device()
    {
        // All kinds of target are created for every row, not just the one being saved to, so the
        // final checks also show that the others were left alone.
        QFETCH(QString, target);
        QFETCH(bool, saved);
#ifndef Q_OS_UNIX
        QSKIP("devices, named pipes and links are made here the Unix way");
#else
        TempBook db;
        db.add_entry(1, QStringLiteral("2024-04-01"), QStringLiteral("新しい仕訳"),
                     {{"debit", 101, 9}, {"credit", 401, 9}});
        const auto at = [&db](const char* name) { return db.file_in_dir(QString::fromUtf8(name)); };
        // Major 1, minor 3 is the null device on Linux. Creating a device node needs privileges,
        // so the test skips itself where they are missing, for the link rows too.
        if (::mknod(QFile::encodeName(at("device")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("a device cannot be made here; that needs root");
        QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("real")));
        const QString real = at("real/既存.accbook");
        make_loose_book_file(real, {});
        QVERIFY(QFile::link(real, at("link.accbook")));
        // A link whose target is a link: the save has to follow the chain to its end, not just one
        // step.
        QVERIFY(QFile::link(at("link.accbook"), at("link-to-link.accbook")));
        QVERIFY(QFile::link(at("device"), at("device-link.accbook")));
        QVERIFY(::mkfifo(QFile::encodeName(at("pipe.accbook")).constData(), 0644) == 0);
        const QByteArray digest = file_digest(real);
        // QDir::System is needed for the pipe and the device to appear. The list is compared again
        // at the end to find leftovers and vanished names.
        const QStringList names =
            QDir(db.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        App app(db.path);
        FakeDialogs fake;
        const QString path = db.file_in_dir(target);
        fake.answer_file(path);
        app.save_book_button->click();
        if (saved) {
            QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|帳簿「農業メイン帳簿」が正常に保存されました。"));
            // Read through the real path, not the link, to show that the content arrived in the
            // file at the end of the chain.
            QCOMPARE(book_content(real, 1), book_content(db.path, 1));
            // The folder of the real file is checked for a leftover temporary file, since a file
            // that is to replace another may well be prepared beside it.
            QCOMPARE(QDir(at("real")).entryList(QDir::Files | QDir::Hidden), QStringList({"既存.accbook"}));
        } else {
            // The message names the path as it was chosen, also when that is a link, and not the
            // device it leads to.
            QCOMPARE(fake.summary().last(),
                     QStringLiteral("error|エクスポートエラー|データベースファイルの作成に失敗しました: ") + path
                         + QStringLiteral(": 通常のファイルではないため書き出せません。"));
            QCOMPARE(file_digest(real), digest);
        }
        QCOMPARE(QDir(db.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 names);
        // Moving a finished file onto the chosen path would have replaced the link with a regular
        // file. isSymLink() looks at the entry itself and would notice.
        QVERIFY(QFileInfo(at("link.accbook")).isSymLink());
        QVERIFY(QFileInfo(at("device-link.accbook")).isSymLink());
        // Existing but neither a file nor a link means that the device and the pipe are still
        // special files.
        for (const char* name : {"device", "pipe.accbook"}) {
            const QFileInfo info(at(name));
            QVERIFY2(info.exists() && !info.isFile() && !info.isSymLink(), name);
        }
#endif
    }

    void failed_save_leaves_the_target_untouched_data()
    {
        // `failure` selects the setup in the test and `error` is the text after the dialog's
        // title. Two of the errors are SQLite's own words passed on, one is the program's.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("application database unreadable")
            << "unreadable"
            << "データベースファイルの作成に失敗しました: file is not a database";
        QTest::newRow("target is the application database")
            << "database"
            << "データベースファイルの作成に失敗しました: アプリケーションのデータベースファイルには保存できません。";
        QTest::newRow("folder missing") << "folder"
                                        << "データベースファイルの作成に失敗しました: unable to open database file";
    }

    // Each failure is set up so that the save starts normally and then stops. The previous file,
    // the folder's names and the database must all be as they were.
    void failed_save_leaves_the_target_untouched()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        TempBook db;
        db.add_entry(1, QStringLiteral("2024-04-01"), QStringLiteral("仕訳"), {{"debit", 101, 9}});
        App app(db.path);
        QString target = db.file_in_dir(QStringLiteral("既存.accbook"));
        // A valid earlier book file lies in the folder in every case; in the unreadable case it is
        // the target whose content would be lost.
        make_loose_book_file(target, {});
        // The App is built on the good database and pointed at the garbage only afterwards, so the
        // window starts up normally and the save is what meets the bad file. 4096 times 'x' is
        // long enough for a header but not an SQLite one.
        if (failure == QLatin1String("unreadable")) {
            QFile garbage(db.file_in_dir(QStringLiteral("garbage.db")));
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
            garbage.close();
            app.db_path = garbage.fileName();
        } else if (failure == QLatin1String("database")) {
            // Choosing the application's own database would overwrite all books with one, so the
            // save has to notice that both paths mean the same file.
            target = db.path;
        } else {
            target = db.file_in_dir(QStringLiteral("ない/新規.accbook"));
        }
        // For the missing folder the digest is empty both times; the list of names below then
        // shows that no folder was created either.
        const QByteArray digest = file_digest(target);
        const QStringList files = QDir(db.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QStringList before = database_snapshot(db);

        FakeDialogs fake;
        fake.answer_file(target);
        app.save_book_button->click();
        QCOMPARE(fake.summary().last(), QStringLiteral("error|エクスポートエラー|") + error);
        QCOMPARE(fake.calls.last().owner, nullptr);
        QCOMPARE(file_digest(target), digest);
        QCOMPARE(QDir(db.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
        QCOMPARE(database_snapshot(db), before);
    }

    // Cancelling is not an error: no message box follows, only a console line, and the summary
    // holds nothing but the two file dialogs.
    void cancelled_dialogs_print_a_line()
    {
        TempBook db;
        App app(db.path);
        const QStringList before = database_snapshot(db);
        FakeDialogs fake;
        ConsoleCapture console;
        // An empty optional stands for a dialog that was cancelled.
        fake.answer_file(std::nullopt);
        app.save_book_button->click();
        fake.answer_file(std::nullopt);
        app.open_book_button->click();
        QCOMPARE(console.lines(),
                 QStringList({"保存がキャンセルされました。", "ファイル選択がキャンセルされました。"}));
        QCOMPARE(fake.summary(),
                 QStringList({"save_file|名前を付けて保存|会計帳簿ファイル|*.accbook;すべてのファイル|*.*",
                              "open_file|開く|会計帳簿ファイル|*.accbook;すべてのファイル|*.*"}));
        QCOMPARE(fake.calls.at(1).owner, nullptr);
        QCOMPARE(database_snapshot(db), before);
    }

    // Saved, then opened as a third book: everything comes back under new ids, the file
    // is only read, and the imported book becomes current.
    void round_trip_keeps_everything()
    {
        TempBook db;
        const qint64 book = fill_sample_book(db, QStringLiteral("往復"));
        const QString target = db.file_in_dir(QStringLiteral("往復.accbook"));
        QVERIFY(export_book_file(db.path, book, QStringLiteral("往復"), target));
        QStringList expected = book_content(db.path, book);
        expected.removeAll(QStringLiteral("entry|4|2024-02-10|他の帳簿の科目|101|credit|700"));
        // Frees the name. Otherwise the open would find a book called 往復 and ask whether to
        // replace it, and the expected list of dialogs has no question.
        db.exec(QStringLiteral("UPDATE books SET name = '改名済み' WHERE id = ?"), {book});
        // Another book in between makes sure that the imported one gets an id and a place in the
        // list after books that the file knows nothing of.
        db.add_empty_book(QStringLiteral("三冊目の前"));
        const QByteArray digest = file_digest(target);

        App app(db.path);
        FakeDialogs fake;
        fake.answer_file(target);
        QVariant current_during_message;
        // Runs while the success message is showing. Book 1 is still current at that moment, so
        // the switch to the imported book comes after the message is closed.
        fake.on_next_message([&](const FakeDialogs::Call&) { current_during_message = *app.current_book_id; });
        app.open_book_button->click();

        QCOMPARE(fake.summary(), QStringList({"open_file|開く|会計帳簿ファイル|*.accbook;すべてのファイル|*.*",
                                              "info|成功|帳簿「往復」を正常にインポートしました。"}));
        QCOMPARE(fake.calls.at(1).owner, &app);
        QCOMPARE(current_during_message, QVariant(qint64(1)));
        const qint64 imported = db.value(QStringLiteral("SELECT id FROM books WHERE name = '往復'")).toLongLong();
        // The book is added under a fresh id, although the file calls it book 1.
        QVERIFY(imported > book);
        QCOMPARE(book_content(db.path, imported), expected);
        // Shows that opening wrote nothing into the file, not even a layout number or a change
        // counter.
        QCOMPARE(file_digest(target), digest);

        QCOMPARE(app.current_book_id, BookId(imported));
        QCOMPARE(app.current_book_name, QStringLiteral("往復"));
        QCOMPARE(app.book_selection_combo->currentText(), QStringLiteral("往復"));
        QCOMPARE(app.book_selection_combo->itemText(app.book_selection_combo->count() - 1), QStringLiteral("往復"));
        // After an open beside other books, creating a book is disabled and the info label shows.
        // Opening into a database without books ends the other way round, as the next test checks.
        QVERIFY(!app.new_book_button->isEnabled());
        QVERIFY(app.info_label_shown());
    }

    // Opened when the database has no book left: the no-book panel gives way to the
    // screen selected last, built for the imported book, and book creation stays open.
    void opening_into_a_database_without_books()
    {
        TempBook db;
        const QString target = db.file_in_dir(QStringLiteral("戻す.accbook"));
        make_loose_book_file(target, {});
        db.exec(QStringLiteral("DELETE FROM books"));
        App app(db.path);
        app.show();
        // Pressed while there is no book, so no accounts can be shown yet. The choice must be
        // remembered and take effect once the import has brought a book.
        app.accounts_button->click();
        QVERIFY(!app.current_book_id);

        FakeDialogs fake;
        fake.answer_file(target);
        app.open_book_button->click();

        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|帳簿「ファイル帳簿」を正常にインポートしました。"));
        const qint64 imported = db.value(QStringLiteral("SELECT id FROM books")).toLongLong();
        QCOMPARE(app.current_book_id, BookId(imported));
        QVERIFY(!app.no_book_panel || !app.no_book_panel->isVisible());
        QVERIFY(app.accounts_frame && app.accounts_frame->isVisible());
        QCOMPARE(app.accounts_frame->book_id, BookId(imported));
        // The two accounts of the base file: the screen was filled from the imported book and not
        // left empty.
        QCOMPARE(app.accounts_frame->accounts().size(), 2);
        QCOMPARE(app.book_selection_combo->count(), 1);
        QCOMPARE(app.book_selection_combo->currentText(), file_book_name);
        QVERIFY(app.new_book_button->isEnabled());
        QVERIFY(!app.info_label_shown());
    }

    void opening_an_existing_name_asks_data()
    {
        // `current` matters because replacing the current book deletes the row that the window
        // refers to.
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("current"); // the book of that name is the current book
        QTest::newRow("yes, other book current") << true << false;
        QTest::newRow("yes, that book current") << true << true;
        QTest::newRow("no") << false << true;
    }

    // Declining must leave everything as it was. Accepting must replace the old book by a new row
    // and make that the current one, whichever book was current before.
    void opening_an_existing_name_asks()
    {
        QFETCH(bool, replace);
        QFETCH(bool, current);
        TempBook db;
        const QString target = db.file_in_dir(QStringLiteral("同名.accbook"));
        make_loose_book_file(target, {});
        const qint64 existing = db.add_book_with_chart(file_book_name);
        db.add_entry(existing, QStringLiteral("2020-01-01"), QStringLiteral("置き換えられる"), {{"debit", 101, 1}});
        App app(db.path);
        if (current)
            app.switch_book(file_book_name);
        const BookId current_before = app.current_book_id;
        const QStringList before = database_snapshot(db);

        FakeDialogs fake;
        fake.answer_file(target);
        fake.answer_yes_no(replace);
        app.open_book_button->click();

        const QString question =
            QStringLiteral("ask_yes_no|上書き確認|アプリ内に同じ名前の帳簿「ファイル帳簿」が既に存在します。"
                           "ファイルの内容で上書きしますか？この操作は元に戻せません。");
        QCOMPARE(fake.calls.at(1).owner, &app);
        QVERIFY(fake.calls.at(1).warning_icon);
        // mid(1) skips the file dialog. After a No the question is the last dialog: there is
        // neither a success message nor an error.
        if (!replace) {
            QCOMPARE(fake.summary().mid(1), QStringList({question}));
            QCOMPARE(database_snapshot(db), before);
            QCOMPARE(app.current_book_id, current_before);
            return;
        }
        QCOMPARE(fake.summary().mid(1),
                 QStringList({question, "info|成功|帳簿「ファイル帳簿」を正常にインポートしました。"}));
        // Book 1 and the imported book. Three would mean that the replaced one was still there.
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM books")), 2);
        const qint64 imported =
            db.value(QStringLiteral("SELECT id FROM books WHERE name = ?"), {file_book_name}).toLongLong();
        // The replacement gets a new id instead of taking over the old one, so anything that kept
        // the old id no longer finds a book.
        QVERIFY(imported > existing);
        QCOMPARE(book_content(db.path, imported),
                 QStringList({"account|101|現金|資産|流動資産", "account|401|売上|収益|<NULL>",
                              "entry|1|2024-01-05|販売|101|debit|500", "entry|1|2024-01-05|販売|401|credit|500"}));
        // The replaced book's rows are gone with it.
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE book_id = ?"), {existing}), 0);
        // Looks for lines whose entry is gone, which a deletion without working cascades would
        // leave behind.
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM journal_details WHERE entry_id NOT IN "
                                         "(SELECT id FROM journal_entries)")),
                 0);
        QCOMPARE(app.current_book_id, BookId(imported));
        QVERIFY(app.new_book_button->isEnabled() == false);
    }

    // What the import takes from files that are not quite the program's own.
    void open_reads_what_it_can_data()
    {
        // `extra` is SQL run on top of the base file, `name` the name the book must get, and
        // `content` its rows in the form of book_content.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("content");

        const QStringList base = {"account|101|現金|資産|流動資産", "account|401|売上|収益|<NULL>",
                                  "entry|1|2024-01-05|販売|101|debit|500", "entry|1|2024-01-05|販売|401|credit|500"};
        // Book 0 sorts before book 1 and gives the name. The accounts and entries of both are
        // merged in id order, and the line of entry 2 finds account 501, which belonged to book 0.
        QTest::newRow("two books become one, named after the lowest id")
            << "INSERT INTO books VALUES (0, '先頭の帳簿');"
               "INSERT INTO accounts VALUES (3, 0, 501, '雇人費', '費用', NULL);"
               "INSERT INTO journal_entries VALUES (2, 0, '2024-02-01', NULL, NULL);"
               "INSERT INTO journal_details VALUES (3, 2, 3, 'debit', 80)"
            << "先頭の帳簿"
            << QStringList({base.at(0), base.at(1), "account|501|雇人費|費用|<NULL>", base.at(2), base.at(3),
                            "entry|2|2024-02-01|<NULL>|501|debit|80"});
        // No account has id 99, and one line has no account at all. Entry 2 loses both of its
        // lines and still comes in, as an entry without lines; entry 1 keeps its two good ones.
        QTest::newRow("lines on accounts not in the file are left out")
            << "INSERT INTO journal_entries VALUES (2, 1, '2024-02-01', '外', NULL);"
               "INSERT INTO journal_details VALUES (3, 2, 99, 'debit', 80), (4, 1, 99, 'credit', 1),"
               "  (5, 2, NULL, 'credit', 2)"
            << "ファイル帳簿" << base + QStringList({"entry|2|2024-02-01|外|<NULL>|<NULL>|<NULL>"});
        // An empty name is accepted as it is. A NULL name, in contrast, is refused, as the table
        // of refused files shows.
        QTest::newRow("empty name") << "UPDATE books SET name = ''"
                                    << "" << base;
        // The triggers would delete accounts or lines if anything wrote to the file, so the
        // content and the digest would both give them away. The view, the foreign table and the
        // additional column with its short default are ignored.
        QTest::newRow("triggers, views and extra columns are never run")
            << "CREATE TRIGGER wipe AFTER INSERT ON journal_entries BEGIN DELETE FROM accounts; END;"
               "CREATE TRIGGER wipe_on_delete BEFORE DELETE ON books BEGIN DELETE FROM journal_details; END;"
               "CREATE VIEW v AS SELECT * FROM accounts;"
               "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT);"
               "ALTER TABLE accounts ADD COLUMN note TEXT DEFAULT 'x'"
            << "ファイル帳簿" << base;
        // Short constant defaults, and the time of the insert, are no content of the file's.
        QTest::newRow("constant defaults and times")
            << "ALTER TABLE accounts ADD COLUMN a TEXT DEFAULT '';"
               "ALTER TABLE accounts ADD COLUMN b INTEGER DEFAULT -1;"
               "ALTER TABLE accounts ADD COLUMN c REAL DEFAULT (2.5e3);"
               "ALTER TABLE accounts ADD COLUMN d BLOB DEFAULT X'00FF';"
               "ALTER TABLE accounts ADD COLUMN e TEXT DEFAULT 'it''s';"
               "ALTER TABLE books RENAME TO old_books;"
               "CREATE TABLE books (id INTEGER PRIMARY KEY, name TEXT, f TEXT DEFAULT CURRENT_TIMESTAMP);"
               "INSERT INTO books (id, name) SELECT id, name FROM old_books;"
               "ALTER TABLE journal_entries RENAME TO old_entries;"
               "CREATE TABLE journal_entries (id INTEGER PRIMARY KEY, book_id INTEGER, entry_date TEXT, "
               "  description TEXT, created_at TEXT DEFAULT (DATETIME('now', 'localtime')), "
               "  changed_at TEXT DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now')));"
               "INSERT INTO journal_entries (id, book_id, entry_date, description) "
               "  SELECT id, book_id, entry_date, description FROM old_entries"
            << "ファイル帳簿" << base;
        // Files of every layout up to this program's own open; the fixture's files carry
        // layout 0, the first released one.
        QTest::newRow("layout 0") << "PRAGMA user_version = 0"
                                  << "ファイル帳簿" << base;
        // Together with the row before, this covers both ends of the accepted range; the refused
        // files include the number just above it.
        QTest::newRow("current layout") << QStringLiteral("PRAGMA user_version = %1").arg(SCHEMA_VERSION)
                                        << "ファイル帳簿" << base;
        // The debit line moves from id 1 to id 11, so the credit with id 2 now comes first and the
        // two expected lines swap places.
        QTest::newRow("line ids order the lines")
            << "UPDATE journal_details SET id = id + 10 WHERE id = 1"
            << "ファイル帳簿"
            << QStringList({base.at(0), base.at(1), base.at(3), "entry|1|2024-01-05|販売|101|debit|500"});
        // The program's own files store lines in entry order; these are copied in order.
        QTest::newRow("lines stored out of entry order")
            << "INSERT INTO journal_entries VALUES (2, 1, '2024-02-01', '後', NULL);"
               "UPDATE journal_details SET id = id + 10;"
               "INSERT INTO journal_details VALUES (1, 2, 1, 'debit', 80), (20, 2, 2, 'credit', 80)"
            << "ファイル帳簿"
            << base + QStringList({"entry|2|2024-02-01|後|101|debit|80", "entry|2|2024-02-01|後|401|credit|80"});
        // A line finds its entry by the entry's id whether or not the file's ids run
        // without a gap, and is left out when no entry has its id.
        const QStringList second = {"entry|2|2024-02-01|次|101|debit|80", "entry|2|2024-02-01|次|401|credit|80"};
        // Entries 1 and 2 exist, and the bad lines name 3 and 0, the ids directly above and below.
        // An id taken as a position in a list without a check at both ends would go wrong here.
        QTest::newRow("lines naming no entry are left out")
            << "INSERT INTO journal_entries VALUES (2, 1, '2024-02-01', '次', NULL);"
               "INSERT INTO journal_details VALUES (3, 2, 1, 'debit', 80), (4, 2, 2, 'credit', 80),"
               "  (5, 3, 1, 'debit', 2), (6, 0, 1, 'debit', 1)"
            << "ファイル帳簿" << base + second;
        // Entries 1 and 5 exist. The line naming 3 lies inside that range but belongs to no entry,
        // so checking against the lowest and highest id would not be enough.
        QTest::newRow("entry ids with a gap")
            << "INSERT INTO journal_entries VALUES (5, 1, '2024-02-01', '次', NULL);"
               "INSERT INTO journal_details VALUES (3, 3, 1, 'debit', 1), (4, 5, 1, 'debit', 80),"
               "  (6, 5, 2, 'credit', 80)"
            << "ファイル帳簿" << base + second;
        // Compared with the entry's id as a number, as SQLite compares them.
        QTest::newRow("entry ids stored otherwise than as integers")
            << "CREATE TABLE lines AS SELECT * FROM journal_details; DROP TABLE journal_details;"
               "CREATE TABLE journal_details (id INTEGER PRIMARY KEY, entry_id, account_id INTEGER, type TEXT, "
               "  amount INTEGER);"
               "INSERT INTO journal_details SELECT * FROM lines; DROP TABLE lines;"
               "INSERT INTO journal_entries VALUES (2, 1, '2024-02-01', '次', NULL);"
               "INSERT INTO journal_details VALUES (3, '2', 1, 'debit', 80), (4, 'x', 1, 'debit', 1),"
               "  (5, '2', 2, 'credit', 80), (6, 2.5, 1, 'debit', 3)"
            << "ファイル帳簿" << base + second;
    }

    // Opens each file through the button, without a book of the same name, and checks the name,
    // the content, the current book and that the file kept its bytes.
    void open_reads_what_it_can()
    {
        QFETCH(QString, extra);
        QFETCH(QString, name);
        QFETCH(QStringList, content);
        TempBook db;
        const QString target = db.file_in_dir(QStringLiteral("file.accbook"));
        make_loose_book_file(target, extra);
        const QByteArray digest = file_digest(target);
        App app(db.path);
        FakeDialogs fake;
        fake.answer_file(target);
        app.open_book_button->click();
        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|帳簿「%1」を正常にインポートしました。").arg(name));
        // New books get higher ids than existing ones, so the largest id is the imported book.
        // Looking it up by name would be less telling, as the name itself is being tested.
        const qint64 imported = db.value(QStringLiteral("SELECT MAX(id) FROM books")).toLongLong();
        QCOMPARE(db.value(QStringLiteral("SELECT name FROM books WHERE id = ?"), {imported}).toString(), name);
        QCOMPARE(book_content(db.path, imported), content);
        QCOMPARE(app.current_book_id, BookId(imported));
        QCOMPARE(file_digest(target), digest);
    }

    // Files the import refuses: the application database is exactly as before, also when
    // the user had agreed to replace a book of the same name.
    void refused_files_change_nothing_data()
    {
        // SQL after the base rows; "text:" writes a text file instead, "app:" chooses the
        // application database itself
        QTest::addColumn<QString>("extra");
        // The full last line of the dialog summary, including the kind of message and its title.
        QTest::addColumn<QString>("message");
        // Tells at which stage the file is refused. False means before the overwrite question,
        // true after it, and the test queues a Yes only in the second case.
        QTest::addColumn<bool>("read_name"); // the name was read, so a book of that name is asked about

        // The beginning shared by most messages. A file without any book has a message of its own
        // and does not use it.
        const QString failed = QStringLiteral("error|インポートエラー|データのインポートに失敗しました: ");
        QTest::newRow("text file")
            << "text:家計簿メモ\n1,2,3\n"
            << failed + "帳簿ファイルではないか、ファイルが壊れているため読み込めません。（file is not a database）"
            << false;
        QTest::newRow("the application database")
            << "app:" << failed + "アプリケーションのデータベースファイルは開けません。" << false;
        // A well-formed file with nothing to import; the name cannot be read, so no question is
        // asked.
        QTest::newRow("empty books table")
            << "DELETE FROM books"
            << "error|インポートエラー|インポート対象のファイルに帳簿データが見つかりません。" << false;
        // The books table is intact, so the name is read and the question asked before the missing
        // table is noticed. SQLite's English follows the explanation in brackets.
        QTest::newRow("missing table")
            << "DROP TABLE journal_details"
            << failed
                   + "帳簿ファイルに必要なテーブルまたは列がないため読み込めません。（no such table: journal_details）"
            << true;
        QTest::newRow("missing column")
            << "ALTER TABLE accounts DROP COLUMN category"
            << failed + "帳簿ファイルに必要なテーブルまたは列がないため読み込めません。（no such column: category）"
            << true;
        // A column declared INTEGER keeps text that does not look like a number as text, so the
        // file can really hold this value. The import has to look at the stored type and not trust
        // the declaration.
        QTest::newRow("text amount") << "UPDATE journal_details SET amount = '五百' WHERE id = 2"
                                     << failed + "journal_details テーブルの id 2 の行の amount が整数ではありません。"
                                     << true;
        // 500.5 cannot be turned into an integer without loss, so SQLite stores it as a
        // floating-point value. It is refused, not rounded.
        QTest::newRow("fractional amount")
            << "UPDATE journal_details SET amount = 500.5 WHERE id = 1"
            << failed + "journal_details テーブルの id 1 の行の amount が整数ではありません。" << true;
        // 1e19 exceeds the largest 64-bit integer, about 9.22e18, and therefore stays a
        // floating-point value although it has no fraction.
        QTest::newRow("amount beyond 64 bits")
            << "UPDATE journal_details SET amount = 1e19 WHERE id = 1"
            << failed + "journal_details テーブルの id 1 の行の amount が整数ではありません。" << true;
        // Full-width digits are not digits to SQLite, so this code is stored as text, however much
        // it looks like 101.
        QTest::newRow("text code") << "UPDATE accounts SET code = '１０１' WHERE id = 1"
                                   << failed + "accounts テーブルの id 1 の行の code が整数ではありません。" << true;
        // The name is missing altogether, so the file is refused before there is anything to ask
        // about.
        QTest::newRow("absent book name")
            << "UPDATE books SET name = NULL" << failed + "books テーブルの id 1 の行に name がありません。" << false;
        QTest::newRow("absent code") << "UPDATE accounts SET code = NULL WHERE id = 2"
                                     << failed + "accounts テーブルの id 2 の行に code がありません。" << true;
        QTest::newRow("absent account name") << "UPDATE accounts SET name = NULL WHERE id = 2"
                                             << failed + "accounts テーブルの id 2 の行に name がありません。" << true;
        QTest::newRow("absent category") << "UPDATE accounts SET category = NULL WHERE id = 1"
                                         << failed + "accounts テーブルの id 1 の行に category がありません。" << true;
        QTest::newRow("absent date") << "UPDATE journal_entries SET entry_date = NULL"
                                     << failed + "journal_entries テーブルの id 1 の行に entry_date がありません。"
                                     << true;
        QTest::newRow("absent type") << "UPDATE journal_details SET type = NULL WHERE id = 1"
                                     << failed + "journal_details テーブルの id 1 の行に type がありません。" << true;
        QTest::newRow("absent amount") << "UPDATE journal_details SET amount = NULL WHERE id = 2"
                                       << failed + "journal_details テーブルの id 2 の行に amount がありません。"
                                       << true;
        // The first line at fault in entry and line id order is named, wherever stored.
        QTest::newRow("absent type before a line stored earlier without an amount")
            << "INSERT INTO journal_entries VALUES (2, 1, '2024-02-01', NULL, NULL);"
               "UPDATE journal_details SET id = id + 10;"
               "UPDATE journal_details SET type = NULL WHERE id = 12;"
               "INSERT INTO journal_details VALUES (1, 2, 1, 'debit', NULL)"
            << failed + "journal_details テーブルの id 12 の行に type がありません。" << true;
        // Entry 1 comes before entry 2, so the fault in its line is reported and not the missing
        // date. Checking all entries first and the lines afterwards would name the wrong row.
        QTest::newRow("absent type before an entry without a date")
            << "INSERT INTO journal_entries VALUES (2, 1, NULL, NULL, NULL);"
               "UPDATE journal_details SET type = NULL WHERE id = 2"
            << failed + "journal_details テーブルの id 2 の行に type がありません。" << true;
        // The added account belongs to book 2 in the file, where code 101 is not repeated. Since
        // all accounts of a file end up in one book, the two meet and break the application
        // database's unique rule.
        QTest::newRow("repeated code") << "INSERT INTO accounts VALUES (3, 2, 101, '現金2', '資産', NULL)"
                                       << failed
                                              + "ファイルの内容が帳簿の決まりに合わないため読み込めません。（UNIQUE "
                                                "constraint failed: accounts.book_id, accounts.code）"
                                       << true;
        QTest::newRow("repeated name") << "INSERT INTO accounts VALUES (3, 2, 102, '現金', '資産', NULL)"
                                       << failed
                                              + "ファイルの内容が帳簿の決まりに合わないため読み込めません。（UNIQUE "
                                                "constraint failed: accounts.book_id, accounts.name）"
                                       << true;
        // The table is rebuilt without a primary key, as otherwise the file could not hold the
        // same id twice. Lines naming entry 1 would then have two entries to go to.
        QTest::newRow("two entries with one id")
            << "ALTER TABLE journal_entries RENAME TO old_entries;"
               "CREATE TABLE journal_entries (id INTEGER, book_id INTEGER, entry_date TEXT, description TEXT);"
               "INSERT INTO journal_entries SELECT id, book_id, entry_date, description FROM old_entries;"
               "INSERT INTO journal_entries VALUES (1, 1, '2024-01-06', '同じ番号')"
            << failed + "journal_entries テーブルに id 1 の行が複数あります。" << true;
        // entry_id has no key, so a test can repeat it, and partner has no declared type, so a
        // blob is stored as a blob. The trailing semicolon lets the INSERT follow directly.
        const QString info_table =
            QStringLiteral("CREATE TABLE entry_info (entry_id INTEGER, book_id INTEGER, voucher_no INTEGER, partner);");
        // Voucher numbers start at 1. The counter below may be 0, which is why the two messages
        // give different ranges.
        QTest::newRow("voucher number zero")
            << info_table + "INSERT INTO entry_info VALUES (1, 1, 0, NULL)"
            << failed
                   + "entry_info テーブルの entry_id 1 の行の voucher_no（0）が伝票番号の範囲（1〜999999999999）に"
                     "ありません。"
            << true;
        QTest::newRow("voucher number as text")
            << info_table + "INSERT INTO entry_info VALUES (1, 1, '一', NULL)"
            << failed
                   + "entry_info テーブルの entry_id 1 の行の voucher_no（一）が伝票番号の範囲（1〜999999999999）に"
                     "ありません。"
            << true;
        // The largest 64-bit integer: a valid INTEGER for SQLite, but far above the limit of
        // twelve digits. Adding one to it for the next number would overflow.
        QTest::newRow("voucher number too large")
            << info_table + "INSERT INTO entry_info VALUES (1, 1, 9223372036854775807, NULL)"
            << failed
                   + "entry_info テーブルの entry_id 1 の行の voucher_no（9223372036854775807）が伝票番号の範囲"
                     "（1〜999999999999）にありません。"
            << true;
        QTest::newRow("partner that is not text")
            << info_table + "INSERT INTO entry_info VALUES (1, 1, 1, X'4A41')"
            << failed + "entry_info テーブルの entry_id 1 の行の partner が文字列ではありません。" << true;
        // The base file has no entry 2, and its row still counts: repeated numbers are looked for
        // in all rows, including those of entries that the file does not hold.
        QTest::newRow("voucher number taken twice")
            << info_table + "INSERT INTO entry_info VALUES (1, 1, 3, NULL), (2, 1, 3, NULL)"
            << failed + "entry_info テーブルの entry_id 2 の行の voucher_no 3 は別の仕訳の伝票番号と重複しています。"
            << true;
        // The first row at fault in entry_id order is named, whichever the fault.
        QTest::newRow("voucher number taken twice, out of order")
            << info_table + "INSERT INTO entry_info VALUES (5, 1, 2, NULL), (1, 1, 7, NULL), (3, 1, 2, NULL)"
            << failed + "entry_info テーブルの entry_id 5 の行の voucher_no 2 は別の仕訳の伝票番号と重複しています。"
            << true;
        // In entry_id order the numbers run 5, 9, 5, so the repetition at entry 3 is the first
        // fault. The zero and the second row for entry 4 come later and are not reported.
        QTest::newRow("voucher number taken twice before another fault")
            << info_table
                   + "INSERT INTO entry_info VALUES (1, 1, 5, NULL), (2, 1, 9, NULL), (3, 1, 5, NULL), "
                     "(4, 1, 0, NULL), (4, 1, 6, NULL)"
            << failed + "entry_info テーブルの entry_id 3 の行の voucher_no 5 は別の仕訳の伝票番号と重複しています。"
            << true;
        // Entry 2 has two rows, the first of which repeats number 4. That one is reached first, so
        // the repeated number is reported and not the repeated entry.
        QTest::newRow("another fault before the number taken twice")
            << info_table + "INSERT INTO entry_info VALUES (1, 1, 4, NULL), (2, 1, 4, 'A'), (2, 1, 8, NULL)"
            << failed + "entry_info テーブルの entry_id 2 の行の voucher_no 4 は別の仕訳の伝票番号と重複しています。"
            << true;
        // The voucher numbers are checked while the journal is copied; a line at fault is
        // still the one named.
        QTest::newRow("a line at fault and a voucher number out of range")
            << info_table
                   + "INSERT INTO entry_info VALUES (1, 1, 0, NULL);"
                     "UPDATE journal_details SET type = NULL WHERE id = 2"
            << failed + "journal_details テーブルの id 2 の行に type がありません。" << true;
        // Both numbers are valid and different; what is wrong is that entry 1 would have two of
        // them.
        QTest::newRow("entry numbered twice")
            << info_table + "INSERT INTO entry_info VALUES (1, 1, 1, NULL), (1, 1, 2, NULL)"
            << failed + "entry_info テーブルに entry_id 1 の行が複数あります。" << true;
        // 0 is allowed for the counter and -1 is just below it.
        QTest::newRow("negative counter")
            << "CREATE TABLE voucher_counters (book_id INTEGER, last_no INTEGER);"
               "INSERT INTO voucher_counters VALUES (1, -1)"
            << failed
                   + "voucher_counters テーブルの book_id 1 の行の last_no（-1）が伝票番号の範囲（0〜999999999999）に"
                     "ありません。"
            << true;
        // The view would deliver perfectly good rows. It is refused for being a view, and that is
        // checked before the book's name is read.
        QTest::newRow("view in place of the voucher table")
            << "CREATE VIEW entry_info AS SELECT id AS entry_id, 1 AS book_id, id AS voucher_no, NULL AS partner "
               "FROM journal_entries"
            << failed + "ファイルの entry_info は通常のテーブルではありません。" << false;
        QTest::newRow("view in place of a table")
            << "ALTER TABLE accounts RENAME TO accounts_data;"
               "CREATE VIEW accounts AS SELECT * FROM accounts_data"
            << failed + "ファイルの accounts は通常のテーブルではありません。" << false;

        // A generated column computes an expression of the file's own on every read, so
        // that a few bytes of file can grow the application database by megabytes.
        QTest::newRow("generated column read by the import")
            << "ALTER TABLE accounts RENAME TO old_accounts;"
               "CREATE TABLE accounts (id INTEGER PRIMARY KEY, book_id INTEGER, code INTEGER, name TEXT, "
               "  category TEXT, subcategory TEXT GENERATED ALWAYS AS (printf('%.*c', 1000, 'x')));"
               "INSERT INTO accounts (id, book_id, code, name, category) "
               "  SELECT id, book_id, code, name, category FROM old_accounts"
            << failed + "accounts テーブルに生成列があるため読み込めません。" << false;
        // Refused although the value lies ready in the file and would not have to be computed when
        // read.
        QTest::newRow("stored generated column")
            << "ALTER TABLE journal_details RENAME TO old_details;"
               "CREATE TABLE journal_details (id INTEGER PRIMARY KEY, entry_id INTEGER, account_id INTEGER, "
               "  type TEXT, amount INTEGER GENERATED ALWAYS AS (500) STORED);"
               "INSERT INTO journal_details (id, entry_id, account_id, type) "
               "  SELECT id, entry_id, account_id, type FROM old_details"
            << failed + "journal_details テーブルに生成列があるため読み込めません。" << false;
        // The import has no use for this column, yet the table is refused: the rule applies to the
        // table and not to the columns read.
        QTest::newRow("generated column the import does not read")
            << "ALTER TABLE journal_entries ADD COLUMN memo TEXT GENERATED ALWAYS AS (zeroblob(1000))"
            << failed + "journal_entries テーブルに生成列があるため読み込めません。" << false;
        QTest::newRow("generated column in the books table")
            << "ALTER TABLE books ADD COLUMN label TEXT GENERATED ALWAYS AS (upper(name))"
            << failed + "books テーブルに生成列があるため読み込めません。" << false;

        // A default is given to every row stored before its column was added: a long one
        // multiplies a few bytes of file by the table's rows, an expression computes them.
        const QString long_text = QString(101, u'x');
        // The table is rebuilt without the description column, filled, and only then given the
        // column, so its existing row takes the value from the default. The text has 101
        // characters, one more than allowed.
        QTest::newRow("long default of a column added after the rows")
            << "ALTER TABLE journal_entries RENAME TO old_entries;"
               "CREATE TABLE journal_entries (id INTEGER PRIMARY KEY, book_id INTEGER, entry_date TEXT, "
               "  created_at TEXT);"
               "INSERT INTO journal_entries SELECT id, book_id, entry_date, created_at FROM old_entries;"
               "ALTER TABLE journal_entries ADD COLUMN description TEXT DEFAULT '"
                   + long_text + "'"
            << failed
                   + "journal_entries テーブルの列 description "
                     "の既定値（DEFAULT）が長すぎる（100文字まで）ため読み込めません。"
            << false;
        // The blob is just 51 bytes long, but takes 102 hexadecimal digits to write. It is refused
        // all the same, so the limit of 100 applies to the default as written and not to the
        // resulting value.
        QTest::newRow("long default of a rule's words")
            << "CREATE TABLE import_rules (id INTEGER PRIMARY KEY, book_id INTEGER, account_id INTEGER);"
               "INSERT INTO import_rules VALUES (1, 1, 2);"
               "ALTER TABLE import_rules ADD COLUMN words TEXT DEFAULT X'"
                   + QString(102, u'A') + "'"
            << failed
                   + "import_rules テーブルの列 words の既定値（DEFAULT）が長すぎる（100文字まで）ため読み込めません。"
            << false;
        // The result would be a mere 20 characters. What rules it out is that it is computed, not
        // how long it is.
        QTest::newRow("default computed by an expression")
            << "ALTER TABLE accounts RENAME TO old_accounts;"
               "CREATE TABLE accounts (id INTEGER PRIMARY KEY, book_id INTEGER, code INTEGER, name TEXT, "
               "  category TEXT, subcategory TEXT DEFAULT (hex(zeroblob(10))));"
               "INSERT INTO accounts SELECT * FROM old_accounts"
            << failed + "accounts テーブルの列 subcategory の既定値（DEFAULT）が定数ではないため読み込めません。"
            << false;

        // Values longer than anything the program writes are refused before any is read.
        QTest::newRow("long bank name")
            << "CREATE TABLE import_mappings (book_id INTEGER, bank_name TEXT, layout TEXT, header_rows INTEGER, "
               "  date_column INTEGER, description_column INTEGER, deposit_column INTEGER, "
               "  withdrawal_column INTEGER, balance_column INTEGER);"
               "INSERT INTO import_mappings VALUES (1, printf('%.*c', 1001, 'b'), 'columns', 0, 0, 1, 2, 3, 4)"
            << failed + "import_mappings テーブルの bank_name " + QString(40, u'b')
                   + "… の行の bank_name が長すぎます（1000文字まで）。"
            << false;
        // One character over the limit of 10000. The length is checked before the question is
        // asked, unlike the type of a value.
        QTest::newRow("long description")
            << "UPDATE journal_entries SET description = printf('%.*c', 10001, 'd')"
            << failed + "journal_entries テーブルの id 1 の行の description が長すぎます（10000文字まで）。" << false;
        QTest::newRow("long type") << "UPDATE journal_details SET type = printf('%.*c', 101, 'x') WHERE id = 2"
                                   << failed
                                          + "journal_details テーブルの id 2 の行の type が長すぎます（100文字まで）。"
                                   << false;
        // Amounts have no length check of their own here: a text of 1000 characters is refused as
        // not being an integer, which happens during the copy and so after the question.
        QTest::newRow("long amount as text")
            << "UPDATE journal_details SET amount = printf('%.*c', 1000, 'x') WHERE id = 2"
            << failed + "journal_details テーブルの id 2 の行の amount が整数ではありません。" << true;
        // A code, in contrast, is refused for its length and before the question. 101 bytes is one
        // over the limit.
        QTest::newRow("long code as blob")
            << "UPDATE accounts SET code = zeroblob(101) WHERE id = 2"
            << failed + "accounts テーブルの id 2 の行の code が長すぎます（100文字まで）。" << false;
        QTest::newRow("long rule words")
            << "CREATE TABLE import_rules (id INTEGER PRIMARY KEY, book_id INTEGER, words TEXT, account_id INTEGER);"
               "INSERT INTO import_rules VALUES (7, 1, zeroblob(10001), 2)"
            << failed + "import_rules テーブルの id 7 の行の words が長すぎます（10000文字まで）。" << false;
        // The lines of a recorded version are kept in one text, hence the much higher limit of
        // 1000000, exceeded here by one.
        QTest::newRow("long lines of a version")
            << "CREATE TABLE entry_versions (id INTEGER PRIMARY KEY, book_id INTEGER, entry_id INTEGER, change TEXT, "
               "  changed_at TEXT, entry_date TEXT, description TEXT, created_at TEXT, lines TEXT, "
               "  voucher_no INTEGER, partner TEXT);"
               "INSERT INTO entry_versions VALUES (3, 1, 1, 'edit', '2024-01-06 10:00:00', '2024-01-05', NULL, "
               "  NULL, printf('%.*c', 1000001, 'l'), NULL, NULL)"
            << failed + "entry_versions テーブルの id 3 の行の lines が長すぎます（1000000文字まで）。" << false;

        // Bytes that are not text are shown escaped, so the message is whole.
        QTest::newRow("id of a NUL and a byte that is not UTF-8")
            << "ALTER TABLE journal_entries RENAME TO old_entries;"
               "CREATE TABLE journal_entries (id, book_id INTEGER, entry_date TEXT, description TEXT);"
               "INSERT INTO journal_entries SELECT id, book_id, entry_date, description FROM old_entries;"
               "INSERT INTO journal_entries VALUES (X'00FF', 1, '2024-01-06', 'a'), (X'00FF', 1, '2024-01-07', 'b')"
            << failed + "journal_entries テーブルに id \\x00\\xFF の行が複数あります。" << true;
        // The type holds a NUL and a byte that is not UTF-8. Were the NUL taken as the end of the
        // string, the message would show just the first letter; both bytes must appear as escapes
        // with the letters in between intact.
        QTest::newRow("value with a NUL")
            << "CREATE TABLE entry_templates (id INTEGER PRIMARY KEY, book_id INTEGER, name TEXT, description TEXT);"
               "CREATE TABLE entry_template_lines (id INTEGER PRIMARY KEY, template_id INTEGER, account_id INTEGER, "
               "  type TEXT, amount INTEGER);"
               "INSERT INTO entry_templates VALUES (1, 1, '売上', NULL);"
               "INSERT INTO entry_template_lines VALUES (4, 1, 1, CAST(X'64006562FF' AS TEXT), NULL)"
            << failed
                   + "entry_template_lines テーブルの id 4 の行の type「d\\x00eb\\xFF」は debit でも credit "
                     "でもありません。"
            << true;
        // The marker makes the test overwrite part of a valid file. The header remains intact, so
        // the file opens and the damage is met on reading.
        QTest::newRow("damaged file")
            << "corrupt:" << failed + "ファイルが壊れているため読み込めません。（database disk image is malformed）"
            << false;

        // Filled with the layout number found in the file. The tests derive the numbers from
        // SCHEMA_VERSION, so they need no change when the layout moves on.
        const QString newer =
            QStringLiteral("この帳簿ファイルは新しい版のTeverinで作成されたため読み込めません（形式 %1）。");
        QTest::newRow("next layout") << QStringLiteral("PRAGMA user_version = %1").arg(SCHEMA_VERSION + 1)
                                     << failed + newer.arg(SCHEMA_VERSION + 1) << false;
        // The largest value the 32-bit user_version can hold, to rule out an overflow in the
        // comparison.
        QTest::newRow("largest layout number")
            << "PRAGMA user_version = 2147483647" << failed + newer.arg(2147483647) << false;
        // Below every known layout rather than above, so the message does not speak of a newer
        // program.
        QTest::newRow("negative layout number")
            << "PRAGMA user_version = -1" << failed + "この帳簿ファイルの形式（-1）は読み込めません。" << false;

        // Opening any of these could wait for ever for a writer that never comes.
        const QString irregular = failed + "通常のファイルではないため開けません。";
        QTest::newRow("folder") << "folder:" << irregular << false;
#ifdef Q_OS_UNIX
        QTest::newRow("FIFO") << "fifo:" << irregular << false;
        QTest::newRow("link to a FIFO") << "fifo-link:" << irregular << false;
        // Here the book file is a regular one; it is the file beside it that has to be examined
        // before SQLite opens it.
        QTest::newRow("FIFO in place of the rollback journal") << "fifo-journal:" << irregular << false;
#endif
    }

    // Runs every refused file twice, once without and once with a book of the file's name. The
    // second pass shows that a book the user had agreed to replace survives when the file fails
    // after the question.
    void refused_files_change_nothing()
    {
        QFETCH(QString, extra);
        QFETCH(QString, message);
        QFETCH(bool, read_name);
        for (const bool replace : {false, true}) {
            // A fresh database for each pass, so the second does not start from what the first
            // left.
            TempBook db;
            QString target = db.file_in_dir(QStringLiteral("file.accbook"));
            if (extra == QLatin1String("app:")) {
                target = db.path;
            } else if (extra == QLatin1String("folder:")) {
                QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("file.accbook")));
            } else if (extra.startsWith(QLatin1String("fifo"))) {
                QVERIFY(make_fifo(extra, target));
            } else if (extra == QLatin1String("corrupt:")) {
                make_loose_book_file(target, {});
                // The accounts table's page (the third) torn: its header says nothing SQLite knows.
                QFile file(target);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // SQLite numbers pages from 1, and with 4096-byte pages the tables take them in
                // order of creation: the schema is on page 1, books on page 2, accounts on page 3.
                // Page 3 starts at byte 2 * 4096 = 8192. Changing the base file's first tables
                // would move the damage elsewhere.
                QVERIFY(file.seek(2 * 4096));
                file.write(QByteArray(16, '\xEE'));
            } else if (extra.startsWith(QLatin1String("text:"))) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Drops the five characters of "text:" and writes the rest as it is.
                file.write(extra.mid(5).toUtf8());
            } else {
                // The added semicolon ends fragments that do not end in one; after one that does,
                // it is an empty statement without effect.
                make_loose_book_file(target, extra + u';');
            }
            if (replace) {
                const qint64 existing = db.add_book_with_chart(file_book_name);
                db.add_entry(existing, QStringLiteral("2020-01-01"), QStringLiteral("残るべき仕訳"),
                             {{"debit", 101, 1}, {"credit", 401, 1}});
            }
            App app(db.path);
            // Taken when the book to be replaced is already there and the App has been built,
            // since both change the database.
            const QStringList before = database_snapshot(db);
            FakeDialogs fake;
            fake.answer_file(target);
            // A Yes is queued just where the question is expected. Together with the check for no
            // pending answers below, this shows that the question was asked exactly in the cases
            // that declare it.
            if (replace && read_name)
                fake.answer_yes_no(true);
            app.open_book_button->click();
            QCOMPARE(fake.summary().last(), message);
            QCOMPARE(fake.calls.last().owner, &app);
            QCOMPARE(fake.pending_answers(), 0);
            QCOMPARE(database_snapshot(db), before);
            QCOMPARE(app.current_book_id, BookId(1));
            // The book list must not have gained an entry for the refused file nor lost the one
            // for the book that was to be replaced.
            QCOMPARE(app.book_selection_combo->count(), replace ? 2 : 1);
        }
    }

    // SQLite's English comes after a sentence saying what it means for the file; the
    // program's own refusals, and a reference the open's rows leave dangling, stay as they are.
    void failures_are_explained_data()
    {
        // An SQLite result code, plain or extended. No SQLite code is negative, so -1 is free to
        // mark the program's own refusals.
        QTest::addColumn<int>("code"); // -1: the program's own refusal
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read-only") << SQLITE_READONLY << "attempt to write a readonly database"
                                   << "読み取り専用の場所にあるか書き込みが許されていないため、処理を続けられません。"
                                      "（attempt to write a readonly database）";
        // An extended code carries the plain one in its low byte. This row and the read error
        // below show that extended codes get the sentence of their family.
        QTest::newRow("read-only, moved") << SQLITE_READONLY_DBMOVED << "attempt to write a readonly database"
                                          << "読み取り専用の場所にあるか書き込みが許されていないため、"
                                             "処理を続けられません。（attempt to write a readonly database）";
        QTest::newRow("disk full")
            << SQLITE_FULL << "database or disk is full"
            << "ディスクの空きが足りないため、読み込みを完了できません。（database or disk is full）";
        QTest::newRow("read error") << SQLITE_IOERR_READ << "disk I/O error"
                                    << "ファイルの読み書き中にエラーが起きたため、読み込みを完了できません。"
                                       "（disk I/O error）";
        QTest::newRow("busy") << SQLITE_BUSY << "database is locked"
                              << "ファイルかデータベースを他のプログラムが使っているため、読み込めません。"
                                 "（database is locked）";
        QTest::newRow("too big") << SQLITE_TOOBIG << "string or blob too big"
                                 << "ファイルに大きすぎる値があるため読み込めません。（string or blob too big）";
        QTest::newRow("cannot open") << SQLITE_CANTOPEN << "unable to open database file"
                                     << "ファイルを開けません。場所と名前、読み取りの権限を確かめてください。"
                                        "（unable to open database file）";
        QTest::newRow("type mismatch")
            << SQLITE_MISMATCH << "datatype mismatch"
            << "ファイルの値の型が帳簿の列に合わないため読み込めません。（datatype mismatch）";
        // SQLITE_ERROR covers many unrelated failures, so the code alone cannot select a sentence.
        // This row, the schema format and "interrupted" share it and differ in the English text,
        // and the last one is passed on unexplained.
        QTest::newRow("unknown collation")
            << SQLITE_ERROR << "no such collation sequence: foo"
            << "ファイルのテーブルがこのプログラムにない並べ方（照合順序）を使っているため読み込めません。"
               "（no such collation sequence: foo）";
        QTest::newRow("schema format") << SQLITE_ERROR << "unsupported file format"
                                       << "このプログラムのSQLiteでは読めない形式のファイルのため読み込めません。"
                                          "（unsupported file format）";
        // An extended code of the constraint family, which for a unique rule does get an
        // explanation. This one must come out bare, because the tests on dangling references
        // expect exactly this text.
        QTest::newRow("dangling reference") << SQLITE_CONSTRAINT_FOREIGNKEY << "FOREIGN KEY constraint failed"
                                            << "FOREIGN KEY constraint failed";
        QTest::newRow("other SQL error") << SQLITE_ERROR << "interrupted"
                                         << "interrupted";
        QTest::newRow("the program's refusal") << -1 << "通常のファイルではないため開けません。"
                                               << "通常のファイルではないため開けません。";
    }

    // Feeds the errors straight into the function that words them, since a full disk or a read
    // error is hard to bring about for real.
    void failures_are_explained()
    {
        QFETCH(int, code);
        QFETCH(QString, english);
        QFETCH(QString, shown);
        if (code < 0)
            QCOMPARE(book_file_error_text(BookFileRefusal(english)), shown);
        else
            QCOMPARE(book_file_error_text(SQLite::Exception(english.toStdString(), code)), shown);
    }

    // A book file is only read: nothing appears beside it, in a writable folder or on
    // read-only media, also for a file in WAL mode (for which a reader normally creates
    // -wal and -shm files, and cannot when the folder is read-only). Side files an earlier
    // reader left there stay as they were.
    void opening_leaves_nothing_beside_the_file_data()
    {
        // `wal` puts the file into WAL mode; the other columns vary the folder, the name, the path
        // used and the side files already present.
        QTest::addColumn<bool>("wal");
        QTest::addColumn<bool>("read_only_folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("through_link");       // opened through a link in another folder
        QTest::addColumn<QStringList>("left_beside"); // by an earlier reader: "-wal" (empty), "-shm"

        const QString plain = QStringLiteral("帳簿.accbook");
        const QStringList none;
        // Listed with -shm first because folder_names sorts by name, and the expected list of
        // names is built in this order.
        const QStringList both = {"-shm", "-wal"};
        QTest::newRow("rollback journal") << false << false << plain << false << none;
        QTest::newRow("WAL") << true << false << plain << false << none;
        // '?', '#', '%' and '&' have a meaning of their own in a URI. If the path is handed to
        // SQLite as one, an unescaped '#' or '?' would cut the name short and %25 would turn into
        // a plain '%'.
        QTest::newRow("WAL, URI characters in the name")
            << true << false << QStringLiteral("a #?%25 b&.accbook") << false << none;
        // SQLite names side files after the file it opens, so both the folder of the link and that
        // of the file have to be watched.
        QTest::newRow("WAL, through a link") << true << false << plain << true << none;
        QTest::newRow("WAL, an empty -wal left") << true << false << plain << false << QStringList({"-wal"});
        QTest::newRow("WAL, a -shm left") << true << false << plain << false << QStringList({"-shm"});
        QTest::newRow("WAL, both left") << true << false << plain << false << both;
        QTest::newRow("rollback journal, read-only folder") << false << true << plain << false << none;
        QTest::newRow("WAL, read-only folder") << true << true << plain << false << none;
        QTest::newRow("WAL, read-only folder, both left") << true << true << plain << false << both;
    }

    // Prepares a file and its surroundings, takes names and digests, imports directly and
    // compares. The order at the end matters: the thread's rights and the folder's permissions are
    // restored before anything is checked, as a failing check returns at once.
    void opening_leaves_nothing_beside_the_file()
    {
        QFETCH(bool, wal);
        QFETCH(bool, read_only_folder);
        QFETCH(QString, name);
        QFETCH(bool, through_link);
        QFETCH(QStringList, left_beside);
        TempBook db;
        // The book file gets a folder of its own, so that its permissions can be changed without
        // touching the one the application database is in.
        QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("media")));
        const QString folder = db.file_in_dir(QStringLiteral("media"));
        const QString file = QDir(folder).filePath(name);
        make_loose_book_file(file, {});
        if (wal) {
            SQLite::Database connection(file.toStdString(), SQLite::OPEN_READWRITE);
            QCOMPARE(connection.execAndGet("PRAGMA journal_mode = WAL").getString(), std::string("wal"));
        } // the last connection's close empties the WAL into the file and removes it
        // The reader is closed at the end of the inner block, before the side files that the case
        // does not want are removed. Being read-only, it cannot tidy them away itself when it
        // closes.
        if (!left_beside.isEmpty()) {
            {
                // A reader of a file in WAL mode creates both and leaves them behind.
                SQLite::Database reader(file.toStdString(), SQLite::OPEN_READONLY);
                // SQLite does not touch the file until the first statement, so opening alone would
                // not create the side files.
                reader.execAndGet("SELECT COUNT(*) FROM accounts");
            }
            for (const char* suffix : {"-wal", "-shm"}) {
                if (!left_beside.contains(QLatin1String(suffix)))
                    QVERIFY(QFile::remove(file + QLatin1String(suffix)));
            }
        }
        QStringList present = {name};
        for (const QString& suffix : left_beside)
            present.append(name + suffix);
        // Checks the setup itself: exactly the intended side files are there before the import
        // starts.
        QCOMPARE(folder_names(folder), present);
        QString target = file;
        if (through_link) {
            target = db.file_in_dir(QStringLiteral("link.accbook"));
            QVERIFY(QFile::link(file, target));
        }
        // Also taken for the read-only cases, where it must happen while nothing has been
        // restricted yet.
        const QByteArray digest = file_digest(file);
        QList<QByteArray> digests;
        for (const QString& each : present)
            digests.append(file_digest(QDir(folder).filePath(each)));
        const QStringList before = folder_names(db.dir());

        // Kept for restoring: the files in a folder without write permission could not be deleted
        // when the temporary directory is cleaned up.
        const QFile::Permissions permissions = QFile::permissions(folder);
        // An optional, so that the guard exists just for the read-only cases and can be ended
        // before the function returns.
        std::optional<WithoutFolderOverride> without_override;
        if (read_only_folder) {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            without_override.emplace();
            // The test means something only if writing really fails. Should this user still be
            // able to create a file, the probe is removed, everything is restored and the row is
            // skipped instead of passing for the wrong reason.
            QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                without_override.reset();
                QFile::setPermissions(folder, permissions);
                QSKIP("this user can write into a folder without write permission");
            }
        }
        // No function for the overwrite question is given, as the database has no book of the
        // file's name.
        const auto imported = import_book_file(db.path, target, {});
        without_override.reset();
        QVERIFY(QFile::setPermissions(folder, permissions));

        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        // The temporary database starts with book 1, so the first import becomes book 2.
        QCOMPARE(book_content(db.path, 2), loose_book_content);
        QCOMPARE(folder_names(folder), present);
        // The folder of the application database may not keep a working copy or side file either.
        QCOMPARE(folder_names(db.dir()), before);
        QCOMPARE(file_digest(file), digest);
        // The side files an earlier reader left are not written either.
        for (qsizetype i = 0; i < present.size(); ++i)
            QVERIFY2(file_digest(QDir(folder).filePath(present.at(i))) == digests.at(i), qPrintable(present.at(i)));
    }

    // Rows a writer has committed to the -wal file and not yet into the file itself are
    // part of the book: while the writer has the file open, and after it stopped without
    // moving them into the file (the -wal left alone, without its -shm), also in a
    // read-only folder. The folder is left byte for byte as it was: nothing created,
    // nothing moved from the -wal into the file.
    void opening_reads_a_wal_with_content_data()
    {
        // Decides whether the original is opened with its writer still connected, or a copy that
        // no connection has ever had open.
        QTest::addColumn<bool>("writer_open");
        QTest::addColumn<bool>("read_only_folder");
        QTest::addColumn<bool>("rollback_header"); // the file's header says rollback journal
        QTest::newRow("writer open") << true << false << false;
        QTest::newRow("writer gone, -wal left") << false << false << false;
        QTest::newRow("writer gone, -wal left, read-only folder") << false << true << false;
        // SQLite reads a -wal beside any file, whatever its header says.
        QTest::newRow("-wal left beside a file of the rollback journal") << false << false << true;
    }

    // Brings about a -wal with committed rows that the main file lacks, imports the book and
    // checks both the rows and the untouched folder.
    void opening_reads_a_wal_with_content()
    {
        QFETCH(bool, writer_open);
        QFETCH(bool, read_only_folder);
        QFETCH(bool, rollback_header);
        TempBook db;
        QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("media")));
        QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("written")));
        const QString folder = db.file_in_dir(QStringLiteral("media"));
        const QString written = QDir(db.file_in_dir(QStringLiteral("written"))).filePath(QStringLiteral("wal.accbook"));
        // The switch to WAL is stored in the file itself, so connections opened later use it
        // without being told.
        make_loose_book_file(written, QStringLiteral("PRAGMA journal_mode = WAL"));
        // Held in an optional because it has to outlive the copying and, in the first case, the
        // import as well. Closing it moves the -wal into the file and deletes it, which would
        // remove what is being tested.
        std::optional<SQLite::Database> writer(std::in_place, written.toStdString(), SQLite::OPEN_READWRITE);
        // With automatic checkpoints off, SQLite leaves the new rows in the -wal. Entry 2 and its
        // line are thus missing from the main file, and a reader that ignored the -wal would
        // return just the base rows.
        writer->exec("PRAGMA wal_autocheckpoint = 0;"
                     "INSERT INTO journal_entries VALUES (2, 1, '2024-02-01', 'WALのみ', NULL);"
                     "INSERT INTO journal_details VALUES (3, 2, 2, 'credit', 7)");
        // Makes sure that the rows are really waiting in the -wal before the import is tried.
        QVERIFY(QFileInfo(written + QStringLiteral("-wal")).size() > 0);
        QString target = written;
        if (!writer_open) {
            // What a writer that stopped at once leaves: the file and its -wal.
            target = QDir(folder).filePath(QStringLiteral("wal.accbook"));
            // Copied while the writer is still connected, and the writer closed afterwards, for
            // closing it first would leave no -wal to copy. The -shm is left out on purpose.
            QVERIFY(QFile::copy(written, target));
            QVERIFY(QFile::copy(written + QStringLiteral("-wal"), target + QStringLiteral("-wal")));
            writer.reset();
        }
        if (rollback_header) {
            QFile header(target);
            QVERIFY(header.open(QIODevice::ReadWrite));
            // Bytes 18 and 19 of an SQLite file give the format for writing and for reading, where
            // 1 means rollback journal and 2 means WAL. Setting both to 1 makes the header
            // contradict the -wal lying beside the file.
            QVERIFY(header.seek(18));
            QCOMPARE(header.write("\x01\x01", 2), qint64(2));
        }
        // The folder differs by case: the writer's own while it is connected, otherwise the one
        // with the copies.
        const QString beside = QFileInfo(target).absolutePath();
        // With the writer connected the list includes its -shm, so the import may not change that
        // file's bytes either.
        const QStringList names = folder_names(beside);
        QList<QByteArray> digests;
        for (const QString& name : names)
            digests.append(file_digest(QDir(beside).filePath(name)));

        const QFile::Permissions permissions = QFile::permissions(beside);
        std::optional<WithoutFolderOverride> without_override;
        if (read_only_folder) {
            QVERIFY(QFile::setPermissions(beside, QFile::ReadOwner | QFile::ExeOwner));
            without_override.emplace();
            QFile probe(QDir(beside).filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                without_override.reset();
                QFile::setPermissions(beside, permissions);
                QSKIP("this user can write into a folder without write permission");
            }
        }
        const auto imported = import_book_file(db.path, target, {});
        without_override.reset();
        QVERIFY(QFile::setPermissions(beside, permissions));

        QVERIFY2(imported, qPrintable(imported.error()));
        // The base rows come from the file and the last line from the -wal: 7 credited to account
        // 2, which is code 401.
        QCOMPARE(book_content(db.path, 2),
                 loose_book_content + QStringList({"entry|2|2024-02-01|WALのみ|401|credit|7"}));
        QCOMPARE(folder_names(beside), names);
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY2(file_digest(QDir(beside).filePath(names.at(i))) == digests.at(i), qPrintable(names.at(i)));
    }

    // A rollback journal a writer left when it stopped mid-way is honoured: the book is read
    // as last committed, and the file and its journal stay byte for byte as they were (a
    // reader of the file itself could not roll it back, and refused it as read-only).
    void opening_rolls_back_a_journal_left_behind()
    {
        TempBook db;
        QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("media")));
        QVERIFY(QDir(db.dir()).mkdir(QStringLiteral("written")));
        const QString written = QDir(db.file_in_dir(QStringLiteral("written"))).filePath(QStringLiteral("b.accbook"));
        // 200 rows of 1000 bytes fill far more pages than the writer's cache may hold, which
        // forces changed pages out to the file early.
        make_loose_book_file(written, QStringLiteral("CREATE TABLE filler (x);"
                                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                     "WHERE i < 200) INSERT INTO filler SELECT zeroblob(1000) FROM n"));
        const QString target = QDir(db.file_in_dir(QStringLiteral("media"))).filePath(QStringLiteral("b.accbook"));
        {
            SQLite::Database writer(written.toStdString(), SQLite::OPEN_READWRITE);
            // A small cache makes the writer move changed pages into the file before the commit.
            writer.exec("PRAGMA cache_size = 1; BEGIN; UPDATE journal_entries SET description = '書きかけ';"
                        "UPDATE filler SET x = zeroblob(1001)");
            // A journal with content is what tells a reader that the file may hold an unfinished
            // change.
            QVERIFY(QFileInfo(written + QStringLiteral("-journal")).size() > 0);
            // Both copies are made before the ROLLBACK, while the file and the journal belong
            // together. What the writer does to its own files afterwards no longer matters to
            // them.
            QVERIFY(QFile::copy(written, target));
            QVERIFY(QFile::copy(written + QStringLiteral("-journal"), target + QStringLiteral("-journal")));
            writer.exec("ROLLBACK");
        }
        const QString folder = QFileInfo(target).absolutePath();
        const QStringList names = folder_names(folder);
        // Exactly two names, so the later comparison also shows that the journal was not deleted,
        // which a normal rollback by SQLite would do.
        QCOMPARE(names, QStringList({"b.accbook", "b.accbook-journal"}));
        QList<QByteArray> digests;
        for (const QString& name : names)
            digests.append(file_digest(QDir(folder).filePath(name)));

        const auto imported = import_book_file(db.path, target, {});
        QVERIFY2(imported, qPrintable(imported.error()));
        // The description is still 販売 and not the text of the open transaction, so the journal was
        // applied to what was read.
        QCOMPARE(book_content(db.path, 2), loose_book_content);
        QCOMPARE(folder_names(folder), names);
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY2(file_digest(QDir(folder).filePath(names.at(i))) == digests.at(i), qPrintable(names.at(i)));
    }

    // The temporary file beside the target has a short name of its own, so a target name
    // near the file system's 255-byte limit saves; what a killed save left in that folder
    // is removed, nothing else.
    void save_uses_a_short_temporary_name()
    {
        TempBook db;
        // The character takes three bytes in UTF-8, so the name has 80 * 3 + 8 = 248 bytes.
        // Appending even "-journal" would give 256, one more than the limit.
        const QString name = QString(80, QChar(0x5E33)) + QStringLiteral(".accbook");
        QCOMPARE(name.toUtf8().size(), 248);
        // The pattern is a dot, the prefix, eight lowercase hexadecimal digits and ".tmp", with or
        // without "-journal" after it.
        const QStringList leftovers = {".teverin-save-0123abcd.tmp", ".teverin-save-0123abcd.tmp-journal",
                                       ".teverin-save-ffffffff.tmp"};
        // Near misses that must survive: something after the ending, capital digits, three digits
        // instead of eight, and no dot in front. They belong to the user as far as the save can
        // tell.
        const QStringList kept = {".teverin-save-0123abcd.tmp.bak", ".teverin-save-0123ABCD.tmp",
                                  ".teverin-save-123.tmp", "teverin-save-0123abcd.tmp"};
        for (const QString& file : leftovers + kept) {
            QFile leftover(db.file_in_dir(file));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("partial");
        }

        const QString target = db.file_in_dir(name);
        const Status saved = export_book_file(db.path, 1, QStringLiteral("長い名前"), target);
        QVERIFY2(saved, qPrintable(saved.error()));
        QCOMPARE(joined(query_rows(target, QStringLiteral("SELECT * FROM books"))), QStringList({"1|長い名前"}));
        QCOMPARE(book_content(target, 1), book_content(db.path, 1));
        // Holds none of the leftovers, and no new temporary file of this save either. Both lists
        // are sorted the same way before the comparison.
        QStringList expected = kept + QStringList({"accounting.db", name});
        expected.sort();
        QStringList names = folder_names(db.dir());
        names.sort();
        QCOMPARE(names, expected);
    }

    // Partners come in as the program stores them, whatever spaces the file keeps around
    // them; rows of entries the file does not hold are left out, and an entry the file
    // does not number gets the number after the highest the book keeps.
    void file_partners_stored_as_typed_data()
    {
        // `partner` is a complete SQL literal with its quotes, pasted into the INSERT, so that
        // NULL can be given as well.
        QTest::addColumn<QString>("partner");
        // The text NULL stands for a missing partner; the query below produces it with COALESCE.
        QTest::addColumn<QString>("stored");
        // The full-width letters stay as they are: spaces around the name are removed, its
        // characters are not converted.
        QTest::newRow("as typed") << "'ＪＡ南'"
                                  << "ＪＡ南";
        QTest::newRow("spaces around") << "'  JA北 '"
                                       << "JA北";
        QTest::newRow("ideographic spaces around") << "'　JA北　'"
                                                   << "JA北";
        // Nothing is left after trimming, and the result is stored as no partner and not as an
        // empty one. The empty text below is treated alike.
        QTest::newRow("spaces only") << "'　 '"
                                     << "NULL";
        QTest::newRow("empty") << "''"
                               << "NULL";
        QTest::newRow("none") << "NULL"
                              << "NULL";
    }

    // Entry 1 has voucher number 7 and the partner under test, entry 2 has no row, and the row
    // with number 8 names entry 99, which does not exist.
    void file_partners_stored_as_typed()
    {
        QFETCH(QString, partner);
        QFETCH(QString, stored);
        TempBook db;
        const QString target = db.file_in_dir(QStringLiteral("partners.accbook"));
        make_loose_book_file(target,
                             QStringLiteral("INSERT INTO journal_entries VALUES (2, 1, '2024-01-06', '仕入', NULL);"
                                            "CREATE TABLE entry_info (entry_id INTEGER, book_id INTEGER, "
                                            "  voucher_no INTEGER, partner);"
                                            "INSERT INTO entry_info VALUES (1, 1, 7, %1), (99, 1, 8, 'なし');")
                                 .arg(partner));
        const auto imported = import_book_file(db.path, target, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        // Entry 2 gets 8, one more than the 7 of entry 1. The 8 in the file does not stand in the
        // way, because its row is dropped with the missing entry 99; had it been counted, the
        // result would be 9.
        QCOMPARE(db.rows(QStringLiteral("SELECT e.description, i.voucher_no, COALESCE(i.partner, 'NULL') "
                                        "FROM journal_entries e JOIN entry_info i ON i.entry_id = e.id "
                                        "JOIN books b ON b.id = e.book_id WHERE b.name = ? ORDER BY e.id"),
                         {file_book_name}),
                 (QList<QStringList>{{QStringLiteral("販売"), QStringLiteral("7"), stored},
                                     {QStringLiteral("仕入"), QStringLiteral("8"), QStringLiteral("NULL")}}));
    }

    // The import stores entries and lines without updating the monthly totals line by
    // line and builds the imported book's totals once at the end: they must equal a full
    // scan, also where a sum is too large to hold, for dates that are not YYYY-MM-DD and
    // for a book replaced in the same transaction. Edits after the import keep them so.
    void imported_month_totals_equal_a_full_scan_data()
    {
        // More rows for the base file, chosen to make adding up by month difficult in one way or
        // another.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("replace");
        // January 2024 gets a second entry, the others fall into another month and another year. A
        // negative and a zero amount are included, as a month may have lines that add up to little
        // or nothing.
        QTest::newRow("months and years") << "INSERT INTO journal_entries VALUES (2, 1, '2024-01-31', 'a', NULL),"
                                             "  (3, 1, '2023-12-01', 'b', NULL), (4, 1, '2024-02-01', NULL, NULL);"
                                             "INSERT INTO journal_details VALUES (3, 2, 1, 'debit', 7),"
                                             "  (4, 2, 2, 'credit', 7), (5, 3, 2, 'debit', -3), (6, 4, 1, 'credit', 0)"
                                          << false;
        QTest::newRow("replacing a book of the same name")
            << "INSERT INTO journal_entries VALUES (2, 1, '2024-03-01', 'a', NULL);"
               "INSERT INTO journal_details VALUES (3, 2, 1, 'debit', 9), (4, 2, 2, 'credit', 9)"
            << true;
        // The January debits of account 101 are 500 plus twice the largest 64-bit integer, which
        // no integer column can hold. The credits of 401 come to a number that fits, 499 above the
        // smallest one, but adding -1 to the smallest before the 500 overflows on the way.
        QTest::newRow("sums too large to hold")
            << "INSERT INTO journal_entries VALUES (2, 1, '2024-01-20', 'a', NULL), (3, 1, '2024-01-21', 'b', NULL);"
               "INSERT INTO journal_details VALUES (3, 2, 1, 'debit', 9223372036854775807),"
               "  (4, 3, 1, 'debit', 9223372036854775807), (5, 3, 2, 'credit', -9223372036854775808),"
               "  (6, 2, 2, 'credit', -1)"
            << false;
        // Totals have to be kept by whatever the date holds, even an empty one. The line of type
        // memo is neither debit nor credit, and the one on account 99 is dropped by the import
        // before any adding up.
        QTest::newRow("dates that are not YYYY-MM-DD, lines of neither side, entries without lines")
            << "INSERT INTO journal_entries VALUES (2, 1, '2024/1/5', 'a', NULL), (3, 1, '', 'b', NULL),"
               "  (4, 1, '2024-1', NULL, NULL);"
               "INSERT INTO journal_details VALUES (3, 2, 1, 'memo', 5), (4, 3, 2, 'debit', 1),"
               "  (5, 3, 99, 'credit', 1)"
            << false;
        // Blobs and wide characters behave differently from plain text when a date is cut down to
        // its month or a type is compared, so the quick build and the full scan could easily
        // disagree on them.
        QTest::newRow("dates and types stored as bytes, dates of wide characters")
            << "INSERT INTO journal_entries VALUES (2, 1, X'323032342D30312D3035', 'a', NULL),"
               "  (3, 1, '２０２４年１月５日', 'b', NULL), (4, 1, X'323032342D30312D3036', NULL, NULL);"
               "INSERT INTO journal_details VALUES (3, 2, 1, 'debit', 5), (4, 2, 2, X'637265646974', 5),"
               "  (5, 3, 1, 'credit', 2), (6, 3, 2, 'debit', 2)"
            << false;
    }

    // Compares the stored totals with a full scan right after the import, then changes the
    // imported rows to show that the totals can still be updated from there.
    void imported_month_totals_equal_a_full_scan()
    {
        QFETCH(QString, extra);
        QFETCH(bool, replace);
        TempBook db;
        if (replace) {
            const qint64 existing = db.add_book_with_chart(file_book_name);
            db.add_entry(existing, QStringLiteral("2024-01-07"), QStringLiteral("置き換えられる"),
                         {{"debit", 101, 4}, {"credit", 401, 4}});
        }
        // Gives book 1 totals in the same month, so that mixing up books or rebuilding too much
        // would be noticed.
        db.add_entry(1, QStringLiteral("2024-01-07"), QStringLiteral("他の帳簿"), {{"debit", 101, 8}});
        const QString target = db.file_in_dir(QStringLiteral("totals.accbook"));
        make_loose_book_file(target, extra);
        const auto imported = import_book_file(db.path, target, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        // An empty text means that no difference was found.
        QCOMPARE(month_totals_mismatch(db.path), QString());
        const qint64 book =
            db.value(QStringLiteral("SELECT id FROM books WHERE name = ?"), {file_book_name}).toLongLong();
        // Without stored totals the comparison could pass for lack of anything to compare, so
        // there must be some.
        QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM book_month_entries WHERE book_id = ?"), {book}) > 0);
        // The triggers keep them after the import: an edit of every imported line and
        // entry, then the deletion of every entry.
        db.exec(QStringLiteral("UPDATE journal_details SET amount = 1 WHERE entry_id IN "
                               "(SELECT id FROM journal_entries WHERE book_id = ?)"),
                {book});
        // Moves every entry of the book to another month, which has to take the lines out of the
        // old totals and put them into the new ones.
        db.exec(QStringLiteral("UPDATE journal_entries SET entry_date = '2025-05-05' WHERE book_id = ?"), {book});
        db.exec(QStringLiteral("DELETE FROM journal_entries WHERE book_id = ?"), {book});
        // Rows for emptied months may remain, which is why only those still claiming entries are
        // counted.
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM book_month_entries WHERE book_id = ? AND entries > 0"),
                          {book}),
                 0);
    }

    // A file whose book will be the larger part of the journal has its lines, and their
    // voucher numbers, put in before their indexes are built; one beside a larger book
    // keeps them up row by row. Either way the database has the same indexes as before,
    // each holding exactly the rows of its table.
    void opening_keeps_the_indexes_data()
    {
        // The file holds 40 entries, so 3 existing ones make it the larger part and 60 the
        // smaller. -1 means that book 1 is deleted first, leaving just the book to be replaced.
        QTest::addColumn<int>("existing_entries"); // in the book 農業メイン帳簿
        QTest::addColumn<bool>("replace");         // a book of the file's name, of 3 entries
        QTest::newRow("beside a smaller book") << 3 << false;
        QTest::newRow("beside a larger book") << 60 << false;
        QTest::newRow("replacing the only book") << -1 << true;
        QTest::newRow("replacing one of two books") << 3 << true;
    }

    // Compares the index definitions before and after, has SQLite check the indexes against their
    // tables, and then queries through two of them.
    void opening_keeps_the_indexes()
    {
        QFETCH(int, existing_entries);
        QFETCH(bool, replace);
        TempBook db;
        if (existing_entries < 0)
            db.exec(QStringLiteral("DELETE FROM books"));
        // Runs no rounds for -1, so nothing is added to the deleted book.
        for (int i = 0; i < existing_entries; ++i)
            db.add_entry(1, QStringLiteral("2024-02-03"), QStringLiteral("前から"),
                         {{"debit", 101, i}, {"credit", 401, i}});
        if (replace) {
            const qint64 book = db.add_book_with_chart(file_book_name);
            for (int i = 0; i < 3; ++i)
                db.add_entry(book, QStringLiteral("2024-01-01"), QStringLiteral("置き換えられる"),
                             {{"debit", 101, 3}, {"credit", 401, 3}});
        }
        const QList<QStringList> indexes = index_definitions(db);
        // Guards against comparing two empty lists, which would pass however many indexes were
        // lost.
        QVERIFY(indexes.size() > 10);
        const QString target = db.file_in_dir(QStringLiteral("indexes.accbook"));
        make_numbered_book_file(target, 40);

        const auto imported = import_book_file(db.path, target, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        QCOMPARE(index_definitions(db), indexes);
        // integrity_check also compares the entries of each index with the rows of its table, so
        // an index built from incomplete data is reported here.
        QCOMPARE(db.rows(QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{{QStringLiteral("ok")}});
        const qint64 book =
            db.value(QStringLiteral("SELECT id FROM books WHERE name = ?"), {file_book_name}).toLongLong();
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM journal_entries WHERE book_id = ?"), {book}), 40);
        // INDEXED BY makes the statement fail if that index is missing or cannot serve the query,
        // so the count really comes from the index. The nine entries are 2, 9, 16, 17, 23, 24, 30,
        // 31 and 38; entry 23, for example, has 161 % 50 = 11. Entry 1 has 500 and is outside the
        // range.
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM journal_details INDEXED BY idx_journal_details_amount "
                                         "WHERE amount BETWEEN 10 AND 19 AND entry_id IN "
                                         "(SELECT id FROM journal_entries WHERE book_id = ?)"),
                          {book}),
                 // Both lines of the nine entries whose id times 7, modulo 50, is 10 to 19.
                 2 * 9);
        // The partner is named after the entry id modulo 5, so 3, 8, 13 and so on up to 38 share
        // this one: eight of the 40.
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM entry_info INDEXED BY idx_entry_info_partner "
                                         "WHERE book_id = ? AND partner = '取引先3'"),
                          {book}),
                 8);
        QCOMPARE(month_totals_mismatch(db.path), QString());
    }

    // A book opened beside the others is copied with foreign keys off (a replaced one
    // with them on, for its cascades); either way a row the open adds whose reference
    // finds nothing fails the open as foreign keys would, and changes nothing. A dangling
    // row that was there before is not the open's to judge. The rows here come from a
    // trigger of the application database, standing in for a mistake of the copy.
    void added_rows_keep_their_references_data()
    {
        // Run on the application database before the open, not on the book file.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("opens");
        // Refers to a book whose id is 1000 above the new one and does not exist. The row appears
        // as soon as the import adds its book, in the middle of the open.
        const QString dangling =
            QStringLiteral("CREATE TRIGGER dangling AFTER INSERT ON books BEGIN "
                           "INSERT INTO year_locks (book_id, year, closed_at) VALUES (NEW.id + 1000, 2024, 'x'); END");
        QTest::newRow("added beside") << dangling << false << false;
        QTest::newRow("replacing") << dangling << true << false;
        // Refers to book 77, which has never existed. The open must tell this old fault from one
        // of its own and succeed.
        QTest::newRow("a dangling row from before")
            << "INSERT INTO year_locks (book_id, year, closed_at) VALUES (77, 2023, 'x')" << false << true;
    }

    // The same expectation for both ways of copying: a reference left dangling by the open undoes
    // it completely.
    void added_rows_keep_their_references()
    {
        QFETCH(QString, sql);
        QFETCH(bool, replace);
        QFETCH(bool, opens);
        TempBook db;
        if (replace)
            db.add_book_with_chart(file_book_name);
        {
            SQLite::Database connection = db.open();
            // Needed for the case that stores a dangling row directly. The setting belongs to this
            // connection and ends with it.
            connection.exec("PRAGMA foreign_keys = OFF");
            connection.exec(sql.toStdString());
        }
        const QString target = db.file_in_dir(QStringLiteral("refs.accbook"));
        make_loose_book_file(target,
                             QStringLiteral("INSERT INTO journal_entries VALUES (2, 1, '2024-03-01', 'a', NULL);"
                                            "INSERT INTO journal_details VALUES (3, 2, 1, 'debit', 9)"));
        // Taken after the trigger is created, since the snapshot includes the schema.
        const QStringList before = database_snapshot(db);
        const auto imported = import_book_file(db.path, target, [](const QString&) { return true; });
        if (opens) {
            QVERIFY2(imported, qPrintable(imported.error()));
            QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
            // The amount 9 occurs just in the line added to the file above, so it marks the import
            // as complete.
            QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM journal_details WHERE amount = 9")), 1);
        } else {
            QVERIFY(!imported);
            QCOMPARE(imported.error(), QStringLiteral("FOREIGN KEY constraint failed"));
            QCOMPARE(database_snapshot(db), before);
        }
    }

    // Replacing the only book empties its tables whole and copies with foreign keys off:
    // afterwards nothing of the old book is left and nothing dangles; a refused file leaves
    // it as it was; and should another book appear before the copy starts, the old book
    // goes through its cascades instead and the other book stays.
    void replacing_the_only_book_data()
    {
        // `another_appears` adds a book while the import is running, `opens` says whether the
        // import must succeed.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("another_appears");
        QTest::addColumn<bool>("opens");
        QTest::newRow("opens") << "" << false << true;
        QTest::newRow("refused file") << "UPDATE journal_details SET type = NULL WHERE id = 2" << false << false;
        QTest::newRow("another book appears") << "" << true << true;
    }

    // The database's one book gets the file's name, so the import replaces everything there is.
    // The outcome must be the same as with the slower way of deleting, only the path to it
    // differs.
    void replacing_the_only_book()
    {
        QFETCH(QString, extra);
        QFETCH(bool, another_appears);
        QFETCH(bool, opens);
        TempBook db;
        db.exec(QStringLiteral("UPDATE books SET name = ? WHERE id = 1"), {file_book_name});
        db.add_entry(1, QStringLiteral("2023-05-01"), QStringLiteral("古い仕訳"),
                     {{"debit", 101, 3}, {"credit", 401, 3}});
        const QString target = db.file_in_dir(QStringLiteral("only.accbook"));
        make_loose_book_file(target, extra);
        const QStringList before = database_snapshot(db);
        // The progress function is the test's chance to change the database while the import is
        // under way. The flag keeps it to the first report, as a second book of the same name is
        // not wanted.
        bool appeared = false;
        const BookFileProgress progress = [&](qint64, qint64) {
            if (another_appears && !appeared) {
                appeared = true;
                db.add_book_with_chart(QStringLiteral("その他"));
            }
        };
        const auto imported = import_book_file(
            db.path, target, [](const QString&) { return true; }, progress);
        // The old book had already been chosen for replacement when the fault in the file was
        // found; all of it has to be back.
        if (!opens) {
            QVERIFY(!imported);
            QCOMPARE(database_snapshot(db), before);
            return;
        }
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        const qint64 book =
            db.value(QStringLiteral("SELECT id FROM books WHERE name = ?"), {file_book_name}).toLongLong();
        // The new book does not take over id 1, even where the tables were emptied completely.
        QVERIFY(book != 1);
        // Listed by id: the book that appeared during the import was added first and so stands
        // before the imported one.
        const QList<QStringList> books = another_appears
                                             ? QList<QStringList>{{QStringLiteral("その他")}, {file_book_name}}
                                             : QList<QStringList>{{file_book_name}};
        QCOMPARE(db.rows(QStringLiteral("SELECT name FROM books ORDER BY id")), books);
        QCOMPARE(book_content(db.path, book),
                 QStringList({"account|101|現金|資産|流動資産", "account|401|売上|収益|<NULL>",
                              "entry|1|2024-01-05|販売|101|debit|500", "entry|1|2024-01-05|販売|401|credit|500"}));
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM journal_entries WHERE book_id = 1")), 0);
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM entry_templates WHERE book_id = 1")), 0);
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE book_id = 1")), 0);
        // Lists every row whose reference finds nothing. It is needed here because a copy made
        // with foreign keys off is not checked row by row.
        QCOMPARE(db.rows(QStringLiteral("PRAGMA foreign_key_check")), QList<QStringList>{});
    }

    // Enough entries that the progress moves while the lines go in; it runs from nothing
    // to every entry.
    void larger_book_round_trip_reports_progress()
    {
        TempBook db;
        {
            // One transaction: a commit per entry would make the test slow.
            SQLite::Database connection = db.open();
            SQLite::Transaction transaction(connection);
            SQLite::Statement entry(connection, "INSERT INTO journal_entries (book_id, entry_date, description) "
                                                "VALUES (1, ?, ?)");
            SQLite::Statement line(connection, "INSERT INTO journal_details (entry_id, account_id, type, amount) "
                                               "VALUES (?, ?, ?, ?)");
            for (int i = 0; i < 600; ++i) {
                // Pads the month to two digits: i = 0 gives 2024-01-01 and i = 11 gives
                // 2024-12-01, after which the months start again.
                entry.bind(1, QStringLiteral("2024-%1-01").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).toStdString());
                // Every seventh entry gets no description: bind() without a value binds NULL. It
                // has to be said explicitly, because reset() keeps earlier bindings and the
                // previous entry's text would be used again.
                if (i % 7)
                    entry.bind(2, std::to_string(i));
                else
                    entry.bind(2);
                entry.exec();
                entry.reset();
                const int64_t entry_id = connection.getLastInsertRowid();
                // One to four lines per entry, in turn. Over 600 entries that makes 150 * (1 + 2 +
                // 3 + 4) = 1500 lines.
                for (int l = 0; l <= i % 4; ++l) {
                    line.bind(1, entry_id);
                    // Goes round the account ids 1 to 45, which are the chart of book 1. For i =
                    // 44 the first line uses account 45 and the second account 1.
                    line.bind(2, static_cast<int64_t>((i + l) % 45 + 1));
                    line.bind(3, l % 2 ? "credit" : "debit");
                    // With at most four lines per entry these amounts do not repeat within the
                    // book, so swapped or misplaced lines cannot go unnoticed.
                    line.bind(4, static_cast<int64_t>(i * 10 + l));
                    line.exec();
                    line.reset();
                }
            }
            transaction.commit();
        }
        const QString target = db.file_in_dir(QStringLiteral("p.accbook"));
        // Saving comes first, because the second round opens the file that the first one wrote.
        for (const bool saving : {true, false}) {
            QList<QPair<qint64, qint64>> reports;
            const BookFileProgress progress = [&](qint64 done, qint64 total) { reports.append({done, total}); };
            if (saving)
                QVERIFY(export_book_file(db.path, 1, QStringLiteral("p"), target, progress));
            else
                QVERIFY(import_book_file(db.path, target, {}, progress));
            QVERIFY(reports.size() >= 2);
            // The total counts entries, not lines, and is known from the first report on. Both
            // directions use the same unit.
            QCOMPARE(reports.first(), qMakePair(qint64(0), qint64(600)));
            QCOMPARE(reports.last(), qMakePair(qint64(600), qint64(600)));
            for (int i = 1; i < reports.size(); ++i)
                QVERIFY(reports.at(i).first >= reports.at(i - 1).first);
            // At least one report has to lie strictly in between; a start and an end alone would
            // satisfy the checks above.
            QVERIFY(std::any_of(reports.begin(), reports.end(),
                                [](const auto& report) { return report.first > 0 && report.first < 600; }));
        }
        const QStringList original = book_content(db.path, 1);
        // 45 accounts and 1500 lines. Every entry has at least one line, so none adds a row of its
        // own.
        QCOMPARE(original.size(), 45 + 1500);
        QCOMPARE(book_content(target, 1), original);
        QCOMPARE(book_content(db.path, 2), original);
    }
};

// Supplies main() with an application object, which the windows and buttons used above need. The
// moc output is included below because the test class is declared in a source file and not in a
// header.
QTEST_MAIN(TestBookFiles)
#include "test_book_files.moc"
