#include "common/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

QString failure(const QString& path, const QString& cause)
{
    return path + QStringLiteral(": ") + cause;
}

} // namespace

Status write_whole_file(const QString& path, const std::function<Status(QIODevice& device)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::fail(failure(path, file.errorString()));
    if (const Status written = write(file); !written) {
        // Dropping the temporary file here, before the message is shown, not when `file` goes.
        file.cancelWriting();
        return Status::fail(failure(path, written.error()));
    }
    // Buffered bytes reach the disk only now, so a full disk often shows here first.
    if (!file.commit())
        return Status::fail(failure(path, file.errorString()));
    return Status::ok();
}

QString unused_temporary_path(const QString& target)
{
    const QFileInfo info(target);
    for (;;) {
        const QString random = QString::number(QRandomGenerator::system()->generate(), 16);
        // One pass, so a '%' in the file name is never taken for a placeholder.
        const QString candidate = info.dir().filePath(QStringLiteral(".%1.%2.tmp").arg(info.fileName(), random));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}
