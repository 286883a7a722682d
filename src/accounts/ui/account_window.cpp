#include "accounts/ui/account_window.h"

#include "accounts/account_store.h"
#include "common/book_gone.h"
#include "common/category.h"
#include "common/integer_text.h"
#include "common/ui/dialogs.h"
#include "common/ui/layout.h"
#include "common/ui/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString input_error = QStringLiteral("入力エラー");

// A form row: the label sticking west, the field stretched east-west, 10 px around each.
void add_form_row(QGridLayout* grid, int row, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    place(grid, label, row, 0, pad(10, 10), Qt::AlignLeft | Qt::AlignVCenter);
    place(grid, field, row, 1, pad(10, 10), Qt::AlignVCenter);
    field->setAccessibleName(text);
    label->setBuddy(field);
}

} // namespace

AccountWindow::AccountWindow(QWidget* parent, QString database_path, BookId book, std::function<void()> on_save,
                             std::optional<qint64> account)
    : EditorWindow(parent), db_path(std::move(database_path)), account_id(account), book_id(book),
      on_save_callback(std::move(on_save))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(account_id ? QStringLiteral("勘定科目編集") : QStringLiteral("新規勘定科目作成"));
    resize(450, 380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    label = new QLabel(QStringLiteral("勘定科目の情報を入力してください"));
    label->setFont(theme::font_of_size(16));
    layout->addSpacing(10);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    form_frame = new QWidget;
    auto* form = transparent_grid(form_frame);
    form->setColumnStretch(1, 1);
    auto* form_holder = new QWidget;
    theme::make_transparent(form_holder);
    auto* holder_layout = new QVBoxLayout(form_holder);
    holder_layout->setContentsMargins(20, 5, 20, 5);
    holder_layout->addWidget(form_frame);
    layout->addWidget(form_holder, 1);

    code_entry = new QLineEdit;
    name_entry = new QLineEdit;
    category_combo = new QComboBox;
    category_combo->setEditable(true);
    // Typing a category of one's own does not add it to the offered five.
    category_combo->setInsertPolicy(QComboBox::NoInsert);
    category_combo->addItems(categories());
    // Nothing is chosen for a new account: a save without a category is refused.
    category_combo->setCurrentIndex(-1);
    category_combo->setEditText(QString());
    subcategory_entry = new QLineEdit;
    add_form_row(form, 0, QStringLiteral("勘定科目コード:"), code_entry);
    set_first_field(code_entry);
    add_form_row(form, 1, QStringLiteral("勘定科目名:"), name_entry);
    add_form_row(form, 2, QStringLiteral("カテゴリ:"), category_combo);
    category_combo->lineEdit()->setAccessibleName(category_combo->accessibleName());
    add_form_row(form, 3, QStringLiteral("サブカテゴリ:"), subcategory_entry);
    // The rows stand at the top; the spare height stays below them.
    form->setRowStretch(4, 1);

    save_button = new QPushButton(QStringLiteral("保存"));
    save_button->setAccessibleName(save_button->text());
    layout->addSpacing(20);
    layout->addWidget(save_button, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    connect(save_button, &QPushButton::clicked, this, &AccountWindow::save_account);

    if (account_id)
        _load_account_data();
}

void AccountWindow::_load_account_data()
{
    if (!account_id)
        return;
    const auto loaded = load_account(db_path, *account_id);
    if (!loaded) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("勘定科目の読み込みに失敗しました: ") + loaded.error());
        return;
    }
    if (!*loaded)
        return;
    const AccountFields& fields = **loaded;
    code_entry->setText(QString::number(fields.code));
    name_entry->setText(fields.name);
    category_combo->setEditText(fields.category);
    subcategory_entry->setText(fields.subcategory);
}

void AccountWindow::save_account()
{
    const QString code_text = code_entry->text();
    const QString name = name_entry->text();
    const QString category = category_combo->currentText();
    const QString subcategory = subcategory_entry->text();

    if (code_text.isEmpty() || name.isEmpty() || category.isEmpty()) {
        dialogs().error(this, input_error, QStringLiteral("コード、名前、カテゴリは必須です。"));
        return;
    }
    const IntegerText code = parse_integer_text(code_text);
    if (code.kind == IntegerText::Kind::TooLarge) {
        dialogs().error(this, input_error, QStringLiteral("勘定科目コードが大きすぎます。"));
        return;
    }
    if (!code.is_number()) {
        dialogs().error(this, input_error, QStringLiteral("勘定科目コードは半角数字で入力してください。"));
        return;
    }

    AccountFields fields;
    fields.code = code.value;
    fields.name = name;
    fields.category = category;
    fields.subcategory = subcategory;
    const auto written = write_account(db_path, book_id, account_id, fields);
    if (!written) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("保存に失敗しました: ") + written.error());
        return;
    }
    switch (*written) {
    case AccountWriteOutcome::CodeTaken:
        dialogs().error(
            this, input_error,
            QStringLiteral("勘定科目コード '%1' は既に使用されています。").arg(QString::number(code.value)));
        return;
    case AccountWriteOutcome::NameTaken:
        dialogs().error(this, input_error, QStringLiteral("勘定科目名 '%1' は既に使用されています。").arg(name));
        return;
    case AccountWriteOutcome::BookGone:
        dialogs().error(this, book_gone_title, book_gone_text);
        emit book_vanished();
        close();
        return;
    case AccountWriteOutcome::Written:
        break;
    }
    // The account is committed before the user is told so.
    dialogs().info(this, QStringLiteral("成功"),
                   account_id ? QStringLiteral("勘定科目が正常に更新されました。")
                              : QStringLiteral("勘定科目が正常に作成されました。"));
    if (on_save_callback)
        on_save_callback();
    close();
}
