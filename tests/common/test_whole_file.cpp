#include "common/whole_file.h"

#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <cstring>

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

    void a_full_disk_keeps_the_previous_file_data()
    {
        QTest::addColumn<bool>("previous");
        QTest::addColumn<int>("size"); // what the writer writes, all of it taken into the buffer or not
        QTest::newRow("file already there, a few bytes") << true << 3800;
        QTest::newRow("file already there, more than the buffer") << true << 100000;
        QTest::newRow("new file, a few bytes") << false << 3800;
        QTest::newRow("new file, more than the buffer") << false << 100000;
    }

    // On a file system that is really full the writes are taken into QSaveFile's buffer and
    // only its last flush meets the full disk; that failure must not pass for a success.
    void a_full_disk_keeps_the_previous_file()
    {
        QFETCH(bool, previous);
        QFETCH(int, size);
        FullDisk disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why_not));
        const QString path = disk.file_path(QStringLiteral("full.csv"));
        const QByteArray before = sample(3800, 'a');
        if (previous) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), qint64(before.size()));
        }
        QVERIFY(disk.fill());

        const Status saved = write_whole_file(path, [size](QIODevice& device) {
            device.write(sample(size, 'q'));
            return Status::ok();
        });
        QVERIFY(!saved);
        QCOMPARE(saved.error(), path + QStringLiteral(": No space left on device"));
        QCOMPARE(file_bytes(path), previous ? before : QByteArray("<missing>"));
        QStringList names = {QStringLiteral("filler")};
        if (previous)
            names.append(QStringLiteral("full.csv"));
        QCOMPARE(names_in(disk.path()), names);
    }

    void a_target_that_is_no_regular_file_data()
    {
        QTest::addColumn<QString>("target"); // a name in the folder
        QTest::addColumn<QString>("cause");  // empty: 通常のファイルではない
        // "device" is a character device like /dev/null, "pipe" a named pipe, "folder" a
        // folder, "to-device" a link to the device.
        QTest::newRow("a device") << "device" << QString();
        QTest::newRow("a link to a device") << "link-to-device" << QString();
        QTest::newRow("a link to a link to a device") << "link-to-link" << QString();
        QTest::newRow("a link to a folder") << "link-to-folder" << QString();
        QTest::newRow("a named pipe") << "pipe" << QString();
        QTest::newRow("a link loop") << "loop"
                                     << "Too many levels of symbolic links";
    }

    // Replacing anything but a regular file would put a regular file in its place. The
    // device is one of the test's own, made in its folder: a failing check must not
    // replace the machine's /dev/null.
    void a_target_that_is_no_regular_file()
    {
        QFETCH(QString, target);
        QFETCH(QString, cause);
#ifndef Q_OS_UNIX
        QSKIP("devices, named pipes and links are made here the Unix way");
#else
        QTemporaryDir dir;
        const auto at = [&dir](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
        // Making a device needs root; the rows without one run all the same.
        const bool have_device =
            ::mknod(QFile::encodeName(at("device")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        if (!have_device && (target.contains(QStringLiteral("device")) || target == QStringLiteral("link-to-link")))
            QSKIP(qPrintable(QStringLiteral("a device cannot be made here (%1); that needs root")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0644) == 0);
        QVERIFY(QFile::link(at("device"), at("link-to-device")));
        QVERIFY(QFile::link(at("link-to-device"), at("link-to-link")));
        QVERIFY(QFile::link(at("folder"), at("link-to-folder")));
        QVERIFY(QFile::link(at("loop"), at("loop")));
        const QString path = dir.filePath(target);
        const QStringList names = names_in(dir.path());
        bool called = false;
        const Status saved = write_whole_file(path, [&called](QIODevice& device) {
            called = true;
            device.write("replaced\r\n");
            return Status::ok();
        });
        QVERIFY(!saved);
        QVERIFY(!called);
        QCOMPARE(saved.error(),
                 path + QStringLiteral(": ")
                     + (cause.isEmpty() ? QStringLiteral("通常のファイルではないため書き出せません。") : cause));
        QCOMPARE(names_in(dir.path()), names);
        for (const char* name : {"device", "pipe", "folder"}) {
            const QFileInfo info(at(name));
            QVERIFY2((!have_device && QByteArray(name) == "device")
                         || (info.exists() && !info.isFile() && !info.isSymLink()),
                     name);
        }
        QVERIFY(QFileInfo(at("link-to-device")).isSymLink());
#endif
    }

    // A link to a regular file is written through: the link stays, the file it leads to
    // gets the new contents; a link to a name not taken yet makes that file.
    void a_link_to_a_regular_file_is_written_through_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("to a file") << true;
        QTest::newRow("to a name not taken yet") << false;
    }

    void a_link_to_a_regular_file_is_written_through()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString real = dir.filePath(QStringLiteral("real/台帳.csv"));
        if (existing) {
            QFile file(real);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sample(5000, 'a'));
        }
        const QString link = dir.filePath(QStringLiteral("出力.csv"));
        QVERIFY(QFile::link(real, link));
        const QByteArray next = sample(1000, 'z');
        const Status saved = write_whole_file(link, [&next](QIODevice& device) {
            device.write(next);
            return Status::ok();
        });
        QVERIFY2(saved, qPrintable(saved.error()));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(file_bytes(real), next);
        QCOMPARE(names_in(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("台帳.csv")});
        QCOMPARE(names_in(dir.path()), QStringList({QStringLiteral("real"), QStringLiteral("出力.csv")}));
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
