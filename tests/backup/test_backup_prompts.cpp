#include "app/ui/app.h"
#include "app/ui/startup.h"
#include "backup/backup_store.h"
#include "backup/ui/backup_prompts.h"
#include "backup/ui/backup_restore_window.h"
#include "bookfile/book_file_export.h"
#include "common/clock.h"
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
        set_now(std::nullopt);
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

    // The copy comes before the delete (or the replacement); when it cannot be made, the
    // user is asked whether to go on without it, いいえ (the default) changing nothing.
    void deleting_a_book_keeps_a_copy_first_data()
    {
        QTest::addColumn<bool>("folder_usable");
        QTest::addColumn<bool>("go_on"); // the answer to going on without a copy
        QTest::addColumn<bool>("deleted");
        QTest::newRow("copy made") << true << false << true;
        QTest::newRow("a file in the folder's place, answered no") << false << false << false;
        QTest::newRow("a file in the folder's place, answered yes") << false << true << true;
    }

    void deleting_a_book_keeps_a_copy_first()
    {
        QFETCH(bool, folder_usable);
        QFETCH(bool, go_on);
        QFETCH(bool, deleted);
        TempBook book;
        book.add_book_with_chart(QStringLiteral("果樹帳簿"));
        // A file where the folder goes: the copy fails even for root, whom modes do not stop.
        if (!folder_usable)
            write_bytes(backup_folder(book.path), "not a folder");
        FakeDialogs fake;
        App app(book.path);
        const QString delete_question =
            QString::fromUtf8("ask_yes_no|帳簿の削除|本当に帳簿「農業メイン帳簿」を削除しますか？\n\n"
                              "関連する全ての勘定科目や仕訳データも完全に削除され、この操作は元に戻せません。");
        fake.answer_yes_no(true);
        if (!folder_usable)
            fake.answer_yes_no(go_on);
        app.delete_current_book();
        QVERIFY(fake.unexpected.isEmpty());
        QStringList expected{delete_question};
        if (!folder_usable)
            expected.append(QString::fromUtf8("ask_yes_no|バックアップ|バックアップを作成できませんでした"
                                              "（フォルダを作成できません: %1）。それでも削除しますか？")
                                .arg(backup_folder(book.path)));
        if (deleted)
            expected.append(QString::fromUtf8("info|成功|帳簿「農業メイン帳簿」を削除しました。"));
        QCOMPARE(fake.summary(), expected);
        QVERIFY(fake.calls.at(expected.size() - (deleted ? 2 : 1)).warning_icon);
        QCOMPARE(book_names(book.path),
                 deleted ? QStringList{QString::fromUtf8("果樹帳簿")}
                         : (QStringList{QString::fromUtf8("農業メイン帳簿"), QString::fromUtf8("果樹帳簿")}));
        if (!folder_usable)
            return;
        const QList<BackupCopy> copies = list_backups(book.path);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(books_in(copies.first().path).value(),
                 (QStringList{QString::fromUtf8("農業メイン帳簿"), QString::fromUtf8("果樹帳簿")}));
    }

    void replacing_a_book_from_a_file_keeps_a_copy_first_data()
    {
        QTest::addColumn<bool>("folder_usable");
        QTest::addColumn<bool>("go_on");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("copy made") << true << false << true;
        QTest::newRow("no folder, answered no") << false << false << false;
        QTest::newRow("no folder, answered yes") << false << true << true;
    }

    void replacing_a_book_from_a_file_keeps_a_copy_first()
    {
        QFETCH(bool, folder_usable);
        QFETCH(bool, go_on);
        QFETCH(bool, replaced);
        TempBook book;
        const QString file = book.file_in_dir("main.accbook");
        QVERIFY(export_book_file(book.path, BookId(1), QString::fromUtf8("農業メイン帳簿"), file, {}));
        book.add_entry(1, "2026-04-01", QStringLiteral("種苗購入"), {{"debit", 511, 3000}, {"credit", 101, 3000}});
        if (!folder_usable)
            write_bytes(backup_folder(book.path), "not a folder");

        FakeDialogs fake;
        App app(book.path);
        fake.answer_file(file);
        fake.answer_yes_no(true);
        if (!folder_usable)
            fake.answer_yes_no(go_on);
        app._on_open();
        QVERIFY(fake.unexpected.isEmpty());
        QStringList questions;
        for (const FakeDialogs::Call& call : fake.calls)
            if (call.kind == QLatin1String("ask_yes_no"))
                questions.append(call.title + "|" + call.text);
        QStringList expected{QString::fromUtf8("上書き確認|アプリ内に同じ名前の帳簿「農業メイン帳簿」が既に存在します。"
                                               "ファイルの内容で上書きしますか？この操作は元に戻せません。")};
        if (!folder_usable)
            expected.append(QString::fromUtf8("バックアップ|バックアップを作成できませんでした"
                                              "（フォルダを作成できません: %1）。それでも置き換えますか？")
                                .arg(backup_folder(book.path)));
        QCOMPARE(questions, expected);
        QCOMPARE(fake.calls.last().kind, replaced ? QStringLiteral("info") : QStringLiteral("ask_yes_no"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), replaced ? 0 : 1);
        QCOMPARE(book_names(book.path), QStringList{QString::fromUtf8("農業メイン帳簿")});
        if (!folder_usable)
            return;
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

    // The copy of the current data fails (its temporary file cannot be created: a folder
    // holds its name): the window asks whether to restore without it, いいえ changing nothing.
    void restore_window_asks_before_restoring_without_a_copy()
    {
        TempBook book;
        QVERIFY(make_backup(book.path, at("2020-03-10 09:00")));
        book.add_book_with_chart(QStringLiteral("果樹帳簿"));
        set_now(at("2026-12-16 10:00"));
        QVERIFY(QDir().mkpath(QDir(backup_folder(book.path)).filePath("accounting-20261216-100000.db.part")));
        const QByteArray before = bytes_of(book.path);

        FakeDialogs fake;
        App app(book.path);
        QTest::mouseClick(app.restore_backup_button, Qt::LeftButton);
        QVERIFY(app.backup_restore_window);
        BackupRestoreWindow* window = app.backup_restore_window;
        QCOMPARE(window->backup_table->model()->rowCount(), 1);
        const QString title = QString::fromUtf8("バックアップから復元");
        const QString restore_question =
            "ask_yes_no|" + title
            + QString::fromUtf8("|2020-03-10 09:00:00 のバックアップで現在のデータを置き換えますか？\n\n"
                                "現在のデータは先にバックアップとして残します。");
        const QString without_copy = QString::fromUtf8("ask_yes_no|バックアップ|バックアップを作成できませんでした"
                                                       "（unable to open database file）。それでも復元しますか？");

        fake.answer_yes_no(true);
        fake.answer_yes_no(false);
        QTest::mouseClick(window->restore_button, Qt::LeftButton);
        QCOMPARE(fake.summary(), (QStringList{restore_question, without_copy}));
        QVERIFY(fake.calls.last().warning_icon);
        QCOMPARE(fake.calls.last().owner, window);
        QCOMPARE(bytes_of(book.path), before);
        QCOMPARE(QDir(book.dir()).entryList(QDir::Files), QStringList{"accounting.db"});
        QVERIFY(app.backup_restore_window);

        fake.clear();
        fake.answer_yes_no(true);
        fake.answer_yes_no(true);
        QTest::mouseClick(window->restore_button, Qt::LeftButton);
        QCOMPARE(fake.summary(),
                 (QStringList{restore_question, without_copy,
                              "info|" + title
                                  + QString::fromUtf8("|2020-03-10 09:00:00 のバックアップから復元しました。")}));
        QCOMPARE(book_names(book.path), QStringList{QString::fromUtf8("農業メイン帳簿")});
    }
};

QTEST_MAIN(TestBackupPrompts)
#include "test_backup_prompts.moc"
