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

#include <algorithm>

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

// The bottom of the printable part of the page, in millimetres.
constexpr double PAGE_BOTTOM = 287;

// What is wrong with the statement in red, as the screen shows it, and the accounts that
// went into ㉚ below it, from `top` down across the page; set smaller, down to 4 points,
// until they fit above the page's bottom. Nothing at all for a sound statement.
void paint_warnings(PdfPage& page, const StatementData& data, double top)
{
    const QString warnings = statement_warnings(data).join(QLatin1Char('\n'));
    const QString note = merged_into_misc_note(data);
    if (warnings.isEmpty() && note.isEmpty())
        return;
    const double left = 15;
    const double width = 180;
    const double gap = 1;
    double points = 9;
    const auto height_at = [&](double size) {
        double height = 0;
        if (!warnings.isEmpty())
            height += page.wrapped_height(width, warnings, size);
        if (!note.isEmpty())
            height += page.wrapped_height(width, note, size) + (warnings.isEmpty() ? 0 : gap);
        return height;
    };
    while (points > 4 && top + height_at(points) > PAGE_BOTTOM)
        points -= 0.5;
    double y = top;
    if (!warnings.isEmpty()) {
        const double height = page.wrapped_height(width, warnings, points);
        page.set_color(Qt::red);
        page.text(left, y, width, height, warnings, Qt::AlignLeft, points, false, true);
        page.set_color(Qt::black);
        y += height + gap;
    }
    if (!note.isEmpty())
        page.text(left, y, width, page.wrapped_height(width, note, points), note, Qt::AlignLeft, points, false, true);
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
    paint_warnings(page, data, y + 9);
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
    const double assets_bottom = paint_side(page, 15, 34, QStringLiteral("資産の部"), data.assets);
    const double liabilities_bottom = paint_side(page, 107, 34, QStringLiteral("負債・資本の部"), data.liabilities);
    paint_warnings(page, data, std::max(assets_bottom, liabilities_bottom) + 4);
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
