#include "common/ui/date_picker_field.h"
#include "reports/ui/ledger_frame.h"
#include "reports/ui/trial_balance_frame.h"
#include "storage/app_paths.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <limits>

// Whether SQLite refuses a sum or one of our own balances leaves the 64-bit range, every
// report says the same thing about it.
class TestReportOverflow : public QObject {
    Q_OBJECT

private slots:
    void every_report_says_too_large_data()
    {
        QTest::addColumn<qint64>("second"); // the second line of 現金, after one of the largest amount
        QTest::newRow("SQLite's sum") << qint64(1);
        // Each sum fits; the balance, debits less credits, does not (an imported book may hold
        // a negative amount).
        QTest::newRow("the balance") << qint64(-1);
    }

    void every_report_says_too_large()
    {
        QFETCH(qint64, second);
        TempBook book;
        const qint64 max = std::numeric_limits<qint64>::max();
        book.add_entry(1, "2024-01-01", QStringLiteral("過大"), {{"debit", 101, max}});
        book.add_entry(1, "2024-01-02", QStringLiteral("過大"), {{second > 0 ? "debit" : "credit", 101, second}});
        const QStringList too_large{QStringLiteral("error|エラー|金額が大きすぎて計算できません。")};

        {
            FakeDialogs fake;
            TrialBalanceFrame frame(nullptr, DB_PATH, 1);
            frame.show();
            frame.end_date_entry->set_text(QStringLiteral("2024-12-31"));
            QTest::mouseClick(frame.show_button, Qt::LeftButton);
            QCOMPARE(fake.summary(), too_large);
        }
        {
            // Both lines lie before the period, so the opening balance carries the overflow.
            FakeDialogs fake;
            LedgerFrame frame(nullptr, DB_PATH, 1);
            frame.show();
            frame.account_combo->setEditText(QStringLiteral("101 - 現金"));
            frame.start_date_entry->set_text(QStringLiteral("2025-01-01"));
            frame.end_date_entry->set_text(QString());
            QTest::mouseClick(frame.show_button, Qt::LeftButton);
            QCOMPARE(fake.summary(), too_large);
        }
    }
};

QTEST_MAIN(TestReportOverflow)
#include "test_report_overflow.moc"
