#include "app/ui/app.h"
#include "app/ui/startup.h"
#include "backup/backup_store.h"
#include "backup/ui/backup_prompts.h"
#include "backup/ui/backup_restore_window.h"
#include "bookfile/book_file_export.h"
#include "common/console.h"
#include "storage/app_paths.h"
#include "storage/database_init.h"

#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A data folder under a temporary APPDATA, as prepare_storage() will compute it.
struct DataFolder {
    DataFolder()
    {
        qputenv("APPDATA", appdata.path().toUtf8());
        QDir().mkpath(dir());
    }
    QString dir() const { return QDir(appdata.path()).filePath(QStringLiteral("Teverin")); }
    QString database() const { return QDir(dir()).filePath(QStringLiteral("accounting.db")); }

    QTemporaryDir appdata;
};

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

QStringList book_names(const QString& path)
{
    QStringList names;
    for (const QStringList& row : query_rows(path, "SELECT name FROM books ORDER BY id"))
        names.append(row.at(0));
    return names;
}

} // namespace

class TestBackupPrompts : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        set_console_log_file(QString());
        qunsetenv("APPDATA");
    }

    void start_up_makes_the_daily_copy()
    {
        DataFolder folder;
        FakeDialogs fake;
        ConsoleCapture console;
        {
            const std::unique_ptr<QLockFile> lock = prepare_storage();
            QVERIFY(lock);
        }
        const QList<BackupCopy> copies = list_backups(folder.database());
        QCOMPARE(copies.size(), 1);
        QVERIFY(passes_integrity_check(copies.first().path));
        QCOMPARE(books_in(copies.first().path).value(), QStringList{QString::fromUtf8("農業メイン帳簿")});
        {
            const std::unique_ptr<QLockFile> lock = prepare_storage();
            QVERIFY(lock);
        }
        QCOMPARE(list_backups(folder.database()).size(), 1); // at most once a day
        QCOMPARE(fake.summary(), QStringList{});
        QCOMPARE(console.lines(), QStringList{});
    }

    void unwritable_backup_folder_warns_and_start_up_goes_on()
    {
        DataFolder folder;
        write_bytes(QDir(folder.dir()).filePath("backups"), "not a folder");
        FakeDialogs fake;
        ConsoleCapture console;
        const std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock);
        const QString text = QString::fromUtf8("バックアップを作成できませんでした: フォルダを作成できません: ")
                             + QDir(folder.dir()).filePath("backups");
        QCOMPARE(fake.summary(), QStringList{QString::fromUtf8("warning|バックアップ|") + text});
        QCOMPARE(console.lines(), QStringList{text});
        App window(DB_PATH);
        QCOMPARE(window.current_book_name, QString::fromUtf8("農業メイン帳簿"));
    }

    void damaged_database_at_start_offers_the_newest_good_copy_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("restored") << true;
        QTest::newRow("declined") << false;
    }

    void damaged_database_at_start_offers_the_newest_good_copy()
    {
        QFETCH(bool, yes);
        DataFolder folder;
        QVERIFY(initialize_database(folder.database()));
        // An older good copy, a newer good one, and a newest damaged one; long past, so the
        // start's own daily copy is always one more.
        QVERIFY(make_backup(folder.database(), at("2020-03-10 09:00")));
        {
            SQLite::Database db(folder.database().toStdString(), SQLite::OPEN_READWRITE);
            db.exec("INSERT INTO books (name) VALUES ('果樹帳簿')");
        }
        const Result<BackupCopy> good = make_backup(folder.database(), at("2020-03-14 09:00"));
        QVERIFY(good);
        write_bytes(QDir(folder.dir()).filePath("backups/accounting-20200315-090000.db"), QByteArray(4096, 'x'));
        const QByteArray damaged(8192, 'x');
        write_bytes(folder.database(), damaged);

        FakeDialogs fake;
        fake.answer_yes_no(yes);
        ConsoleCapture console;
        const std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock);
        const QString title = QString::fromUtf8("バックアップから復元");
        QStringList expected{QStringLiteral("ask_yes_no|%1|データベースが壊れています: %2\n\n"
                                            "2020-03-14 09:00:00 のバックアップから復元しますか？"
                                            "現在のファイルはバックアップフォルダに残します。")
                                 .arg(title, folder.database())};
        if (yes)
            expected.append(QStringLiteral("info|%1|2020-03-14 09:00:00 のバックアップから復元しました。").arg(title));
        QCOMPARE(fake.summary(), expected);
        QVERIFY(fake.unexpected.isEmpty());

        if (yes) {
            QCOMPARE(book_names(folder.database()),
                     (QStringList{QString::fromUtf8("農業メイン帳簿"), QString::fromUtf8("果樹帳簿")}));
            QCOMPARE(console.lines(), QStringList{QString::fromUtf8("バックアップから復元しました: ") + good->path});
            // The damaged file is kept; the restored database got its daily copy.
            const QDir backups(backup_folder(folder.database()));
            QCOMPARE(backups.entryList({"*.damaged"}, QDir::Files).size(), 1);
            QCOMPARE(bytes_of(backups.filePath(backups.entryList({"*.damaged"}, QDir::Files).first())), damaged);
            App window(DB_PATH);
            QCOMPARE(window.current_book_name, QString::fromUtf8("農業メイン帳簿"));
        } else {
            QCOMPARE(bytes_of(folder.database()), damaged);
            QCOMPARE(list_backups(folder.database()).size(), 3); // no copy of a damaged file
        }
    }

    // A run that stopped in the middle of a write leaves its rollback journal beside the
    // database (a hot journal). The start lets SQLite roll that write back, finds the
    // database sound as it was before the write, and offers no copy.
    void interrupted_write_is_rolled_back_not_called_damaged()
    {
        DataFolder folder;
        QVERIFY(initialize_database(folder.database()));
        // A good copy, so that a database found damaged would be offered its restore.
        QVERIFY(make_backup(folder.database(), at("2020-03-10 09:00")));
        const QString entries = "SELECT COUNT(*) FROM journal_entries";
        const QList<QStringList> books_before = query_rows(folder.database(), "SELECT id, name FROM books");
        const QList<QStringList> entries_before = query_rows(folder.database(), entries);
        const QByteArray bytes_before = bytes_of(folder.database());

        // The state a crash leaves: the database and its journal copied while a write that
        // has spilled pages into the database file is still open.
        const QString crashed = QDir(folder.dir()).filePath("crashed.db");
        {
            SQLite::Database writer(folder.database().toStdString(), SQLite::OPEN_READWRITE);
            writer.exec("PRAGMA journal_mode = DELETE");
            writer.exec("PRAGMA cache_size = 10");
            writer.exec("BEGIN");
            writer.exec("INSERT INTO books (name) VALUES ('途中の帳簿')");
            writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO journal_entries (book_id, entry_date, description) "
                        "SELECT 1, '2026-04-01', printf('%0200d', i) FROM n");
            QVERIFY(QFile::copy(folder.database(), crashed));
            QVERIFY(QFile::copy(folder.database() + "-journal", crashed + "-journal"));
            writer.exec("ROLLBACK");
        }
        QVERIFY(bytes_of(crashed) != bytes_before); // the write reached the file
        QVERIFY(QFileInfo(crashed + "-journal").size() > 0);
        QVERIFY(QFile::remove(folder.database()));
        QVERIFY(QFile::rename(crashed, folder.database()));
        QVERIFY(QFile::rename(crashed + "-journal", folder.database() + "-journal"));

        FakeDialogs fake;
        ConsoleCapture console;
        {
            const std::unique_ptr<QLockFile> lock = prepare_storage();
            QVERIFY(lock);
        }
        QCOMPARE(fake.summary(), QStringList{});
        QVERIFY(fake.unexpected.isEmpty());
        QCOMPARE(console.lines(), QStringList{});
        QVERIFY(!QFile::exists(folder.database() + "-journal"));
        QVERIFY(passes_integrity_check(folder.database()));
        QCOMPARE(query_rows(folder.database(), "SELECT id, name FROM books"), books_before);
        QCOMPARE(query_rows(folder.database(), entries), entries_before);
        // Nothing was kept as damaged; the day's copy is of the sound database.
        QCOMPARE(QDir(backup_folder(folder.database())).entryList({"*.damaged"}, QDir::Files), QStringList{});
        QCOMPARE(list_backups(folder.database()).size(), 2);
        QCOMPARE(books_in(list_backups(folder.database()).first().path).value(),
                 QStringList{QString::fromUtf8("農業メイン帳簿")});
    }

    void deleting_a_book_keeps_a_copy_first_data()
    {
        QTest::addColumn<bool>("folder_usable");
        QTest::newRow("copy made") << true;
        QTest::newRow("no folder: a warning, the book is deleted all the same") << false;
    }

    void deleting_a_book_keeps_a_copy_first()
    {
        QFETCH(bool, folder_usable);
        TempBook book;
        book.add_book_with_chart(QStringLiteral("果樹帳簿"));
        if (!folder_usable)
            write_bytes(backup_folder(book.path), "not a folder");
        FakeDialogs fake;
        App app(book.path);
        fake.answer_yes_no(true);
        app.delete_current_book();
        QCOMPARE(book_names(book.path), QStringList{QString::fromUtf8("果樹帳簿")});
        QStringList messages;
        for (const FakeDialogs::Call& call : fake.calls)
            if (call.kind != QLatin1String("ask_yes_no"))
                messages.append(call.kind + "|" + call.title + "|" + call.text);
        QStringList expected{QString::fromUtf8("info|成功|帳簿「農業メイン帳簿」を削除しました。")};
        if (!folder_usable) {
            expected.prepend(QString::fromUtf8("warning|バックアップ|バックアップを作成できませんでした: "
                                               "フォルダを作成できません: ")
                             + backup_folder(book.path));
            QCOMPARE(messages, expected);
            return;
        }
        QCOMPARE(messages, expected);
        const QList<BackupCopy> copies = list_backups(book.path);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(books_in(copies.first().path).value(),
                 (QStringList{QString::fromUtf8("農業メイン帳簿"), QString::fromUtf8("果樹帳簿")}));
    }

    void replacing_a_book_from_a_file_keeps_a_copy_first()
    {
        TempBook book;
        const QString file = book.file_in_dir("main.accbook");
        QVERIFY(export_book_file(book.path, BookId(1), QString::fromUtf8("農業メイン帳簿"), file, {}));
        book.add_entry(1, "2026-04-01", QStringLiteral("種苗購入"), {{"debit", 511, 3000}, {"credit", 101, 3000}});

        FakeDialogs fake;
        App app(book.path);
        fake.answer_file(file);
        fake.answer_yes_no(true);
        app._on_open();
        QVERIFY(fake.unexpected.isEmpty());
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 0);
        const QList<BackupCopy> copies = list_backups(book.path);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(query_rows(copies.first().path, "SELECT description FROM journal_entries"),
                 QList<QStringList>{QStringList{QString::fromUtf8("種苗購入")}});
    }

    void restore_window_lists_and_restores_copies()
    {
        TempBook book;
        QVERIFY(make_backup(book.path, at("2020-03-10 09:00")));
        book.add_book_with_chart(QStringLiteral("果樹帳簿"));
        const Result<BackupCopy> newer = make_backup(book.path, at("2020-03-14 18:30"));
        QVERIFY(newer);
        book.exec("DELETE FROM books WHERE name = ?", {QStringLiteral("農業メイン帳簿")});

        FakeDialogs fake;
        App app(book.path);
        QCOMPARE(app.current_book_name, QString::fromUtf8("果樹帳簿"));
        QTest::mouseClick(app.restore_backup_button, Qt::LeftButton);
        QVERIFY(app.backup_restore_window);
        BackupRestoreWindow* window = app.backup_restore_window;
        QAbstractItemModel* model = window->backup_table->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2020-03-14 18:30:00"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("%1 KB").arg((newer->size + 1023) / 1024));
        QCOMPARE(model->index(0, 2).data().toString(), QString::fromUtf8("農業メイン帳簿、果樹帳簿"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("2020-03-10 09:00:00"));
        QCOMPARE(model->index(1, 2).data().toString(), QString::fromUtf8("農業メイン帳簿"));

        // Declined: nothing changes.
        fake.answer_yes_no(false);
        QTest::mouseClick(window->restore_button, Qt::LeftButton);
        QCOMPARE(book_names(book.path), QStringList{QString::fromUtf8("果樹帳簿")});

        fake.answer_yes_no(true);
        QTest::mouseClick(window->restore_button, Qt::LeftButton);
        const QString title = QString::fromUtf8("バックアップから復元");
        const QString question =
            QString::fromUtf8("2020-03-14 18:30:00 のバックアップで現在のデータを置き換えますか？\n\n"
                              "現在のデータは先にバックアップとして残します。");
        QCOMPARE(fake.summary(),
                 (QStringList{"ask_yes_no|" + title + "|" + question, "ask_yes_no|" + title + "|" + question,
                              "info|" + title
                                  + QString::fromUtf8("|2020-03-14 18:30:00 のバックアップから復元しました。")}));
        QCOMPARE(book_names(book.path),
                 (QStringList{QString::fromUtf8("農業メイン帳簿"), QString::fromUtf8("果樹帳簿")}));
        // The database as it was before the restore is the newest copy.
        QCOMPARE(books_in(list_backups(book.path).first().path).value(), QStringList{QString::fromUtf8("果樹帳簿")});
        QTRY_VERIFY(!app.backup_restore_window);
        QCOMPARE(app.book_selection_combo->count(), 2);
    }
};

QTEST_MAIN(TestBackupPrompts)
#include "test_backup_prompts.moc"
