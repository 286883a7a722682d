#include "app/ui/app.h"
#include "app/ui/startup.h"
#include "common/console.h"
#include "storage/app_paths.h"
#include "storage/schema.h"

#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// A data folder under a temporary APPDATA, as prepare_storage() will compute it.
struct DataFolder {
    DataFolder()
    {
        qputenv("APPDATA", appdata.path().toUtf8());
        QDir().mkpath(dir());
    }
    QString dir() const { return QDir(appdata.path()).filePath(QStringLiteral("Teverin")); }
    QString file(const QString& name) const { return QDir(dir()).filePath(name); }
    QString database() const { return file(QStringLiteral("accounting.db")); }
    QStringList files() const { return QDir(dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir appdata;
};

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

void exec_on(const QString& path, const char* sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

QString user_version(const QString& path)
{
    return query_rows(path, "PRAGMA user_version").value(0).value(0);
}

QStringList index_names(const QString& path)
{
    QStringList names;
    for (const QStringList& row :
         query_rows(path, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))
        names.append(row.at(0));
    return names;
}

// Every row of the five tables, to compare what a file holds.
QList<QStringList> content(const QString& path)
{
    QList<QStringList> rows;
    for (const char* table : {"books", "accounts", "journal_entries", "journal_details", "users"})
        rows += query_rows(path, QStringLiteral("SELECT '%1', * FROM %1 ORDER BY id").arg(table));
    return rows;
}

QProgressDialog* visible_progress_dialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

const QString update_line_start =
    QString::fromUtf8("データベースを形式 0 から %1 に更新しました。更新前のファイル: ").arg(SCHEMA_VERSION);

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        set_console_log_file(QString());
        qunsetenv("APPDATA");
    }

    void old_database_is_migrated_with_a_copy_kept_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("copy_name");
        QTest::newRow("free name") << QStringList{} << "accounting.db.v0.bak";
        QTest::newRow("name taken") << QStringList{"accounting.db.v0.bak"} << "accounting.db.v0-2.bak";
        QTest::newRow("two names taken") << QStringList{"accounting.db.v0.bak", "accounting.db.v0-2.bak"}
                                         << "accounting.db.v0-3.bak";
    }

