#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "journal/entry_info.h"
#include "journal/journal_store.h"
#include "storage/book_setup.h"
#include "storage/connection.h"
#include "storage/migration.h"
#include "storage/schema.h"

#include "support/temp_book.h"

#include <QTest>

namespace {

JournalEntryInput entry(qint64 book_id, const QString& date, const QString& description,
                        const QString& partner = QString(), std::optional<qint64> entry_id = std::nullopt)
{
    JournalEntryInput input;
    input.entry_id = entry_id;
    input.book_id = book_id;
    input.date = date;
    input.description = description;
    input.partner = partner;
    input.debit_lines = {{QStringLiteral("101"), QStringLiteral("1000")}};
    input.credit_lines = {{QStringLiteral("401"), QStringLiteral("1000")}};
    return input;
}

qint64 saved(const QString& db_path, const JournalEntryInput& input)
{
    const JournalSaveOutcome outcome = save_journal_entry(db_path, input);
    if (outcome.kind != JournalSaveOutcome::Kind::Saved)
        qWarning("save failed: %s", qPrintable(outcome.message));
    return outcome.entry_id;
}

// "description:number:partner" of every entry of the book, by number.
QStringList numbered(const TempBook& book, qint64 book_id)
{
    QStringList rows;
    for (const QStringList& row :
         book.rows("SELECT e.description, i.voucher_no, i.partner FROM journal_entries e "
                   "LEFT JOIN entry_info i ON i.entry_id = e.id WHERE e.book_id = ? ORDER BY i.voucher_no, e.id",
                   {book_id}))
        rows.append(row.join(u':'));
    return rows;
}

} // namespace

class TestEntryInfo : public QObject {
    Q_OBJECT

private slots:
    // Numbers follow the order of first saving, per book; an edit keeps the number; a
    // deleted entry's number is never handed out again, not even the last one.
    void numbers_are_never_reused()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        const qint64 a = saved(book.path, entry(1, "2024-05-01", "A"));
        const qint64 b = saved(book.path, entry(1, "2024-01-01", "B"));
        saved(book.path, entry(other, "2024-01-01", "X"));
        const qint64 c = saved(book.path, entry(1, "2024-03-01", "C"));
        QVERIFY(delete_journal_entry(book.path, 1, c));
        QVERIFY(delete_journal_entry(book.path, 1, a));
        saved(book.path, entry(1, "2023-12-31", "D"));
        saved(book.path, entry(1, "2024-02-01", "B2", QString(), b));

