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

QStringList joined(const QList<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& row : rows)
        lines.append(row.join(u'|'));
    return lines;
}

// A row of versions_of for the entry as it stands, as the version its deletion at `at`
// keeps, with the input time `created`.
QString as_deleted(const QString& current, const QString& at, const QString& created)
{
    QStringList parts = current.split(u'|');
    parts[0] = QStringLiteral("delete");
    parts[1] = at;
    parts[4] = created;
    return parts.join(u'|');
}

// The input times of the book's entries, in id order ("<NULL>" for none).
QStringList input_times(const TempBook& db, qint64 book_id)
{
    QStringList times;
    for (const QStringList& row :
         db.rows(QStringLiteral("SELECT coalesce(created_at, '<NULL>') FROM journal_entries WHERE book_id = ? "
                                "ORDER BY id"),
                 {book_id}))
        times.append(row.at(0));
    return times;
}

// The input time each version of the entry's history keeps, oldest first, the entry as it
// stands last ("<NULL>" for none).
QStringList history_input_times(const QString& db_path, qint64 entry_id)
{
    QStringList times;
    const auto history = load_entry_history(db_path, entry_id);
    for (const EntryVersion& version : history.value())
        times.append(version.created_at.value_or(QStringLiteral("<NULL>")));
    return times;
}

const auto replace_any = [](const QString&) { return true; };