    void old_database_is_migrated_with_a_copy_kept()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, copy_name);
        DataFolder folder;
        write_version_0_database(folder.database());
        for (const QString& name : taken)
            write_bytes(folder.file(name), "kept as it is");
        const QList<QStringList> before = content(folder.database());
        QCOMPARE(before.size(), 1 + 4 + 3 + 6 + 1);
        QCOMPARE(index_names(folder.database()), QStringList{});

        FakeDialogs fake;
        ConsoleCapture console;
        const std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock);
        QCOMPARE(fake.summary(), QStringList{});
        const QString copy = folder.file(copy_name);
        QCOMPARE(console.lines(), QStringList{update_line_start + copy});

        QCOMPARE(user_version(folder.database()), QString::number(SCHEMA_VERSION));
        QCOMPARE(
            index_names(folder.database()),
            (QStringList{"idx_depreciation_entries_entry", "idx_depreciation_postings_entry", "idx_entry_info_partner",
                         "idx_entry_template_lines_account", "idx_entry_template_lines_template",
                         "idx_entry_versions_book_time", "idx_entry_versions_entry", "idx_fixed_assets_account",
                         "idx_fixed_assets_book", "idx_growing_costs_book_year", "idx_import_rules_account",
                         "idx_journal_details_account_id", "idx_journal_details_amount", "idx_journal_details_entry_id",
                         "idx_journal_entries_book_date", "idx_year_lock_events_book_time"}));
        QCOMPARE(content(folder.database()), before);

        // The copy is the database as it was: old version, same rows, no indexes.
        QCOMPARE(user_version(copy), QStringLiteral("0"));
        QCOMPARE(content(copy), before);
        QCOMPARE(index_names(copy), QStringList{});
        for (const QString& name : taken)
            QCOMPARE(bytes_of(folder.file(name)), QByteArray("kept as it is"));

        // The next start finds nothing to do.
        ConsoleCapture again;
        const QList<QString> files = folder.files();
        QVERIFY(bring_database_up_to_date(folder.database()));
        QCOMPARE(again.lines(), QStringList{});
        QCOMPARE(folder.files(), files);
    }

    void current_database_is_left_alone()
    {
        DataFolder folder;
        ConsoleCapture console;
        FakeDialogs fake;
        QVERIFY(prepare_storage()); // first run: created at the current version
        const QByteArray created = bytes_of(folder.database());
        QVERIFY(prepare_storage());
        QCOMPARE(bytes_of(folder.database()), created);
        QCOMPARE(user_version(folder.database()), QString::number(SCHEMA_VERSION));
        QCOMPARE(console.lines(), QStringList{});
        QCOMPARE(fake.summary(), QStringList{});
        QCOMPARE(folder.files(), (QStringList{"accounting.db", "teverin.log"}));
    }

    void newer_database_is_refused_untouched()
    {
        DataFolder folder;
        write_version_0_database(folder.database());
        exec_on(folder.database(), qPrintable(QStringLiteral("PRAGMA user_version = %1").arg(SCHEMA_VERSION + 1)));
        const QByteArray before = bytes_of(folder.database());

        FakeDialogs fake;
        ConsoleCapture console;
        QVERIFY(!prepare_storage());
        QCOMPARE(fake.summary(),
                 QStringList{QString::fromUtf8("error|起動エラー|このデータベースは新しい版のTeverinで作成された"
                                               "ため開けません（形式 %1）: ")
                                 .arg(SCHEMA_VERSION + 1)
                             + folder.database()});
        QCOMPARE(bytes_of(folder.database()), before);
        QCOMPARE(console.lines(), QStringList{});
        QCOMPARE(folder.files(), (QStringList{"accounting.db", "teverin.log"}));
    }

    void unusable_database_is_left_as_it_is_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("console_lines");
        QTest::addColumn<QString>("window_book");
        // The third index's name is taken by a table: the first two indexes are built, then
        // the step fails, and everything is rolled back.
        QTest::newRow("failing step") << "index name taken"
                                      << QStringList{"DBエラー: there is already a table named "
                                                     "idx_journal_entries_book_date"}
                                      << QString::fromUtf8("農業メイン帳簿");
        // Not a database at all: the window reports it as before.
        QTest::newRow("foreign file") << "not a database"
                                      << QStringList{"DBエラー: file is not a database",
                                                     "DBエラー: file is not a database",
                                                     "DBエラー: file is not a database"}
                                      << QString();
    }

    void unusable_database_is_left_as_it_is()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, console_lines);
        QFETCH(QString, window_book);
        DataFolder folder;
        if (kind == QLatin1String("index name taken")) {
            write_version_0_database(folder.database());
            exec_on(folder.database(), "CREATE TABLE idx_journal_entries_book_date (x)");
        } else {
            write_bytes(folder.database(), QByteArray(4096, 'x'));
        }
        const QByteArray before = bytes_of(folder.database());

        FakeDialogs fake;
        ConsoleCapture console;
        const std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock); // start-up goes on
        QCOMPARE(bytes_of(folder.database()), before);
        QCOMPARE(folder.files(), (QStringList{"accounting.db", "teverin.lock", "teverin.log"}));

        App window(DB_PATH);
        QCOMPARE(console.lines(), console_lines);
        QCOMPARE(window.current_book_name, window_book);
        QCOMPARE(fake.summary(), QStringList{});
        QCOMPARE(bytes_of(folder.database()), before);
    }

    void progress_dialog_stands_while_the_migration_runs_data()
    {
        QTest::addColumn<bool>("long_expected");
        QTest::newRow("estimated long: shown at once") << true;
        QTest::newRow("observed long: shown after a second") << false;
    }

    // The test holds the database locked until it has seen the dialog; the migration on
    // its worker waits for the lock meanwhile, so the dialog must paint while it works.
    void progress_dialog_stands_while_the_migration_runs()
    {
        QFETCH(bool, long_expected);
        DataFolder folder;
        write_version_0_database(folder.database());
        auto holder = std::make_unique<SQLite::Database>(folder.database().toStdString(), SQLite::OPEN_READWRITE);
        holder->exec("BEGIN EXCLUSIVE");

        QString seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (QProgressDialog* dialog = visible_progress_dialog()) {
                seen = dialog->windowTitle() + u'|' + dialog->labelText();
                holder.reset(); // rolls back and releases the lock
                poll.stop();
            }
        });
        poll.start(20);

        const Result<MigrationDone> migrated = migrate_with_progress(folder.database(), long_expected);
        QVERIFY2(migrated, qPrintable(migrated.error()));
        QCOMPARE(seen, QString::fromUtf8("データベースの更新|データベースを更新しています..."));
        QCOMPARE(visible_progress_dialog(), nullptr);
        QCOMPARE(user_version(folder.database()), QString::number(SCHEMA_VERSION));
        QCOMPARE(migrated->copy_path, folder.file("accounting.db.v0.bak"));
    }

    void second_copy_is_refused_before_the_database()
    {
        DataFolder folder;
        QLockFile running(folder.file("teverin.lock"));
        QVERIFY(running.tryLock(0));

        FakeDialogs fake;
        QVERIFY(!prepare_storage());
        QCOMPARE(fake.summary(), QStringList{QString::fromUtf8("error|起動エラー|Teverin は既に起動しています。")});
        QVERIFY(!QFile::exists(folder.database()));
        QCOMPARE(folder.files(), QStringList{"teverin.lock"});

        // Once the first copy has ended, a start goes ahead and holds the folder in turn.
        running.unlock();
        fake.clear();
        std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock);
        QVERIFY(lock->isLocked());
        QVERIFY(QFile::exists(folder.database()));
        QVERIFY(!prepare_storage());
        QCOMPARE(fake.summary(), QStringList{QString::fromUtf8("error|起動エラー|Teverin は既に起動しています。")});
        lock.reset();
        QVERIFY(!QFile::exists(folder.file("teverin.lock")));
    }

    void lock_of_a_process_that_ended_is_taken_over()
    {
        DataFolder folder;
        // A lock file as a copy that crashed leaves it: a process id no system hands out.
        write_bytes(folder.file("teverin.lock"), "2147480000\nteverin\n\n");
        FakeDialogs fake;
        const std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock);
        QVERIFY(lock->isLocked());
        QCOMPARE(fake.summary(), QStringList{});
        QVERIFY(
            bytes_of(folder.file("teverin.lock")).startsWith(QByteArray::number(QCoreApplication::applicationPid())));
    }

    void console_lines_are_appended_to_the_log_file()
    {
        DataFolder folder;
        write_bytes(folder.file("teverin.log"), QString::fromUtf8("2020-01-01 00:00:00 前の行\n").toUtf8());
        const std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock);
        ConsoleCapture console;
        console_line(QString::fromUtf8("DBエラー: 一行目"));
        console_line(QStringLiteral("second"));
        // Standard output stays as it was: no timestamp there.
        QCOMPARE(console.lines(), (QStringList{QString::fromUtf8("DBエラー: 一行目"), "second"}));

        const QStringList logged = QString::fromUtf8(bytes_of(folder.file("teverin.log"))).split(u'\n');
        QCOMPARE(logged.size(), 4);
        QCOMPARE(logged.at(0), QString::fromUtf8("2020-01-01 00:00:00 前の行"));
        const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} (.*)$"));
        QCOMPARE(stamped.match(logged.at(1)).captured(1), QString::fromUtf8("DBエラー: 一行目"));
        QCOMPARE(stamped.match(logged.at(2)).captured(1), QStringLiteral("second"));
        QCOMPARE(logged.at(3), QString());
    }

    void log_file_that_cannot_be_opened_is_no_error()
    {
        DataFolder folder;
        QVERIFY(QDir().mkpath(folder.file("teverin.log"))); // a folder where the file should be
        FakeDialogs fake;
        const std::unique_ptr<QLockFile> lock = prepare_storage();
        QVERIFY(lock);
        QCOMPARE(fake.summary(), QStringList{});
        ConsoleCapture console;
        console_line(QStringLiteral("still printed"));
        QCOMPARE(console.lines(), QStringList{"still printed"});

        // Logging can also be pointed elsewhere, and stopped.
        const QString elsewhere = QDir(folder.appdata.path()).filePath("other.log");
        set_console_log_file(elsewhere);
        console_line(QStringLiteral("to the other file"));
        set_console_log_file(QString());
        console_line(QStringLiteral("not logged"));
        QVERIFY(bytes_of(elsewhere).endsWith(" to the other file\n"));
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
