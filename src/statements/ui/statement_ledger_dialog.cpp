#include "statements/ui/statement_ledger_dialog.h"

#include "common/amount_format.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/theme.h"
#include "statements/statement_store.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

StatementLedgerDialog::StatementLedgerDialog(QWidget* parent, const QString& db_path, const BookId& book_id,
                                             const QString& line_name, const std::vector<qint64>& account_ids, int year)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("%1 の内訳（%2年分）").arg(line_name).arg(year));
    resize(820, 520);
    auto* layout = new QVBoxLayout(this);
    model = new GridTableModel({QStringLiteral("勘定科目"), QStringLiteral("日付"), QStringLiteral("摘要"),
                                QStringLiteral("借方"), QStringLiteral("貸方")},
                               this);
    view = new GridTableView;
    view->setModel(model);
    view->setAccessibleName(QStringLiteral("内訳"));
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox;
    connect(buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::AcceptRole), &QPushButton::clicked, this,
            &QDialog::accept);
    layout->addWidget(buttons);

    Result<std::vector<StatementLedgerLine>> lines = read_statement_ledger(db_path, book_id, account_ids, year);
    if (!lines) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("元帳データの取得に失敗しました: ") + lines.error());
        return;
    }
    const auto rows = std::make_shared<const std::vector<StatementLedgerLine>>(std::move(lines.value()));
    model->reset(int(rows->size()), [rows](int row, int column) {
        const StatementLedgerLine& line = (*rows)[std::size_t(row)];
        GridCell cell;
        cell.background = row % 2 == 0 ? theme::table_stripe : QColor();
        switch (column) {
        case 0:
            cell.text = line.account;
            break;
        case 1:
            cell.text = line.date;
            break;
        case 2:
            cell.text = line.description;
            break;
        default: {
            const qint64 amount = column == 3 ? line.debit : line.credit;
            cell.text = amount == 0 ? QString() : comma_grouped(amount);
            cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        }
        return cell;
    });
    view->set_column_weights({3, 2, 4, 2, 2});
}
