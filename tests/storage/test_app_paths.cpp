#include "app/ui/startup.h"
#include "common/console.h"
#include "storage/app_paths.h"

#include "support/console_capture.h"
#include "support/fake_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestAppPaths : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        set_console_log_file(QString());
        qunsetenv("APPDATA");
    }

    void appdata_names_the_folder()
    {
        QTemporaryDir dir;
        const QString appdata = dir.filePath("Roaming/nested");
        qputenv("APPDATA", appdata.toUtf8());
        QVERIFY(prepare_data_location());
        QCOMPARE(APP_NAME, QStringLiteral("Teverin"));
        QCOMPARE(APP_DATA_DIR, QDir::cleanPath(appdata + "/Teverin"));
        QCOMPARE(DB_PATH, QDir::cleanPath(appdata + "/Teverin/accounting.db"));
        QVERIFY(QFileInfo(APP_DATA_DIR).isDir()); // created with its parents
        QVERIFY(prepare_data_location());         // an existing folder is no error
    }

    void without_appdata_the_user_data_folder_is_used()
    {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qunsetenv("APPDATA");
        QCOMPARE(data_dir_from_environment(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Teverin"));
        QVERIFY(data_dir_from_environment().startsWith(home.path()));
        qunsetenv("XDG_DATA_HOME");
    }

    void start_up_creates_the_database()
    {
        QTemporaryDir dir;
        qputenv("APPDATA", dir.path().toUtf8());
        FakeDialogs fake;
        QVERIFY(prepare_storage());
        QVERIFY(fake.calls.isEmpty());
        QVERIFY(QFileInfo(DB_PATH).isFile());
    }

    void unusable_data_folder_is_reported()
    {
        QTemporaryDir dir;
        // A file where the folder "Teverin" should be.
        QFile blocker(dir.filePath("Teverin"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("APPDATA", dir.path().toUtf8());

        FakeDialogs fake;
        QVERIFY(!prepare_storage());
        QCOMPARE(fake.summary(), QStringList{QString::fromUtf8("error|起動エラー|データフォルダを作成できません: ")
                                             + QDir::cleanPath(dir.filePath("Teverin"))});
    }
};

QTEST_MAIN(TestAppPaths)
#include "test_app_paths.moc"
