#pragma once

#include "assets/depreciation.h"
#include "common/result.h"

#include <QString>

class QPagedPaintDevice;

// Rows of page 3 on one sheet.
inline constexpr int DEPRECIATION_ROWS_PER_PAGE = 12;

// The number of sheets page 3 of `year` takes: 12 asset rows a sheet, at least one.
int depreciation_page_count(const DepreciationYear& year);

// Paints page 3 (減価償却費の計算) on `device`, A4 landscape, the same layout for PDF and
// print: 12 asset rows a sheet, continuation sheets marked "（続き）", the 計 row on the
// last; each sheet headed by the year and the book's name. False when the device cannot
// be painted on.
bool paint_depreciation(QPagedPaintDevice* device, const DepreciationYear& year, const QString& book_name);

// Writes page 3 as a PDF file at `path`, which appears whole or not at all; a failure names the file.
Status save_depreciation_pdf(const QString& path, const DepreciationYear& year, const QString& book_name);
