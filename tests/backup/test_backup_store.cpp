#include "backup/backup_store.h"
#include "storage/schema.h"

#include "support/temp_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

const QString stamp_format = QStringLiteral("yyyyMMdd-HHmmss");

QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Places a copy taken at `taken` in the backup folder of `book`: the database itself when
// `good`, else bytes that are no database.
void place_copy(const TempBook& book, const QString& taken, bool good = true)
{
    const QString folder = backup_folder(book.path);
    QDir().mkpath(folder);
    const QString path =
        QDir(folder).filePath(QStringLiteral("accounting-%1.db").arg(at(taken).toString(stamp_format)));
    if (good)
        QVERIFY(QFile::copy(book.path, path));
    else
        write_bytes(path, QByteArray(4096, 'x'));
}

QStringList taken_times(const QList<BackupCopy>& copies)
{
    QStringList times;
    for (const BackupCopy& copy : copies)
        times.append(copy.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return times;
}

QList<QStringList> content(const QString& path)
{
    QList<QStringList> rows;
    for (const char* table : {"books", "accounts", "journal_entries", "journal_details", "users"})
        rows += query_rows(path, QStringLiteral("SELECT '%1', * FROM %1 ORDER BY id").arg(table));
    return rows;
}

} // namespace

class TestBackupStore : public QObject {
    Q_OBJECT

private slots:
    void rotation_keeps_daily_and_monthly_copies_data()
    {
        QTest::addColumn<QStringList>("copies"); // "yyyy-MM-dd HH:mm", any order
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("kept"); // newest first

        QStringList twenty_days;
        for (int day = 0; day < 20; ++day)
            twenty_days.append(at("2026-11-27 09:00").addDays(day).toString("yyyy-MM-dd HH:mm"));
        QStringList twenty_kept;
        for (int day = 19; day >= 6; --day) // 2026-12-16 back to 2026-12-03
            twenty_kept.append(twenty_days.at(day));
        twenty_kept.append("2026-11-30 09:00"); // November's newest
        QTest::newRow("one a day") << twenty_days << "2026-12-16 09:00" << twenty_kept;

        QTest::newRow("several a day: today's all kept, an earlier day's newest")
            << QStringList{"2026-12-15 08:00", "2026-12-15 17:00", "2026-12-16 08:00", "2026-12-16 10:00",
                           "2026-12-16 11:00"}
            << "2026-12-16 12:00"
            << QStringList{"2026-12-16 11:00", "2026-12-16 10:00", "2026-12-16 08:00", "2026-12-15 17:00"};

        // Two starts a month for fifteen months: the 14 newest days (seven months) and the
        // newest of each of the twelve newest months.
        QStringList twice_a_month;
        for (int month = 0; month < 15; ++month) {
            const QDate first = QDate(2025, 9, 1).addMonths(month);
            twice_a_month.append(QStringLiteral("%1-05 09:00").arg(first.toString("yyyy-MM")));
            twice_a_month.append(QStringLiteral("%1-20 09:00").arg(first.toString("yyyy-MM")));
        }
        QTest::newRow("twice a month") << twice_a_month << "2026-12-16 09:00"
                                       << QStringList{"2026-11-20 09:00", "2026-11-05 09:00", "2026-10-20 09:00",
                                                      "2026-10-05 09:00", "2026-09-20 09:00", "2026-09-05 09:00",
                                                      "2026-08-20 09:00", "2026-08-05 09:00", "2026-07-20 09:00",
                                                      "2026-07-05 09:00", "2026-06-20 09:00", "2026-06-05 09:00",
                                                      "2026-05-20 09:00", "2026-05-05 09:00", "2026-04-20 09:00",
                                                      "2026-03-20 09:00", "2026-02-20 09:00", "2026-01-20 09:00",
                                                      "2025-12-20 09:00"};
    }

    void rotation_keeps_daily_and_monthly_copies()
    {
        QFETCH(QStringList, copies);
        QFETCH(QString, now);
        QFETCH(QStringList, kept);
        TempBook book;
        for (const QString& taken : copies)
            place_copy(book, taken);

        const QStringList removed = rotate_backups(book.path, at(now));
        QCOMPARE(taken_times(list_backups(book.path)), kept);
        QCOMPARE(removed.size(), copies.size() - kept.size());
        for (const QString& path : removed)
            QVERIFY(!QFileInfo::exists(path));
    }

