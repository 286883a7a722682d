#include "accounts/account_store.h"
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
        QCOMPARE(*outcome, AccountDeleteOutcome::InUse);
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
        QCOMPARE(*outcome, AccountDeleteOutcome::InUse);
        QVERIFY(!asked);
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
        };
        for (const QString& error : errors)
            QCOMPARE(error, QStringLiteral("unable to open database file"));
        QVERIFY(!QFile::exists(missing));
    }
};

QTEST_MAIN(TestAccountStore)
#include "test_account_store.moc"
