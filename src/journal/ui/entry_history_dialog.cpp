#include "journal/ui/entry_history_dialog.h"

#include "common/amount_format.h"
#include "common/integer_text.h"
#include "journal/entry_history.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString side_text(const EntryVersion& version, const QString& type)
{
    QStringList parts;
    for (const EntryVersionLine& line : version.lines) {
        if (line.type != type)
            continue;
        const IntegerText amount = parse_integer_text(line.amount);
        const QString shown = amount.is_number() ? comma_grouped(amount.value) : line.amount;
        parts.append(line.code ? QStringLiteral("%1 %2 %3").arg(*line.code).arg(line.name, shown)
                               : line.name + u' ' + shown);
    }
    return parts.join(u'\n');
}

} // namespace

EntryHistoryDialog::EntryHistoryDialog(QWidget* parent, QString db_path, qint64 entry_id) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("仕訳の履歴"));
    resize(860, 420);
    auto* layout = new QVBoxLayout(this);
    input_time_label = new QLabel;
    input_time_label->setTextFormat(Qt::PlainText);
    layout->addWidget(input_time_label);
    table = new QTableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(table, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const Result<QList<EntryVersion>> history = load_entry_history(db_path, entry_id);
    if (!history) {
        input_time_label->setText(QStringLiteral("履歴の読み込みに失敗しました: %1").arg(history.error()));
        return;
    }
    const QList<EntryVersion>& versions = *history;
    QString created;
    for (const EntryVersion& version : versions) {
        if (version.created_at)
            created = *version.created_at;
    }
    input_time_label->setText(
        QStringLiteral("仕訳ID %1　入力日時: %2　訂正・削除: %3回")
            .arg(entry_id)
            .arg(created.isEmpty() ? QStringLiteral("不明") : created)
            .arg(versions.isEmpty() || versions.last().version_id != 0 ? versions.size() : versions.size() - 1));

    const QStringList rows{QStringLiteral("状態"), QStringLiteral("変更日時"), QStringLiteral("日付"),
                           QStringLiteral("摘要"), QStringLiteral("取引先"),   QStringLiteral("借方"),
                           QStringLiteral("貸方")};
    table->setRowCount(int(rows.size()));
    table->setVerticalHeaderLabels(rows);
    table->setColumnCount(int(versions.size()));
    QStringList headers;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const EntryVersion& version = versions.at(i);
        const bool current = version.version_id == 0;
        headers.append(current ? QStringLiteral("現在") : QStringLiteral("第%1版").arg(i + 1));
        const QStringList cells{
            current ? QStringLiteral("現在の内容") : change_name(version.change) + QStringLiteral("前の内容"),
            version.changed_at,
            version.entry_date,
            version.description.value_or(QString()),
            version.partner.value_or(QString()),
            side_text(version, QStringLiteral("debit")),
            side_text(version, QStringLiteral("credit")),
        };
        // What differs from the version on the left.
        QStringList changed;
        if (i > 0)
            changed = changed_parts(versions.at(i - 1), version);
        for (int row = 0; row < cells.size(); ++row) {
            auto* item = new QTableWidgetItem(cells.at(row));
            const QString& name = rows.at(row);
            const bool marked = changed.contains(name)
                                || ((name == QStringLiteral("借方") || name == QStringLiteral("貸方"))
                                    && changed.contains(QStringLiteral("明細"))
                                    && cells.at(row) != table->item(row, int(i) - 1)->text());
            item->setData(Qt::UserRole, marked);
            if (marked) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(QColor(0xff, 0xf0, 0x99));
                item->setToolTip(QStringLiteral("左の版から変更されています"));
            }
            table->setItem(row, int(i), item);
        }
    }
    table->setHorizontalHeaderLabels(headers);
    table->resizeRowsToContents();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}
