#include "bankimport/import_settings.h"
#include "bankimport/ui/statement_import_window.h"

#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

QString write_file(const TempBook& book, const QString& name, const QString& text)
{
    const QString path = book.file_in_dir(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the statement");
    file.write(text.toUtf8());
    return path;
}

QPushButton* button(QWidget& window, const QString& text)
{
    for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qFatal("no button %s", qPrintable(text));
}

QStringList column(QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text());
    return texts;
}

QString mapping_text(const StatementMapping& m)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(m.layout == StatementMapping::Layout::Zengin ? QStringLiteral("zengin") : QStringLiteral("columns"))
        .arg(m.header_rows)
        .arg(m.date_column)
        .arg(m.description_column)
        .arg(m.deposit_column)
        .arg(m.withdrawal_column)
        .arg(m.balance_column);
}

} // namespace

class TestImportSettings : public QObject {
    Q_OBJECT

private slots:
    void rules_are_stored_in_order_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("stored") << QStringList{QStringLiteral("ＪＡ　精算")} << qint64(401) << QString();
        QTest::newRow("no word") << QStringList{QStringLiteral(" ")} << qint64(401)
                                 << QStringLiteral("相手科目と語を入力してください。");
        QTest::newRow("unknown account") << QStringList{QStringLiteral("JA")} << qint64(999)
                                         << QStringLiteral("勘定科目が見つかりません。");
    }

    void rules_are_stored_in_order()
    {
        QFETCH(QStringList, words);
        QFETCH(qint64, code);
        QFETCH(QString, error);
        TempBook book;
        StatementRule first;
        first.words = QStringList{QStringLiteral("電気")};
        first.account_code = 515;
        QVERIFY(add_import_rule(book.path, 1, first));
        StatementRule rule;
        rule.words = words;
        rule.account_code = code;
        const Status added = add_import_rule(book.path, 1, rule);
        QCOMPARE(added.error(), error);
        QStringList rules;
        const auto stored = load_import_rules(book.path, 1);
        for (const StatementRule& each : stored.value())
            rules.append(each.words.join(u'+') + u'=' + QString::number(each.account_code));
        QStringList expected{QStringLiteral("電気=515")};
        if (error.isEmpty())
            expected.append(QStringLiteral("ＪＡ+精算=401"));
        QCOMPARE(rules, expected);
        // Another book has its own rules.
        QVERIFY(load_import_rules(book.path, book.add_book_with_chart(QStringLiteral("別帳簿")))->isEmpty());
    }

    void mappings_are_saved_per_bank_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("zengin");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("columns") << QStringLiteral(" みどり銀行 ") << false << QString()
                                 << QStringList{QStringLiteral("みどり銀行=columns 2 1 0 4 3 -1"),
                                                QStringLiteral("ＪＡ=zengin 0 2 17 6 -1 -1")};
        QTest::newRow("replaces the same name")
            << QStringLiteral("ＪＡ") << false << QString() << QStringList{QStringLiteral("ＪＡ=columns 2 1 0 4 3 -1")};
        QTest::newRow("zengin") << QStringLiteral("A銀行") << true << QString()
                                << QStringList{QStringLiteral("A銀行=zengin 0 2 17 6 -1 -1"),
                                               QStringLiteral("ＪＡ=zengin 0 2 17 6 -1 -1")};
        QTest::newRow("blank name") << QStringLiteral("　") << false << QStringLiteral("銀行名を入力してください。")
                                    << QStringList{QStringLiteral("ＪＡ=zengin 0 2 17 6 -1 -1")};
    }

    void mappings_are_saved_per_bank()
    {
        QFETCH(QString, name);
        QFETCH(bool, zengin);
        QFETCH(QString, error);
        QFETCH(QStringList, saved);
        TempBook book;
        QVERIFY(save_import_mapping(book.path, 1, QStringLiteral("ＪＡ"), zengin_mapping()));
        StatementMapping mapping;
        mapping.header_rows = 2;
        mapping.date_column = 1;
        mapping.description_column = 0;
        mapping.deposit_column = 4;
        mapping.withdrawal_column = 3;
        const Status stored = save_import_mapping(book.path, 1, name, zengin ? zengin_mapping() : mapping);
        QCOMPARE(stored.error(), error);
        QStringList texts;
        const auto mappings = load_import_mappings(book.path, 1);
        for (const SavedMapping& m : mappings.value())
            texts.append(m.bank_name + u'=' + mapping_text(m.mapping));
        QCOMPARE(texts, saved);
    }

    // A rule added from the preview is there the next time, and a mapping saved under a
    // bank's name is offered again and reads the file.
    void next_import_uses_the_saved_rules_and_mapping()
    {
        TempBook book;
        FakeDialogs dialogs;
        const QString path = write_file(book, QStringLiteral("みどり.csv"),
                                        QStringLiteral("みどり銀行 入出金明細\n"
                                                       "摘要,日付,出金,入金\n"
                                                       "JA 精算,2025/04/01,,120000\n"
                                                       "電気料金,2025/04/02,3300,\n"));
        {
            StatementImportWindow window(nullptr, book.path, 1, dialogs);
            QVERIFY(window.open_statement(path));
            // The default mapping cannot read this file.
            QCOMPARE(window.preview()->rowCount(), 0);
            const QList<QSpinBox*> boxes = window.findChildren<QSpinBox*>();
            // header rows, date, description, deposit, withdrawal, balance
            const int values[] = {2, 2, 1, 4, 3, 0};
            for (int i = 0; i < 6; ++i)
                boxes.at(i)->setValue(values[i]);
            QCOMPARE(window.preview()->rowCount(), 2);
            window.bank_combo()->setEditText(QStringLiteral("みどり銀行"));
            QTest::mouseClick(button(window, QStringLiteral("列の設定を保存")), Qt::LeftButton);

            window.preview()->item(0, 6)->setText(QStringLiteral("401"));
            window.preview()->setCurrentCell(0, 2);
            dialogs.answer_text(QStringLiteral("JA 精算"));
            QTest::mouseClick(button(window, QStringLiteral("ルールに追加")), Qt::LeftButton);
            window.preview()->item(1, 6)->setText(QStringLiteral("515"));
            window.preview()->setCurrentCell(1, 2);
            dialogs.answer_text(QStringLiteral("電気"));
            QTest::mouseClick(button(window, QStringLiteral("ルールに追加")), Qt::LeftButton);
        }
        QCOMPARE(dialogs.summary(),
                 (QStringList{QStringLiteral("info|明細の取込|「みどり銀行」の列の設定を保存しました。"),
                              QStringLiteral("ask_text|ルールに追加|摘要に含まれる語（空白で区切る）:"),
                              QStringLiteral("ask_text|ルールに追加|摘要に含まれる語（空白で区切る）:")}));
        dialogs.clear();

        StatementImportWindow again(nullptr, book.path, 1, dialogs);
        QVERIFY(again.open_statement(path));
        QCOMPARE(again.preview()->rowCount(), 0);
        QComboBox* bank = again.bank_combo();
        QCOMPARE(bank->count(), 1);
        QCOMPARE(bank->itemText(0), QStringLiteral("みどり銀行"));
        bank->setCurrentIndex(0);
        emit bank->textActivated(bank->currentText());
        QCOMPARE(again.preview()->rowCount(), 2);
        QCOMPARE(column(again.preview(), 6),
                 (QStringList{QStringLiteral("401 - 農産物売上"), QStringLiteral("515 - 動力光熱費")}));
        QVERIFY(again.import_rows());
        QCOMPARE(book.rows("SELECT e.description, d.type, a.code, d.amount FROM journal_entries e "
                           "JOIN journal_details d ON d.entry_id = e.id JOIN accounts a ON a.id = d.account_id "
                           "ORDER BY e.id, d.id"),
                 (QList<QStringList>{{"JA 精算", "debit", "102", "120000"},
                                     {"JA 精算", "credit", "401", "120000"},
                                     {"電気料金", "debit", "515", "3300"},
                                     {"電気料金", "credit", "102", "3300"}}));
    }
};

QTEST_MAIN(TestImportSettings)
#include "test_import_settings.moc"