    void rotation_never_deletes_the_last_good_copy_data()
    {
        QTest::addColumn<bool>("newest_good");
        QTest::addColumn<bool>("old_copy_kept");
        QTest::newRow("a newer good copy") << true << false;
        QTest::newRow("only the old copy is good") << false << true;
    }

    void rotation_never_deletes_the_last_good_copy()
    {
        QFETCH(bool, newest_good);
        QFETCH(bool, old_copy_kept);
        TempBook book;
        // Fourteen months of one copy each fill both tiers; the good copy before them falls out.
        place_copy(book, "2025-08-10 09:00", true);
        for (int month = 0; month < 14; ++month) {
            const QString taken = QDate(2025, 11, 10).addMonths(month).toString("yyyy-MM-dd") + " 09:00";
            place_copy(book, taken, newest_good && month == 13);
        }

        rotate_backups(book.path, at("2026-12-16 09:00"));
        const QStringList times = taken_times(list_backups(book.path));
        QCOMPARE(times.size(), old_copy_kept ? 15 : 14);
        QCOMPARE(times.contains("2025-08-10 09:00"), old_copy_kept);
    }

    void daily_backup_is_made_once_a_day()
    {
        TempBook book;
        const auto first = make_daily_backup(book.path, at("2026-12-16 08:00"));
        QVERIFY2(first, qPrintable(first.error()));
        QVERIFY(first->has_value());
        QCOMPARE((*first)->path, QDir(book.dir()).filePath("backups/accounting-20261216-080000.db"));
        QCOMPARE((*first)->size, QFileInfo(book.path).size());

        const auto later_that_day = make_daily_backup(book.path, at("2026-12-16 20:00"));
        QVERIFY(later_that_day);
        QVERIFY(!later_that_day->has_value());

        // A copy before a change is made whatever the day holds, under a free name.
        const auto before_change = make_backup(book.path, at("2026-12-16 08:00"));
        QVERIFY(before_change);
        QCOMPARE(before_change->path, QDir(book.dir()).filePath("backups/accounting-20261216-080000-2.db"));

        const auto next_day = make_daily_backup(book.path, at("2026-12-17 07:59"));
        QVERIFY(next_day);
        QVERIFY(next_day->has_value());
        // The day over, only its newest copy stays.
        const QList<BackupCopy> copies = list_backups(book.path);
        QCOMPARE(taken_times(copies), (QStringList{"2026-12-17 07:59", "2026-12-16 08:00"}));
        QCOMPARE(copies.at(1).path, before_change->path);
        // No unfinished copy is left behind.
        QCOMPARE(QDir(backup_folder(book.path)).entryList(QDir::Files).filter(".part"), QStringList{});
    }

    void backup_while_another_connection_writes_is_one_snapshot()
    {
        TempBook book;
        book.add_entry(1, "2026-04-01", QStringLiteral("種苗購入"), {{"debit", 511, 3000}, {"credit", 101, 3000}});
        const QList<QStringList> committed = content(book.path);

        SQLite::Database writer = book.open();
        SQLite::Transaction transaction(writer);
        writer.exec("INSERT INTO books (name) VALUES ('書きかけ')");
        for (int n = 0; n < 2000; ++n)
            writer.exec("INSERT INTO journal_entries (book_id, entry_date, description) "
                        "VALUES (1, '2026-05-01', 'まだ確定していない仕訳の長い摘要')");

        const Result<BackupCopy> copy = make_backup(book.path, at("2026-12-16 09:00"));
        QVERIFY2(copy, qPrintable(copy.error()));
        transaction.commit();

        QVERIFY(passes_integrity_check(copy->path));
        QCOMPARE(content(copy->path), committed);
        QCOMPARE(books_in(copy->path).value(), QStringList{QString::fromUtf8("農業メイン帳簿")});
        QCOMPARE(books_in(book.path).value(), (QStringList{QString::fromUtf8("農業メイン帳簿"), "書きかけ"}));
    }

