#pragma once

#include "common/result.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;

// Writes a PDF at `path` titled `title`, its pages painted by `paint` (false: the device
// could not be painted on). The file appears whole or not at all; a failure names the file.
Status write_pdf_file(const QString& path, const QString& title, const std::function<bool(QPagedPaintDevice*)>& paint);
