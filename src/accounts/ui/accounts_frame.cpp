#include "accounts/ui/accounts_frame.h"

#include "accounts/ui/account_actions_delegate.h"
#include "accounts/ui/account_window.h"
#include "accounts/ui/business_share_dialog.h"
#include "common/book_gone.h"
#include "common/console.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>

AccountsFrame::AccountsFrame(QWidget* parent, QString database_path, BookId book)
    : QWidget(parent), db_path(std::move(database_path)), book_id(book)
{
    ScreenSkeleton skeleton(this, QStringLiteral("勘定科目設定"));

    new_account_button = new QPushButton(QStringLiteral("＋ 新規勘定科目"));
    new_account_button->setAccessibleName(new_account_button->text());
    skeleton.top_grid()->addWidget(new_account_button, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    connect(new_account_button, &QPushButton::clicked, this, [this] { open_account_window(); });
    share_button = new QPushButton(QStringLiteral("按分設定"));
    share_button->setAccessibleName(share_button->text());
    skeleton.top_grid()->addWidget(share_button, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    connect(share_button, &QPushButton::clicked, this, &AccountsFrame::open_business_shares);

    account_list_frame = skeleton.add_scrollable_frame(1, QStringLiteral("勘定科目リスト"));
    account_model =
        new GridTableModel({QStringLiteral("コード"), QStringLiteral("勘定科目名"), QStringLiteral("カテゴリ"),
                            QStringLiteral("サブカテゴリ"), QStringLiteral("操作")},
                           this);
    account_table = new GridTableView;
    account_table->setAccessibleName(account_list_frame->caption());
    account_table->setModel(account_model);
    // The keyboard reaches the rows too: Return edits the current row, Delete deletes it.
    account_table->setFocusPolicy(Qt::StrongFocus);
    action_delegate = new AccountActionsDelegate(account_table);
    account_table->setItemDelegateForColumn(operations_column, action_delegate);
    // However narrow the window, both buttons stay inside their cell, where clicks reach them.
    account_table->set_column_minimum_width(operations_column, AccountActionsDelegate::minimum_cell_width());
    account_table->verticalHeader()->setDefaultSectionSize(
        qMax(account_table->body_row_height(), AccountActionsDelegate::minimum_row_height()));
    account_list_frame->set_view(account_table);
    connect(action_delegate, &AccountActionsDelegate::edit_clicked, this, [this](int row) {
        if (row >= 0 && row < m_accounts.size())
            open_account_window(m_accounts.at(row).id);
    });
    connect(action_delegate, &AccountActionsDelegate::delete_clicked, this, [this](int row) {
        if (row >= 0 && row < m_accounts.size())
            delete_account(m_accounts.at(row).id);
    });

    refresh_accounts_list();
}

void AccountsFrame::open_business_shares()
{
    auto* dialog = new BusinessShareDialog(this, db_path, book_id);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void AccountsFrame::refresh_accounts_list()
{
    // After a save or a delete the list stays where the user was reading, and the keyboard's
    // row stays put (the next row after a deletion), rather than jumping back to the top.
    const int scroll = account_table->verticalScrollBar()->value();
    const int current_row = account_table->currentIndex().row();

    // The old rows and the header go first: a failed read leaves the table empty, header included.
    m_accounts.clear();
    account_model->reset(0, [](int, int) { return GridCell{}; });
    account_table->horizontalHeader()->hide();

    const auto accounts = load_accounts(db_path, book_id);
    if (!accounts) {
        console_line(QStringLiteral("DBエラー: ") + accounts.error());
        return;
    }
    m_accounts = accounts.value();
    account_table->set_column_weights({1, 4, 2, 3, 2});
    account_table->horizontalHeader()->show();
    account_model->reset(int(m_accounts.size()), [this](int row, int column) {
        const AccountRow& account = m_accounts.at(row);
        GridCell cell;
        // The first, third, fifth... account is tinted; the others let the frame show through.
        if (row % 2 == 0)
            cell.background = theme::table_stripe;
        switch (column) {
        case 0:
            cell.text = QString::number(account.code);
            break;
        case 1:
            cell.text = account.name;
            break;
        case 2:
            cell.text = account.category;
            break;
        case 3:
            cell.text = account.subcategory.value_or(QString());
            break;
        default:
            // Painted as the two buttons; the text is what assistive tools read for the cell.
            cell.text = QStringLiteral("編集 削除");
            break;
        }
        return cell;
    });
    // The scroll range follows the new rows only once the view has laid them out.
    account_table->doItemsLayout();
    if (current_row >= 0 && !m_accounts.isEmpty())
        account_table->setCurrentIndex(account_model->index(qMin(current_row, int(m_accounts.size()) - 1), 0));
    account_table->verticalScrollBar()->setValue(scroll);
}

void AccountsFrame::open_account_window(const std::optional<qint64>& account_id)
{
    // A closed editor is hidden at once and deleted later: only a visible one counts as open.
    if (account_window && account_window->isVisible()) {
        account_window->raise();
        account_window->activateWindow();
        account_window->setFocus();
        return;
    }
    account_window = new AccountWindow(
        this, db_path, book_id, [this] { refresh_accounts_list(); }, account_id);
    connect(account_window, &AccountWindow::book_vanished, this, &AccountsFrame::book_vanished);
    account_window->setWindowModality(Qt::ApplicationModal);
    account_window->show();
}

void AccountsFrame::delete_account(qint64 account_id)
{
    const auto outcome = delete_unused_account(db_path, book_id, account_id, [this] {
        return dialogs().ask_yes_no(this, QStringLiteral("削除確認"),
                                    QStringLiteral("この勘定科目を削除してもよろしいですか？"), true);
    });
    if (!outcome) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("削除に失敗しました: ") + outcome.error());
        return;
    }
    switch (outcome->outcome) {
    case AccountDeleteOutcome::InUse:
        dialogs().error(this, QStringLiteral("削除エラー"), outcome->in_use);
        return;
    case AccountDeleteOutcome::Declined:
        return;
    case AccountDeleteOutcome::BookGone:
        dialogs().error(this, book_gone_title, book_gone_text);
        emit book_vanished();
        return;
    case AccountDeleteOutcome::Deleted:
        dialogs().info(this, QStringLiteral("成功"), QStringLiteral("勘定科目を削除しました。"));
        refresh_accounts_list();
        return;
    }
}

QRect AccountsFrame::edit_button_rect(int row) const
{
    if (row < 0 || row >= account_model->rowCount())
        return {};
    return AccountActionsDelegate::edit_button_rect(
        account_table->visualRect(account_model->index(row, operations_column)));
}

QRect AccountsFrame::delete_button_rect(int row) const
{
    if (row < 0 || row >= account_model->rowCount())
        return {};
    return AccountActionsDelegate::delete_button_rect(
        account_table->visualRect(account_model->index(row, operations_column)));
}
