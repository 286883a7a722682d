#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

// A small file system of its own (a 64 KiB tmpfs mounted on a temporary folder) that a test
// fills up, to see what a write meets on a really full disk rather than on a device that
// pretends. Mounting needs root (the tests run as root here and in CI); where it is not
// permitted, `why_not` says why and the test skips.
class FullDisk {
public:
    FullDisk()
    {
        if (!m_dir.isValid()) {
            why_not = QStringLiteral("no temporary folder to mount a small file system on");
            return;
        }
#ifndef Q_OS_LINUX
        why_not = QStringLiteral("a small file system is mounted only on Linux");
#else
        const QByteArray where = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            why_not = QStringLiteral("a small file system cannot be mounted on %1 (%2); mounting needs root")
                          .arg(m_dir.path(), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
#endif
    }

    ~FullDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const
    {
        return m_mounted;
    }
    QString why_not;

    QString path() const
    {
        return m_dir.path();
    }
    QString file_path(const QString& name) const
    {
        return m_dir.filePath(name);
    }

    // Writes the file `name` of 3,800 bytes (38 lines), as an earlier export would have left
    // it, and returns what it holds; empty when it could not be written.
    QByteArray put_earlier_file(const QString& name) const
    {
        QByteArray bytes(3800, 'x');
        for (qsizetype i = 0; i < bytes.size(); i += 100)
            bytes[i] = '\n';
        QFile file(file_path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return bytes;
    }

    // The names of everything in the file system, hidden ones too, sorted.
    QStringList names() const
    {
        return QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    // Takes every byte that is left into the file "filler", so the next write meets a full
    // disk. False when the disk did not fill up.
    bool fill() const
    {
#ifndef Q_OS_LINUX
        return false;
#else
        const int fd = ::open(QFile::encodeName(file_path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const char block[512] = {};
        bool full = false;
        for (;;) {
            const ssize_t written = ::write(fd, block, sizeof block);
            if (written < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return full;
#endif
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
