/*
 * Drives the bank statement import window as a user would: it writes a CSV statement into a
 * temporary book, opens it, fills in counter accounts and imports. Results are checked in the
 * preview table, in the message boxes recorded by the fake dialogs, and in the journal rows of the
 * database. Each test builds its own book and dialogs, so nothing carries over between tests.
 * Within a test the order matters: dialog answers are queued before the click that needs them, and
 * the record is cleared before the action whose messages are compared.
 */
#include "bankimport/ui/statement_import_window.h"
#include "common/ui/dialogs.h"
#include "journal/ui/journal_frame.h"

#include "support/fake_dialogs.h"
#include "support/temp_book.h"
#include "support/typing.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Returns the path after the local QFile has gone out of scope, which closes and flushes it, so
// callers can read or resize the file at once. The name is fixed: a second call with the same book
// overwrites the first statement.
QString write_file(const TempBook& book, const QByteArray& bytes)
{
    const QString path = book.file_in_dir(QStringLiteral("明細.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the statement");
    file.write(bytes);
    return path;
}

// Matches the whole caption, so a changed label ends the run here. qFatal does not return, which
// is why no value follows the loop.
QPushButton* button(QWidget& window, const QString& text)
{
    for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qFatal("no button %s", qPrintable(text));
}

// Reads the cells from top to bottom. Each row must already hold an item in that column, because
// the item pointer is used without a null check.
QStringList column(QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text());
    return texts;
}

} // namespace

// QTest runs the private slots as tests. A slot ending in _data is not a test itself: it supplies
// the rows for the slot of the same name without the suffix, which then runs once per row.
class TestStatementImportWindow : public QObject {
    Q_OBJECT

private slots:
    void imports_once_with_rules_and_typed_accounts();
    void typed_account_means_that_code_data();
    void typed_account_means_that_code();
    void shows_balance_mismatch_and_bad_files();
    void refuses_files_it_cannot_read_whole_data();
    void refuses_files_it_cannot_read_whole();
    void opens_from_the_journal();
};

void TestStatementImportWindow::imports_once_with_rules_and_typed_accounts()
{
    TempBook book;
    FakeDialogs dialogs;
    // The rows mix notations on purpose: an era date, a quoted amount with a thousands separator,
    // half-width katakana and full-width letters.
    const QString path = write_file(book, QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                         "R7.4.1,JA 精算,\"120,000\",,\n"
                                                         "2025/04/02,ﾃﾞﾝｷﾀﾞｲ,,3300,\n"
                                                         "2025/04/03,種子代,,2000,\n"
                                                         "2025/04/10,ＪＡ ４月精算,5000,,\n")
                                              .toUtf8());
    StatementImportWindow window(nullptr, book.path, 1, dialogs);
    // Queued first because the click handler asks for the file while the click is still being
    // processed.
    dialogs.answer_file(path);
    QTest::mouseClick(button(window, QStringLiteral("ファイルを選択")), Qt::LeftButton);
    QTableWidget* table = window.preview();
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(column(table, 6), (QStringList{QString(), QString(), QString(), QString()}));

    // A rule made from the first row once its account is typed.
    table->item(0, 6)->setText(QStringLiteral("401"));
    // The current row is the one the rule takes its account from, here the typed 401.
    table->setCurrentCell(0, 2);
    dialogs.answer_text(QStringLiteral("JA 精算"));
    QTest::mouseClick(button(window, QStringLiteral("ルールに追加")), Qt::LeftButton);
    // The typed text stays as typed; the rule fills rows not typed.
    QCOMPARE(column(table, 6),
             (QStringList{QStringLiteral("401"), QString(), QString(), QStringLiteral("401 - 農産物売上")}));

    // A row without an account stops the import.
    table->item(1, 6)->setText(QStringLiteral("515"));
    dialogs.clear();
    QTest::mouseClick(button(window, QStringLiteral("取り込む")), Qt::LeftButton);
    QCOMPARE(dialogs.summary(), QStringList{QStringLiteral("error|入力エラー|4行目の相手科目を選んでください。")});
    QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(0));

    table->item(2, 6)->setText(QStringLiteral("511 - 種苗費"));
    dialogs.clear();
    QTest::mouseClick(button(window, QStringLiteral("取り込む")), Qt::LeftButton);
    QCOMPARE(dialogs.summary(), QStringList{QStringLiteral("info|明細の取込|4件の仕訳を取り込みました。")});
    QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(4));
    auto* bar = window.findChild<QProgressBar*>();
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(column(table, 7), (QStringList(4, QStringLiteral("取込済"))));

    // The same file again adds nothing.
    StatementImportWindow again(nullptr, book.path, 1, dialogs);
    QVERIFY(again.open_statement(path));
    dialogs.clear();
    QVERIFY(again.import_rows());
    QCOMPARE(dialogs.summary(), QStringList{QStringLiteral("info|明細の取込|0件の仕訳を取り込みました。")});
    QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(4));
}

