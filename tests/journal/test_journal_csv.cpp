/*
 * Checks the CSV export of the journal at three levels: rows written to a device, a file replaced
 * on disk, and the export button with its dialogs. Expected files are spelled out byte for byte,
 * starting from the shared header. The failure tests make the database, the target or the disk
 * fail and then check the kind of error, its text and that an earlier file is still whole. The
 * screen tests queue the file dialog's answer before clicking, because the click runs the export
 * to its end.
 */
#include "journal/journal_csv.h"
#include "journal/ui/journal_frame.h"

#include "storage/app_paths.h"
#include "support/failing_device.h"
#include "support/fake_dialogs.h"
#include "support/full_disk.h"
#include "support/temp_book.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

QByteArray read_file(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that is missing apart from one that is empty.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the
// encoding, and each line ends in CR LF.
const QByteArray header = "\xEF\xBB\xBF"
                          "仕訳ID,日付,摘要,勘定コード,勘定科目名,借方金額,貸方金額,取引先,伝票番号\r\n";

} // namespace

class TestJournalCsv : public QObject {
    Q_OBJECT

private slots:
    void writes_every_line_in_order()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        // Added first but dated last, so it has the lowest id and must still come out at the end:
        // the date decides before the id does.
        const qint64 later =
            book.add_entry(1, "2024-03-02", QStringLiteral("後の日付"), {{"credit", 101, 100}, {"debit", 511, 100}});
        // A type that is neither debit nor credit keeps its line but leaves both amount columns
        // empty.
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'transfer', 7)",
                  {later, book.account_id(102)});
        // The description holds a comma, quotes and a line break, so the field has to be quoted,
        // its quotes doubled and the break kept. The credit is stored first, yet must come after
        // the debits.
        const qint64 quoted = book.add_entry(1, "2024-03-01", QStringLiteral("種苗, \"A\"\n改行"),
                                             {{"credit", 101, 300}, {"debit", 512, 200}, {"debit", 511, 100}});
        const qint64 same_day = book.add_entry(1, "2024-03-01", std::nullopt, {{"debit", 101, 5}, {"credit", 401, 5}});
        // No account has the id 9999, so this line is left out of the file. The entry without
        // lines and the other book's entry below do not appear either.
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, 9999, 'debit', 1)",
                  {same_day});
        book.add_entry(1, "2024-01-01", QStringLiteral("明細なし"), {});
        book.add_entry(other, "2024-01-01", QStringLiteral("別帳簿"), {{"debit", 101, 9}, {"credit", 401, 9}});

        const QString path = book.file_in_dir("journal.csv");
        write_file(path, "an older file that is replaced entirely, longer than nothing");
        const JournalCsvOutcome written = export_journal_csv(book.path, 1, path);
        QVERIFY(written.ok());

        const QByteArray q = QByteArray::number(quoted);
        const QByteArray s = QByteArray::number(same_day);
        const QByteArray l = QByteArray::number(later);
        // Within an entry the types run in descending order: transfer, debit, credit. Lines of one
        // type keep the order they were stored in, so 512 comes before 511. The two entries of
        // 2024-03-01 follow their ids.
        QCOMPARE(read_file(path), header + q + ",2024-03-01,\"種苗, \"\"A\"\"\n改行\",512,肥料費,200,,,\r\n" + q
                                      + ",2024-03-01,\"種苗, \"\"A\"\"\n改行\",511,種苗費,100,,,\r\n" + q
                                      + ",2024-03-01,\"種苗, \"\"A\"\"\n改行\",101,現金,,300,,\r\n" + s
                                      + ",2024-03-01,,101,現金,5,,,\r\n" + s + ",2024-03-01,,401,農産物売上,,5,,\r\n"
                                      + l + ",2024-03-02,後の日付,102,普通預金,,,,\r\n" + l
                                      + ",2024-03-02,後の日付,511,種苗費,100,,,\r\n" + l
                                      + ",2024-03-02,後の日付,101,現金,,100,,\r\n");
    }

    // Amounts are written as SQLite spells them: the extremes of 64 bits, zero, negative
    // amounts, and an amount stored as a fraction or as text by another program.
    void amounts_written_as_stored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("largest") << "9223372036854775807" << QByteArray("9223372036854775807");
        QTest::newRow("smallest") << "-9223372036854775808" << QByteArray("-9223372036854775808");
        QTest::newRow("zero") << "0" << QByteArray("0");
        QTest::newRow("negative") << "-1200" << QByteArray("-1200");
        QTest::newRow("fraction") << "12.5" << QByteArray("12.5");
        QTest::newRow("text") << "'千円'" << QByteArray("千円");
    }

    void amounts_written_as_stored()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, field);
        TempBook book;
        const qint64 entry = book.add_entry(1, "2024-03-01", QStringLiteral("金額"), {});
        // The value is put into the SQL text instead of being bound, so SQLite sees the literal
        // itself and stores it as an integer, a fraction or a text. Writing it once per side
        // checks both amount columns.
        for (const char* type : {"debit", "credit"})
            book.exec(QStringLiteral("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                                     "VALUES (?, ?, '%1', %2)")
                          .arg(QLatin1String(type), stored),
                      {entry, book.account_id(101)});
        const QString path = book.file_in_dir("amounts.csv");
        QVERIFY(export_journal_csv(book.path, 1, path).ok());
        const QByteArray e = QByteArray::number(entry);
        QCOMPARE(read_file(path), header + e + ",2024-03-01,金額,101,現金," + field + ",,,\r\n" + e
                                      + ",2024-03-01,金額,101,現金,," + field + ",,\r\n");
    }

    void journal_without_lines_gives_the_header_alone()
    {
        TempBook book;
        book.add_entry(1, "2024-01-01", QStringLiteral("明細なし"), {});
        const QString path = book.file_in_dir("empty.csv");
        QVERIFY(export_journal_csv(book.path, 1, path).ok());
        QCOMPARE(read_file(path), header);
    }

    void failing_query_leaves_the_file_alone()
    {
        TempBook book;
        const QString path = book.file_in_dir("kept.csv");
        write_file(path, "previous contents");
        // Hidden files are listed too, so a temporary file left behind by the failed export would
        // show up as a difference.
        const QStringList names = QDir(book.dir()).entryList(QDir::Files | QDir::Hidden);
        book.exec("DROP TABLE journal_details");
        const JournalCsvOutcome failed = export_journal_csv(book.path, 1, path);
        QCOMPARE(failed.kind, JournalCsvOutcome::Kind::DatabaseError);
        QCOMPARE(failed.error, QStringLiteral("no such table: journal_details"));
        QCOMPARE(read_file(path), QByteArray("previous contents"));
        QCOMPARE(QDir(book.dir()).entryList(QDir::Files | QDir::Hidden), names);

        const QString fresh = book.file_in_dir("never.csv");
        // The database does not exist, so the export must fail without creating the target.
        QCOMPARE(export_journal_csv(book.file_in_dir("missing.db"), 1, fresh).kind,
                 JournalCsvOutcome::Kind::DatabaseError);
        QVERIFY(!QFile::exists(fresh));
    }

    void a_full_device_stops_the_rows_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("nothing taken") << qint64(0);
        QTest::newRow("inside the header") << qint64(10);
        // The header takes 108 bytes with its mark and line end, so 120 stops the writing 12 bytes
        // into the first row.
        QTest::newRow("inside the rows") << qint64(120);
    }

    void a_full_device_stops_the_rows()
    {
        QFETCH(qint64, room);
        TempBook book;
        book.add_entry(1, "2024-01-01", QStringLiteral("売上"), {{"debit", 101, 9}, {"credit", 401, 9}});
        book.add_entry(1, "2024-01-02", QStringLiteral("種苗"), {{"debit", 511, 3}, {"credit", 101, 3}});
        QByteArray whole;
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_journal_csv(&buffer, book.path, 1).ok());
        // Confirms that the largest room, 120 bytes, really cuts the output short. Otherwise the
        // device would never fill and the test would prove nothing.
        QVERIFY(whole.size() > 160);

        FailingDevice device(room);
        const JournalCsvOutcome failed = write_journal_csv(&device, book.path, 1);
        QCOMPARE(failed.kind, JournalCsvOutcome::Kind::FileError);
        QCOMPARE(failed.error, QStringLiteral("No space left on device"));
        // What the device took is exactly the beginning of the whole output, with nothing skipped
        // or repeated before the error was noticed.
        QCOMPARE(device.bytes, whole.left(room));
    }

    // Rows go out in chunks while the query runs; the file is still the journal, whole.
    void a_large_journal_is_written_whole()
    {
        TempBook book;
        // The character takes three bytes in UTF-8, so each description is 90,000 bytes. Nine
        // entries of two lines make about 1.6 million bytes, far more than a short journal would
        // send through.
        const QString long_text = QString(30000, QChar(u'稲'));
        QByteArray expected = header;
        // The date pattern has room for a single digit, so the days must stay between 1 and 9.
        for (int day = 1; day <= 9; ++day) {
            const QString date = QStringLiteral("2024-02-0%1").arg(day);
            const qint64 id = book.add_entry(1, date, long_text, {{"debit", 101, day}, {"credit", 401, day}});
            const QByteArray prefix = QByteArray::number(id) + ',' + date.toUtf8() + ',' + long_text.toUtf8() + ',';
            expected += prefix + "101,現金," + QByteArray::number(day) + ",,,\r\n";
            expected += prefix + "401,農産物売上,," + QByteArray::number(day) + ",,\r\n";
        }
        const QString path = book.file_in_dir("large.csv");
        QVERIFY(export_journal_csv(book.path, 1, path).ok());
        // The sizes are compared first for a readable message. The contents go through QVERIFY,
        // which does not try to print them when they differ.
        QCOMPARE(read_file(path).size(), expected.size());
        QVERIFY(read_file(path) == expected);
    }

    void export_from_the_screen_data()
    {
        QTest::addColumn<int>("target"); // 0 cancel, 1 file, 2 folder, 3 database gone, 4 missing folder
        QTest::addColumn<QStringList>("boxes");

        QTest::newRow("cancelled") << 0 << QStringList();
        QTest::newRow("written") << 1 << QStringList({"info|成功|仕訳帳データが正常にエクスポートされました:\n{path}"});
        // The text ends where the system's own reason begins, since that differs between
        // platforms. The test compares it as a beginning.
        QTest::newRow("folder as target")
            << 2 << QStringList({"error|エクスポートエラー|ファイルの書き込み中にエラーが発生しました: {path}: "});
        QTest::newRow("missing folder")
            << 4 << QStringList({"error|エクスポートエラー|ファイルの書き込み中にエラーが発生しました: {path}: "});
        QTest::newRow("database failure")
            << 3
            << QStringList(
                   {"error|データベースエラー|仕訳帳のエクスポートに失敗しました: no such table: journal_details"});
    }

    void export_from_the_screen()
    {
        QFETCH(int, target);
        QFETCH(QStringList, boxes);
        TempBook book;
        book.add_entry(1, "2024-01-01", QStringLiteral("売上"), {{"debit", 101, 9}, {"credit", 401, 9}});
        // The frame reads DB_PATH and the test changes book. Both have to be the same database, or
        // the table dropped for target 3 would not reach the export.
        JournalFrame frame(nullptr, DB_PATH, 1);
        QVERIFY(frame.export_button->isEnabled());

        FakeDialogs fake;
        const QString path = target == 2   ? book.dir()
                             : target == 4 ? book.file_in_dir("no-such-folder/out.csv")
                                           : book.file_in_dir("out.csv");
        fake.answer_file(target == 0 ? std::nullopt : std::optional<QString>(path));
        // Dropped only after the frame has been built, so that it is the export that meets the
        // missing table and not the frame's construction.
        if (target == 3)
            book.exec("DROP TABLE journal_details");
        frame.export_button->click();

        // One call for the file dialog and one for each expected box. A cancelled dialog must
        // therefore be followed by no message.
        QCOMPARE(fake.calls.size(), 1 + boxes.size());
        const FakeDialogs::Call& dialog = fake.calls.at(0);
        QCOMPARE(dialog.kind, QStringLiteral("save_file"));
        QCOMPARE(dialog.title, QStringLiteral("仕訳帳をCSVエクスポート"));
        QCOMPARE(dialog.default_suffix, QStringLiteral("csv"));
        QCOMPARE(dialog.text, QStringLiteral("CSVファイル|*.csv;すべてのファイル|*.*"));
        QVERIFY(dialog.owner == nullptr);
        for (int i = 0; i < boxes.size(); ++i) {
            const QString expected = QString(boxes.at(i)).replace(QStringLiteral("{path}"), path);
            QVERIFY2(fake.summary().at(1 + i).startsWith(expected), qPrintable(fake.summary().at(1 + i)));
            QCOMPARE(fake.calls.at(1 + i).owner, &frame);
        }
        // The box has to go on after the path: an error that names the file without a cause would
        // pass the comparison above but not this one.
        if (target == 2 || target == 4) // the file system's reason follows the file
            QVERIFY(fake.summary().at(1).size() > QString(boxes.at(0)).replace(QStringLiteral("{path}"), path).size());
        QCOMPARE(QFile::exists(book.file_in_dir("out.csv")), target == 1);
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
        // The earlier file has to be written while there is still room, and the disk is filled
        // after it.
        const QByteArray before = disk.put_earlier_file(QStringLiteral("full.csv"));
        QVERIFY(!before.isEmpty());
        QVERIFY(disk.fill());
        JournalFrame frame(nullptr, DB_PATH, 1);
        FakeDialogs fake;
        fake.answer_file(path);
        frame.export_button->click();

        QCOMPARE(fake.summary().size(), 2);
        QCOMPARE(fake.summary().at(1),
                 QStringLiteral("error|エクスポートエラー|ファイルの書き込み中にエラーが発生しました: ") + path
                     + QStringLiteral(": No space left on device"));
        QVERIFY(read_file(path) == before);
        // Only the file that fills the disk and the earlier export are there, so the failed
        // attempt has removed anything it had begun.
        QCOMPARE(disk.names(), QStringList({QStringLiteral("filler"), QStringLiteral("full.csv")}));
    }

    void export_without_a_book_data()
    {
        QTest::addColumn<BookId>("book_id");
        QTest::newRow("absent") << BookId();
        QTest::newRow("zero") << BookId(0);
    }

    void export_without_a_book()
    {
        QFETCH(BookId, book_id);
        TempBook book;
        JournalFrame frame(nullptr, DB_PATH, book_id);
        QVERIFY(!frame.export_button->isEnabled());
        FakeDialogs fake;
        // Called directly, because a disabled button passes on no click. The function has to
        // refuse by itself, and it does so before any file dialog opens, as the warning is the
        // single call.
        frame.export_to_csv();
        QCOMPARE(fake.summary(),
                 QStringList({"warning|エクスポートエラー|エクスポートする帳簿が選択されていません。"}));
    }
};

// The screen tests create widgets, so a QApplication has to exist before the first slot runs, and
// this macro provides it.
QTEST_MAIN(TestJournalCsv)
#include "test_journal_csv.moc"