        QCOMPARE(numbered(book, 1), (QStringList{"B2:2:<NULL>", "D:4:<NULL>"}));
        QCOMPARE(numbered(book, other), (QStringList{"X:1:<NULL>"}));
        QCOMPARE(book.value("SELECT last_no FROM voucher_counters WHERE book_id = 1").toLongLong(), 4);
    }

    void partner_is_stored_trimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "JA東京"
                               << "JA東京";
        QTest::newRow("blanks around, ideographic space too") << "\u3000 直売所 \t"
                                                              << "直売所";
        QTest::newRow("empty") << ""
                               << "<NULL>";
        QTest::newRow("blank") << "\u3000 "
                               << "<NULL>";
        QTest::newRow("quotes and wildcards kept") << "'O''Hara' 100%_"
                                                   << "'O''Hara' 100%_";
    }

    void partner_is_stored_trimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TempBook book;
        const qint64 id = saved(book.path, entry(1, "2024-01-01", "A", typed));
        QCOMPARE(book.rows("SELECT partner FROM entry_info WHERE entry_id = ?", {id}), (QList<QStringList>{{stored}}));
        // The editor reads back what was stored, with the number.
        const auto loaded = load_journal_entry(book.path, id);
        QVERIFY(loaded && loaded.value());
        QCOMPARE(loaded.value()->voucher_no, 1);
        QCOMPARE(loaded.value()->partner.value_or(QStringLiteral("<NULL>")), stored);
    }

    void edit_changes_the_partner_and_keeps_the_number()
    {
        TempBook book;
        saved(book.path, entry(1, "2024-01-01", "A", "JA"));
        const qint64 id = saved(book.path, entry(1, "2024-01-02", "B", "市場"));
        saved(book.path, entry(1, "2024-01-03", "B", "", id));
        QCOMPARE(numbered(book, 1), (QStringList{"A:1:JA", "B:2:<NULL>"}));
        saved(book.path, entry(1, "2024-01-03", "B", "肥料店", id));
        QCOMPARE(numbered(book, 1), (QStringList{"A:1:JA", "B:2:肥料店"}));
    }

    // An entry stored before it had a number (written by an older copy of the program)
    // takes the next number when it is next saved.
    void edit_numbers_an_unnumbered_entry()
    {
        TempBook book;
        saved(book.path, entry(1, "2024-01-01", "A"));
        const qint64 old =
            book.add_entry(1, "2023-01-01", QStringLiteral("古い"), {{"debit", 101, 5}, {"credit", 401, 5}});
        saved(book.path, entry(1, "2023-01-01", "古い", "JA", old));
        QCOMPARE(numbered(book, 1), (QStringList{"A:1:<NULL>", "古い:2:JA"}));
    }

    // A save that fails takes no number: the next entry gets the number it would have had.
    void failed_saves_take_no_number()
    {
        TempBook book;
        saved(book.path, entry(1, "2024-01-01", "A"));
        JournalEntryInput unbalanced = entry(1, "2024-01-02", "B");
        unbalanced.credit_lines = {{QStringLiteral("401"), QStringLiteral("999")}};
        QCOMPARE(save_journal_entry(book.path, unbalanced).kind, JournalSaveOutcome::Kind::InvalidInput);
        // A batch fails as a whole, after numbering its first entries.
        const JournalBatchOutcome batch = save_journal_entries(
            book.path, {entry(1, "2024-01-03", "C", "JA"), entry(1, "2024-01-04", "D"), unbalanced});
        QCOMPARE(batch.failed_index, 2);
        saved(book.path, entry(1, "2024-01-05", "E"));
        QCOMPARE(numbered(book, 1), (QStringList{"A:1:<NULL>", "E:2:<NULL>"}));
    }

    void batch_numbers_in_input_order()
    {
        TempBook book;
        const JournalBatchOutcome batch = save_journal_entries(
            book.path, {entry(1, "2024-03-01", "C", "JA"), entry(1, "2024-01-01", "A"), entry(1, "2024-02-01", "B")});
        QCOMPARE(batch.entry_ids.size(), 3);
        QCOMPARE(numbered(book, 1), (QStringList{"C:1:JA", "A:2:<NULL>", "B:3:<NULL>"}));
    }

    void partners_are_listed_once_in_order()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        for (const char* partner : {"市場", "JA", "", "市場", "直売所", "JA"})
            saved(book.path, entry(1, "2024-01-01", "A", QString::fromUtf8(partner)));
        saved(book.path, entry(other, "2024-01-01", "A", "肥料店"));
        QCOMPARE(load_book_partners(book.path, 1).value(), (QStringList{"JA", "市場", "直売所"}));
        QCOMPARE(load_book_partners(book.path, other).value(), (QStringList{"肥料店"}));
        QCOMPARE(load_book_partners(book.path, std::nullopt).value(), QStringList{});
    }

    // Entries stored before numbers existed are numbered per book by date, then id.
    void migration_numbers_existing_entries_by_date_then_id()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        const QList<TestLine> lines = {{"debit", 101, 5}, {"credit", 401, 5}};
        book.add_entry(1, "2024-02-01", QStringLiteral("二月"), lines);
        book.add_entry(other, "2024-03-01", QStringLiteral("別"), lines);
        book.add_entry(1, "2024-01-01", QStringLiteral("一月・先"), lines);
        book.add_entry(1, "2024-01-01", QStringLiteral("一月・後"), lines);
        {
            SQLite::Database db = book.open();
            db.exec("DROP TABLE entry_info; DROP TABLE voucher_counters; DROP INDEX idx_journal_details_amount");
            // Layout 6: the last one without numbers and partners.
            db.exec("PRAGMA user_version = 6");
        }
        const Result<MigrationDone> migrated = migrate_application_database(book.path);
        QVERIFY2(migrated, qPrintable(migrated.error()));
        QCOMPARE(numbered(book, 1), (QStringList{"一月・先:1:<NULL>", "一月・後:2:<NULL>", "二月:3:<NULL>"}));
        QCOMPARE(numbered(book, other), (QStringList{"別:1:<NULL>"}));
        saved(book.path, entry(1, "2020-01-01", "次"));
        QCOMPARE(numbered(book, 1).last(), QStringLiteral("次:4:<NULL>"));

        TempBook fresh;
        const QString layout = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name";
        QCOMPARE(book.rows(layout), fresh.rows(layout));
    }

    void deleting_a_book_removes_its_numbers()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        saved(book.path, entry(other, "2024-01-01", "A", "JA"));
        saved(book.path, entry(1, "2024-01-01", "B", "JA"));
        {
            SQLite::Database db = open_database(book.path);
            delete_book_rows(db, other);
        }
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_info WHERE book_id = ?", {other}), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM voucher_counters WHERE book_id = ?", {other}), 0);
        QCOMPARE(numbered(book, 1), (QStringList{"B:1:JA"}));
    }

    // A book file keeps every number, partner and the counter; the book opened from it
    // goes on after the highest number ever given, even one since deleted.
    void book_file_round_trip_keeps_numbers_and_partners()
    {
        TempBook book;
        const qint64 source = book.add_book_with_chart(QStringLiteral("往復"));
        saved(book.path, entry(source, "2024-03-01", "A", "JA"));
        const qint64 b = saved(book.path, entry(source, "2024-01-01", "B"));
        const qint64 c = saved(book.path, entry(source, "2024-02-01", "C", "直売所"));
        saved(book.path, entry(source, "2024-04-01", "D", "市場"));
        const qint64 last = saved(book.path, entry(source, "2024-05-01", "E"));
        QVERIFY(delete_journal_entry(book.path, source, b));
        QVERIFY(delete_journal_entry(book.path, source, last));
        saved(book.path, entry(source, "2024-02-02", "C", "肥料店", c));
        const QStringList before = numbered(book, source);
        QCOMPARE(before, (QStringList{"A:1:JA", "C:3:肥料店", "D:4:市場"}));

        const QString file = book.file_in_dir(QStringLiteral("往復.accbook"));
        QVERIFY(export_book_file(book.path, source, QStringLiteral("往復"), file));
        const auto imported = import_book_file(book.path, file, [](const QString&) { return true; });
        QVERIFY2(imported, qPrintable(imported.error()));
        const qint64 copy = book.value("SELECT id FROM books WHERE name = '往復'").toLongLong();
        QVERIFY(copy != source);
        QCOMPARE(numbered(book, copy), before);
        saved(book.path, entry(copy, "2024-06-01", "F"));
        QCOMPARE(numbered(book, copy).last(), QStringLiteral("F:6:<NULL>"));
    }

    // A file without the number tables (or numbering only some entries) opens with the
    // missing numbers given after the file's own, by date then id.
    void book_file_without_numbers_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("no number tables") << "DROP TABLE entry_info; DROP TABLE voucher_counters"
                                          << QStringList{"B:1:<NULL>", "C:2:<NULL>", "A:3:<NULL>"};
        QTest::newRow("one entry numbered, no counter")
            << "DELETE FROM entry_info WHERE voucher_no <> 2; DROP TABLE voucher_counters"
            << QStringList{"B:2:JA", "C:3:<NULL>", "A:4:<NULL>"};
        QTest::newRow("one entry numbered, counter kept")
            << "DELETE FROM entry_info WHERE voucher_no <> 2" << QStringList{"B:2:JA", "C:7:<NULL>", "A:8:<NULL>"};
    }

    void book_file_without_numbers()
    {
        QFETCH(QString, drop);
        QFETCH(QStringList, numbers);
        TempBook book;
        const qint64 source = book.add_book_with_chart(QStringLiteral("古い帳簿"));
        saved(book.path, entry(source, "2024-03-01", "A"));
        saved(book.path, entry(source, "2024-01-01", "B", "JA"));
        saved(book.path, entry(source, "2024-02-01", "C"));
        const qint64 gone = saved(book.path, entry(source, "2024-02-01", "gone"));
        for (int i = 0; i < 2; ++i)
            QVERIFY(delete_journal_entry(book.path, source, saved(book.path, entry(source, "2024-02-01", "gone"))));
        QVERIFY(delete_journal_entry(book.path, source, gone));
        const QString file = book.file_in_dir(QStringLiteral("古い.accbook"));
        QVERIFY(export_book_file(book.path, source, QStringLiteral("古い帳簿"), file));
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec(drop.toStdString());
        }
        book.exec("DELETE FROM books WHERE id = ?", {source});
        const auto imported = import_book_file(book.path, file, {});
        QVERIFY2(imported, qPrintable(imported.error()));
        const qint64 copy = book.value("SELECT id FROM books WHERE name = '古い帳簿'").toLongLong();
        QCOMPARE(numbered(book, copy), numbers);
    }
};

QTEST_APPLESS_MAIN(TestEntryInfo)
#include "test_entry_info.moc"
