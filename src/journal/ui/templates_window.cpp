#include "journal/ui/templates_window.h"

#include "common/account_label.h"
#include "common/amount_format.h"
#include "common/ui/dialogs.h"
#include "common/ui/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString window_title = QStringLiteral("仕訳テンプレート");

// "電気代（借）515 - 動力光熱費 / （貸）102 - 普通預金": what the template writes, at a glance.
QString summary_of(const EntryTemplate& entry_template)
{
    QStringList debit;
    QStringList credit;
    for (const EntryTemplateLine& line : entry_template.lines) {
        QString part = account_label(line.code, line.name);
        if (line.amount)
            part += QLatin1Char(' ') + comma_grouped(*line.amount);
        (line.type == QLatin1String("debit") ? debit : credit).append(part);
    }
    return QStringLiteral("%1　（借）%2 ／ （貸）%3")
        .arg(entry_template.name, debit.join(QStringLiteral("、")), credit.join(QStringLiteral("、")));
}

} // namespace

TemplatesWindow::TemplatesWindow(QWidget* parent, QString db_path, BookId book_id,
                                 std::function<void(const EntryTemplate&)> on_use)
    : QDialog(parent), m_db_path(std::move(db_path)), m_book_id(book_id), m_on_use(std::move(on_use))
{
    setWindowTitle(window_title);
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    template_list = new QTableWidget(0, 2);
    template_list->setHorizontalHeaderLabels({QStringLiteral("テンプレート"), QStringLiteral("取引先")});
    template_list->setAccessibleName(window_title);
    template_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    template_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    template_list->setSelectionMode(QAbstractItemView::SingleSelection);
    template_list->setShowGrid(false);
    template_list->setWordWrap(false);
    template_list->verticalHeader()->hide();
    template_list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(template_list, 1);

    auto* buttons = new QHBoxLayout;
    use_button = new QPushButton(QStringLiteral("新規仕訳に使う"));
    rename_button = new QPushButton(QStringLiteral("名前の変更"));
    delete_button = new QPushButton(QStringLiteral("削除"));
    theme::make_destructive(delete_button);
    for (QPushButton* button : {use_button, rename_button, delete_button}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(use_button, &QPushButton::clicked, this, &TemplatesWindow::use_selected);
    connect(rename_button, &QPushButton::clicked, this, &TemplatesWindow::rename_selected);
    connect(delete_button, &QPushButton::clicked, this, &TemplatesWindow::delete_selected);
    connect(template_list, &QTableWidget::cellDoubleClicked, this, &TemplatesWindow::use_selected);
    connect(template_list, &QTableWidget::currentCellChanged, this, &TemplatesWindow::update_buttons);
    refresh_templates();
}

void TemplatesWindow::refresh_templates()
{
    const int row = template_list->currentRow();
    template_list->setRowCount(0);
    m_templates.clear();
    const auto loaded = load_entry_templates(m_db_path, m_book_id);
    if (!loaded) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("テンプレートの読み込みに失敗しました: %1").arg(loaded.error()));
    } else {
        m_templates = loaded.value();
    }
    template_list->setRowCount(int(m_templates.size()));
    for (int index = 0; index < m_templates.size(); ++index) {
        const EntryTemplate& entry_template = m_templates.at(index);
        template_list->setItem(index, 0, new QTableWidgetItem(summary_of(entry_template)));
        template_list->setItem(index, 1, new QTableWidgetItem(entry_template.partner));
    }
    // The summaries whole, the 取引先 in the rest of the row.
    template_list->resizeColumnToContents(0);
    if (!m_templates.isEmpty())
        template_list->setCurrentCell(qBound(0, row, int(m_templates.size()) - 1), 0);
    update_buttons();
}

const EntryTemplate* TemplatesWindow::selected() const
{
    const int row = template_list->currentRow();
    return row >= 0 && row < m_templates.size() ? &m_templates.at(row) : nullptr;
}

void TemplatesWindow::update_buttons()
{
    const bool any = selected() != nullptr;
    for (QPushButton* button : {use_button, rename_button, delete_button})
        button->setEnabled(any);
}

void TemplatesWindow::use_selected()
{
    const EntryTemplate* entry_template = selected();
    if (!entry_template)
        return;
    const EntryTemplate chosen = *entry_template;
    if (m_on_use)
        m_on_use(chosen);
    close();
}

void TemplatesWindow::rename_selected()
{
    const EntryTemplate* entry_template = selected();
    if (!entry_template)
        return;
    const qint64 id = entry_template->id;
    const auto name = dialogs().ask_text(this, QStringLiteral("名前の変更"),
                                         QStringLiteral("「%1」の新しい名前:").arg(entry_template->name));
    if (!name)
        return;
    const Status renamed = rename_entry_template(m_db_path, m_book_id, id, *name);
    if (!renamed) {
        dialogs().error(this, QStringLiteral("エラー"), renamed.error());
        return;
    }
    refresh_templates();
}

void TemplatesWindow::delete_selected()
{
    const EntryTemplate* entry_template = selected();
    if (!entry_template)
        return;
    const qint64 id = entry_template->id;
    if (!dialogs().ask_yes_no(
            this, QStringLiteral("テンプレートの削除"),
            QStringLiteral("テンプレート「%1」を削除してもよろしいですか？").arg(entry_template->name), false))
        return;
    const Status deleted = delete_entry_template(m_db_path, m_book_id, id);
    if (!deleted) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("削除に失敗しました: %1").arg(deleted.error()));
        return;
    }
    refresh_templates();
}
