#include "statement_lines.h"

namespace {

using K = IncomeLineKind;
using S = LineSide;

IncomeLine mapped(const char* key, int number, const char* name, LineSide side)
{
    return IncomeLine{QLatin1String(key), {}, number, 1, QString::fromUtf8(name), K::Mapped, side, {}, false};
}

IncomeLine blank(const char* key, const char* name_key, int number, int rows, const char* name, LineSide side)
{
    return IncomeLine{
        QLatin1String(key), QLatin1String(name_key), number, rows, QString::fromUtf8(name), K::Blank, side, {}, false};
}

IncomeLine formula(const char* key, int number, const char* name, std::vector<FormulaTerm> terms)
{
    return IncomeLine{QLatin1String(key), {},       number,           1,   QString::fromUtf8(name),
                      K::Formula,         S::Debit, std::move(terms), true};
}

FormulaTerm plus(const char* key)
{
    return {+1, QLatin1String(key)};
}

FormulaTerm minus(const char* key)
{
    return {-1, QLatin1String(key)};
}

// ⑧〜㉕ in form order; their keys run from APF00200 in steps of 10.
const char* const expense_names[] = {
    "租税公課",     "種苗費",         "素畜費", "肥料費",     "飼料費",       "農具費",
    "農薬・衛生費", "諸材料費",       "修繕費", "動力光熱費", "作業用衣料費", "農業共済掛金",
    "減価償却費",   "荷造運賃手数料", "雇人費", "利子割引料", "地代・賃借料", "土地改良費",
};

std::vector<IncomeLine> make_income_lines()
{
    std::vector<IncomeLine> lines;
    lines.push_back(mapped("APF00110", 1, "販売金額", S::Credit));
    lines.push_back(mapped("APF00120", 2, "家事消費・事業消費金額", S::Credit));
    lines.push_back(mapped("APF00130", 3, "雑収入", S::Credit));
    lines.push_back(formula("APF00140", 4, "小計", {plus("APF00110"), plus("APF00120"), plus("APF00130")}));
    lines.push_back(mapped("APF00160", 5, "農産物の棚卸高 期首", S::Debit));
    lines.push_back(mapped("APF00170", 6, "農産物の棚卸高 期末", S::Credit));
    // The inventory trap: the closing stock is added, the opening stock taken off.
    lines.push_back(formula("APF00180", 7, "計", {plus("APF00140"), minus("APF00160"), plus("APF00170")}));

    std::vector<FormulaTerm> expenses;
    int number = 8;
    int key = 200;
    for (const char* name : expense_names) {
        const QByteArray expense_key = QByteArray("APF00") + QByteArray::number(key);
        lines.push_back(mapped(expense_key.constData(), number++, name, S::Debit));
        expenses.push_back(plus(expense_key.constData()));
        key += 10;
    }
    lines.push_back(blank("APF00380", "APF00060", 26, 4, "追加の経費", S::Debit));
    expenses.push_back(plus("APF00380"));
    lines.push_back(mapped("APF00390", 30, "雑費", S::Debit));
    expenses.push_back(plus("APF00390"));
    lines.push_back(formula("APF00400", 31, "小計", expenses));
    lines.push_back(mapped("APF00420", 32, "農産物以外の棚卸高 期首", S::Debit));
    lines.push_back(mapped("APF00430", 33, "農産物以外の棚卸高 期末", S::Credit));
    lines.push_back(mapped("APF00440", 34, "経費から差し引く果樹牛馬等の育成費用", S::Credit));
    lines.push_back(
        formula("APF00450", 35, "計", {plus("APF00400"), plus("APF00420"), minus("APF00430"), minus("APF00440")}));
    lines.push_back(formula("APF00460", 36, "差引金額", {plus("APF00180"), minus("APF00450")}));
    lines.push_back(mapped("APF00490", 37, "繰戻額等 貸倒引当金", S::Credit));
    lines.push_back(blank("APF00500", "APF00070", 38, 2, "繰戻額等（追加）", S::Credit));
    lines.push_back(formula("APF00510", 40, "繰戻額等 計", {plus("APF00490"), plus("APF00500")}));
    lines.push_back(mapped("APF00530", 41, "繰入額等 専従者給与", S::Debit));
    lines.push_back(mapped("APF00540", 42, "繰入額等 貸倒引当金", S::Debit));
    lines.push_back(blank("APF00550", "APF00080", 43, 2, "繰入額等（追加）", S::Debit));
    lines.push_back(formula("APF00560", 45, "繰入額等 計", {plus("APF00530"), plus("APF00540"), plus("APF00550")}));
    lines.push_back(formula("APF00570", 46, "青色申告特別控除前の所得金額",
                            {plus("APF00460"), plus("APF00510"), minus("APF00560")}));
    lines.push_back(IncomeLine{QStringLiteral("APF00580"),
                               {},
                               47,
                               1,
                               QStringLiteral("青色申告特別控除額"),
                               K::Deduction,
                               S::Debit,
                               {},
                               false});
    lines.push_back(formula("APF00600", 48, "所得金額", {plus("APF00570"), minus("APF00580")}));
    return lines;
}

BalanceLine asset(const char* key, const char* name, BalanceLineKind kind = BalanceLineKind::Mapped, int rows = 1)
{
    return BalanceLine{QLatin1String(key), QString::fromUtf8(name), BalanceSide::Assets, kind, rows};
}

BalanceLine liability(const char* key, const char* name, BalanceLineKind kind = BalanceLineKind::Mapped, int rows = 1)
{
    return BalanceLine{QLatin1String(key), QString::fromUtf8(name), BalanceSide::LiabilitiesCapital, kind, rows};
}

std::vector<BalanceLine> make_balance_lines()
{
    using B = BalanceLineKind;
    return {
        asset("BS_CASH", "現金"),
        asset("BS_ORDINARY_DEPOSIT", "普通預金"),
        asset("BS_TIME_DEPOSIT", "定期預金"),
        asset("BS_OTHER_DEPOSIT", "その他の預金"),
        asset("BS_ACCOUNTS_RECEIVABLE", "売掛金"),
        asset("BS_OTHER_RECEIVABLE", "未収金"),
        asset("BS_SECURITIES", "有価証券"),
        asset("BS_FARM_PRODUCTS", "農産物等"),
        asset("BS_UNHARVESTED", "未収穫農産物等"),
        asset("BS_IMMATURE", "未成熟の果樹育成中の牛馬等"),
        asset("BS_SUPPLIES", "肥料その他の貯蔵品"),
        asset("BS_PREPAID", "前払金"),
        asset("BS_LOANS", "貸付金"),
        asset("BS_BUILDINGS", "建物・構築物"),
        asset("BS_MACHINERY", "農機具等"),
        asset("BS_ORCHARDS_LIVESTOCK", "果樹・牛馬等"),
        asset("BS_LAND", "土地"),
        asset("BS_LAND_IMPROVEMENT", "土地改良事業受益者負担金"),
        asset("BS_ASSET_BLANK", "資産（追加）", B::Blank, 5),
        asset("BS_OWNER_DRAWINGS", "事業主貸", B::OwnerDrawings),
        liability("BS_ACCOUNTS_PAYABLE", "買掛金"),
        liability("BS_BORROWINGS", "借入金"),
        liability("BS_OTHER_PAYABLE", "未払金"),
        liability("BS_ADVANCES_RECEIVED", "前受金"),
        liability("BS_DEPOSITS_RECEIVED", "預り金"),
        liability("BS_LIABILITY_BLANK", "負債（追加）", B::Blank, 8),
        liability("BS_BAD_DEBT_ALLOWANCE", "貸倒引当金"),
        liability("BS_OWNER_CONTRIBUTIONS", "事業主借", B::OwnerCapital),
        liability("BS_CAPITAL", "元入金", B::Capital),
        liability("BS_INCOME", "青色申告特別控除前の所得金額", B::Income),
    };
}

std::vector<LineChoice> make_line_choices()
{
    std::vector<LineChoice> choices;
    for (const IncomeLine& line : income_lines()) {
        if (line.kind != IncomeLineKind::Mapped && line.kind != IncomeLineKind::Blank)
            continue;
        QString numbers = circled_number(line.number);
        if (line.rows > 1)
            numbers += QStringLiteral("〜") + circled_number(line.number + line.rows - 1);
        choices.push_back({line.key, QStringLiteral("%1 %2").arg(numbers, line.name)});
    }
    for (const BalanceLine& line : balance_lines()) {
        if (line.kind == BalanceLineKind::Income)
            continue;
        choices.push_back({line.key, QStringLiteral("貸借対照表 %1").arg(line.name)});
    }
    return choices;
}

} // namespace

