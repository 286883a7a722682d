#include "reports/ui/trial_balance_frame.h"

#include "common/amount_format.h"
#include "common/ui/background_task.h"
#include "common/ui/date_field.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "reports/trial_balance_data.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <vector>

namespace {

enum class RowKind { CategoryHeader, Account, Subtotal, Total };

struct ReportRow {
    RowKind kind;
    std::array<GridCell, 3> cells;
};

// Category headers stand 10 px below what precedes them and 2 px above their rows, with
// 5 px before the text; the total row stands 10 px below the last group.
QMargins margins_of(RowKind kind)
{
    switch (kind) {
    case RowKind::CategoryHeader:
        return {5, 10, 5, 2};
    case RowKind::Total:
        return {0, 10, 0, 0};
    default:
        return {};
    }
}

// Paints each cell inside its row's margins, so the frame shows through the gaps.
class MarginDelegate : public QStyledItemDelegate {
public:
    MarginDelegate(const QList<QMargins>* margins, QObject* parent) : QStyledItemDelegate(parent), m_margins(margins) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem inner = option;
        if (index.row() < m_margins->size())
            inner.rect = option.rect.marginsRemoved(m_margins->at(index.row()));
        QStyledItemDelegate::paint(painter, inner, index);
    }

private:
    const QList<QMargins>* m_margins;
};

GridCell amount_cell(qint64 amount, bool empty_when_zero, bool bold, const QColor& background)
{
    GridCell cell;
    cell.text = empty_when_zero && amount == 0 ? QString() : comma_grouped(amount);
    cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
    cell.bold = bold;
    cell.background = background;
    return cell;
}

GridCell name_cell(const QString& text, bool bold, const QColor& background)
{
    GridCell cell;
    cell.text = text;
    cell.alignment = Qt::AlignCenter;
    cell.bold = bold;
    cell.background = background;
    return cell;
}

std::vector<ReportRow> report_rows(const TrialBalanceData& data)
{
    std::vector<ReportRow> rows;
    for (const TrialBalanceGroup& group : data.groups) {
        if (group.accounts.empty())
            continue;
        GridCell header;
        header.text = QStringLiteral("【%1の部】").arg(group.category);
        header.bold = true;
        header.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        rows.push_back({RowKind::CategoryHeader, {header, GridCell{}, GridCell{}}});
        // The stripes start afresh in every group.
        for (std::size_t i = 0; i < group.accounts.size(); ++i) {
            const TrialBalanceAccount& account = group.accounts[i];
            const QColor background = i % 2 == 0 ? theme::table_stripe : QColor();
            rows.push_back(
                {RowKind::Account,
                 {amount_cell(account.debit, true, false, background), name_cell(account.name, false, background),
                  amount_cell(account.credit, true, false, background)}});
        }
        rows.push_back({RowKind::Subtotal,
                        {amount_cell(group.total_debit, false, true, theme::table_subtotal),
                         name_cell(group.category + QStringLiteral("小計"), true, theme::table_subtotal),
                         amount_cell(group.total_credit, false, true, theme::table_subtotal)}});
    }
    ReportRow total{RowKind::Total,
                    {amount_cell(data.grand_debit, false, true, theme::table_header),
                     name_cell(QStringLiteral("合計"), true, theme::table_header),
                     amount_cell(data.grand_credit, false, true, theme::table_header)}};
    const QColor total_text = data.grand_debit == data.grand_credit ? QColor(Qt::black) : QColor(Qt::red);
    for (GridCell& cell : total.cells)
        cell.foreground = total_text;
    rows.push_back(total);
    return rows;
}

} // namespace

