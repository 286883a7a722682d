#include "accounts/ui/business_share_dialog.h"

#include "accounts/account_store.h"
#include "common/account_label.h"
#include "common/ui/dialogs.h"
#include "journal/business_share.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BusinessShareDialog::BusinessShareDialog(QWidget* parent, QString db_path, BookId book_id)
    : QDialog(parent), m_db_path(std::move(db_path)), m_book_id(book_id)
{
    setWindowTitle(QStringLiteral("按分設定"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    account_combo = new QComboBox;
    account_combo->setAccessibleName(QStringLiteral("勘定科目"));
    if (const auto accounts = load_accounts(m_db_path, m_book_id)) {
        for (const AccountRow& account : accounts.value()) {
            if (account.category == QStringLiteral("費用"))
                account_combo->addItem(account_label(account.code, account.name), account.code);
        }
    }
    form->addRow(QStringLiteral("勘定科目"), account_combo);
    percent_entry = new QLineEdit;
    percent_entry->setAccessibleName(QStringLiteral("事業割合（%）"));
    percent_entry->setPlaceholderText(QStringLiteral("空欄で按分なし"));
    form->addRow(QStringLiteral("事業割合（%）"), percent_entry);
    layout->addLayout(form);

    auto* note =
        new QLabel(QStringLiteral("テンプレートから入力する仕訳では、金額のうち事業割合の分（円未満切り捨て）を"
                                  "この科目に、残りを事業主貸にします。"));
    note->setWordWrap(true);
    layout->addWidget(note);

    save_button = new QPushButton(QStringLiteral("保存"));
    save_button->setAccessibleName(save_button->text());
    layout->addWidget(save_button, 0, Qt::AlignCenter);
    share_list = new QLabel;
    share_list->setTextFormat(Qt::PlainText);
    layout->addWidget(share_list);
    layout->addStretch(1);

    connect(save_button, &QPushButton::clicked, this, [this] { save_share(); });
    connect(account_combo, &QComboBox::currentIndexChanged, this, &BusinessShareDialog::refresh_shares);
    resize(420, 320);
    refresh_shares();
}

void BusinessShareDialog::refresh_shares()
{
    const auto shares = load_business_shares(m_db_path, m_book_id);
    if (!shares) {
        share_list->setText(QStringLiteral("DBエラー: %1").arg(shares.error()));
        return;
    }
    QStringList lines;
    QString current;
    const qint64 chosen = account_combo->currentData().toLongLong();
    for (const BusinessShare& share : shares.value()) {
        lines.append(QStringLiteral("%1　事業 %2%").arg(account_label(share.code, share.name)).arg(share.percent));
        if (share.code == chosen)
            current = QString::number(share.percent);
    }
    share_list->setText(lines.isEmpty() ? QStringLiteral("按分する科目はありません。") : lines.join(u'\n'));
    percent_entry->setText(current);
}

bool BusinessShareDialog::save_share()
{
    if (account_combo->currentIndex() < 0) {
        dialogs().error(this, QStringLiteral("入力エラー"), QStringLiteral("勘定科目を選んでください。"));
        return false;
    }
    const Status saved =
        set_business_share(m_db_path, m_book_id, account_combo->currentData().toLongLong(), percent_entry->text());
    if (!saved) {
        dialogs().error(this, QStringLiteral("入力エラー"), saved.error());
        return false;
    }
    refresh_shares();
    return true;
}