// An account typed into a row stands for the account with exactly that code, however the
// typing ends; a code of no account is refused with the usual message and nothing is taken.
void TestStatementImportWindow::typed_account_means_that_code_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("imported"); // the row's counter account; empty: nothing imported
    QTest::addColumn<QString>("box");
    const QString taken = "info|明細の取込|1件の仕訳を取り込みました。";
    const QString refused = "error|入力エラー|2行目：借方の1行目：勘定科目の取得に失敗しました。";
    // 5 and 515 are tried with every ending, because leaving the cell must not replace a short
    // code with a longer one that begins the same way.
    for (const char* ending : {"Return", "Tab", "focus elsewhere"}) {
        QTest::addRow("5, %s", ending) << "5" << ending << "" << refused;
        QTest::addRow("515, %s", ending) << "515" << ending << "515" << taken;
    }
    QTest::newRow("prefix of several codes") << "51"
                                             << "Return"
                                             << "" << refused;
    QTest::newRow("full-width code") << QStringLiteral("５１５") << "Return"
                                     << "515" << taken;
    QTest::newRow("label") << QStringLiteral("515 - 動力光熱費") << "Return"
                           << "515" << taken;
}

void TestStatementImportWindow::typed_account_means_that_code()
{
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, imported);
    QFETCH(QString, box);
    TempBook book;
    FakeDialogs dialogs;
    const QString path = write_file(book, QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                         "2025/04/02,電気代,,3300,\n")
                                              .toUtf8());
    StatementImportWindow window(nullptr, book.path, 1, dialogs);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus is reliable only in an active window, and the editor is found through the
    // focus widget below.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.open_statement(path));
    QTableWidget* table = window.preview();
    table->setFocus();
    table->setCurrentCell(0, 6);
    table->editItem(table->item(0, 6));
    QWidget* editor = QApplication::focusWidget();
    // If the table still had the focus, no cell editor would have opened and the keys would go to
    // the wrong widget.
    QVERIFY(editor && editor != table);
    type_keys(editor, typed);
    end_typing(ending, button(window, QStringLiteral("取り込む")));
    QCOMPARE(table->item(0, 6)->text(), typed); // kept as typed

    dialogs.clear();
    window.import_rows();
    QCOMPARE(dialogs.summary(), QStringList{box});
    // The row is a withdrawal, so its counter account is on the debit side. A refused import must
    // leave no such line at all.
    QCOMPARE(book.rows("SELECT a.code FROM journal_details d JOIN accounts a ON a.id = d.account_id "
                       "WHERE d.type = 'debit'"),
             imported.isEmpty() ? QList<QStringList>() : QList<QStringList>{{imported}});
}