    void unwritable_backup_folder_fails_cleanly()
    {
        TempBook book;
        // A file where the folder should be: no folder can be made, whoever runs the test.
        write_bytes(backup_folder(book.path), "not a folder");
        const QByteArray before = bytes_of(book.path);

        const Result<BackupCopy> copy = make_backup(book.path, at("2026-12-16 09:00"));
        QVERIFY(!copy);
        QCOMPARE(copy.error(), QString::fromUtf8("フォルダを作成できません: ") + backup_folder(book.path));
        QVERIFY(!make_daily_backup(book.path, at("2026-12-16 09:00")));
        QCOMPARE(bytes_of(book.path), before);
    }

    void restore_round_trip_keeps_the_current_database_first()
    {
        TempBook book;
        book.add_entry(1, "2026-04-01", QStringLiteral("種苗購入"), {{"debit", 511, 3000}, {"credit", 101, 3000}});
        const QList<QStringList> saved = content(book.path);
        const Result<BackupCopy> copy = make_backup(book.path, at("2026-12-15 09:00"));
        QVERIFY(copy);

        book.add_book_with_chart(QStringLiteral("果樹帳簿"));
        book.exec("DELETE FROM journal_entries");
        const QList<QStringList> changed = content(book.path);

        const Result<RestoreOutcome> restored = restore_backup(book.path, copy->path, at("2026-12-16 10:00"));
        QVERIFY2(restored, qPrintable(restored.error()));
        QCOMPARE(*restored, RestoreOutcome::Restored);
        QCOMPARE(content(book.path), saved);
        QVERIFY(passes_integrity_check(book.path));

        const QList<BackupCopy> copies = list_backups(book.path);
        QCOMPARE(taken_times(copies), (QStringList{"2026-12-16 10:00", "2026-12-15 09:00"}));
        QCOMPARE(content(copies.first().path), changed);
        QCOMPARE(books_in(copies.first().path).value(),
                 (QStringList{QString::fromUtf8("農業メイン帳簿"), QString::fromUtf8("果樹帳簿")}));
        // Nothing of the work is left beside the database.
        QCOMPARE(QDir(book.dir()).entryList(QDir::Files), QStringList{"accounting.db"});
    }

    void restore_over_a_damaged_database_keeps_its_bytes()
    {
        TempBook book;
        const QList<QStringList> saved = content(book.path);
        const Result<BackupCopy> copy = make_backup(book.path, at("2026-12-15 09:00"));
        QVERIFY(copy);
        const QByteArray damaged(8192, 'x');
        write_bytes(book.path, damaged);
        QVERIFY(!passes_integrity_check(book.path));
        QCOMPARE(newest_good_backup(book.path)->path, copy->path);

        const Result<RestoreOutcome> restored = restore_backup(book.path, copy->path, at("2026-12-16 10:00"));
        QVERIFY2(restored, qPrintable(restored.error()));
        QCOMPARE(*restored, RestoreOutcome::Restored);
        QCOMPARE(content(book.path), saved);
        QCOMPARE(bytes_of(QDir(backup_folder(book.path)).filePath("accounting-20261216-100000.damaged")), damaged);
        QCOMPARE(list_backups(book.path).size(), 1);
    }

