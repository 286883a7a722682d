#include "assets/ui/asset_dialog.h"

#include "assets/useful_lives.h"
#include "common/book_gone.h"
#include "common/ui/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* line_edit(const QString& name, const QString& placeholder = {})
{
    auto* edit = new QLineEdit;
    edit->setAccessibleName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

AssetDialog::AssetDialog(QWidget* parent, QString database_path, BookId book, const std::optional<AssetRecord>& asset)
    : QDialog(parent), db_path(std::move(database_path)), book_id(book)
{
    setWindowTitle(asset ? QStringLiteral("固定資産の編集") : QStringLiteral("固定資産の追加"));
    auto* form = new QFormLayout;

    name_edit = line_edit(QStringLiteral("名称"));
    quantity_edit = line_edit(QStringLiteral("面積又は数量"));
    acquired_edit = line_edit(QStringLiteral("取得年月日"), QStringLiteral("YYYY-MM-DD"));
    cost_edit = line_edit(QStringLiteral("取得価額"));
    method_combo = new QComboBox;
    method_combo->setAccessibleName(QStringLiteral("償却方法"));
    for (DepreciationMethod method :
         {DepreciationMethod::StraightLine, DepreciationMethod::Lump, DepreciationMethod::Small})
        method_combo->addItem(method_name(method), method_key(method));
    life_picker = new QComboBox;
    life_picker->setAccessibleName(QStringLiteral("耐用年数の選択"));
    life_picker->addItem(QStringLiteral("（耐用年数を直接入力）"), 0);
    for (const UsefulLifeChoice& choice : common_useful_lives())
        life_picker->addItem(QStringLiteral("%1 %2年").arg(choice.name).arg(choice.years), choice.years);
    life_edit = line_edit(QStringLiteral("耐用年数"), QStringLiteral("2〜50"));
    connect(life_picker, &QComboBox::activated, this, [this](int index) {
        const int years = life_picker->itemData(index).toInt();
        if (years > 0)
            life_edit->setText(QString::number(years));
    });
    share_edit = line_edit(QStringLiteral("事業専用割合"));
    share_edit->setText(QStringLiteral("100"));
    account_combo = new QComboBox;
    account_combo->setAccessibleName(QStringLiteral("勘定科目"));
    if (const auto accounts = load_asset_accounts(db_path, book_id)) {
        for (const AssetAccount& account : *accounts)
            account_combo->addItem(account.label, account.id);
    }
    // 農業用機械・装置 by default, when the book has it.
    const int machinery = account_combo->findText(QStringLiteral("151 - 農業用機械・装置"));
    if (machinery >= 0)
        account_combo->setCurrentIndex(machinery);
    start_year_edit = line_edit(QStringLiteral("台帳開始年"), QStringLiteral("取得が前年以前の場合: 西暦"));
    start_balance_edit = line_edit(QStringLiteral("期首未償却残高"), QStringLiteral("台帳開始年の期首の金額"));
    disposed_edit = line_edit(QStringLiteral("除却・売却年月日"), QStringLiteral("YYYY-MM-DD（使用中は空欄）"));
    note_edit = line_edit(QStringLiteral("摘要"));

    form->addRow(QStringLiteral("名称:"), name_edit);
    form->addRow(QStringLiteral("面積又は数量:"), quantity_edit);
    form->addRow(QStringLiteral("取得年月日:"), acquired_edit);
    form->addRow(QStringLiteral("取得価額（円）:"), cost_edit);
    form->addRow(QStringLiteral("償却方法:"), method_combo);
    form->addRow(QStringLiteral("耐用年数の選択:"), life_picker);
    form->addRow(QStringLiteral("耐用年数（年）:"), life_edit);
    form->addRow(QStringLiteral("事業専用割合（%）:"), share_edit);
    form->addRow(QStringLiteral("勘定科目:"), account_combo);
    form->addRow(QStringLiteral("台帳開始年:"), start_year_edit);
    form->addRow(QStringLiteral("期首未償却残高（円）:"), start_balance_edit);
    form->addRow(QStringLiteral("除却・売却年月日:"), disposed_edit);
    form->addRow(QStringLiteral("摘要:"), note_edit);

    if (asset) {
        const AssetFigures& f = asset->figures;
        asset_id = f.id;
        name_edit->setText(f.name);
        quantity_edit->setText(f.quantity);
        acquired_edit->setText(f.acquired);
        cost_edit->setText(QString::number(f.cost));
        method_combo->setCurrentIndex(method_combo->findData(method_key(f.method)));
        life_edit->setText(QString::number(f.useful_life));
        share_edit->setText(QString::number(f.business_share));
        account_combo->setCurrentIndex(account_combo->findData(asset->account_id));
        if (f.start_year) {
            start_year_edit->setText(QString::number(*f.start_year));
            start_balance_edit->setText(QString::number(*f.start_balance));
        }
        disposed_edit->setText(f.disposed);
        note_edit->setText(f.note);
    }

    auto* buttons = new QDialogButtonBox;
    QPushButton* save_button = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save_button->setAccessibleName(QStringLiteral("保存"));
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(save_button, &QPushButton::clicked, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool AssetDialog::save()
{
    AssetInput input;
    input.id = asset_id;
    input.book_id = book_id;
    input.name = name_edit->text();
    input.quantity = quantity_edit->text();
    input.acquired = acquired_edit->text();
    input.cost = cost_edit->text();
    input.method = method_combo->currentData().toString();
    input.useful_life = life_edit->text();
    input.business_share = share_edit->text();
    input.account_id = account_combo->currentData().toLongLong();
    input.start_year = start_year_edit->text();
    input.start_balance = start_balance_edit->text();
    input.disposed = disposed_edit->text();
    input.note = note_edit->text();
    return finish_asset_save(this, save_asset(db_path, input), QStringLiteral("固定資産を保存できませんでした: "));
}

bool finish_asset_save(QDialog* dialog, const AssetSaveOutcome& saved, const QString& failure)
{
    switch (saved.kind) {
    case AssetSaveOutcome::Kind::Saved:
        dialog->accept();
        return true;
    case AssetSaveOutcome::Kind::InvalidInput:
        dialogs().error(dialog, QStringLiteral("入力エラー"), saved.message);
        return false;
    case AssetSaveOutcome::Kind::BookGone:
        dialogs().error(dialog, book_gone_title, book_gone_text);
        return false;
    case AssetSaveOutcome::Kind::DatabaseError:
        dialogs().error(dialog, QStringLiteral("データベースエラー"), failure + saved.message);
        return false;
    }
    return false;
}