// Saves the book (named book_name) to the file `file_name` beside the database and opens
// that file into a fresh database: the history rows the book has there, to compare with
// the book's own.
QStringList history_through_a_file(const TempBook& db, qint64 book, const QString& file_name)
{
    const QString file = db.file_in_dir(file_name);
    if (!export_book_file(db.path, book, book_name, file))
        return {QStringLiteral("<not saved>")};
    TempBook elsewhere;
    if (!import_book_file(elsewhere.path, file, replace_any))
        return {QStringLiteral("<not opened>")};
    return history_rows(elsewhere.path, book_id_of(elsewhere, book_name));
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
        const QStringList replaced_history = versions_of(db.path, replaced);
        QCOMPARE(replaced_history.size(), 2);
        const QString replaced_input =
            db.value("SELECT created_at FROM journal_entries WHERE id = ?", {replaced}).toString();
        const QString replaced_rows = db.value("SELECT group_concat(changed_at, ',') FROM entry_versions").toString();
        const QString debit = db.value("SELECT name FROM accounts WHERE book_id = 1 AND code = 512").toString();
        const QString credit = db.value("SELECT name FROM accounts WHERE book_id = 1 AND code = 101").toString();
        const auto imported = import_book_file(db.path, target, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        const qint64 book = book_id_of(db, book_name);

        // The file's history, and the replaced book's: its correction, and its entry as it
        // stood, deleted at the time of the open.
        QStringList list = history_rows(db.path, book);
        for (const QString& row : expected_list)
            QVERIFY2(list.removeOne(row), qPrintable(row));
        const QString opened_at =
            db.value("SELECT changed_at FROM entry_versions WHERE entry_id = ? AND change = 'delete'", {replaced})
                .toString();
        QCOMPARE(list,
                 QStringList({replaced_rows + "|訂正|2024-01-01|置換前|(借) " + debit + " 10 (貸) " + credit + " 10",
                              opened_at + "|削除|2024-01-01|置換前|(借) " + debit + " 20 (貸) " + credit + " 20"}));
        QCOMPARE(*load_closed_years(db.path, book), QList<int>{2023});
        QCOMPARE(versions_of(db.path, replaced),
                 QStringList({replaced_history.at(0), "delete|" + opened_at + "|2024-01-01|置換前|" + replaced_input
                                                          + "|" + replaced_history.at(1).section(u'|', 5)}));

        // Entries come back in id order: the n-th entry of the book holds the n-th's history.
        const QList<QStringList> ids = db.rows(QStringLiteral("SELECT id FROM journal_entries WHERE book_id = ? "
                                                              "ORDER BY id"),
                                               {book});
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids.at(0).at(0).toLongLong() > replaced);
        QCOMPARE(versions_of(db.path, ids.at(0).at(0).toLongLong()), expected_kept);
        QCOMPARE(versions_of(db.path, ids.at(1).at(0).toLongLong()), versions_of(source.path, plain));

        // The deleted entry's versions stay together under an id no entry takes, later ones included.
        const QList<QStringList> deleted_ids =
            db.rows(QStringLiteral("SELECT DISTINCT entry_id FROM entry_versions WHERE book_id = ? "
                                   "AND change = 'delete' AND entry_id <> ?"),
                    {book, replaced});
        QCOMPARE(deleted_ids.size(), 1);
        const qint64 deleted_id = deleted_ids.at(0).at(0).toLongLong();
        QCOMPARE(versions_of(db.path, deleted_id), expected_gone);
        const qint64 later = save(db.path, input(book, "2025-01-01", QStringLiteral("後"), "5"));
        QVERIFY(later > deleted_id);
        QCOMPARE(versions_of(db.path, deleted_id), expected_gone);

        // Out again and back once more: the same history.
        QCOMPARE(history_through_a_file(db, book, QStringLiteral("二度目.accbook")), history_rows(db.path, book));
    }

    void open_over_a_changed_book_keeps_its_changes_data()
    {
        QTest::addColumn<bool>("other_book");
        QTest::newRow("the only book") << false;
        QTest::newRow("one of several books") << true;
    }

    // The book is saved to a file, then an entry is corrected, one deleted and one added;
    // opening the file over it keeps those changes in the history, under the entries' old
    // ids, and every entry the book held then as a deletion at the time of the open.
    void open_over_a_changed_book_keeps_its_changes()
    {
        QFETCH(bool, other_book);
        TempBook db;
        if (other_book)
            db.add_book_with_chart(QStringLiteral("別の帳簿"));
        JournalEntryInput first_input = input(1, "2024-05-01", QStringLiteral("肥料"), "1000");
        first_input.partner = QStringLiteral("JA");
        const qint64 first = save(db.path, first_input);
        const qint64 second = save(db.path, input(1, "2024-05-02", QStringLiteral("農薬"), "2000"));
        const QString file = db.file_in_dir(QStringLiteral("保存.accbook"));
        QVERIFY(export_book_file(db.path, 1, book_name, file));

        JournalEntryInput corrected = input(1, "2024-05-01", QStringLiteral("肥料（訂正）"), "1500", first);
        corrected.partner = QStringLiteral("JA");
        save(db.path, corrected);
        QVERIFY(delete_journal_entry(db.path, 1, second));
        const qint64 added = save(db.path, input(1, "2024-05-03", QStringLiteral("資材"), "300"));
        const QStringList changes = history_rows(db.path, 1);
        QCOMPARE(changes.size(), 2);
        const QStringList first_before = versions_of(db.path, first);
        QCOMPARE(first_before.size(), 2);
        const QStringList second_before = versions_of(db.path, second);
        QCOMPARE(second_before.size(), 1);
        const QStringList added_before = versions_of(db.path, added);
        const QStringList times_before = input_times(db, 1);
        const QString debit = db.value("SELECT name FROM accounts WHERE book_id = 1 AND code = 512").toString();
        const QString credit = db.value("SELECT name FROM accounts WHERE book_id = 1 AND code = 101").toString();

        const auto imported = import_book_file(db.path, file, replace_any);
        QVERIFY2(imported, qPrintable(imported.error()));
        QCOMPARE(imported->outcome, BookFileImport::Outcome::Imported);
        const qint64 book = book_id_of(db, book_name);

        const QString at =
            db.value("SELECT changed_at FROM entry_versions WHERE book_id = ? AND entry_id = ?", {book, added})
                .toString();
        QCOMPARE(
            history_rows(db.path, book),
            changes
                + QStringList({at + "|削除|2024-05-01|肥料（訂正）|(借) " + debit + " 1500 (貸) " + credit + " 1500",
                               at + "|削除|2024-05-03|資材|(借) " + debit + " 300 (貸) " + credit + " 300"}));
        QCOMPARE(versions_of(db.path, first),
                 QStringList({first_before.at(0), as_deleted(first_before.at(1), at, times_before.at(0))}));
        QCOMPARE(versions_of(db.path, second), second_before);
        QCOMPARE(versions_of(db.path, added), QStringList({as_deleted(added_before.at(0), at, times_before.at(1))}));
        // The deletion keeps the voucher number and partner the entry had.
        QCOMPARE(joined(db.rows("SELECT change, voucher_no, coalesce(partner, '') FROM entry_versions "
                                "WHERE entry_id = ? ORDER BY id",
                                {first})),
                 QStringList({"edit|1|JA", "delete|1|JA"}));
        QCOMPARE(joined(db.rows("SELECT voucher_no FROM entry_versions WHERE entry_id = ?", {added})),
                 QStringList({"3"}));

        // The file's entries, with ids past every id the kept history names.
        const QList<QStringList> opened =
            db.rows("SELECT id, description FROM journal_entries WHERE book_id = ? ORDER BY id", {book});
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0).at(1), QStringLiteral("肥料"));
        QCOMPARE(opened.at(1).at(1), QStringLiteral("農薬"));
        QVERIFY(opened.at(0).at(0).toLongLong() > added);
        for (const QStringList& entry : opened)
            QCOMPARE(versions_of(db.path, entry.at(0).toLongLong()).size(), 1);
        const qint64 later = save(db.path, input(book, "2025-01-01", QStringLiteral("後"), "5"));
        QVERIFY(later > opened.at(1).at(0).toLongLong());
        QCOMPARE(versions_of(db.path, added), QStringList({as_deleted(added_before.at(0), at, times_before.at(1))}));

        // Saved and opened again elsewhere, the book brings all of it.
        QCOMPARE(history_through_a_file(db, book, QStringLiteral("再保存.accbook")), history_rows(db.path, book));
    }

    void input_times_survive_save_and_open_data()
    {
        QTest::addColumn<bool>("same_database");
        QTest::newRow("over the book it came from") << true;
        QTest::newRow("into another database") << false;
    }

    // Every entry keeps its input time through a save and an open, and so does every
    // version of its history.
    void input_times_survive_save_and_open()
    {
        QFETCH(bool, same_database);
        TempBook source;
        const qint64 plain = save(source.path, input(1, "2024-05-01", QStringLiteral("肥料"), "1000"));
        const qint64 edited = save(source.path, input(1, "2024-05-02", QStringLiteral("農薬"), "2000"));
        source.exec("UPDATE journal_entries SET created_at = CASE id WHEN ? THEN '2020-01-02 03:04:05' "
                    "ELSE '2021-02-03 04:05:06' END",
                    {plain});
        save(source.path, input(1, "2024-05-02", QStringLiteral("農薬"), "2100", edited));
        const QString file = source.file_in_dir(QStringLiteral("入力日時.accbook"));
        QVERIFY(export_book_file(source.path, 1, book_name, file));
        QCOMPARE(query_rows(file, "SELECT created_at FROM journal_entries ORDER BY id"),
                 QList<QStringList>({{"2020-01-02 03:04:05"}, {"2021-02-03 04:05:06"}}));

        TempBook elsewhere;
        const TempBook& db = same_database ? source : elsewhere;
        QVERIFY(import_book_file(db.path, file, replace_any));
        const qint64 book = book_id_of(db, book_name);
        QCOMPARE(input_times(db, book), QStringList({"2020-01-02 03:04:05", "2021-02-03 04:05:06"}));
        const qint64 opened_edited =
            db.value("SELECT max(id) FROM journal_entries WHERE book_id = ?", {book}).toLongLong();
        QCOMPARE(history_input_times(db.path, opened_edited),
                 QStringList({"2021-02-03 04:05:06", "2021-02-03 04:05:06"}));
    }

    void file_of_an_older_version_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("times");
        // An older version wrote the time of the save as every entry's created_at; an entry
        // with history gets the time its first version kept.
        QTest::newRow("the save's time, with history")
            << "UPDATE journal_entries SET created_at = '2026-12-01 09:00:00'"
            << QStringList({"2026-12-01 09:00:00", "2021-02-03 04:05:06"});
        QTest::newRow("before the history tables")
            << "UPDATE journal_entries SET created_at = '2026-12-01 09:00:00';"
               "DROP TABLE entry_versions; DROP TABLE year_locks; DROP TABLE year_lock_events;"
               "PRAGMA user_version = 4"
            << QStringList({"2026-12-01 09:00:00", "2026-12-01 09:00:00"});
        QTest::newRow("no time") << "UPDATE journal_entries SET created_at = NULL"
                                 << QStringList({"<NULL>", "2021-02-03 04:05:06"});
        QTest::newRow("the first version without a time")
            << "UPDATE journal_entries SET created_at = NULL;"
               "INSERT INTO entry_versions (id, book_id, entry_id, change, changed_at, entry_date, lines) "
               "VALUES (0, 1, 2, 'edit', '2022-01-01 00:00:00', '2024-05-02', '[]')"
            << QStringList({"<NULL>", "2021-02-03 04:05:06"});
        QTest::newRow("history of another book")
            << "UPDATE journal_entries SET created_at = '2026-12-01 09:00:00';"
               "UPDATE entry_versions SET created_at = '1999-01-01 00:00:00', book_id = 2"
            << QStringList({"2026-12-01 09:00:00", "2026-12-01 09:00:00"});
    }

    // A file that does not carry the entries' input times as this version writes them:
    // the history's first version gives an entry's, else the entry's own created_at, else
    // it has none (shown as 不明).
    void file_of_an_older_version()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, times);
        TempBook source;
        const qint64 plain = save(source.path, input(1, "2024-05-01", QStringLiteral("肥料"), "1000"));
        const qint64 edited = save(source.path, input(1, "2024-05-02", QStringLiteral("農薬"), "2000"));
        source.exec("UPDATE journal_entries SET created_at = CASE id WHEN ? THEN '2020-01-02 03:04:05' "
                    "ELSE '2021-02-03 04:05:06' END",
                    {plain});
        save(source.path, input(1, "2024-05-02", QStringLiteral("農薬"), "2100", edited));
        const QString file = source.file_in_dir(QStringLiteral("古い版.accbook"));
        QVERIFY(export_book_file(source.path, 1, book_name, file));
        {
            SQLite::Database writable(file.toStdString(), SQLite::OPEN_READWRITE);
            writable.exec(change.toStdString());
        }
        TempBook db;
        const auto imported = import_book_file(db.path, file, replace_any);
        QVERIFY2(imported, qPrintable(imported.error()));
        const qint64 book = book_id_of(db, book_name);
        QCOMPARE(input_times(db, book), times);
        const qint64 first = db.value("SELECT min(id) FROM journal_entries WHERE book_id = ?", {book}).toLongLong();
        QCOMPARE(history_input_times(db.path, first).last(), times.at(0));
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
