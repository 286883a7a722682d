#include "assets/depreciation.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace {

// The straight-line rates of useful lives 2..50, in thousandths, for assets acquired from
// 2007-04-01 (the 定額法 rate table of the 耐用年数省令, 別表第八).
constexpr std::array<int, MAX_USEFUL_LIFE - MIN_USEFUL_LIFE + 1> straight_line_rates = {
    500, 334, 250, 200, 167, 143, 125, 112, 100,     // 2..10
    91,  84,  77,  72,  67,  63,  59,  56,  53,  50, // 11..20
    48,  46,  44,  42,  40,  39,  38,  36,  35,  34, // 21..30
    33,  32,  31,  30,  29,  28,  28,  27,  26,  25, // 31..40
    25,  24,  24,  23,  23,  22,  22,  21,  21,  20, // 41..50
};

// a / b rounded up, for a >= 0 and b > 0.
qint64 ceil_div(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

struct Span {
    YearMonth acquired;
    std::optional<YearMonth> disposed;
    int first_year = 0; // the first year the register computes
};

std::optional<Span> span_of(const AssetFigures& asset)
{
    const auto acquired = year_month_of(asset.acquired);
    if (!acquired)
        return std::nullopt;
    Span span{*acquired, year_month_of(asset.disposed), acquired->year};
    if (asset.start_year && asset.start_balance && *asset.start_year > acquired->year)
        span.first_year = *asset.start_year;
    return span;
}

bool in_use(const AssetFigures& asset, const Span& span, int year)
{
    if (year < span.first_year)
        return false;
    switch (asset.method) {
    case DepreciationMethod::StraightLine:
        return !span.disposed || year <= span.disposed->year;
    case DepreciationMethod::Lump:
        // Kept for its three years whatever becomes of it.
        return year <= span.acquired.year + 2;
    case DepreciationMethod::Small:
        return year == span.acquired.year;
    }
    return false;
}

int months_in(const Span& span, int year)
{
    const int from = year == span.acquired.year ? span.acquired.month : 1;
    const int to = span.disposed && year == span.disposed->year ? span.disposed->month : 12;
    return std::max(0, to - from + 1);
}

// ホ for `year` from the 未償却残高 at its start.
qint64 ordinary_of(const AssetFigures& asset, const Span& span, int year, qint64 balance)
{
    switch (asset.method) {
    case DepreciationMethod::StraightLine: {
        const auto rate = straight_line_rate(asset.useful_life);
        if (!rate || balance <= 1)
            return 0;
        const qint64 full = ceil_div(asset.cost * *rate * months_in(span, year), 12'000);
        return std::min(full, balance - 1); // the 1-yen rest stays
    }
    case DepreciationMethod::Lump:
        return std::clamp<qint64>(ceil_div(asset.cost, 3), 0, std::max<qint64>(balance, 0));
    case DepreciationMethod::Small:
        return std::max<qint64>(balance, 0);
    }
    return 0;
}

qint64 balance_at_start(const AssetFigures& asset, const Span& span, int year)
{
    qint64 balance = span.first_year != span.acquired.year && asset.start_balance ? *asset.start_balance : asset.cost;
    for (int y = span.first_year; y < year; ++y) {
        if (!in_use(asset, span, y))
            break;
        balance -= ordinary_of(asset, span, y, balance);
    }
    return balance;
}

} // namespace

QString method_key(DepreciationMethod method)
{
    switch (method) {
    case DepreciationMethod::StraightLine:
        return QStringLiteral("straight_line");
    case DepreciationMethod::Lump:
        return QStringLiteral("lump");
    case DepreciationMethod::Small:
        return QStringLiteral("small");
    }
    return {};
}

std::optional<DepreciationMethod> method_from_key(const QString& key)
{
    for (DepreciationMethod method :
         {DepreciationMethod::StraightLine, DepreciationMethod::Lump, DepreciationMethod::Small})
        if (method_key(method) == key)
            return method;
    return std::nullopt;
}

QString method_name(DepreciationMethod method)
{
    switch (method) {
    case DepreciationMethod::StraightLine:
        return QStringLiteral("定額法");
    case DepreciationMethod::Lump:
        return QStringLiteral("一括償却");
    case DepreciationMethod::Small:
        return QStringLiteral("少額減価償却");
    }
    return {};
}

std::optional<int> straight_line_rate(int useful_life)
{
    if (useful_life < MIN_USEFUL_LIFE || useful_life > MAX_USEFUL_LIFE)
        return std::nullopt;
    return straight_line_rates[std::size_t(useful_life - MIN_USEFUL_LIFE)];
}

QString rate_text(int thousandths)
{
    return QStringLiteral("%1.%2").arg(thousandths / 1000).arg(thousandths % 1000, 3, 10, QLatin1Char('0'));
}

std::optional<YearMonth> year_month_of(const QString& date)
{
    if (date.size() != 10)
        return std::nullopt;
    const QDate parsed = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!parsed.isValid() || parsed.year() < 1 || parsed.year() > 9999)
        return std::nullopt;
    return YearMonth{parsed.year(), parsed.month()};
}

qint64 opening_balance(const AssetFigures& asset, int year)
{
    const auto span = span_of(asset);
    if (!span)
        return 0;
    return balance_at_start(asset, *span, std::max(year, span->first_year));
}

std::optional<DepreciationRow> depreciation_row(const AssetFigures& asset, int year)
{
    const auto span = span_of(asset);
    if (!span || !in_use(asset, *span, year))
        return std::nullopt;
    const qint64 balance = balance_at_start(asset, *span, year);

    DepreciationRow row;
    row.asset_id = asset.id;
    row.name = asset.name;
    row.quantity = asset.quantity;
    row.acquired_month = asset.acquired.left(7);
    row.cost = asset.cost;
    row.basis = asset.cost;
    row.method = asset.method;
    row.useful_life = asset.method == DepreciationMethod::Lump ? 3 : asset.useful_life;
    if (asset.method == DepreciationMethod::StraightLine)
        row.rate = straight_line_rate(asset.useful_life);
    row.months = asset.method == DepreciationMethod::Lump ? 12 : months_in(*span, year);
    row.ordinary = ordinary_of(asset, *span, year, balance);
    row.special = 0;
    row.total = row.ordinary + row.special;
    row.business_share = asset.business_share;
    row.expense = ceil_div(row.total * asset.business_share, 100);
    row.closing_balance = balance - row.total;
    row.note = asset.note;
    return row;
}

DepreciationYear depreciation_year(const std::vector<AssetFigures>& assets, int year)
{
    DepreciationYear result;
    result.year = year;
    for (const AssetFigures& asset : assets) {
        auto row = depreciation_row(asset, year);
        if (!row)
            continue;
        result.cost += row->cost;
        result.basis += row->basis;
        result.ordinary += row->ordinary;
        result.special += row->special;
        result.total += row->total;
        result.expense += row->expense;
        result.closing_balance += row->closing_balance;
        if (asset.method == DepreciationMethod::Small)
            result.small_cost += row->cost;
        result.rows.push_back(std::move(*row));
    }
    return result;
}
