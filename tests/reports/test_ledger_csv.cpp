#include "common/ui/date_picker_field.h"
#include "common/ui/grid_table.h"
#include "reports/ledger_csv.h"
#include "reports/ui/ledger_frame.h"
#include "storage/app_paths.h"
#include "support/failing_device.h"
#include "support/fake_dialogs.h"
#include "support/full_disk.h"
#include "support/temp_book.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void set_inputs(LedgerFrame& frame, const QString& account, const QString& start, const QString& end)
{
    frame.account_combo->setEditText(account);
    frame.start_date_entry->set_text(start);
    frame.end_date_entry->set_text(end);
}

const QString CSV_FILTERS = QStringLiteral("CSVファイル|*.csv;すべてのファイル|*.*");

} // namespace

class TestLedgerCsv : public QObject {
    Q_OBJECT

private slots:
    void writes_the_ledger_byte_for_byte()
    {
        TempBook book;
        book.add_account(1, 901, QStringLiteral("籾殻,\"特\""), QStringLiteral("負債"));
        book.add_entry(1, "2024-03-31", QStringLiteral("前期"), {{"credit", 901, 50000}, {"debit", 101, 50000}});
        book.add_entry(1, "2024-04-05", QStringLiteral("苗, \"A品\""), {{"debit", 901, 55000}, {"credit", 501, 55000}});
        book.add_entry(1, "2024-04-06", QStringLiteral("移動"),
                       {{"credit", 901, 1200}, {"debit", 101, 700}, {"debit", 102, 500}});
        book.add_entry(1, "2024-05-01", QStringLiteral("期間後"), {{"credit", 901, 1}, {"debit", 101, 1}});
        const QString path = book.file_in_dir("元帳.csv");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(4096, 'x'));
        }

        FakeDialogs fake;
        fake.answer_file(path);
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, QStringLiteral("901 - 籾殻"), "2024-04-01", "2024-04-30");
        QTest::mouseClick(frame.export_csv_button, Qt::LeftButton);

        QCOMPARE(fake.summary(), QStringList({
                                     "save_file|籾殻,\"特\" 総勘定元帳をCSVエクスポート|" + CSV_FILTERS,
                                     "info|成功|総勘定元帳データが正常にエクスポートされました:\n" + path,
                                 }));
        QCOMPARE(fake.calls.at(0).owner, nullptr);
        QCOMPARE(fake.calls.at(0).default_suffix, QStringLiteral("csv"));
        QCOMPARE(fake.calls.at(1).owner, &frame);
        QCOMPARE(file_bytes(path), QByteArray("\xEF\xBB\xBF"
                                              "\"勘定科目: 籾殻,\"\"特\"\"\"\r\n"
                                              "期間: 2024-04-01 から 2024-04-30\r\n"
                                              "\r\n"
                                              "日付,摘要,借方,貸方,残高,伝票番号\r\n"
                                              ",前期繰越,,,50000,\r\n"
                                              "2024-04-05,\"苗, \"\"A品\"\" (雇人費)\",55000,,-5000,\r\n"
                                              "2024-04-06,移動 (複合仕訳),,1200,-3800,\r\n"));
        // The export leaves the screen as it was.
        QVERIFY(frame.ledger_view->isHidden());
    }

    void open_period_without_lines_is_five_rows()
    {
        TempBook book;
        book.add_entry(1, "2024-04-05", QStringLiteral("売上"), {{"debit", 101, 10}, {"credit", 401, 10}});
        const QString path = book.file_in_dir("普通預金.csv");
        FakeDialogs fake;
        fake.answer_file(path);
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, QStringLiteral("102"), "", "");
        QTest::mouseClick(frame.export_csv_button, Qt::LeftButton);

        QCOMPARE(fake.calls.size(), 2);
        QCOMPARE(file_bytes(path), QByteArray("\xEF\xBB\xBF"
                                              "勘定科目: 普通預金\r\n"
                                              "期間: 0000-01-01 から 9999-12-31\r\n"
                                              "\r\n"
                                              "日付,摘要,借方,貸方,残高,伝票番号\r\n"
                                              ",前期繰越,,,0,\r\n"));
    }

    void exports_the_inputs_not_the_table()
    {
        TempBook book;
        book.add_entry(1, "2024-04-05", QStringLiteral("売上"), {{"debit", 101, 1234567}, {"credit", 401, 1234567}});
        const QString path = book.file_in_dir("売上.csv");
        FakeDialogs fake;
        fake.answer_file(path);
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, QStringLiteral("101 - 現金"), "", "");
        QTest::mouseClick(frame.show_button, Qt::LeftButton);
        const QString shown = frame.ledger_model->index(1, 1).data().toString();
        QCOMPARE(shown, QStringLiteral("売上 (農産物売上)"));

        set_inputs(frame, QStringLiteral("４０１ - 何でも"), "2024-04-05", "");
        QTest::mouseClick(frame.export_csv_button, Qt::LeftButton);

        QCOMPARE(QString::fromUtf8(file_bytes(path)).split(QStringLiteral("\r\n")),
                 QStringList({"\uFEFF勘定科目: 農産物売上", "期間: 2024-04-05 から 9999-12-31", "",
                              "日付,摘要,借方,貸方,残高,伝票番号", ",前期繰越,,,0,",
                              "2024-04-05,売上 (現金),,1234567,1234567,", ""}));
        QVERIFY(frame.ledger_view->isVisible());
        QCOMPARE(frame.ledger_model->index(1, 1).data().toString(), shown);
    }

    void stops_before_writing_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("dialog cancelled")
            << "101" << true << QStringList{"save_file|現金 総勘定元帳をCSVエクスポート|" + CSV_FILTERS};
        QTest::newRow("no account chosen")
            << "" << false << QStringList{"warning|入力エラー|勘定科目を選択してください。"};
        QTest::newRow("unknown account") << "777" << false
                                         << QStringList{"error|エラー|勘定情報の取得に失敗しました。"};
    }

    void stops_before_writing()
    {
        QFETCH(QString, account);
        QFETCH(bool, answers);
        QFETCH(QStringList, calls);

        TempBook book;
        FakeDialogs fake;
        if (answers)
            fake.answer_file(std::nullopt);
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, account, "", "");
        QTest::mouseClick(frame.export_csv_button, Qt::LeftButton);
        QCOMPARE(fake.summary(), calls);
        QCOMPARE(QDir(book.dir()).entryList(QDir::Files), QStringList{"accounting.db"});
    }

    void reports_a_file_that_cannot_be_written_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "no-such-folder/元帳.csv";
        QTest::newRow("a folder") << "folder";
    }

    void reports_a_file_that_cannot_be_written()
    {
        QFETCH(QString, target);

        TempBook book;
        QVERIFY(QDir(book.dir()).mkdir("folder"));
        const QString path = book.file_in_dir(target);
        FakeDialogs fake;
        fake.answer_file(path);
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, QStringLiteral("101"), "", "");
        QTest::mouseClick(frame.export_csv_button, Qt::LeftButton);

        QCOMPARE(fake.calls.size(), 2);
        const FakeDialogs::Call& box = fake.calls.at(1);
        QCOMPARE(box.kind, QStringLiteral("error"));
        QCOMPARE(box.title, QStringLiteral("エクスポートエラー"));
        const QString prefix =
            QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + path + QStringLiteral(": ");
        QVERIFY2(box.text.startsWith(prefix) && box.text.size() > prefix.size(), qPrintable(box.text));
        QCOMPARE(box.owner, &frame);
    }

    // On a really full disk the export reports the file and the cause, and the file already
    // there stays byte for byte, nothing written beside it.
    void export_onto_a_full_disk()
    {
        FullDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why_not));
        TempBook book;
        for (int day = 1; day <= 28; ++day)
            book.add_entry(1, QStringLiteral("2024-01-%1").arg(day, 2, 10, QLatin1Char('0')), QStringLiteral("売上"),
                           {{"debit", 101, day}, {"credit", 401, day}});
        const QString path = disk.file_path(QStringLiteral("full.csv"));
        const QByteArray before = disk.put_earlier_file(QStringLiteral("full.csv"));
        QVERIFY(!before.isEmpty());
        QVERIFY(disk.fill());
        FakeDialogs fake;
        fake.answer_file(path);
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, QStringLiteral("101"), "", "");
        QTest::mouseClick(frame.export_csv_button, Qt::LeftButton);

        QCOMPARE(fake.summary().size(), 2);
        QCOMPARE(fake.summary().at(1),
                 QStringLiteral("error|エクスポートエラー|ファイルの書き込み中にエラーが発生しました: ") + path
                     + QStringLiteral(": No space left on device"));
        QVERIFY(file_bytes(path) == before);
        QCOMPARE(disk.names(), QStringList({QStringLiteral("filler"), QStringLiteral("full.csv")}));
    }

    void a_full_device_stops_the_rows_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("nothing taken") << qint64(0);
        QTest::newRow("inside the heading rows") << qint64(30);
        QTest::newRow("inside the ledger lines") << qint64(120);
    }

    void a_full_device_stops_the_rows()
    {
        QFETCH(qint64, room);
        LedgerData data;
        data.account_name = QStringLiteral("現金");
        data.start_date = QStringLiteral("2024-01-01");
        data.end_date = QStringLiteral("2024-12-31");
        data.opening_balance = 100;
        data.transactions = {
            {QStringLiteral("2024-02-01"), QStringLiteral("売上 (農産物売上)"), QStringLiteral("debit"), 50, 150, 0,
             std::nullopt},
            {QStringLiteral("2024-02-02"), QStringLiteral("種苗 (種苗費)"), QStringLiteral("credit"), 20, 130, 0,
             std::nullopt},
        };
        QByteArray whole;
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_ledger_csv(&buffer, data));
        QVERIFY(whole.size() > 120);

        FailingDevice device(room);
        const Status failed = write_ledger_csv(&device, data);
        QVERIFY(!failed);
        QCOMPARE(failed.error(), QStringLiteral("No space left on device"));
        QCOMPARE(device.bytes, whole.left(room));
    }
};

QTEST_MAIN(TestLedgerCsv)
#include "test_ledger_csv.moc"
