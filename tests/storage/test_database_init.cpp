#include "storage/connection.h"
#include "storage/database_init.h"
#include "storage/default_chart.h"

#include "support/console_capture.h"
#include "support/temp_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestDatabaseInit : public QObject {
    Q_OBJECT

private slots:
    void first_run_stores_admin_book_and_chart()
    {
        qputenv("TEVERIN_ADMIN_PASSWORD", "farm-2026");
        TempBook book;
        qunsetenv("TEVERIN_ADMIN_PASSWORD");

        QCOMPARE(book.rows("SELECT id, username, password_hash FROM users"),
                 (QList<QStringList>{{"1", "admin", QString(password_hash("farm-2026"))}}));
        QCOMPARE(password_hash("farm-2026"),
                 QStringLiteral("0af209677aad9fcb3dbf3fa57ad7ebed54fdd3b62721ccde3df5d3ae151e5bcc"));
        QCOMPARE(book.rows("SELECT id, name FROM books"),
                 (QList<QStringList>{{"1", QString::fromUtf8("農業メイン帳簿")}}));

        const QList<QStringList> accounts =
            book.rows("SELECT id, book_id, code, name, category, subcategory FROM accounts ORDER BY id");
        QCOMPARE(accounts.size(), 47);
        for (int i = 0; i < 47; ++i) {
            const DefaultAccount& expected = default_agri_accounts[i];
            QCOMPARE(accounts[i], (QStringList{QString::number(i + 1), "1", QString::number(expected.code),
                                               QString::fromUtf8(expected.name), QString::fromUtf8(expected.category),
                                               QString::fromUtf8(expected.subcategory)}));
        }
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(0));
        // Nothing but the database is left in the folder.
        QCOMPARE(QDir(book.dir()).entryList(QDir::Files | QDir::Hidden), QStringList{"accounting.db"});
    }

    void chart_is_character_exact()
    {
        // The middle dots are U+30FB (KATAKANA MIDDLE DOT), not a look-alike.
        QCOMPARE(QString::fromUtf8(default_agri_accounts[6].name), QString::fromUtf8("肥料\u30FB資材等貯蔵品"));
        QCOMPARE(QString::fromUtf8(default_agri_accounts[25].name), QString::fromUtf8("小作料\u30FB賃借料"));
        QCOMPARE(QString::fromUtf8(default_agri_accounts[16].subcategory), QString::fromUtf8("元入金"));
        int per_category[5] = {};
        for (const DefaultAccount& account : default_agri_accounts) {
            const int order =
                QStringList{"資産", "負債", "純資産", "収益", "費用"}.indexOf(QString::fromUtf8(account.category));
            QVERIFY(order >= 0);
            ++per_category[order];
        }
        QCOMPARE(QList<int>(std::begin(per_category), std::end(per_category)), (QList<int>{13, 4, 3, 6, 21}));
    }

    void schema_has_columns_constraints_and_indexes()
    {
        TempBook book;
        const auto columns = [&](const QString& table) {
            QStringList names;
            for (const QStringList& row : book.rows(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk "
                                                                   "FROM pragma_table_info('%1')")
                                                        .arg(table)))
                names.append(row.join(u':'));
            return names;
        };
        QCOMPARE(columns("books"), (QStringList{"id:INTEGER:0:<NULL>:1", "name:TEXT:1:<NULL>:0"}));
        QCOMPARE(columns("accounts"),
                 (QStringList{"id:INTEGER:0:<NULL>:1", "book_id:INTEGER:1:<NULL>:0", "code:INTEGER:1:<NULL>:0",
                              "name:TEXT:1:<NULL>:0", "category:TEXT:1:<NULL>:0", "subcategory:TEXT:0:<NULL>:0"}));
        QCOMPARE(columns("journal_entries"),
                 (QStringList{"id:INTEGER:0:<NULL>:1", "book_id:INTEGER:1:<NULL>:0", "entry_date:TEXT:1:<NULL>:0",
                              "description:TEXT:0:<NULL>:0", "created_at:TEXT:0:DATETIME('now', 'localtime'):0"}));
        QCOMPARE(columns("journal_details"),
                 (QStringList{"id:INTEGER:0:<NULL>:1", "entry_id:INTEGER:1:<NULL>:0", "account_id:INTEGER:1:<NULL>:0",
                              "type:TEXT:1:<NULL>:0", "amount:INTEGER:1:<NULL>:0"}));
        QCOMPARE(columns("users"),
                 (QStringList{"id:INTEGER:0:<NULL>:1", "username:TEXT:1:<NULL>:0", "password_hash:TEXT:1:<NULL>:0"}));

        QCOMPARE(book.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY rowid"),
                 (QList<QStringList>{{"books"},
                                     {"accounts"},
                                     {"journal_entries"},
                                     {"journal_details"},
                                     {"users"},
                                     {"account_month_totals"},
                                     {"book_month_entries"},
                                     {"statement_lines"},
                                     {"statement_deductions"},
                                     {"entry_templates"},
                                     {"entry_template_lines"},
                                     {"business_shares"},
                                     {"import_rules"},
                                     {"import_mappings"},
                                     {"entry_versions"},
                                     {"year_locks"},
                                     {"year_lock_events"},
                                     {"fixed_assets"},
                                     {"growing_costs"},
                                     {"depreciation_entries"},
                                     {"depreciation_postings"},
                                     {"entry_info"},
                                     {"voucher_counters"}}));
        QCOMPARE(
            book.rows("SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('journal_details') "
                      "ORDER BY \"from\""),
            (QList<QStringList>{{"accounts", "account_id", "id", "CASCADE"},
                                {"journal_entries", "entry_id", "id", "CASCADE"}}));
        QCOMPARE(book.rows("SELECT \"table\", on_delete FROM pragma_foreign_key_list('accounts')"),
                 (QList<QStringList>{{"books", "CASCADE"}}));

        const auto indexed = [&](const QString& table) {
            QStringList result;
            for (const QStringList& index :
                 book.rows(QStringLiteral("SELECT name FROM pragma_index_list('%1') WHERE origin = 'c' ORDER BY name")
                               .arg(table))) {
                QStringList cols;
                for (const QStringList& col :
                     book.rows(QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno").arg(index[0])))
                    cols.append(col[0]);
                result.append(cols.join(u','));
            }
            return result;
        };
        QCOMPARE(indexed("journal_details"), (QStringList{"account_id", "amount,entry_id", "entry_id"}));
        QCOMPARE(indexed("journal_entries"), (QStringList{"book_id,entry_date,id"}));
    }

    void constraints_and_cascades_hold()
    {
        TempBook book;
        const qint64 second = book.add_book_with_chart("第二帳簿");
        // The same code and name in another book are fine; a repeat within one book is not.
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = ?", {second}), qint64(47));
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, book.add_account(1, 101, "別名", "資産"));
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, book.add_account(1, 999, "現金", "資産"));
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, book.add_empty_book("第二帳簿"));

        const qint64 entry =
            book.add_entry(second, "2025-04-01", "種苗", {{"debit", 511, 1200}, {"credit", 101, 1200}});
        QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")
                    .match(book.value("SELECT created_at FROM journal_entries WHERE id = ?", {entry}).toString())
                    .hasMatch());

        SQLite::Database db = book.open();
        db.exec("PRAGMA foreign_keys = ON;");
        db.exec("DELETE FROM books WHERE id = " + std::to_string(second));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = ?", {second}), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = 1"), qint64(47));
    }

    // Every operation's connection holds references and cascades, whatever the file says.
    void operational_connections_enforce_foreign_keys()
    {
        TempBook book;
        SQLite::Database db = open_database(book.path);
        QCOMPARE(db.execAndGet("PRAGMA foreign_keys").getInt(), 1);
        QVERIFY_THROWS_EXCEPTION(
            SQLite::Exception,
            db.exec("INSERT INTO accounts (book_id, code, name, category) VALUES (99, 900, 'x', 'y')"));
        db.exec("DELETE FROM books WHERE id = 1");
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), qint64(0));
    }

    void random_password_when_none_is_configured()
    {
        qunsetenv("TEVERIN_ADMIN_PASSWORD");
        const QString first = initial_admin_password();
        const QString second = initial_admin_password();
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(first).hasMatch());
        QVERIFY(first != second);

        ConsoleCapture console;
        TempBook book;
        const QString stored = book.value("SELECT password_hash FROM users").toString();
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(stored).hasMatch());
        QVERIFY(stored != password_hash(QString()));
        QVERIFY(console.lines().isEmpty()); // the password is never printed
    }

    void existing_path_is_never_touched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text file") << QByteArray("not a database");
    }

    void existing_path_is_never_touched()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("accounting.db");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        ConsoleCapture console;
        QVERIFY(initialize_database(path));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), content);
        QVERIFY(console.lines().isEmpty());

        // A folder at the path is left alone as well.
        const QString folder = dir.filePath("folder.db");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(initialize_database(folder));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void second_run_changes_nothing()
    {
        TempBook book;
        book.add_entry(1, "2025-01-05", "売上", {{"debit", 101, 500}, {"credit", 401, 500}});
        book.exec("DELETE FROM accounts WHERE code = 527");
        QVERIFY(initialize_database(book.path));
        QCOMPARE(book.count("SELECT COUNT(*) FROM users"), qint64(1));
        QCOMPARE(book.count("SELECT COUNT(*) FROM books"), qint64(1));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), qint64(46));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(1));
    }

    void failure_leaves_nothing_and_the_next_start_retries()
    {
        // The data folder's place is taken by a file, so the database cannot be created.
        QTemporaryDir dir;
        const QString folder = dir.filePath("data");
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = QDir(folder).filePath("accounting.db");
        {
            ConsoleCapture console;
            QVERIFY(!initialize_database(path));
            QCOMPARE(console.lines().size(), 1);
            QVERIFY2(console.lines().first().startsWith(QString::fromUtf8("データベース初期化エラー: ")),
                     qPrintable(console.lines().first()));
        }
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"data"});

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(initialize_database(path));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"accounting.db"});
    }
};

QTEST_APPLESS_MAIN(TestDatabaseInit)
#include "test_database_init.moc"
