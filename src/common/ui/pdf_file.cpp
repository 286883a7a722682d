#include "common/ui/pdf_file.h"

#include "common/whole_file.h"

#include <QFileDevice>
#include <QPdfWriter>

Status write_pdf_file(const QString& path, const QString& title, const std::function<bool(QPagedPaintDevice*)>& paint)
{
    return write_whole_file(path, [&](QIODevice& device) {
        bool painted = false;
        {
            QPdfWriter writer(&device);
            writer.setResolution(300);
            writer.setTitle(title);
            writer.setCreator(QStringLiteral("Teverin"));
            painted = paint(&writer);
        }
        if (painted)
            return Status::ok();
        // A file that refused the bytes says why; else the painting itself failed.
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        return Status::fail(file && file->error() != QFileDevice::NoError
                                ? file->errorString()
                                : QStringLiteral("PDFを作成できませんでした。"));
    });
}
