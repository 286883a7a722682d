#pragma once

// Core-only: page 3 of the 決算書 (減価償却費の計算) as text, for the screen, CSV, PDF
// and print alike.

#include "assets/depreciation.h"
#include "common/result.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

// The 16 columns: 減価償却資産の名称等 .. 摘要.
QStringList depreciation_page_headers();
// One asset's cells: amounts comma-grouped, 取得年月 as "2024年10月", ハ "0.143" (empty
// for 一括 and 少額), ニ "3/12", チ "80%".
QStringList depreciation_page_cells(const DepreciationRow& row);
// The 計 row: the amount columns' totals.
QStringList depreciation_total_cells(const DepreciationYear& year);

// Writes the page in the program's CSV dialect: the header row, one row per asset, the
// 計 row; amounts as plain integers.
Status write_depreciation_csv(QIODevice* device, const DepreciationYear& year);
// The same into the file at `path`, which appears whole or not at all; a failure names the file.
Status save_depreciation_csv(const QString& path, const DepreciationYear& year);
