#include "app/book_store.h"
#include "bankimport/statement_import.h"
#include "journal/entry_history.h"
#include "journal/journal_store.h"
#include "statements/statement_store.h"

#include "support/temp_book.h"

#include <QBuffer>
#include <QDate>
#include <QRegularExpression>
#include <QTest>

namespace {

using Kind = JournalSaveOutcome::Kind;

JournalEntryInput input(const QString& date, const QString& description, const QString& debit_account,
                        const QString& credit_account, const QString& amount)
{
    JournalEntryInput entry;
    entry.book_id = 1;
    entry.date = date;
    entry.description = description;
    entry.debit_lines = {{debit_account, amount}};
    entry.credit_lines = {{credit_account, amount}};
    return entry;
}

qint64 saved_entry(const QString& db_path, const JournalEntryInput& entry)
{
    const JournalSaveOutcome saved = save_journal_entry(db_path, entry);
    if (saved.kind != Kind::Saved)
        qFatal("save failed: %s", qPrintable(saved.message));
    return saved.entry_id;
}

// The day the database stamped on its latest recorded change: changes are stamped with the
// time they are made, so a test lists "that day" from the stored rows, not from the clock.
QString recorded_day(const TempBook& book)
{
    return book
        .value("SELECT SUBSTR(MAX(changed_at), 1, 10) FROM (SELECT changed_at FROM entry_versions "
               "UNION ALL SELECT changed_at FROM year_lock_events)")
        .toString();
}

bool is_time(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return shape.match(text).hasMatch();
}

QString lines_of(const EntryVersion& version)
{
    QStringList parts;
    for (const EntryVersionLine& line : version.lines)
        parts.append(
            QStringLiteral("%1 %2 %3 %4")
                .arg(line.type, line.code ? QString::number(*line.code) : QStringLiteral("-"), line.name, line.amount));
    return parts.join(QStringLiteral("; "));
}

// Everything a refused write must leave as it was.
QList<QStringList> journal_state(const TempBook& book)
{
    QList<QStringList> state = book.rows("SELECT 'e', id, book_id, entry_date, description FROM journal_entries");
    state += book.rows("SELECT 'd', id, entry_id, account_id, type, amount FROM journal_details");
    state += book.rows("SELECT 'v', id, entry_id, change FROM entry_versions");
    return state;
}

enum class WritePath { EditorNew, EditorEditInto, EditorEditOutOf, Delete, Batch, StatementImport, OpeningBalance };

} // namespace

Q_DECLARE_METATYPE(WritePath)

