#include "assets/ui/depreciation_pdf.h"

#include "assets/depreciation_page.h"
#include "common/ui/pdf_file.h"
#include "statements/ui/pdf_page.h"

#include <QPageLayout>
#include <QPageSize>

#include <array>

namespace {

// Column widths in millimetres, 267 in all across a landscape A4 sheet.
constexpr std::array<double, 16> widths = {34, 14, 16, 19, 19, 14, 10, 11, 11, 19, 12, 19, 10, 19, 19, 21};

void paint_row(PdfPage& page, double y, double height, const QStringList& cells, bool bold, double points)
{
    double x = 15;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const bool numeric = (i >= 3 && i <= 4) || (i >= 9 && i <= 14) || i == 7;
        const Qt::Alignment alignment = bold && points < 7  ? Qt::AlignCenter
                                        : numeric           ? Qt::AlignRight
                                        : i == 0 || i == 15 ? Qt::AlignLeft
                                                            : Qt::AlignCenter;
        // The headings are long for their columns: they wrap within the taller heading row.
        page.text(x + 0.8, y, widths[i] - 1.6, height, cells.value(int(i)), alignment, points, bold,
                  bold && points < 7);
        if (i > 0)
            page.line(x, y, x, y + height);
        x += widths[i];
    }
    page.box(15, y, 267, height);
}

} // namespace

int depreciation_page_count(const DepreciationYear& year)
{
    const int rows = int(year.rows.size());
    return std::max(1, (rows + DEPRECIATION_ROWS_PER_PAGE - 1) / DEPRECIATION_ROWS_PER_PAGE);
}

bool paint_depreciation(QPagedPaintDevice* device, const DepreciationYear& year, const QString& book_name)
{
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageOrientation(QPageLayout::Landscape);
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setPen(QPen(Qt::black, 0));
    PdfPage page(painter, device);
    const int pages = depreciation_page_count(year);
    for (int sheet = 0; sheet < pages; ++sheet) {
        if (sheet > 0)
            device->newPage();
        page.text(15, 10, 267, 8,
                  QStringLiteral("%1年分 所得税青色申告決算書（農業所得用） 減価償却費の計算%2")
                      .arg(year.year)
                      .arg(sheet > 0 ? QStringLiteral("（続き）") : QString()),
                  Qt::AlignLeft, 12, true);
        page.text(15, 18, 200, 6, QStringLiteral("帳簿: %1").arg(book_name), Qt::AlignLeft, 9);
        page.text(215, 18, 67, 6, QStringLiteral("%1 / %2").arg(sheet + 1).arg(pages), Qt::AlignRight, 9);
        double y = 28;
        paint_row(page, y, 14, depreciation_page_headers(), true, 6.5);
        y += 14;
        const int first = sheet * DEPRECIATION_ROWS_PER_PAGE;
        const int last = std::min(int(year.rows.size()), first + DEPRECIATION_ROWS_PER_PAGE);
        for (int i = first; i < last; ++i) {
            paint_row(page, y, 9, depreciation_page_cells(year.rows[std::size_t(i)]), false, 7.5);
            y += 9;
        }
        if (sheet == pages - 1)
            paint_row(page, y, 9, depreciation_total_cells(year), true, 7.5);
    }
    return painter.end();
}

Status save_depreciation_pdf(const QString& path, const DepreciationYear& year, const QString& book_name)
{
    return write_pdf_file(path, QStringLiteral("%1年分 減価償却費の計算 %2").arg(year.year).arg(book_name),
                          [&](QPagedPaintDevice* device) { return paint_depreciation(device, year, book_name); });
}
