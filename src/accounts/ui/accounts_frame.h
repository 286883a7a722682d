#pragma once

#include "accounts/account_store.h"
#include "common/types.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AccountActionsDelegate;
class AccountWindow;
class GridTableModel;
class GridTableView;
class QPushButton;
class ScrollableFrame;

// The chart of accounts of the current book: every account in a grid table ordered by code,
// each row with "編集" and "削除", and "＋ 新規勘定科目" above. One account editor at a time.
class AccountsFrame : public QWidget {
    Q_OBJECT
public:
    AccountsFrame(QWidget* parent, QString db_path, BookId book_id);

    static constexpr int operations_column = 4;

    // The application database this screen reads and writes.
    const QString db_path;
    BookId book_id;
    QPushButton* new_account_button = nullptr;
    QPushButton* share_button = nullptr;
    ScrollableFrame* account_list_frame = nullptr;
    GridTableView* account_table = nullptr;
    GridTableModel* account_model = nullptr;
    AccountActionsDelegate* action_delegate = nullptr;
    // The editor opened last; null once it has closed.
    QPointer<AccountWindow> account_window;

    // Reads the book's accounts again and rebuilds the table.
    void refresh_accounts_list();
    // Opens the editor for the account (a new one when absent), or focuses the open editor.
    void open_account_window(const std::optional<qint64>& account_id = std::nullopt);
    // Opens 按分設定, the business shares of the expense accounts.
    void open_business_shares();
    // Deletes the account after the usage check and the user's confirmation.
    void delete_account(qint64 account_id);

    // The accounts as last read, in table order.
    const QList<AccountRow>& accounts() const { return m_accounts; }
    // Where a row's buttons stand in the table's viewport (empty when the row does not exist).
    QRect edit_button_rect(int row) const;
    QRect delete_button_rect(int row) const;

signals:
    // A write of this screen or its editor found the book gone (the user has been told).
    // The main window reloads its books; connect queued, as this screen is then replaced.
    void book_vanished();

private:
    QList<AccountRow> m_accounts;
};
