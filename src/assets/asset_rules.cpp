#include "assets/asset_rules.h"

std::optional<QString> asset_fault(const AssetFacts& f)
{
    if (f.name.isEmpty())
        return QStringLiteral("名称を入力してください。");
    if (!f.asset_account)
        return QStringLiteral("勘定科目はこの帳簿の資産の科目から選んでください。");
    const auto acquired = year_month_of(f.acquired);
    if (!acquired)
        return QStringLiteral("取得年月日はYYYY-MM-DDの形式の日付で入力してください。");
    if (f.cost < 1 || f.cost > MAX_ASSET_AMOUNT)
        return QStringLiteral("取得価額は1円以上の整数（円）で入力してください。");
    if (!f.method)
        return QStringLiteral("償却方法を選んでください。");
    switch (*f.method) {
    case DepreciationMethod::StraightLine:
        if (f.acquired < QLatin1String("2007-04-01"))
            return QStringLiteral("取得年月日：2007年3月31日以前に取得した資産の定額法（旧定額法）は計算できません。");
        break;
    case DepreciationMethod::Lump:
        if (f.cost < 100'000 || f.cost >= 200'000)
            return QStringLiteral("取得価額：一括償却資産は10万円以上20万円未満の資産です。");
        break;
    case DepreciationMethod::Small:
        if (f.cost >= 300'000)
            return QStringLiteral("取得価額：少額減価償却資産は30万円未満の資産です。");
        break;
    }
    if (f.useful_life < MIN_USEFUL_LIFE || f.useful_life > MAX_USEFUL_LIFE)
        return QStringLiteral("耐用年数は2年から50年までの整数で入力してください。");
    if (f.business_share < 1 || f.business_share > 100)
        return QStringLiteral("事業専用割合は1から100までの整数（%）で入力してください。");
    if (f.start_year.has_value() != f.start_balance.has_value())
        return QStringLiteral("台帳開始年と期首未償却残高は両方入力するか、両方空欄にしてください。");
    if (f.start_year) {
        if (*f.start_year < acquired->year + 1 || *f.start_year > 9999)
            return QStringLiteral("台帳開始年は取得した年より後の年（西暦）で入力してください。");
        if (*f.start_balance < 0 || *f.start_balance > f.cost)
            return QStringLiteral("期首未償却残高は0円以上、取得価額以下の整数（円）で入力してください。");
    }
    if (!f.disposed.isEmpty()) {
        if (!year_month_of(f.disposed))
            return QStringLiteral("除却・売却年月日はYYYY-MM-DDの形式の日付で入力してください。");
        if (f.disposed < f.acquired)
            return QStringLiteral("除却・売却年月日は取得年月日以後の日付で入力してください。");
    }
    return std::nullopt;
}
