#pragma once

#include "common/result.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

// What a file writer of the program does where a whole-file write must refuse: on a really
// full disk, over a 3,800-byte file written there before, and at a link to a device (or a
// named pipe where no device can be made). Each
// must fail with "{path}: {cause}", keep what was there byte for byte and leave nothing
// beside it; `faults` lists what went wrong instead, `skipped` why a case could not be set up.
struct WholeFileRefusals {
    QStringList faults;
    QStringList skipped;
};

namespace whole_file_checks {

inline QStringList names_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace whole_file_checks

// `save` writes its file at the path it is given, named `name` (e.g. "出力.csv").
inline WholeFileRefusals check_whole_file_refusals(const QString& name,
                                                   const std::function<Status(const QString& path)>& save)
{
    using namespace whole_file_checks;
    WholeFileRefusals result;

    FullDisk disk;
    if (!disk.mounted()) {
        result.skipped.append(disk.why_not);
    } else {
        const QString path = disk.file_path(name);
        const QByteArray before = disk.put_earlier_file(name);
        if (before.isEmpty())
            result.faults.append(QStringLiteral("full disk: the earlier file could not be written"));
        if (!disk.fill())
            result.faults.append(QStringLiteral("full disk: the disk did not fill up"));
        const Status saved = save(path);
        const QString expected = path + QStringLiteral(": No space left on device");
        if (saved)
            result.faults.append(QStringLiteral("full disk: reported success"));
        else if (saved.error() != expected)
            result.faults.append(QStringLiteral("full disk: \"%1\", not \"%2\"").arg(saved.error(), expected));
        if (bytes_of(path) != before)
            result.faults.append(QStringLiteral("full disk: the earlier file changed"));
        if (disk.names() != QStringList({QStringLiteral("filler"), name}))
            result.faults.append(QStringLiteral("full disk: left ") + disk.names().join(u' '));
    }

#ifndef Q_OS_UNIX
    result.skipped.append(QStringLiteral("devices are made here the Unix way"));
#else
    // A device like /dev/null made in the test's folder (the machine's own stays out of
    // reach); where that needs root and is not permitted, a named pipe stands in.
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("device"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0
        && ::mkfifo(QFile::encodeName(device).constData(), 0644) != 0) {
        result.skipped.append(QStringLiteral("neither a device nor a named pipe can be made here"));
    } else {
        const QString link = dir.filePath(name);
        QFile::link(device, link);
        const QStringList names = names_in(dir.path());
        const Status saved = save(link);
        const QString expected = link + QStringLiteral(": 通常のファイルではないため書き出せません。");
        if (saved)
            result.faults.append(QStringLiteral("link to a device: reported success"));
        else if (saved.error() != expected)
            result.faults.append(QStringLiteral("link to a device: \"%1\", not \"%2\"").arg(saved.error(), expected));
        const QFileInfo info(device);
        if (!info.exists() || info.isFile() || info.isSymLink() || !QFileInfo(link).isSymLink())
            result.faults.append(QStringLiteral("link to a device: the device or the link was replaced"));
        if (names_in(dir.path()) != names)
            result.faults.append(QStringLiteral("link to a device: left ") + names_in(dir.path()).join(u' '));
    }
#endif
    return result;
}
