#pragma once

#include "common/result.h"
#include "statements/statement_data.h"

#include <QString>

class QPagedPaintDevice;

// Paints the statements on `device` (A4 portrait, one layout for PDF and print): page 1
// the 損益計算書 with every line number, name and amount, page 2 the 貸借対照表 with both
// columns; each page headed by the year (年分) and the book's name, in pdf_font_family().
// Under the figures of each page stand, when there are any, the statement's warnings in
// red (statement_warnings()) and the note naming the accounts that went into ㉚.
// Returns false when the device cannot be painted on.
bool paint_statement(QPagedPaintDevice* device, const StatementData& data, const QString& book_name);

// Writes the statements as a PDF file at `path` (fonts embedded), which appears whole or
// not at all; a failure names the file.
Status save_statement_pdf(const QString& path, const StatementData& data, const QString& book_name);