const std::vector<IncomeLine>& income_lines()
{
    static const std::vector<IncomeLine> lines = make_income_lines();
    return lines;
}

const std::vector<BalanceLine>& balance_lines()
{
    static const std::vector<BalanceLine> lines = make_balance_lines();
    return lines;
}

const IncomeLine* income_line(const QString& key)
{
    for (const IncomeLine& line : income_lines())
        if (line.key == key)
            return &line;
    return nullptr;
}

const BalanceLine* balance_line(const QString& key)
{
    for (const BalanceLine& line : balance_lines())
        if (line.key == key)
            return &line;
    return nullptr;
}

bool is_mappable_key(const QString& key)
{
    if (const IncomeLine* line = income_line(key))
        return line->kind == IncomeLineKind::Mapped || line->kind == IncomeLineKind::Blank;
    if (const BalanceLine* line = balance_line(key))
        return line->kind != BalanceLineKind::Income;
    return false;
}

const std::vector<LineChoice>& line_choices()
{
    static const std::vector<LineChoice> choices = make_line_choices();
    return choices;
}

QString line_label(const QString& key)
{
    for (const LineChoice& choice : line_choices())
        if (choice.key == key)
            return choice.label;
    return key;
}

QString circled_number(int number)
{
    char32_t code = 0;
    if (number >= 1 && number <= 20)
        code = U'\u2460' + char32_t(number - 1);
    else if (number >= 21 && number <= 35)
        code = U'\u3251' + char32_t(number - 21);
    else if (number >= 36 && number <= 50)
        code = U'\u32B1' + char32_t(number - 36);
    else
        return QString::number(number);
    return QString::fromUcs4(&code, 1);
}

const std::vector<qint64>& deduction_choices()
{
    static const std::vector<qint64> choices = {650000, 550000, 100000};
    return choices;
}
