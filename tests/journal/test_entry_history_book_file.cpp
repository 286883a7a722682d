#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "journal/entry_history.h"
#include "journal/journal_store.h"

#include "support/temp_book.h"

#include <QDate>
#include <QTest>

namespace {

const QString book_name = QStringLiteral("農業メイン帳簿");

JournalEntryInput input(const BookId& book, const QString& date, const QString& description, const QString& amount,
                        std::optional<qint64> id = std::nullopt)
{
    JournalEntryInput entry;
    entry.entry_id = id;
    entry.book_id = book;
    entry.date = date;
    entry.description = description;
    entry.debit_lines = {{QStringLiteral("512"), amount}};
    entry.credit_lines = {{QStringLiteral("101"), amount}};
    return entry;
}

qint64 save(const QString& db_path, const JournalEntryInput& entry)
{
    const JournalSaveOutcome saved = save_journal_entry(db_path, entry);
    if (saved.kind != JournalSaveOutcome::Kind::Saved)
        qFatal("save failed: %s", qPrintable(saved.message));
    return saved.entry_id;
}

// The history list of a book with entry ids left out: what must survive a round trip.
QStringList history_rows(const QString& db_path, qint64 book_id)
{
    const auto rows = load_history_list(db_path, book_id, QStringLiteral("2000-01-01"), QStringLiteral("2999-12-31"));
    QStringList shown;
    for (const HistoryListRow& row : rows.value())
        shown.append(QStringList{row.changed_at, row.kind, row.entry_date, row.description, row.details}.join(u'|'));
    return shown;
}

QStringList versions_of(const QString& db_path, qint64 entry_id)
{
    QStringList shown;
    const auto history = load_entry_history(db_path, entry_id);
    for (const EntryVersion& version : history.value()) {
        QStringList lines;
        for (const EntryVersionLine& line : version.lines)
            lines.append(line.type + u' ' + line.name + u' ' + line.amount);
        // The entry as it stands is stored anew by a book file, with the time it was opened;
        // each kept version keeps the input time of its own.
        const QString created = version.version_id == 0 ? QString() : version.created_at.value_or(QString());
        shown.append(QStringList{version.change, version.changed_at, version.entry_date,
                                 version.description.value_or(QString()), created, lines.join(u',')}
                         .join(u'|'));
    }
    return shown;
}

qint64 book_id_of(const TempBook& db, const QString& name)
{
    return db.value(QStringLiteral("SELECT id FROM books WHERE name = ?"), {name}).toLongLong();
}

} // namespace

