#include "common/ui/pdf_file.h"

#include "common/whole_file.h"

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
        return painted ? Status::ok() : device_failure(device, QStringLiteral("PDFを作成できませんでした。"));
    });
}
