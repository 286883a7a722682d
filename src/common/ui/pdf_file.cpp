#include "common/ui/pdf_file.h"

#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

Status write_pdf_file(const QString& path, const QString& title, const std::function<bool(QPagedPaintDevice*)>& paint)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::fail(QStringLiteral("%1: %2").arg(shown, file.errorString()));
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Teverin"));
        painted = paint(&writer);
    }
    if (!painted || file.error() != QFileDevice::NoError) {
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("PDFを作成できませんでした。");
        file.cancelWriting();
        return Status::fail(QStringLiteral("%1: %2").arg(shown, reason));
    }
    if (!file.commit())
        return Status::fail(QStringLiteral("%1: %2").arg(shown, file.errorString()));
    return Status::ok();
}
