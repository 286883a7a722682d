#include "statements/ui/opening_balance_dialog.h"

#include "common/account_label.h"
#include "common/integer_text.h"
#include "common/ui/dialogs.h"
#include "statements/statement_lines.h"
#include "statements/statement_store.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

OpeningBalanceDialog::OpeningBalanceDialog(QWidget* parent, QString database_path, BookId book, int for_year)
    : QDialog(parent), db_path(std::move(database_path)), book_id(book), year(for_year)
{
    setWindowTitle(QStringLiteral("期首残高"));
    resize(520, 600);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("%1年1月1日の残高を入力してください。%2年12月31日付の仕訳「期首残高」として"
                                           "登録し、差額は元入金とします。")
                                .arg(year)
                                .arg(year - 1));
    note->setWordWrap(true);
    layout->addWidget(note);
    state_label = new QLabel;
    state_label->setWordWrap(true);
    state_label->setAccessibleName(QStringLiteral("登録済みの期首残高"));
    state_label->hide();
    layout->addWidget(state_label);
    table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("コード"), QStringLiteral("勘定科目"), QStringLiteral("期首残高")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setAccessibleName(QStringLiteral("期首残高"));
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox;
    QPushButton* save_button = buttons->addButton(QStringLiteral("登録"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(save_button, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    const Result<std::vector<MappedAccount>> accounts = read_statement_mapping(this->db_path, book_id);
    if (!accounts) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("勘定科目の取得に失敗しました: ") + accounts.error());
        return;
    }
    const Result<RegisteredOpening> registered = read_opening_balances(this->db_path, book_id, year);
    if (!registered) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("登録済みの期首残高の取得に失敗しました: ") + registered.error());
        return;
    }
    m_registered_entries = registered->entry_ids.size();
    // The accounts of the 貸借対照表's ordinary lines; 元入金 takes the difference, and
    // 事業主貸/事業主借 start every year from nothing. Any other account the registered
    // entry holds is listed too, so that 登録 keeps its line.
    for (const MappedAccount& account : accounts.value()) {
        const BalanceLine* line = balance_line(account.key);
        const auto stored = registered->amounts.find(account.id);
        const bool ordinary = line && (line->kind == BalanceLineKind::Mapped || line->kind == BalanceLineKind::Blank);
        const bool held = stored != registered->amounts.end() && stored->second != 0;
        if (!ordinary && !held)
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        auto* code = new QTableWidgetItem(QString::number(account.code));
        code->setFlags(code->flags() & ~Qt::ItemIsEditable);
        auto* name = new QTableWidgetItem(account.name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, 0, code);
        table->setItem(row, 1, name);
        table->setItem(row, 2, new QTableWidgetItem(held ? QString::number(stored->second) : QString()));
        m_account_ids.push_back(account.id);
    }
    const QString date = QStringLiteral("%1年12月31日").arg(year - 1);
    if (m_registered_entries == 1) {
        state_label->setText(QStringLiteral("%1付の仕訳「期首残高」に登録されている金額です。"
                                            "登録すると、この仕訳を訂正します。")
                                 .arg(date));
    } else if (m_registered_entries > 1) {
        state_label->setText(QStringLiteral("%1付の仕訳「期首残高」が%2件登録されています。表示している金額は"
                                            "その合計です。登録すると、%2件を1件の仕訳に置き換えます。")
                                 .arg(date)
                                 .arg(m_registered_entries));
        state_label->setStyleSheet(QStringLiteral("color: red;"));
    }
    state_label->setVisible(m_registered_entries > 0);
}

bool OpeningBalanceDialog::save()
{
    std::vector<OpeningBalance> balances;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString text = table->item(row, 2) ? table->item(row, 2)->text().trimmed() : QString();
        if (text.isEmpty())
            continue;
        const IntegerText amount = parse_integer_text(text);
        if (amount.kind != IntegerText::Kind::Number || amount.value < 0) {
            dialogs().warning(
                this, QStringLiteral("入力エラー"),
                QStringLiteral("%1の期首残高は0以上の整数で入力してください。").arg(table->item(row, 1)->text()));
            return false;
        }
        balances.push_back({m_account_ids[std::size_t(row)], amount.value});
    }
    const QString date = QStringLiteral("%1年12月31日").arg(year - 1);
    if (m_registered_entries > 1
        && !dialogs().ask_yes_no(this, QStringLiteral("期首残高"),
                                 QStringLiteral("%1付の仕訳「期首残高」が%2件登録されています。これらを1件の仕訳に"
                                                "置き換えます（置き換える前の仕訳は訂正履歴に残ります）。"
                                                "よろしいですか？")
                                     .arg(date)
                                     .arg(m_registered_entries),
                                 true))
        return false;
    const Result<qint64> written = write_opening_balances(db_path, book_id, year, balances);
    if (!written) {
        dialogs().error(this, QStringLiteral("エラー"),
                        QStringLiteral("期首残高を登録できませんでした: ") + written.error());
        return false;
    }
    if (m_registered_entries == 0)
        dialogs().info(this, QStringLiteral("成功"),
                       QStringLiteral("期首残高を%1付の仕訳として登録しました。").arg(date));
    else if (m_registered_entries == 1)
        dialogs().info(this, QStringLiteral("成功"),
                       QStringLiteral("%1付の仕訳「期首残高」を訂正しました。").arg(date));
    else
        dialogs().info(this, QStringLiteral("成功"),
                       QStringLiteral("%1件の仕訳「期首残高」を%2付の1件の仕訳に置き換えました。")
                           .arg(m_registered_entries)
                           .arg(date));
    accept();
    return true;
}
