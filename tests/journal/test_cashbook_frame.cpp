#include "common/amount_format.h"
#include "common/ui/account_lookup.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/grid_table.h"
#include "common/ui/theme.h"
#include "journal/business_share.h"
#include "journal/journal_store.h"
#include "journal/ui/cashbook_frame.h"
#include "journal/ui/journal_entry_window.h"
#include "storage/app_paths.h"
#include "support/fake_dialogs.h"
#include "support/model_rows.h"
#include "support/temp_book.h"
#include "support/typing.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

void type_row(CashbookFrame& frame, const QString& date, const QString& description, const QString& counter,
              const QString& receipt, const QString& payment)
{
    frame.date_entry->set_text(date);
    frame.desc_entry->setText(description);
    frame.counter_combo->setEditText(counter);
    frame.receipt_entry->setText(receipt);
    frame.payment_entry->setText(payment);
}

QStringList shown_completions(QComboBox* combo)
{
    QStringList shown;
    QCompleter* completer = combo->lineEdit()->findChild<QCompleter*>();
    if (!completer)
        completer = combo->findChild<QCompleter*>();
    if (!completer || !completer->popup()->isVisible())
        return shown;
    const QAbstractItemModel* model = completer->popup()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString();
    return shown;
}

} // namespace

class TestCashbookFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void opens_on_the_newest_rows()
    {
        TempBook book;
        book.add_entry(1, "2024-01-05", QStringLiteral("元入"), {{"debit", 101, 10000}, {"credit", 301, 10000}});
        book.add_entry(1, "2024-03-01", QStringLiteral("肥料"), {{"debit", 512, 2500}, {"credit", 101, 2500}});
        book.add_entry(1, "2024-03-09", QStringLiteral("まとめ払い"),
                       {{"credit", 101, 4500}, {"debit", 501, 3000}, {"debit", 512, 1500}});
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        QAbstractItemModelTester tester(frame.rows_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        frame.resize(1100, 600);
        frame.show();
        QCOMPARE(frame.money_account_combo->currentText(), QStringLiteral("101 - 現金"));
        QCOMPARE(model_rows(frame.rows_model),
                 QStringList({"|繰越||||| 0", "2024-01-05|元入||301 - 元入金| 10,000|| 10,000",
                              "2024-03-01|肥料||512 - 肥料費|| 2,500| 7,500",
                              "2024-03-09|まとめ払い||複合仕訳|| 4,500| 3,000"}));
        QCOMPARE(frame.period_label->text(), QStringLiteral("2024-01 〜 2024-03"));
        QVERIFY(!frame.older_button->isEnabled());
        QVERIFY(!frame.newer_button->isEnabled());
        QVERIFY(dialogs.calls.isEmpty());

        // The bank account has no rows yet.
        frame.money_account_combo->setCurrentIndex(1);
        QCOMPARE(model_rows(frame.rows_model), QStringList({"|繰越||||| 0"}));
        QCOMPARE(frame.period_label->text(), QStringLiteral("取引なし"));
    }

    // A row typed and saved is the entry the journal editor shows for it, and the table
    // shows it with the new balance.
    void typed_row_is_the_editors_entry()
    {
        TempBook book;
        book.add_entry(1, "2024-01-05", QStringLiteral("元入"), {{"debit", 101, 10000}, {"credit", 301, 10000}});
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        type_row(frame, "2024-01-10", QStringLiteral("肥料 20kg"), QStringLiteral("512 - 肥料費"), "", "3,300");
        QTest::mouseClick(frame.save_button, Qt::LeftButton);
        QCOMPARE(dialogs.summary(), QStringList());
        QCOMPARE(frame.input_label->text(), QStringLiteral("保存しました。"));
        QCOMPARE(model_rows(frame.rows_model).last(),
                 QStringLiteral("2024-01-10|肥料 20kg||512 - 肥料費|| 3,300| 6,700"));
        QCOMPARE(frame.desc_entry->text(), QString());
        QCOMPARE(frame.payment_entry->text(), QString());

        const qint64 entry = book.value("SELECT MAX(id) FROM journal_entries").toLongLong();
        JournalEntryWindow editor(nullptr, DB_PATH, {}, 1, {}, entry);
        QCOMPARE(editor.date_entry->text(), QStringLiteral("2024-01-10"));
        QCOMPARE(editor.desc_entry->text(), QStringLiteral("肥料 20kg"));
        QCOMPARE(editor.debit_rows.size(), std::size_t(1));
        QCOMPARE(editor.credit_rows.size(), std::size_t(1));
        QCOMPARE(editor.debit_rows[0]->get_data().account_str, QStringLiteral("512 - 肥料費"));
        QCOMPARE(editor.debit_rows[0]->get_data().amount_str, QStringLiteral("3300"));
        QCOMPARE(editor.credit_rows[0]->get_data().account_str, QStringLiteral("101 - 現金"));
        QCOMPARE(editor.credit_rows[0]->get_data().amount_str, QStringLiteral("3300"));
    }

    void editing_a_row_edits_its_entry()
    {
        TempBook book;
        const qint64 entry =
            book.add_entry(1, "2024-02-01", QStringLiteral("売上"), {{"debit", 101, 8000}, {"credit", 401, 8000}});
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        frame.edit_row(1);
        QCOMPARE(frame.input_label->text(), QStringLiteral("1行目を編集中"));
        QCOMPARE(frame.date_entry->text(), QStringLiteral("2024-02-01"));
        QCOMPARE(frame.desc_entry->text(), QStringLiteral("売上"));
        QCOMPARE(frame.counter_combo->currentText(), QStringLiteral("401 - 農産物売上"));
        QCOMPARE(frame.receipt_entry->text(), QStringLiteral("8000"));
        QCOMPARE(frame.payment_entry->text(), QString());

        frame.receipt_entry->setText(QStringLiteral("8500"));
        QTest::keyClick(frame.receipt_entry, Qt::Key_Return);
        QCOMPARE(dialogs.summary(), QStringList());
        QCOMPARE(frame.input_label->text(), QStringLiteral("1行目を更新しました。"));
        QCOMPARE(
            book.rows("SELECT entry_id, type, account_id, amount FROM journal_details ORDER BY id"),
            QList<QStringList>({{QString::number(entry), "debit", QString::number(book.account_id(101)), "8500"},
                                {QString::number(entry), "credit", QString::number(book.account_id(401)), "8500"}}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 1);

        // The row after the edit is a new row again.
        type_row(frame, "2024-02-02", QStringLiteral("次"), QStringLiteral("401 - 農産物売上"), "100", "");
        frame.save_row();
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 2);
    }

    // The 取引先 column shows the entry's partner; the input row's 取引先 completes from the
    // book's partners, is saved with the row and loaded when the row is edited.
    void partner_in_rows_and_input()
    {
        TempBook book;
        // An entry with a partner, as the journal editor saves it.
        JournalEntryInput journal;
        journal.book_id = 1;
        journal.date = QStringLiteral("2024-02-01");
        journal.description = QStringLiteral("売上");
        journal.partner = QStringLiteral("JAみなみ");
        journal.debit_lines = {{QStringLiteral("101 - 現金"), QStringLiteral("8000")}};
        journal.credit_lines = {{QStringLiteral("401 - 農産物売上"), QStringLiteral("8000")}};
        QCOMPARE(int(save_journal_entry(DB_PATH, journal).kind), int(JournalSaveOutcome::Kind::Saved));
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        QCOMPARE(model_rows(frame.rows_model).last(),
                 QStringLiteral("2024-02-01|売上|JAみなみ|401 - 農産物売上| 8,000|| 8,000"));
        QCOMPARE(frame.partner_completer()->model()->rowCount(), 1);

        frame.edit_row(1);
        QCOMPARE(frame.partner_entry->text(), QStringLiteral("JAみなみ"));
        // Only the partner changes.
        frame.partner_entry->setText(QStringLiteral("JA北"));
        QTest::keyClick(frame.partner_entry, Qt::Key_Return);
        QCOMPARE(dialogs.summary(), QStringList());
        QCOMPARE(frame.input_label->text(), QStringLiteral("1行目を更新しました。"));
        QCOMPARE(frame.partner_entry->text(), QString());
        QCOMPARE(model_rows(frame.rows_model).last(),
                 QStringLiteral("2024-02-01|売上|JA北|401 - 農産物売上| 8,000|| 8,000"));
        QCOMPARE(book.rows("SELECT partner FROM entry_info"), QList<QStringList>({{QStringLiteral("JA北")}}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 2);

        // A new row with a partner; the partner completes afterwards.
        type_row(frame, "2024-02-03", QStringLiteral("肥料"), QStringLiteral("512 - 肥料費"), "", "500");
        frame.partner_entry->setText(QStringLiteral("ホームセンター"));
        frame.save_row();
        QCOMPARE(dialogs.summary(), QStringList());
        QCOMPARE(model_rows(frame.rows_model).last(),
                 QStringLiteral("2024-02-03|肥料|ホームセンター|512 - 肥料費|| 500| 7,500"));
        QCOMPARE(frame.partner_completer()->model()->rowCount(), 2);
    }

    // On an account with a business share the input row shows the split before saving; the
    // saved entry is split, shows as one row with the account, and an edit splits again.
    void share_split_shown_and_saved()
    {
        TempBook book;
        QVERIFY(set_business_share(DB_PATH, 1, 515, QStringLiteral("40")));
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        QVERIFY(frame.share_label->isHidden());
        type_row(frame, "2024-07-31", QStringLiteral("電気代"), QStringLiteral("515 - 動力光熱費"), "", "1,001");
        QVERIFY(!frame.share_label->isHidden());
        QCOMPARE(frame.share_label->text(),
                 QStringLiteral("按分 40%: 515 - 動力光熱費 1,001 → 400 / 312 - 事業主貸 601"));
        // Another account: no split.
        frame.counter_combo->setEditText(QStringLiteral("512 - 肥料費"));
        QVERIFY(frame.share_label->isHidden());
        frame.counter_combo->setEditText(QStringLiteral("515 - 動力光熱費"));
        QVERIFY(!frame.share_label->isHidden());

        frame.save_row();
        QCOMPARE(dialogs.summary(), QStringList());
        QVERIFY(frame.share_label->isHidden());
        QCOMPARE(model_rows(frame.rows_model).last(),
                 QStringLiteral("2024-07-31|電気代||515 - 動力光熱費|| 1,001|-1,001"));
        const auto lines = [&book] {
            return book.rows("SELECT d.type, a.code, d.amount FROM journal_details d "
                             "JOIN accounts a ON a.id = d.account_id ORDER BY d.id");
        };
        QCOMPARE(lines(),
                 (QList<QStringList>{{"debit", "515", "400"}, {"debit", "312", "601"}, {"credit", "101", "1001"}}));

        frame.edit_row(1);
        QCOMPARE(frame.input_label->text(), QStringLiteral("1行目を編集中"));
        QCOMPARE(frame.counter_combo->currentText(), QStringLiteral("515 - 動力光熱費"));
        QCOMPARE(frame.payment_entry->text(), QStringLiteral("1001"));
        frame.payment_entry->setText(QStringLiteral("2000"));
        QCOMPARE(frame.share_label->text(),
                 QStringLiteral("按分 40%: 515 - 動力光熱費 2,000 → 800 / 312 - 事業主貸 1,200"));
        frame.save_row();
        QCOMPARE(dialogs.summary(), QStringList());
        QCOMPARE(frame.input_label->text(), QStringLiteral("1行目を更新しました。"));
        QCOMPARE(model_rows(frame.rows_model).last(),
                 QStringLiteral("2024-07-31|電気代||515 - 動力光熱費|| 2,000|-2,000"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 1);
        QCOMPARE(lines(),
                 (QList<QStringList>{{"debit", "515", "800"}, {"debit", "312", "1200"}, {"credit", "101", "2000"}}));
    }

    void compound_row_is_read_only()
    {
        TempBook book;
        const qint64 entry = book.add_entry(1, "2024-03-09", QStringLiteral("まとめ払い"),
                                            {{"credit", 101, 4500}, {"debit", 501, 3000}, {"debit", 512, 1500}});
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        frame.edit_row(1);
        QCOMPARE(frame.input_label->text(),
                 QStringLiteral("1行目は複合仕訳のため出納帳では編集できません（ダブルクリックで仕訳を編集）。"));
        QCOMPARE(frame.desc_entry->text(), QString());
        // What is typed next is a new row; the compound entry keeps its lines.
        type_row(frame, "2024-03-10", QStringLiteral("別"), QStringLiteral("512 - 肥料費"), "", "100");
        frame.save_row();
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details WHERE entry_id = ?", {entry}), 3);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 2);
        QVERIFY(dialogs.calls.isEmpty());
    }

    void bad_row_names_row_and_field()
    {
        TempBook book;
        book.add_entry(1, "2024-02-01", QStringLiteral("売上"), {{"debit", 101, 8000}, {"credit", 401, 8000}});
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        type_row(frame, "2024-02-03", QStringLiteral("肥料"), QStringLiteral("512 - 肥料費"), "100", "200");
        frame.save_row();
        QCOMPARE(
            dialogs.summary(),
            QStringList({"error|入力エラー|新しい行の入金・出金: 入金か出金のどちらか一方に金額を入力してください。"}));
        dialogs.clear();
        frame.edit_row(1);
        frame.desc_entry->clear();
        frame.save_row();
        QCOMPARE(dialogs.summary(), QStringList({"error|入力エラー|1行目の摘要: 摘要を入力してください。"}));
        QCOMPARE(book.rows("SELECT description FROM journal_entries"), QList<QStringList>({{"売上"}}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 2);
    }

    void older_and_newer_windows()
    {
        TempBook book;
        // More months than one window holds (25 receipts of 100 a month, in one transaction):
        // the window ends at whole months.
        {
            SQLite::Database db = book.open();
            SQLite::Transaction transaction(db);
            SQLite::Statement entry(db, "INSERT INTO journal_entries (book_id, entry_date, description) "
                                        "VALUES (1, ?, '売上')");
            SQLite::Statement line(db, "INSERT INTO journal_details (entry_id, account_id, type, amount) "
                                       "VALUES (?, ?, ?, 100)");
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= 25; ++day) {
                    entry.reset();
                    entry.bind(1, QStringLiteral("2023-%1-%2")
                                      .arg(month, 2, 10, QChar(u'0'))
                                      .arg(day, 2, 10, QChar(u'0'))
                                      .toStdString());
                    entry.exec();
                    const int64_t id = db.getLastInsertRowid();
                    for (const auto& [code, type] : {std::pair{101, "debit"}, std::pair{401, "credit"}}) {
                        line.reset();
                        line.bind(1, id);
                        line.bind(2, static_cast<int64_t>(book.account_id(code)));
                        line.bind(3, type);
                        line.exec();
                    }
                }
            }
            transaction.commit();
        }
        book.check_month_totals();
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        const int per_window = (CashbookFrame::window_lines + 24) / 25 * 25;
        QCOMPARE(frame.rows_model->rowCount(), per_window + 1);
        QCOMPARE(model_rows(frame.rows_model).last(),
                 QStringLiteral("2023-12-25|売上||401 - 農産物売上| 100|| 30,000"));
        QVERIFY(frame.older_button->isEnabled());
        QVERIFY(!frame.newer_button->isEnabled());
        const QString opening = model_rows(frame.rows_model).first();
        QCOMPARE(opening, QStringLiteral("|繰越||||| %1").arg(comma_grouped(100 * (300 - per_window))));

        QTest::mouseClick(frame.older_button, Qt::LeftButton);
        QVERIFY(frame.newer_button->isEnabled());
        QCOMPARE(model_rows(frame.rows_model).last().section(u'|', 6),
                 QStringLiteral(" %1").arg(comma_grouped(100 * (300 - per_window))));
        QTest::mouseClick(frame.newer_button, Qt::LeftButton);
        QVERIFY(!frame.newer_button->isEnabled());
        QCOMPARE(model_rows(frame.rows_model).first(), opening);
    }

    // Typing part of a code or a name narrows the counter account list; choosing an item
    // puts its label in the field.
    void counter_account_lookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("name part") << QStringLiteral("肥") << QStringList{"512 - 肥料費", "122 - 肥料・資材等貯蔵品"};
        QTest::newRow("code") << QStringLiteral("512") << QStringList{"512 - 肥料費"};
        QTest::newRow("nothing matches") << QStringLiteral("zzz") << QStringList{};
    }

    void counter_account_lookup()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        TempBook book;
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.counter_combo->lineEdit()->setFocus();
        // Characters beyond Latin-1 arrive as key events that carry their text.
        for (const QChar c : typed) {
            if (c.unicode() < 0x80)
                QTest::keyClick(frame.counter_combo->lineEdit(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, frame.counter_combo->lineEdit(), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
        QStringList sorted = shown_completions(frame.counter_combo);
        QStringList expected = shown;
        sorted.sort();
        expected.sort();
        QCOMPARE(sorted, expected);
        QCOMPARE(frame.counter_combo->currentText(), typed); // typed text is never replaced
    }

    // A code typed as the counter account stands for the account with exactly that code,
    // however the typing ends; an offered label counts only once the user has moved onto it.
    void typed_counter_code_means_that_account_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("saved"); // the counter line's account; empty: nothing saved
        QTest::addColumn<QString>("box");
        const QString refused = "error|入力エラー|新しい行の相手科目: 勘定科目「5」が見つかりません。";
        for (const char* ending : {"Return", "Enter", "Tab", "focus elsewhere", "nothing"}) {
            QTest::addRow("5, %s", ending) << "5" << ending << "" << refused;
            QTest::addRow("512, %s", ending) << "512" << ending << "512"
                                             << "";
        }
        QTest::newRow("label moved onto") << "5"
                                          << "Down, Return"
                                          << "151"
                                          << "";
    }

    void typed_counter_code_means_that_account()
    {
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        QFETCH(QString, saved);
        QFETCH(QString, box);
        TempBook book;
        FakeDialogs dialogs;
        CashbookFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        type_row(frame, "2024-01-10", QStringLiteral("支払"), QString(), "", "3300");
        QLineEdit* counter = frame.counter_combo->lineEdit();
        counter->setFocus();
        type_keys(counter, typed);
        end_typing(ending, frame.payment_entry);
        if (saved.isEmpty())
            QCOMPARE(frame.counter_combo->currentText(), typed); // kept as typed
        // Once the typing has ended, a code of no account is marked as not an account.
        if (ending != QLatin1String("nothing"))
            QCOMPARE(frame.counter_combo->property(NOT_ACCOUNT_PROPERTY).toBool(), saved.isEmpty());
        frame.save_button->click();
        QCOMPARE(dialogs.summary().join(u'\n'), box);
        QCOMPARE(book.rows("SELECT a.code FROM journal_details d JOIN accounts a ON a.id = d.account_id "
                           "WHERE d.type = 'debit'"),
                 saved.isEmpty() ? QList<QStringList>() : QList<QStringList>{{saved}});
    }
};

QTEST_MAIN(TestCashbookFrame)
#include "test_cashbook_frame.moc"