TrialBalanceFrame::TrialBalanceFrame(QWidget* parent, QString database_path, BookId book)
    : QWidget(parent), db_path(std::move(database_path)), book_id(book)
{
    ScreenSkeleton skeleton(this, QStringLiteral("試算表"));

    QWidget* settings = skeleton.add_settings_frame(1);
    auto* row = new QHBoxLayout(settings);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(0);
    start_date_entry = make_date_field(QStringLiteral("開始日"), theme::font_of_size(16));
    end_date_entry = make_date_field(QStringLiteral("終了日"), theme::font_of_size(16));
    show_button = new QPushButton(QStringLiteral("作成"));
    row->addSpacing(10);
    row->addWidget(new QLabel(QStringLiteral("期間:")));
    row->addSpacing(5 + 5);
    row->addWidget(start_date_entry);
    row->addSpacing(5 + 5);
    row->addWidget(new QLabel(QStringLiteral("〜")));
    row->addSpacing(5 + 5);
    row->addWidget(end_date_entry);
    row->addSpacing(5 + 20);
    row->addWidget(show_button);
    row->addSpacing(20);
    row->addStretch(1);

    result_frame = skeleton.add_scrollable_frame(2, QStringLiteral("合計残高試算表"));
    result_frame->caption_label()->setFont(theme::font_of_size(18));
    report_model =
        new GridTableModel({QStringLiteral("借方残高"), QStringLiteral("勘定科目"), QStringLiteral("貸方残高")}, this);
    report_view = new GridTableView;
    report_view->setModel(report_model);
    report_view->setItemDelegate(new MarginDelegate(&m_row_margins, report_view));
    report_view->setAccessibleName(QStringLiteral("試算表"));
    report_view->set_cells_selectable(true);
    result_frame->set_view(report_view);
    report_view->hide();

    connect(show_button, &QPushButton::clicked, this, &TrialBalanceFrame::generate_trial_balance);
}

void TrialBalanceFrame::clear_result()
{
    report_view->hide();
    report_view->clearSpans();
    m_row_margins.clear();
    report_model->reset(0, [](int, int) { return GridCell{}; });
}

void TrialBalanceFrame::generate_trial_balance()
{
    clear_result();
    const auto end_date = end_date_entry->date();
    if (!end_date) {
        dialogs().warning(this, QStringLiteral("入力エラー"),
                          QStringLiteral("日付はYYYY-MM-DDの形式で入力してください。"));
        return;
    }
    const QString end_text = DatePickerField::format(*end_date);
    const TrialBalanceResult result = run_in_background(
        BackgroundTask{this, {show_button}, QStringLiteral("試算表"), QStringLiteral("試算表を作成しています...")},
        [db_path = db_path, book_id = book_id, end_text] { return read_trial_balance(db_path, book_id, end_text); });
    if (!result.data) {
        if (result.failure == TrialBalanceFailure::Overflow)
            dialogs().error(this, QStringLiteral("エラー"), QStringLiteral("金額が大きすぎて計算できません。"));
        else
            dialogs().error(this, QStringLiteral("データベースエラー"),
                            QStringLiteral("試算表の作成に失敗しました: ") + result.error);
        return;
    }

    result_frame->set_caption(QStringLiteral("%1 時点の残高試算表").arg(end_text));
    auto rows = std::make_shared<const std::vector<ReportRow>>(report_rows(*result.data));
    for (const ReportRow& report_row : *rows)
        m_row_margins.append(margins_of(report_row.kind));
    report_model->reset(int(rows->size()),
                        [rows](int row, int column) { return (*rows)[std::size_t(row)].cells[std::size_t(column)]; });
    report_view->set_column_weights({2, 4, 2});

    // A category header spans the three columns; it and the total row are taller by their margins.
    QHeaderView* heights = report_view->verticalHeader();
    const int body = report_view->body_row_height();
    for (int row = 0; row < m_row_margins.size(); ++row) {
        const QMargins& margins = m_row_margins.at(row);
        if ((*rows)[std::size_t(row)].kind == RowKind::CategoryHeader)
            report_view->setSpan(row, 0, 1, 3);
        if (margins.top() + margins.bottom() > 0)
            heights->resizeSection(row, body + margins.top() + margins.bottom());
    }
    report_view->scrollToTop();
    report_view->show();
}
