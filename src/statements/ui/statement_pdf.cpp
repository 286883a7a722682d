#include "statements/ui/statement_pdf.h"

#include "common/amount_format.h"
#include "common/ui/pdf_file.h"
#include "common/ui/pdf_font.h"
#include "statements/ui/pdf_page.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

QString figure(const std::optional<qint64>& amount)
{
    return amount ? comma_grouped(*amount) : QString();
}

void page_head(PdfPage& page, const StatementData& data, const QString& book_name, const QString& title)
{
    page.text(15, 10, 180, 8, QStringLiteral("%1年分 所得税青色申告決算書（農業所得用）").arg(data.year), Qt::AlignLeft,
              12, true);
    page.text(15, 18, 180, 6, QStringLiteral("帳簿: %1").arg(book_name), Qt::AlignLeft, 9);
    page.text(15, 25, 180, 7, title, Qt::AlignLeft, 11, true);
}

void paint_income(PdfPage& page, const StatementData& data, const QString& book_name)
{
    page_head(page, data, book_name, QStringLiteral("損益計算書（自 1月1日 至 12月31日）"));
    const double left = 15;
    const double row_height = 4.4;
    double y = 34;
    page.text(left, y, 12, row_height, QStringLiteral("番号"), Qt::AlignCenter, 8, true);
    page.text(left + 12, y, 120, row_height, QStringLiteral("科目"), Qt::AlignCenter, 8, true);
    page.text(left + 132, y, 48, row_height, QStringLiteral("金額（円）"), Qt::AlignCenter, 8, true);
    page.box(left, y, 180, row_height);
    y += row_height;
    for (const IncomeRow& row : data.income) {
        const bool unused_blank = !row.name_key.isEmpty() && row.name.isEmpty();
        page.text(left, y, 12, row_height, row.number, Qt::AlignCenter, 8.5);
        page.text(left + 14, y, 116, row_height, row.name, Qt::AlignLeft, 8.5, row.total);
        page.text(left + 132, y, 46, row_height, unused_blank ? QString() : comma_grouped(row.amount), Qt::AlignRight,
                  8.5, row.total);
        page.line(left, y + row_height, left + 180, y + row_height);
        y += row_height;
    }
    page.line(left, 34, left, y);
    page.line(left + 12, 34, left + 12, y);
    page.line(left + 132, 34, left + 132, y);
    page.line(left + 180, 34, left + 180, y);
    page.text(left, y + 2, 180, 5,
              QStringLiteral("青色申告特別控除額の選択: %1円").arg(comma_grouped(data.deduction_choice)), Qt::AlignLeft,
              8);
}

double paint_side(PdfPage& page, double left, double top, const QString& caption, const std::vector<BalanceRow>& rows)
{
    const double row_height = 5.5;
    const double width = 88;
    double y = top;
    page.text(left, y, width, row_height, caption, Qt::AlignCenter, 9, true);
    page.box(left, y, width, row_height);
    y += row_height;
    page.text(left, y, 38, row_height, QStringLiteral("科目"), Qt::AlignCenter, 8, true);
    page.text(left + 38, y, 25, row_height, QStringLiteral("1月1日（期首）"), Qt::AlignCenter, 7, true);
    page.text(left + 63, y, 25, row_height, QStringLiteral("12月31日（期末）"), Qt::AlignCenter, 7, true);
    page.line(left, y + row_height, left + width, y + row_height);
    y += row_height;
    for (const BalanceRow& row : rows) {
        page.text(left + 1.5, y, 36.5, row_height, row.name, Qt::AlignLeft, row.name.size() > 10 ? 6.5 : 8, row.total);
        page.text(left + 38, y, 24, row_height, figure(row.opening), Qt::AlignRight, 8, row.total);
        page.text(left + 63, y, 24, row_height, figure(row.closing), Qt::AlignRight, 8, row.total);
        page.line(left, y + row_height, left + width, y + row_height);
        y += row_height;
    }
    page.line(left, top, left, y);
    page.line(left + 38, top + row_height, left + 38, y);
    page.line(left + 63, top + row_height, left + 63, y);
    page.line(left + width, top, left + width, y);
    return y;
}

void paint_balance(PdfPage& page, const StatementData& data, const QString& book_name)
{
    page_head(page, data, book_name, QStringLiteral("貸借対照表（資産負債調）"));
    paint_side(page, 15, 34, QStringLiteral("資産の部"), data.assets);
    paint_side(page, 107, 34, QStringLiteral("負債・資本の部"), data.liabilities);
}

} // namespace

bool paint_statement(QPagedPaintDevice* device, const StatementData& data, const QString& book_name)
{
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageOrientation(QPageLayout::Portrait);
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setPen(QPen(Qt::black, 0));
    PdfPage page(painter, device);
    paint_income(page, data, book_name);
    device->newPage();
    paint_balance(page, data, book_name);
    return painter.end();
}

Status save_statement_pdf(const QString& path, const StatementData& data, const QString& book_name)
{
    return write_pdf_file(path, QStringLiteral("%1年分 青色申告決算書 %2").arg(data.year).arg(book_name),
                          [&](QPagedPaintDevice* device) { return paint_statement(device, data, book_name); });
}