void TestStatementImportWindow::shows_balance_mismatch_and_bad_files()
{
    TempBook book;
    FakeDialogs dialogs;
    StatementImportWindow window(nullptr, book.path, 1, dialogs);
    // The first row leaves 1000 and the second takes out 300, giving 700 against the stated 800.
    // The mismatch is shown in a label only, and the file still opens.
    QVERIFY(window.open_statement(write_file(book, QStringLiteral("日付,摘要,入金,出金,残高\n"
                                                                  "2025/04/01,JA精算,1000,,1000\n"
                                                                  "2025/04/02,電気,,300,800\n")
                                                       .toUtf8())));
    bool shown = false;
    for (QLabel* label : window.findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("3行目の残高が帳簿と一致しません（明細 800 / 帳簿 700）。");
    QVERIFY(shown);

    // 0x85 cannot begin a character in UTF-8, so the file does not decode as that.
    QVERIFY(!window.open_statement(write_file(book, QByteArray("a,\x85\x40\n"))));
    QCOMPARE(dialogs.summary().last(),
             QStringLiteral("error|エラー|文字コードを判別できません。テキスト形式のCSVファイルを選んでください。"));
}

void TestStatementImportWindow::refuses_files_it_cannot_read_whole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size"); // the file grown to this many bytes (zeros); 0: as written
    QTest::addColumn<QString>("message");
    const QByteArray header = QStringLiteral("日付,摘要,入金,出金,残高\n").toUtf8();
    QByteArray open_quote = header;
    for (int day = 1; day <= 9; ++day) {
        const QString memo = day == 3 ? QStringLiteral("\"要確認") : QStringLiteral("電気");
        open_quote += QStringLiteral("2025/04/%1,%2,,100,\n").arg(day, 2, 10, QChar(u'0')).arg(memo).toUtf8();
    }
    QTest::newRow("quote left open on row 4")
        << open_quote << qint64(0)
        << QStringLiteral("4行目の「\"要確認,,100,」で始まる引用符（\"）が閉じられていません。");
    // The quoted excerpt is cut at 80 characters: the quote mark and 79 of the 100 letters, then
    // an ellipsis.
    QTest::newRow("quote left open, long line")
        << header + "2025/04/01,\"" + QByteArray(100, 'a') + "\n2025/04/02,b,,100,\n"
        << qint64(0)
        << QStringLiteral("2行目の「\"") + QString(79, u'a')
               + QStringLiteral("…」で始まる引用符（\"）が閉じられていません。");
    QTest::newRow("one line too long")
        << header + "2025/04/01,a,,100,\r\n2025/04/02," + QByteArray(3000, 'b') + ",,100,\n"
        << qint64(0)
        << QStringLiteral("3行目が長すぎます（1行は2,000文字まで）。明細のCSVファイルか確かめてください。");
    // 11 characters of date and comma, 2,000 of memo and 6 of amounts make 2,017, just over the
    // limit.
    QTest::newRow("one line too long in kanji")
        << header + "2025/04/01," + (QString(1900, u'明') + QString(100, u'a')).toUtf8() + ",,100,\n"
        << qint64(0)
        << QStringLiteral("2行目が長すぎます（1行は2,000文字まで）。明細のCSVファイルか確かめてください。");
    // Refused after its first bytes: the rest of the line is never read.
    QTest::newRow("ten megabyte line")
        << header + "2025/04/01," + QByteArray(10 * 1024 * 1024, 'x') + ",,100,\n"
        << qint64(0)
        << QStringLiteral("2行目が長すぎます（1行は2,000文字まで）。明細のCSVファイルか確かめてください。");
    QByteArray many = header;
    // With the header this makes 50,001 lines. At 17 bytes a row the file stays under 1 MB, so the
    // size limit cannot be what refuses it.
    for (int i = 0; i < 50000; ++i)
        many += "2025/04/01,a,,1,\n";
    QTest::newRow("too many rows")
        << many << qint64(0)
        << QStringLiteral(
               "明細の行が多すぎます（1つのファイルは50,000行まで）。期間を分けて書き出したファイルを選んでください。");
    // One byte over 20 × 1024 × 1024.
    QTest::newRow("too large") << header << qint64(20 * 1024 * 1024 + 1)
                               << QStringLiteral("ファイルが大きすぎます（明細のファイルは20MBまで）。");
}

void TestStatementImportWindow::refuses_files_it_cannot_read_whole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    TempBook book;
    FakeDialogs dialogs;
    StatementImportWindow window(nullptr, book.path, 1, dialogs);
    const QString path = write_file(book, bytes);
    if (size > 0)
        QVERIFY(QFile::resize(path, size));
    QVERIFY(!window.open_statement(path));
    // The whole record is compared, so a second message box would fail the test too.
    QCOMPARE(dialogs.summary(), QStringList{QStringLiteral("error|エラー|") + message});
    QCOMPARE(window.preview()->rowCount(), 0);
}

void TestStatementImportWindow::opens_from_the_journal()
{
    TempBook book;
    FakeDialogs dialogs;
    JournalFrame frame(nullptr, book.path, 1);
    QTest::mouseClick(frame.import_button, Qt::LeftButton);
    // The search covers only children of the frame, so the import window must be created with the
    // frame as its parent or ancestor.
    auto* window = frame.findChild<StatementImportWindow*>();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("明細の取込"));
    window->close();
}

QTEST_MAIN(TestStatementImportWindow)
#include "test_statement_import_window.moc"
