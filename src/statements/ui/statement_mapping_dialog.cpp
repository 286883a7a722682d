#include "statements/ui/statement_mapping_dialog.h"

#include "common/ui/dialogs.h"
#include "common/ui/wheel_guard.h"
#include "statements/statement_lines.h"
#include "statements/statement_store.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString NO_LINE = QStringLiteral("（対応なし）");

} // namespace

StatementMappingDialog::StatementMappingDialog(QWidget* parent, QString database_path, BookId book)
    : QDialog(parent), db_path(std::move(database_path)), book_id(book)
{
    setWindowTitle(QStringLiteral("科目の対応"));
    resize(720, 640);
    auto* layout = new QVBoxLayout(this);
    table = new QTableWidget(0, 4);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("コード"), QStringLiteral("勘定科目"), QStringLiteral("区分"), QStringLiteral("決算書の行")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    table->setAccessibleName(QStringLiteral("科目の対応"));
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::AcceptRole);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);

    const Result<std::vector<MappedAccount>> accounts = read_statement_mapping(this->db_path, book_id);
    if (!accounts) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("勘定科目の取得に失敗しました: ") + accounts.error());
        return;
    }
    table->setRowCount(int(accounts->size()));
    int row = 0;
    for (const MappedAccount& account : accounts.value()) {
        m_account_ids.push_back(account.id);
        table->setItem(row, 0, new QTableWidgetItem(QString::number(account.code)));
        table->setItem(row, 1, new QTableWidgetItem(account.name));
        table->setItem(row, 2, new QTableWidgetItem(account.category));
        auto* lines = new QComboBox;
        lines->setAccessibleName(account.name);
        lines->addItem(NO_LINE, QString());
        for (const LineChoice& choice : line_choices())
            lines->addItem(choice.label, choice.key);
        lines->setCurrentIndex(std::max(0, lines->findData(account.key)));
        // Each choice is stored at once; the wheel over the list moves through the accounts.
        keep_from_wheel(lines);
        table->setCellWidget(row, 3, lines);
        connect(lines, &QComboBox::currentIndexChanged, this, [this, row](int index) { choose(row, index); });
        ++row;
    }
    table->resizeColumnsToContents();
}

void StatementMappingDialog::choose(int row, int index)
{
    auto* lines = qobject_cast<QComboBox*>(table->cellWidget(row, 3));
    if (!lines || row < 0 || row >= int(m_account_ids.size()))
        return;
    if (lines->currentIndex() != index) {
        lines->setCurrentIndex(index); // stores through the signal
        return;
    }
    const Status saved =
        save_statement_line(db_path, book_id, m_account_ids[std::size_t(row)], lines->itemData(index).toString());
    if (!saved) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("科目の対応を保存できませんでした: ") + saved.error());
        return;
    }
    changed = true;
}