class TestEntryHistory : public QObject {
    Q_OBJECT

private slots:
    void edits_and_deletion_keep_each_version()
    {
        TempBook book;
        const qint64 id = saved_entry(book.path, input("2025-05-01", QStringLiteral("肥料購入"), "512", "101", "3000"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0); // a new entry has no earlier version
        // A voucher number unlike the entry's id, so the list cannot show the one for the other.
        book.exec("UPDATE entry_info SET voucher_no = 42 WHERE entry_id = ?", {id});

        JournalEntryInput edit = input("2025-05-01", QStringLiteral("肥料購入"), "512", "101", "3300");
        edit.entry_id = id;
        saved_entry(book.path, edit); // the amount
        edit = input("2025-05-02", QStringLiteral("肥料購入"), "511", "101", "3300");
        edit.entry_id = id;
        saved_entry(book.path, edit); // the account and the date

        const auto before_delete = load_entry_history(book.path, id);
        QVERIFY(before_delete);
        QCOMPARE(before_delete->size(), 3); // two versions and the entry as it stands
        QCOMPARE(before_delete->last().version_id, 0);
        QCOMPARE(before_delete->last().change, QString());

        const QString created_at = book.value("SELECT created_at FROM journal_entries WHERE id = ?", {id}).toString();
        QVERIFY(is_time(created_at));
        QVERIFY(::delete_journal_entry(book.path, 1, id));

        const auto history = load_entry_history(book.path, id);
        QVERIFY(history);
        QCOMPARE(history->size(), 3); // the deleted entry has nothing standing
        const QStringList changes{history->at(0).change, history->at(1).change, history->at(2).change};
        QCOMPARE(changes, (QStringList{"edit", "edit", "delete"}));
        QCOMPARE(lines_of(history->at(0)), QStringLiteral("debit 512 肥料費 3000; credit 101 現金 3000"));
        QCOMPARE(lines_of(history->at(1)), QStringLiteral("debit 512 肥料費 3300; credit 101 現金 3300"));
        QCOMPARE(lines_of(history->at(2)), QStringLiteral("debit 511 種苗費 3300; credit 101 現金 3300"));
        QCOMPARE(history->at(0).entry_date, QStringLiteral("2025-05-01"));
        QCOMPARE(history->at(2).entry_date, QStringLiteral("2025-05-02"));
        for (const EntryVersion& version : *history) {
            QVERIFY(is_time(version.changed_at));
            QCOMPARE(version.created_at, std::optional<QString>(created_at));
            QCOMPARE(version.entry_id, id);
            QCOMPARE(version.description, std::optional<QString>(QStringLiteral("肥料購入")));
        }
        QCOMPARE(changed_parts(history->at(0), history->at(1)), QStringList{"明細"});
        QCOMPARE(changed_parts(history->at(1), history->at(2)), (QStringList{"日付", "明細"}));

        const auto list = load_history_list(book.path, 1, recorded_day(book), recorded_day(book));
        QVERIFY2(list, qPrintable(list.error()));
        QCOMPARE(list->size(), 3);
        QStringList kinds;
        for (const HistoryListRow& row : *list) {
            kinds.append(row.kind);
            QCOMPARE(row.entry_id, std::optional<qint64>(id));
            QCOMPARE(row.voucher_no, std::optional<qint64>(42)); // the deleted version's too
        }
        QCOMPARE(kinds, (QStringList{"訂正", "訂正", "削除"}));
        QCOMPARE(list->at(2).details, QStringLiteral("(借) 種苗費 3300 (貸) 現金 3300"));
        QCOMPARE(list->at(2).entry_date, QStringLiteral("2025-05-02"));
        QVERIFY(load_history_list(book.path, 1, "2000-01-01", "2000-12-31")->isEmpty());
        QVERIFY(
            load_history_list(book.path, 2, recorded_day(book), recorded_day(book))->isEmpty()); // another book's list
    }

    void renaming_an_account_leaves_the_kept_version()
    {
        TempBook book;
        const qint64 id = saved_entry(book.path, input("2025-05-01", QStringLiteral("種"), "511", "101", "100"));
        JournalEntryInput edit = input("2025-05-01", QStringLiteral("種"), "511", "101", "200");
        edit.entry_id = id;
        saved_entry(book.path, edit);
        book.exec("UPDATE accounts SET name = '種苗' WHERE book_id = 1 AND code = 511");
        const auto history = load_entry_history(book.path, id);
        QCOMPARE(lines_of(history->at(0)), QStringLiteral("debit 511 種苗費 100; credit 101 現金 100"));
        QCOMPARE(lines_of(history->at(1)), QStringLiteral("debit 511 種苗 200; credit 101 現金 200"));
    }

    void edit_without_change_keeps_no_version()
    {
        TempBook book;
        JournalEntryInput entry = input("2025-05-01", QStringLiteral("種"), "511", "101", "100");
        entry.entry_id = saved_entry(book.path, entry);
        saved_entry(book.path, entry);
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0);
    }

