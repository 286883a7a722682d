#include "common/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>

namespace {

QString failure(const QString& path, const QString& cause)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + cause;
}

} // namespace

Status check_whole_file_target(const QString& path)
{
    // Where the links lead: QSaveFile follows them too and replaces what it finds at the end.
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(path.toStdU16String()), error);
    if (error && status.type() != std::filesystem::file_type::not_found)
        return Status::fail(failure(path, QString::fromStdString(error.message())));
    if (status.type() == std::filesystem::file_type::not_found || std::filesystem::is_regular_file(status))
        return Status::ok();
    return Status::fail(failure(path, QStringLiteral("通常のファイルではないため書き出せません。")));
}

QString link_end(const QString& path)
{
    // As QSaveFile follows them, at most 128 deep.
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

Status write_whole_file(const QString& path, const std::function<Status(QIODevice& device)>& write)
{
    if (const Status target = check_whole_file_target(path); !target)
        return target;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::fail(failure(path, file.errorString()));
    if (const Status written = write(file); !written) {
        // Dropping the temporary file here, before the message is shown, not when `file` goes.
        file.cancelWriting();
        return Status::fail(failure(path, written.error()));
    }
    // The last buffered bytes reach the file system only now, so a full disk often shows
    // here first. QSaveFile's commit() flushes them too but, when that fails, still moves the
    // temporary file (short of those bytes) over the target and reports success: the flush
    // is done and checked here, and any write the device refused earlier is caught as well.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString cause = file.errorString();
        file.cancelWriting();
        return Status::fail(failure(path, cause));
    }
    if (!file.commit())
        return Status::fail(failure(path, file.errorString()));
    return Status::ok();
}

Status device_failure(const QIODevice& device, const QString& otherwise)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return Status::fail(file && file->error() != QFileDevice::NoError ? file->errorString() : otherwise);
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
