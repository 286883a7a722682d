#include "journal/ui/history_list_dialog.h"

#include "common/clock.h"
#include "common/ui/dialogs.h"
#include "common/whole_file.h"
#include "journal/ui/entry_history_dialog.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

std::optional<QDate> date_of(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

HistoryListDialog::HistoryListDialog(QWidget* parent, QString database_path, BookId book)
    : QDialog(parent), db_path(std::move(database_path)), book_id(book)
{
    setWindowTitle(QStringLiteral("訂正・削除の履歴"));
    resize(900, 500);
    auto* layout = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    const QDate current = today();
    from_edit = new QLineEdit(QDate(current.year(), 1, 1).toString(QStringLiteral("yyyy-MM-dd")));
    to_edit = new QLineEdit(current.toString(QStringLiteral("yyyy-MM-dd")));
    from_edit->setAccessibleName(QStringLiteral("開始日"));
    to_edit->setAccessibleName(QStringLiteral("終了日"));
    show_button = new QPushButton(QStringLiteral("表示"));
    export_button = new QPushButton(QStringLiteral("CSVエクスポート"));
    entry_button = new QPushButton(QStringLiteral("この仕訳の履歴"));
    period->addWidget(new QLabel(QStringLiteral("変更日:")));
    period->addWidget(from_edit);
    period->addWidget(new QLabel(QStringLiteral("〜")));
    period->addWidget(to_edit);
    period->addWidget(show_button);
    period->addStretch(1);
    period->addWidget(entry_button);
    period->addWidget(export_button);
    layout->addLayout(period);
    count_label = new QLabel;
    layout->addWidget(count_label);
    table = new QTableWidget(0, 7);
    table->setHorizontalHeaderLabels({QStringLiteral("日時"), QStringLiteral("種類"), QStringLiteral("仕訳ID"),
                                      QStringLiteral("仕訳日付"), QStringLiteral("摘要"), QStringLiteral("明細"),
                                      QStringLiteral("伝票番号")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(show_button, &QPushButton::clicked, this, &HistoryListDialog::show_list);
    connect(export_button, &QPushButton::clicked, this, &HistoryListDialog::export_csv);
    connect(entry_button, &QPushButton::clicked, this, &HistoryListDialog::open_entry_history);
    connect(table, &QTableWidget::cellDoubleClicked, this, &HistoryListDialog::open_entry_history);
    show_list();
}

void HistoryListDialog::show_list()
{
    const std::optional<QDate> from = date_of(from_edit->text().trimmed());
    const std::optional<QDate> to = date_of(to_edit->text().trimmed());
    if (!from || !to) {
        dialogs().warning(this, QStringLiteral("入力エラー"),
                          QStringLiteral("%1はYYYY-MM-DDの形式で入力してください。")
                              .arg(!from ? QStringLiteral("開始日") : QStringLiteral("終了日")));
        return;
    }
    if (*from > *to) {
        dialogs().warning(this, QStringLiteral("入力エラー"), QStringLiteral("開始日が終了日より後になっています。"));
        return;
    }
    const auto loaded = load_history_list(db_path, book_id, from->toString(QStringLiteral("yyyy-MM-dd")),
                                          to->toString(QStringLiteral("yyyy-MM-dd")));
    if (!loaded) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("履歴の読み込みに失敗しました: %1").arg(loaded.error()));
        return;
    }
    rows = *loaded;
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const HistoryListRow& row = rows.at(i);
        const QStringList cells{
            row.changed_at,  row.kind,    row.entry_id ? QString::number(*row.entry_id) : QString(),    row.entry_date,
            row.description, row.details, row.voucher_no ? QString::number(*row.voucher_no) : QString()};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(i, column, new QTableWidgetItem(cells.at(column)));
    }
    table->resizeColumnsToContents();
    count_label->setText(QStringLiteral("%1件").arg(rows.size()));
}

void HistoryListDialog::export_csv()
{
    const std::optional<QString> path = dialogs().save_file(
        nullptr, QStringLiteral("訂正・削除の履歴をCSVエクスポート"), QStringLiteral("csv"), csv_file_filters());
    if (!path)
        return;
    const Status written = write_whole_file(*path, [&](QIODevice& device) { return write_history_csv(device, rows); });
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: %1").arg(written.error()));
        return;
    }
    dialogs().info(this, QStringLiteral("成功"),
                   QStringLiteral("訂正・削除の履歴が正常にエクスポートされました:\n%1").arg(*path));
}

void HistoryListDialog::open_entry_history()
{
    const int row = table->currentRow();
    if (row < 0 || row >= rows.size() || !rows.at(row).entry_id)
        return;
    auto* dialog = new EntryHistoryDialog(this, db_path, *rows.at(row).entry_id);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}