    void failed_writes_leave_no_history_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("edit, lines refused") << false
                                             << "CREATE TRIGGER refuse BEFORE INSERT ON journal_details "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        QTest::newRow("delete, entry refused") << true
                                               << "CREATE TRIGGER refuse BEFORE DELETE ON journal_entries "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END";
    }

    void failed_writes_leave_no_history()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, trigger);
        TempBook book;
        const qint64 id = saved_entry(book.path, input("2025-05-01", QStringLiteral("種"), "511", "101", "100"));
        book.exec(trigger);
        if (deleting) {
            const auto deleted = ::delete_journal_entry(book.path, 1, id);
            QVERIFY(!deleted);
            QCOMPARE(deleted.error(), QStringLiteral("refused"));
        } else {
            JournalEntryInput edit = input("2025-05-01", QStringLiteral("種"), "511", "101", "200");
            edit.entry_id = id;
            const JournalSaveOutcome saved = save_journal_entry(book.path, edit);
            QCOMPARE(saved.kind, Kind::DatabaseError);
            QCOMPARE(saved.message, QStringLiteral("refused"));
        }
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0);

        // An input error stops before anything is kept either.
        JournalEntryInput bad = input("2025-05-01", QStringLiteral("種"), "511", "101", "abc");
        bad.entry_id = id;
        QCOMPARE(save_journal_entry(book.path, bad).kind, Kind::InvalidInput);
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0);
    }

    void closed_year_refuses_every_write_data()
    {
        QTest::addColumn<WritePath>("path");
        QTest::addColumn<int>("closed");
        QTest::newRow("editor, new entry") << WritePath::EditorNew << 2025;
        QTest::newRow("editor, edit into the year") << WritePath::EditorEditInto << 2025;
        QTest::newRow("editor, edit out of the year") << WritePath::EditorEditOutOf << 2024;
        QTest::newRow("delete") << WritePath::Delete << 2024;
        QTest::newRow("batch") << WritePath::Batch << 2025;
        QTest::newRow("statement import") << WritePath::StatementImport << 2025;
        QTest::newRow("opening balances") << WritePath::OpeningBalance << 2024;
    }

    void closed_year_refuses_every_write()
    {
        QFETCH(WritePath, path);
        QFETCH(int, closed);
        TempBook book;
        // One entry in 2024; the write under test touches the closed year `closed`.
        const qint64 id = saved_entry(book.path, input("2024-06-01", QStringLiteral("種"), "511", "101", "100"));
        QCOMPARE(*close_year(book.path, 1, closed), YearLockOutcome::Done);
        const auto before = journal_state(book);
        const QString message = closed_year_message(closed);
        QVERIFY(message.contains(QStringLiteral("%1年").arg(closed)));

        auto write = [&]() -> QString {
            switch (path) {
            case WritePath::EditorNew: {
                const JournalSaveOutcome saved =
                    save_journal_entry(book.path, input("2025-01-10", "売上", "101", "401", "500"));
                return saved.kind == Kind::InvalidInput ? saved.message : QStringLiteral("saved");
            }
            case WritePath::EditorEditInto:
            case WritePath::EditorEditOutOf: {
                JournalEntryInput edit = input(path == WritePath::EditorEditInto ? "2025-01-10" : "2023-06-01",
                                               QStringLiteral("種"), "511", "101", "100");
                edit.entry_id = id;
                const JournalSaveOutcome saved = save_journal_entry(book.path, edit);
                return saved.kind == Kind::InvalidInput ? saved.message : QStringLiteral("saved");
            }
            case WritePath::Delete: {
                QString refusal;
                const auto deleted = ::delete_journal_entry(book.path, 1, id, &refusal);
                return deleted && *deleted == JournalDeleteOutcome::YearClosed ? refusal : QStringLiteral("deleted");
            }
            case WritePath::Batch: {
                const JournalBatchOutcome batch =
                    save_journal_entries(book.path, {input("2024-12-31", "売上", "101", "401", "500"),
                                                     input("2025-01-01", "売上", "101", "401", "500")});
                if (batch.failed_index != 1)
                    return QStringLiteral("failed at %1").arg(batch.failed_index);
                return batch.outcome.message;
            }
            case WritePath::StatementImport: {
                PlannedRow row;
                row.row.row_number = 2;
                row.row.date = QDate(2025, 3, 1);
                row.row.description = QStringLiteral("JA精算");
                row.row.amount = 1000;
                row.account_code = 401;
                const StatementImportOutcome imported = import_statement(book.path, 1, 102, {row});
                return imported.ok ? QStringLiteral("imported") : imported.message;
            }
            case WritePath::OpeningBalance: {
                const qint64 cash = book.account_id(101);
                const Result<qint64> written = write_opening_balances(book.path, 1, 2025, {{cash, 1000}});
                return written ? QStringLiteral("written") : written.error();
            }
            }
            return QString();
        };
        QVERIFY(write().endsWith(message));
        QCOMPARE(journal_state(book), before);

        // Reopened, the same write goes through.
        QCOMPARE(*reopen_year(book.path, 1, closed), YearLockOutcome::Done);
        QVERIFY(!write().endsWith(message));
        QVERIFY(journal_state(book) != before);
    }

    void closing_and_reopening_are_recorded()
    {
        TempBook book;
        QCOMPARE(*close_year(book.path, 1, 2025), YearLockOutcome::Done);
        QCOMPARE(*close_year(book.path, 1, 2025), YearLockOutcome::Unchanged);
        QCOMPARE(*close_year(book.path, 1, 2023), YearLockOutcome::Done);
        QCOMPARE(*load_closed_years(book.path, 1), (QList<int>{2023, 2025}));
        QCOMPARE(*reopen_year(book.path, 1, 2025), YearLockOutcome::Done);
        QCOMPARE(*reopen_year(book.path, 1, 2025), YearLockOutcome::Unchanged);
        QCOMPARE(*load_closed_years(book.path, 1), QList<int>{2023});
        QVERIFY(load_closed_years(book.path, 2)->isEmpty());
        QCOMPARE(*close_year(book.path, 99, 2025), YearLockOutcome::BookGone);

        const auto list = load_history_list(book.path, 1, recorded_day(book), recorded_day(book));
        QStringList shown;
        for (const HistoryListRow& row : *list) {
            QVERIFY(is_time(row.changed_at));
            QVERIFY(!row.entry_id);
            shown.append(row.kind + u' ' + row.description);
        }
        QCOMPARE(shown, (QStringList{"締め 2025年", "締め 2023年", "締めの解除 2025年"}));
        // A closed year of one book leaves the other books open.
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        QVERIFY(load_closed_years(book.path, other)->isEmpty());
    }

    void deleting_a_book_removes_its_history()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        JournalEntryInput entry = input("2025-05-01", QStringLiteral("種"), "511", "101", "100");
        entry.book_id = other;
        const qint64 id = saved_entry(book.path, entry);
        QVERIFY(::delete_journal_entry(book.path, other, id));
        QVERIFY(close_year(book.path, other, 2025));
        QVERIFY(close_year(book.path, 1, 2025));
        QVERIFY(delete_book(book.path, other).is_ok());
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM year_locks WHERE book_id = ?", {other}), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM year_lock_events WHERE book_id = ?", {other}), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM year_locks WHERE book_id = 1"), 1);
    }

    void history_csv()
    {
        HistoryListRow edit;
        edit.changed_at = QStringLiteral("2026-01-05 10:00:00");
        edit.kind = QStringLiteral("訂正");
        edit.entry_id = 7;
        edit.entry_date = QStringLiteral("2025-05-01");
        edit.description = QStringLiteral("肥料, 追加");
        edit.details = QStringLiteral("(借) 肥料費 3000 (貸) 現金 3000");
        edit.voucher_no = 12;
        HistoryListRow close;
        close.changed_at = QStringLiteral("2026-03-15 09:00:00");
        close.kind = QStringLiteral("締め");
        close.description = QStringLiteral("2025年");
        close.year = 2025;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_history_csv(buffer, {edit, close}).is_ok());
        QCOMPARE(
            buffer.data(),
            QStringLiteral("\uFEFF日時,種類,仕訳ID,仕訳日付,摘要,明細,伝票番号\r\n"
                           "2026-01-05 10:00:00,訂正,7,2025-05-01,\"肥料, 追加\",(借) 肥料費 3000 (貸) 現金 3000,12\r\n"
                           "2026-03-15 09:00:00,締め,,,2025年,,\r\n")
                .toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestEntryHistory)
#include "test_entry_history.moc"