    // The current database cannot be kept (a file where the backup folder goes, which
    // stops root as well): the restore asks, and changes nothing unless told to go on.
    void restore_without_a_copy_of_the_current_asks_first_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("answer"); // "yes", "no", or "" for no question to ask
        QTest::newRow("sound, answered no") << false << "no";
        QTest::newRow("sound, answered yes") << false << "yes";
        QTest::newRow("sound, no one to ask") << false << "";
        QTest::newRow("damaged, answered no") << true << "no";
        QTest::newRow("damaged, answered yes") << true << "yes";
    }

    void restore_without_a_copy_of_the_current_asks_first()
    {
        QFETCH(bool, damaged);
        QFETCH(QString, answer);
        TempBook book;
        const QList<QStringList> saved = content(book.path);
        const Result<BackupCopy> made = make_backup(book.path, at("2026-12-15 09:00"));
        QVERIFY(made);
        const QString copy = book.file_in_dir("kept.db");
        QVERIFY(QFile::rename(made->path, copy));
        const QString folder = backup_folder(book.path);
        QVERIFY(QDir(folder).removeRecursively());
        write_bytes(folder, "not a folder");
        if (damaged)
            write_bytes(book.path, QByteArray(8192, 'x'));
        else
            book.add_book_with_chart(QStringLiteral("果樹帳簿"));
        const QByteArray before = bytes_of(book.path);

        QStringList asked;
        const std::function<bool(const QString&)> without_copy = [&](const QString& reason) {
            asked.append(reason);
            return answer == "yes";
        };
        const Result<RestoreOutcome> restored =
            restore_backup(book.path, copy, at("2026-12-16 10:00"), answer.isEmpty() ? nullptr : without_copy);
        QVERIFY2(restored, qPrintable(restored.error()));
        if (!answer.isEmpty())
            QCOMPARE(asked, QStringList{QString::fromUtf8("フォルダを作成できません: ") + folder});
        if (answer == "yes") {
            QCOMPARE(*restored, RestoreOutcome::Restored);
            QCOMPARE(content(book.path), saved);
        } else {
            QCOMPARE(*restored, RestoreOutcome::Declined);
            QCOMPARE(bytes_of(book.path), before);
        }
        // Nothing of the work is left beside the database.
        QCOMPARE(QDir(book.dir()).entryList(QDir::Files), (QStringList{"accounting.db", "backups", "kept.db"}));
    }

    void copy_of_an_older_layout_is_migrated_and_a_newer_one_refused_data()
    {
        QTest::addColumn<int>("version_offset"); // from SCHEMA_VERSION
        QTest::newRow("older") << -SCHEMA_VERSION;
        QTest::newRow("newer") << 1;
    }

    void copy_of_an_older_layout_is_migrated_and_a_newer_one_refused()
    {
        QFETCH(int, version_offset);
        TempBook book;
        const QString folder = backup_folder(book.path);
        QDir().mkpath(folder);
        const QString copy = QDir(folder).filePath("accounting-20200310-090000.db");
        write_version_0_database(copy);
        const int version = SCHEMA_VERSION + version_offset;
        {
            SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA user_version = " + std::to_string(version));
        }
        const QByteArray before = bytes_of(book.path);

        const Result<RestoreOutcome> restored = restore_backup(book.path, copy, at("2026-12-16 10:00"));
        if (version > SCHEMA_VERSION) {
            QVERIFY(!restored);
            QCOMPARE(restored.error(),
                     QString::fromUtf8("このバックアップは新しい版のTeverinで作成されたため復元できません（形式 %1）")
                         .arg(version));
            QCOMPARE(bytes_of(book.path), before);
            return;
        }
        QVERIFY2(restored, qPrintable(restored.error()));
        QCOMPARE(*restored, RestoreOutcome::Restored);
        QCOMPARE(query_rows(book.path, "PRAGMA user_version").value(0).value(0), QString::number(SCHEMA_VERSION));
        QCOMPARE(books_in(book.path).value(), QStringList{QString::fromUtf8("農業メイン帳簿")});
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 3);
    }

    void damaged_copy_is_not_restored()
    {
        TempBook book;
        place_copy(book, "2026-12-15 09:00", false);
        const QString copy = list_backups(book.path).first().path;
        const QByteArray before = bytes_of(book.path);
        QVERIFY(!newest_good_backup(book.path));

        const Result<RestoreOutcome> restored = restore_backup(book.path, copy, at("2026-12-16 10:00"));
        QVERIFY(!restored);
        QCOMPARE(restored.error(), QString::fromUtf8("バックアップが壊れています: ") + copy);
        QCOMPARE(bytes_of(book.path), before);
        QCOMPARE(list_backups(book.path).size(), 1);
        QVERIFY(!books_in(copy));
    }
};

QTEST_GUILESS_MAIN(TestBackupStore)
#include "test_backup_store.moc"
