#include "assets/depreciation_page.h"

#include "common/amount_format.h"
#include "common/csv_writer.h"
#include "common/whole_file.h"

namespace {

QString month_text(const QString& year_month)
{
    return QStringLiteral("%1年%2月").arg(year_month.left(4)).arg(year_month.mid(5, 2).toInt());
}

QStringList cells(const DepreciationRow& row, bool grouped)
{
    const auto amount = [grouped](qint64 value) { return grouped ? comma_grouped(value) : QString::number(value); };
    return {row.name,
            row.quantity,
            month_text(row.acquired_month),
            amount(row.cost),
            amount(row.basis),
            method_name(row.method),
            QStringLiteral("%1年").arg(row.useful_life),
            row.rate ? rate_text(*row.rate) : QString(),
            QStringLiteral("%1/12").arg(row.months),
            amount(row.ordinary),
            amount(row.special),
            amount(row.total),
            QStringLiteral("%1%").arg(row.business_share),
            amount(row.expense),
            amount(row.closing_balance),
            row.note};
}

QStringList totals(const DepreciationYear& year, bool grouped)
{
    const auto amount = [grouped](qint64 value) { return grouped ? comma_grouped(value) : QString::number(value); };
    return {QStringLiteral("計"),
            {},
            {},
            amount(year.cost),
            amount(year.basis),
            {},
            {},
            {},
            {},
            amount(year.ordinary),
            amount(year.special),
            amount(year.total),
            {},
            amount(year.expense),
            amount(year.closing_balance),
            {}};
}

} // namespace

QStringList depreciation_page_headers()
{
    return {QStringLiteral("減価償却資産の名称等"),
            QStringLiteral("面積又は数量"),
            QStringLiteral("取得年月"),
            QStringLiteral("イ 取得価額"),
            QStringLiteral("ロ 償却の基礎になる金額"),
            QStringLiteral("償却方法"),
            QStringLiteral("耐用年数"),
            QStringLiteral("ハ 償却率"),
            QStringLiteral("ニ 本年中の償却期間"),
            QStringLiteral("ホ 本年分の普通償却費"),
            QStringLiteral("ヘ 割増（特別）償却費"),
            QStringLiteral("ト 本年分の償却費合計"),
            QStringLiteral("チ 事業専用割合"),
            QStringLiteral("リ 本年分の必要経費算入額"),
            QStringLiteral("ヌ 未償却残高（期末残高）"),
            QStringLiteral("摘要")};
}

QStringList depreciation_page_cells(const DepreciationRow& row)
{
    return cells(row, true);
}

QStringList depreciation_total_cells(const DepreciationYear& year)
{
    return totals(year, true);
}

Status write_depreciation_csv(QIODevice* device, const DepreciationYear& year)
{
    CsvWriter writer(device);
    if (!writer.write_row(depreciation_page_headers()))
        return Status::fail(writer.error());
    for (const DepreciationRow& row : year.rows)
        if (!writer.write_row(cells(row, false)))
            return Status::fail(writer.error());
    if (!writer.write_row(totals(year, false)))
        return Status::fail(writer.error());
    return Status::ok();
}

Status save_depreciation_csv(const QString& path, const DepreciationYear& year)
{
    return write_whole_file(path, [&](QIODevice& device) { return write_depreciation_csv(&device, year); });
}