class TestEntryHistoryBookFile : public QObject {
    Q_OBJECT

private slots:
    // A book with edits, a deletion, a closed year and a reopened one goes out to a file
    // and comes back in place of a book of the same name in another database.
    void round_trip_keeps_history_and_closed_years()
    {
        TempBook source;
        const qint64 kept = save(source.path, input(1, "2024-05-01", QStringLiteral("肥料"), "1000"));
        const qint64 gone = save(source.path, input(1, "2024-05-02", QStringLiteral("農薬"), "2000"));
        const qint64 plain = save(source.path, input(1, "2024-05-03", QStringLiteral("資材"), "3000"));
        save(source.path, input(1, "2024-05-01", QStringLiteral("肥料"), "1100", kept));
        save(source.path, input(1, "2024-06-01", QStringLiteral("肥料（訂正）"), "1100", kept));
        save(source.path, input(1, "2024-05-02", QStringLiteral("農薬"), "2200", gone));
        QVERIFY(delete_journal_entry(source.path, 1, gone));
        QVERIFY(close_year(source.path, 1, 2023));
        QVERIFY(close_year(source.path, 1, 2022));
        QVERIFY(reopen_year(source.path, 1, 2022));
        const QStringList expected_list = history_rows(source.path, 1);
        QCOMPARE(expected_list.size(), 7);
        const QStringList expected_kept = versions_of(source.path, kept);
        QCOMPARE(expected_kept.size(), 3);
        const QStringList expected_gone = versions_of(source.path, gone);
        QCOMPARE(expected_gone.size(), 2);
        QCOMPARE(versions_of(source.path, plain).size(), 1);

        const QString target = source.file_in_dir(QStringLiteral("往復.accbook"));
        QVERIFY(export_book_file(source.path, 1, book_name, target));

        // The database opening the file has a history of its own for the book it replaces.
        TempBook db;
        db.add_book_with_chart(QStringLiteral("前の帳簿"));
        const qint64 replaced = save(db.path, input(1, "2024-01-01", QStringLiteral("置換前"), "10"));
        save(db.path, input(1, "2024-01-01", QStringLiteral("置換前"), "20", replaced));
        QVERIFY(close_year(db.path, 1, 2024));
        const auto imported = import_book_file(db.path, target, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        const qint64 book = book_id_of(db, book_name);

        QCOMPARE(history_rows(db.path, book), expected_list);
        QCOMPARE(*load_closed_years(db.path, book), QList<int>{2023});
        QCOMPARE(versions_of(db.path, replaced), QStringList()); // the replaced book's history went with it

        // Entries come back in id order: the n-th entry of the book holds the n-th's history.
        const QList<QStringList> ids = db.rows(QStringLiteral("SELECT id FROM journal_entries WHERE book_id = ? "
                                                              "ORDER BY id"),
                                               {book});
        QCOMPARE(ids.size(), 2);
        QCOMPARE(versions_of(db.path, ids.at(0).at(0).toLongLong()), expected_kept);
        QCOMPARE(versions_of(db.path, ids.at(1).at(0).toLongLong()), versions_of(source.path, plain));

        // The deleted entry's versions stay together under an id no entry takes, later ones included.
        const QList<QStringList> deleted_ids = db.rows(
            QStringLiteral("SELECT DISTINCT entry_id FROM entry_versions WHERE book_id = ? AND change = 'delete'"),
            {book});
        QCOMPARE(deleted_ids.size(), 1);
        const qint64 deleted_id = deleted_ids.at(0).at(0).toLongLong();
        QCOMPARE(versions_of(db.path, deleted_id), expected_gone);
        const qint64 later = save(db.path, input(book, "2025-01-01", QStringLiteral("後"), "5"));
        QVERIFY(later > deleted_id);
        QCOMPARE(versions_of(db.path, deleted_id), expected_gone);

        // Out again and back once more: the same history.
        const QString second = db.file_in_dir(QStringLiteral("二度目.accbook"));
        QVERIFY(export_book_file(db.path, book, book_name, second));
        TempBook third;
        QVERIFY(import_book_file(third.path, second, [](const QString&) { return true; }));
        QCOMPARE(history_rows(third.path, book_id_of(third, book_name)), expected_list);
    }

    void file_without_history_opens_with_none()
    {
        TempBook source;
        save(source.path, input(1, "2024-05-01", QStringLiteral("肥料"), "1000"));
        const QString target = source.file_in_dir(QStringLiteral("古い.accbook"));
        QVERIFY(export_book_file(source.path, 1, book_name, target));
        {
            SQLite::Database file(target.toStdString(), SQLite::OPEN_READWRITE);
            file.exec("DROP TABLE entry_versions; DROP TABLE year_locks; DROP TABLE year_lock_events;"
                      "PRAGMA user_version = 3");
        }
        TempBook db;
        QVERIFY(close_year(db.path, 1, 2024));
        QVERIFY(import_book_file(db.path, target, [](const QString&) { return true; }));
        const qint64 book = book_id_of(db, book_name);
        QCOMPARE(history_rows(db.path, book), QStringList());
        QCOMPARE(*load_closed_years(db.path, book), QList<int>());
        QCOMPARE(db.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = ?", {book}), 1);
    }

    void bad_history_values_are_refused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown change")
            << "UPDATE entry_versions SET change = 'rename'"
            << "entry_versions テーブルの id 1 の行の change「rename」は訂正・削除の種類ではありません。";
        QTest::newRow("lines not a list") << "UPDATE entry_versions SET lines = '{\"a\":1}'"
                                          << "entry_versions テーブルの id 1 の行の lines が明細の一覧ではありません。";
        QTest::newRow("entry id not an integer")
            << "UPDATE entry_versions SET entry_id = 'x'"
            << "entry_versions テーブルの id 1 の行の entry_id が整数ではありません。";
        QTest::newRow("time a blob") << "UPDATE entry_versions SET changed_at = X'3132'"
                                     << "entry_versions テーブルの id 1 の行の changed_at が文字列ではありません。";
        QTest::newRow("year not a year") << "UPDATE year_locks SET year = 10000"
                                         << "year_locks テーブルの year 10000 の行の year が年ではありません。";
        QTest::newRow("unknown action")
            << "UPDATE year_lock_events SET action = 'open'"
            << "year_lock_events テーブルの id 1 の行の action「open」は締めの操作ではありません。";
    }

    void bad_history_values_are_refused()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        TempBook source;
        const qint64 id = save(source.path, input(1, "2024-05-01", QStringLiteral("肥料"), "1000"));
        save(source.path, input(1, "2024-05-01", QStringLiteral("肥料"), "1100", id));
        QVERIFY(close_year(source.path, 1, 2023));
        const QString target = source.file_in_dir(QStringLiteral("壊れた.accbook"));
        QVERIFY(export_book_file(source.path, 1, book_name, target));
        {
            SQLite::Database file(target.toStdString(), SQLite::OPEN_READWRITE);
            file.exec(change.toStdString());
        }
        TempBook db;
        const auto before = db.rows("SELECT * FROM journal_entries");
        const auto imported = import_book_file(db.path, target, [](const QString&) { return true; });
        QVERIFY(!imported);
        QCOMPARE(imported.error(), message);
        QCOMPARE(db.rows("SELECT * FROM journal_entries"), before);
        QCOMPARE(db.count("SELECT COUNT(*) FROM books"), 1);
    }
};

QTEST_GUILESS_MAIN(TestEntryHistoryBookFile)
#include "test_entry_history_book_file.moc"
