#include "accounts/account_store.h"
#include "journal/journal_store.h"
#include "support/temp_book.h"

#include <QFile>
#include <QTest>

class TestAccountStore : public QObject {
    Q_OBJECT

private slots:
    // A line booked on the account while the question is open keeps the account.
    void delete_checks_again_after_the_question()
    {
        TempBook book;
        const qint64 id = book.account_id(512);
        const auto outcome = delete_unused_account(book.path, 1, id, [&] {
            book.add_entry(1, "2024-03-01", "肥料", {{"debit", 512, 800}, {"credit", 101, 800}});
            return true;
        });
        QVERIFY(outcome);
        QCOMPARE(outcome->outcome, AccountDeleteOutcome::InUse);
        QCOMPARE(outcome->in_use, QString::fromUtf8("この勘定科目は既に使用されているため、削除できません。"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE id = ?", {id}), 1);
    }

    void delete_of_a_used_account_never_asks()
    {
        TempBook book;
        book.add_entry(1, "2024-03-01", std::nullopt, {{"debit", 512, 800}, {"credit", 101, 800}});
        bool asked = false;
        const auto outcome = delete_unused_account(book.path, 1, book.account_id(101), [&] {
            asked = true;
            return true;
        });
        QVERIFY(outcome);
        QCOMPARE(outcome->outcome, AccountDeleteOutcome::InUse);
        QVERIFY(!asked);
    }

    // One row per table that refers to accounts. A record the user made or keeps (a line,
    // an asset of the register, a rule of the statement import) refuses the delete, named;
    // the account's own settings and what no line feeds go with it; the history names
    // accounts by code and name and keeps them.
    void delete_weighs_every_table_that_refers_to_accounts_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("rows_sql");    // the rows on the account (parameter: its id)
        QTest::addColumn<QStringList>("refusal"); // empty: the account is deleted
        QTest::addColumn<qint64>("rows_after");
        const QString lines = "SELECT COUNT(*) FROM journal_details WHERE account_id = ?";
        const QString assets = "SELECT COUNT(*) FROM fixed_assets WHERE account_id = ?";
        const QString templates = "SELECT COUNT(*) FROM entry_template_lines WHERE account_id = ?";
        const QString rules = "SELECT COUNT(*) FROM import_rules WHERE account_id = ?";
        QTest::newRow("journal_details") << "line" << qint64(512) << lines
                                         << QStringList{"この勘定科目は既に使用されているため、削除できません。"}
                                         << qint64(1);
        QTest::newRow("journal_details and an asset: the line's sentence alone")
            << "line and asset" << qint64(151) << lines
            << QStringList{"この勘定科目は既に使用されているため、削除できません。"} << qint64(1);
        QTest::newRow("fixed_assets") << "three assets" << qint64(151) << assets
                                      << QStringList{"固定資産台帳で使われているため削除できません: コンバイン ほか2件"}
                                      << qint64(3);
        QTest::newRow("fixed_assets, one asset")
            << "one asset" << qint64(152) << assets
            << QStringList{"固定資産台帳で使われているため削除できません: 軽トラック"} << qint64(1);
        // Every new book holds the farm templates, on 現金, 普通預金 and six more: refusing would
        // keep a fresh book from deleting those accounts. A template is a starting point the
        // farmer edits before saving; its line on the account goes, the template stays.
        QTest::newRow("entry_template_lines: the line goes with its account")
            << "farm templates" << qint64(516) << templates << QStringList{} << qint64(0);
        QTest::newRow("entry_templates: the template stays")
            << "farm templates" << qint64(102)
            << "SELECT COUNT(*) FROM entry_templates WHERE ? > 0 AND name IN ('JA精算', '電気代')" << QStringList{}
            << qint64(2);
        QTest::newRow("import_rules") << "two rules" << qint64(405) << rules
                                      << QStringList{"明細の取込のルールで使われているため削除できません: 利息 ほか1件"}
                                      << qint64(2);
        QTest::newRow("an asset and a rule: both named")
            << "asset and rule" << qint64(153) << assets
            << QStringList{"固定資産台帳で使われているため削除できません: ぶどう棚",
                           "明細の取込のルールで使われているため削除できません: 苗木"}
            << qint64(1);
        QTest::newRow("business_shares: goes with its account")
            << "share" << qint64(518) << "SELECT COUNT(*) FROM business_shares WHERE account_id = ?" << QStringList{}
            << qint64(0);
        QTest::newRow("statement_lines: goes with its account")
            << "built in" << qint64(518) << "SELECT COUNT(*) FROM statement_lines WHERE account_id = ?" << QStringList{}
            << qint64(0);
        QTest::newRow("account_month_totals: a month no line feeds goes")
            << "deleted entry" << qint64(512) << "SELECT COUNT(*) FROM account_month_totals WHERE account_id = ?"
            << QStringList{} << qint64(0);
        QTest::newRow("entry_versions: the history keeps code and name")
            << "deleted entry" << qint64(512)
            << "SELECT COUNT(*) FROM entry_versions WHERE ? > 0 AND instr(lines, '\"512\"') > 0 "
               "AND instr(lines, '肥料費') > 0"
            << QStringList{} << qint64(1);
    }
    void delete_weighs_every_table_that_refers_to_accounts()
    {
        QFETCH(QString, use);
        QFETCH(qint64, code);
        QFETCH(QString, rows_sql);
        QFETCH(QStringList, refusal);
        QFETCH(qint64, rows_after);
        TempBook book;
        const qint64 id = book.account_id(code);
        const auto asset = [&](const QString& name) {
            book.exec("INSERT INTO fixed_assets (book_id, account_id, name, acquired, cost, method, useful_life) "
                      "VALUES (1, ?, ?, '2024-04-01', 3000000, 'straight', 7)",
                      {id, name});
        };
        const auto rule = [&](const QString& words) {
            book.exec("INSERT INTO import_rules (book_id, words, account_id) VALUES (1, ?, ?)", {words, id});
        };
        if (use.startsWith("line"))
            book.add_entry(1, "2024-03-01", std::nullopt, {{"debit", code, 800}, {"credit", 101, 800}});
        if (use == "line and asset" || use == "one asset")
            asset(code == 152 ? "軽トラック" : "コンバイン");
        if (use == "three assets") {
            asset("コンバイン");
            asset("トラクター");
            asset("田植機");
        }
        if (use == "two rules") {
            rule("利息");
            rule("JA 配当");
        }
        if (use == "asset and rule") {
            asset("ぶどう棚");
            rule("苗木");
        }
        if (use == "share")
            book.exec("INSERT INTO business_shares (account_id, percent) VALUES (?, 50)", {id});
        if (use == "deleted entry") {
            const qint64 entry =
                book.add_entry(1, "2024-03-01", std::nullopt, {{"debit", code, 800}, {"credit", 101, 800}});
            QVERIFY(delete_journal_entry(book.path, 1, entry));
            QCOMPARE(book.count("SELECT COUNT(*) FROM account_month_totals WHERE account_id = ?", {id}), 1);
        }
        const qint64 rows_before = book.count(rows_sql, {id});
        QVERIFY(rows_before > 0);

        const Result<QStringList> uses = account_uses(book.path, id);
        QVERIFY(uses);
        QCOMPARE(*uses, refusal);
        bool asked = false;
        const auto outcome = delete_unused_account(book.path, 1, id, [&] {
            asked = true;
            return true;
        });
        QVERIFY(outcome);
        QCOMPARE(outcome->outcome, refusal.isEmpty() ? AccountDeleteOutcome::Deleted : AccountDeleteOutcome::InUse);
        QCOMPARE(outcome->in_use, refusal.join('\n'));
        QCOMPARE(asked, refusal.isEmpty());
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE id = ?", {id}), refusal.isEmpty() ? 0 : 1);
        QCOMPARE(book.count(rows_sql, {id}), rows_after);
        if (!refusal.isEmpty())
            QCOMPARE(rows_after, rows_before);
    }

    // Every operation reports a database that cannot be opened, and none creates it.
    void missing_database_fails_everywhere()
    {
        TempBook book;
        const QString missing = book.file_in_dir("missing.db");
        AccountFields fields{900, "新科目", "資産", ""};
        const QStringList errors{
            load_accounts(missing, 1).error(),
            load_account(missing, 1).error(),
            write_account(missing, 1, std::nullopt, fields).error(),
            delete_unused_account(missing, 1, 1, [] { return true; }).error(),
            account_uses(missing, 1).error(),
        };
        for (const QString& error : errors)
            QCOMPARE(error, QStringLiteral("unable to open database file"));
        QVERIFY(!QFile::exists(missing));
    }
};

QTEST_MAIN(TestAccountStore)
#include "test_account_store.moc"
