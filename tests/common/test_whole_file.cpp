#include "common/whole_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Every name in the folder, hidden ones included: a temporary file left behind shows here.
QStringList names_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Bytes that are not all alike, so a file cut short or shifted differs.
QByteArray sample(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 % 251);
    return bytes;
}

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

private slots:
    void replaces_the_file_whole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("出力.csv"));
        QFile previous(path);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write(sample(405264, 'a'));
        previous.close();

        const QByteArray next = sample(1000, 'z');
        const Status saved = write_whole_file(path, [&next](QIODevice& device) {
            device.write(next);
            return Status::ok();
        });
        QVERIFY2(saved, qPrintable(saved.error()));
        QCOMPARE(file_bytes(path), next);
        QCOMPARE(names_in(dir.path()), QStringList{QStringLiteral("出力.csv")});
    }

    void a_failure_keeps_the_previous_file_data()
    {
        QTest::addColumn<bool>("previous");
        QTest::newRow("file already there") << true;
        QTest::newRow("new file") << false;
    }

    void a_failure_keeps_the_previous_file()
    {
        QFETCH(bool, previous);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("出力.csv"));
        const QByteArray before = sample(405264, 'a');
        if (previous) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }

        // Half-way through, the writer meets a full disk.
        const Status saved = write_whole_file(path, [](QIODevice& device) {
            device.write(sample(102400, 'q'));
            return Status::fail(QStringLiteral("No space left on device"));
        });
        QVERIFY(!saved);
        QCOMPARE(saved.error(), path + QStringLiteral(": No space left on device"));
        QCOMPARE(file_bytes(path), previous ? before : QByteArray("<missing>"));
        QCOMPARE(names_in(dir.path()), previous ? QStringList{QStringLiteral("出力.csv")} : QStringList());
    }

    void a_target_that_cannot_be_made_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "no-such-folder/出力.csv";
        QTest::newRow("a folder") << "folder";
    }

    void a_target_that_cannot_be_made()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString path = dir.filePath(target);
        bool called = false;
        const Status saved = write_whole_file(path, [&called](QIODevice&) {
            called = true;
            return Status::ok();
        });
        QVERIFY(!saved);
        // The file and the system's reason, never an empty or unknown cause.
        const QString prefix = path + QStringLiteral(": ");
        QVERIFY2(saved.error().startsWith(prefix) && saved.error().size() > prefix.size(), qPrintable(saved.error()));
        QVERIFY2(!saved.error().contains(QStringLiteral("Unknown error")), qPrintable(saved.error()));
        QVERIFY(!called);
        QCOMPARE(names_in(dir.path()), QStringList{QStringLiteral("folder")});
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    }

    void temporary_paths_lie_hidden_beside_the_target()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("帳簿 100%.db"));
        const QString first = unused_temporary_path(target);
        QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY2(QFileInfo(first).fileName().startsWith(QStringLiteral(".帳簿 100%.db.")), qPrintable(first));
        QVERIFY(first.endsWith(QStringLiteral(".tmp")));
        QVERIFY(!QFileInfo::exists(first));
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "test_whole_file.moc"
