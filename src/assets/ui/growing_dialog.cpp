#include "assets/ui/growing_dialog.h"

#include "assets/ui/asset_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GrowingDialog::GrowingDialog(QWidget* parent, QString database_path, BookId book, int the_year,
                             const std::optional<GrowingCost>& row)
    : QDialog(parent), db_path(std::move(database_path)), book_id(book), year(the_year)
{
    setWindowTitle(row ? QStringLiteral("育成費用の編集") : QStringLiteral("育成費用の追加"));
    auto* form = new QFormLayout;
    const auto add = [form](const QString& label, const QString& name) {
        auto* edit = new QLineEdit;
        edit->setAccessibleName(name);
        form->addRow(label, edit);
        return edit;
    };
    name_edit = add(QStringLiteral("名称:"), QStringLiteral("名称"));
    started_edit = add(QStringLiteral("取得・生産・定植等の年月日:"), QStringLiteral("取得・生産・定植等の年月日"));
    carried_edit = add(QStringLiteral("イ 前年からの繰越額:"), QStringLiteral("前年からの繰越額"));
    seedlings_edit =
        add(QStringLiteral("ロ 本年中の種苗費・種付料・素畜費:"), QStringLiteral("種苗費・種付料・素畜費"));
    inputs_edit = add(QStringLiteral("ハ 本年中の肥料・農薬等の投下費用:"), QStringLiteral("肥料・農薬等の投下費用"));
    income_edit =
        add(QStringLiteral("ホ 育成中の果樹等から生じた収入金額:"), QStringLiteral("育成中の果樹等から生じた収入金額"));
    matured_edit =
        add(QStringLiteral("ト 本年中に成熟したものの取得価額:"), QStringLiteral("本年中に成熟したものの取得価額"));
    if (row) {
        row_id = row->id;
        name_edit->setText(row->name);
        started_edit->setText(row->started);
        carried_edit->setText(QString::number(row->carried));
        seedlings_edit->setText(QString::number(row->seedlings));
        inputs_edit->setText(QString::number(row->inputs));
        income_edit->setText(QString::number(row->income));
        matured_edit->setText(QString::number(row->matured));
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* save_button = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(save_button, &QPushButton::clicked, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool GrowingDialog::save()
{
    GrowingInput input;
    input.id = row_id;
    input.book_id = book_id;
    input.year = year;
    input.name = name_edit->text();
    input.started = started_edit->text();
    input.carried = carried_edit->text();
    input.seedlings = seedlings_edit->text();
    input.inputs = inputs_edit->text();
    input.income = income_edit->text();
    input.matured = matured_edit->text();
    return finish_asset_save(this, save_growing_cost(db_path, input),
                             QStringLiteral("育成費用を保存できませんでした: "));
}
