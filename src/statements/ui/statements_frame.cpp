#include "statements/ui/statements_frame.h"

#include "common/amount_format.h"
#include "common/clock.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/theme.h"
#include "statements/statement_csv.h"
#include "statements/statement_store.h"
#include "statements/ui/monthly_view.h"
#include "statements/ui/opening_balance_dialog.h"
#include "statements/ui/statement_ledger_dialog.h"
#include "statements/ui/statement_mapping_dialog.h"
#include "statements/ui/statement_pdf.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

GridCell cell(const QString& text, Qt::Alignment alignment, bool bold = false, const QColor& background = {})
{
    GridCell result;
    result.tooltip = text;
    result.text = text;
    result.alignment = alignment | Qt::AlignVCenter;
    result.bold = bold;
    result.background = background;
    return result;
}

QString figure(const std::optional<qint64>& amount)
{
    return amount ? comma_grouped(*amount) : QString();
}

QString yen(qint64 amount)
{
    return comma_grouped(amount) + QStringLiteral("円");
}

// The width a name column needs for the longest of `rows`' names, in bold as the totals
// are, at most NAME_WIDTH_LIMIT.
const int NAME_WIDTH_LIMIT = 260;

template <typename Rows> int name_width(const QWidget& view, const Rows& rows)
{
    QFont bold = view.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, metrics.horizontalAdvance(row.name));
    // The cell's padding and the grid line.
    return std::min(widest + 16, NAME_WIDTH_LIMIT);
}

QPushButton* button(const QString& text)
{
    auto* result = new QPushButton(text);
    result->setAccessibleName(text);
    return result;
}

} // namespace

StatementsFrame::StatementsFrame(QWidget* parent, QString database_path, BookId book)
    : QWidget(parent), db_path(std::move(database_path)), book_id(book)
{
    ScreenSkeleton skeleton(this, QStringLiteral("決算書"));

    QWidget* settings = skeleton.add_settings_frame(1);
    auto* rows = new QVBoxLayout(settings);
    rows->setContentsMargins(10, 10, 10, 10);
    auto* row = new QHBoxLayout;
    rows->addLayout(row);
    year_combo = new QComboBox;
    year_combo->setAccessibleName(QStringLiteral("年分"));
    deduction_combo = new QComboBox;
    deduction_combo->setAccessibleName(QStringLiteral("青色申告特別控除額"));
    for (qint64 amount : deduction_choices())
        deduction_combo->addItem(QStringLiteral("%1万円").arg(amount / 10000), amount);
    csv_button = button(QStringLiteral("CSV出力..."));
    pdf_button = button(QStringLiteral("PDF出力..."));
    print_button = button(QStringLiteral("印刷..."));
    row->addWidget(new QLabel(QStringLiteral("年分:")));
    row->addWidget(year_combo);
    row->addSpacing(20);
    row->addWidget(new QLabel(QStringLiteral("青色申告特別控除:")));
    row->addWidget(deduction_combo);
    row->addSpacing(20);
    row->addWidget(csv_button);
    row->addWidget(pdf_button);
    row->addWidget(print_button);
    row->addStretch(1);
    auto* second_row = new QHBoxLayout;
    rows->addLayout(second_row);
    mapping_button = button(QStringLiteral("科目の対応..."));
    opening_button = button(QStringLiteral("期首残高..."));
    add_accounts_button = button(QStringLiteral("不足科目を追加"));
    second_row->addWidget(mapping_button);
    second_row->addWidget(opening_button);
    second_row->addWidget(add_accounts_button);
    second_row->addWidget(new QLabel(QStringLiteral("行をダブルクリックすると内訳を表示します。")));
    second_row->addStretch(1);

    warning_label = new QLabel;
    warning_label->setWordWrap(true);
    warning_label->setStyleSheet(QStringLiteral("color: red;"));
    warning_label->setAccessibleName(QStringLiteral("決算書の警告"));
    note_label = new QLabel;
    note_label->setWordWrap(true);
    rows->addWidget(warning_label);
    rows->addWidget(note_label);

    auto* tables = new QWidget;
    auto* tables_row = new QHBoxLayout(tables);
    tables_row->setContentsMargins(20, 10, 20, 10);
    income_model =
        new GridTableModel({QStringLiteral("番号"), QStringLiteral("損益計算書"), QStringLiteral("金額")}, this);
    income_view = new GridTableView;
    income_view->setModel(income_model);
    income_view->setAccessibleName(QStringLiteral("損益計算書"));
    balance_model =
        new GridTableModel({QStringLiteral("資産の部"), QStringLiteral("期首"), QStringLiteral("期末"),
                            QStringLiteral("負債・資本の部"), QStringLiteral("期首"), QStringLiteral("期末")},
                           this);
    balance_view = new GridTableView;
    balance_view->setModel(balance_model);
    balance_view->setAccessibleName(QStringLiteral("貸借対照表"));
    tables_row->addWidget(income_view, 4);
    tables_row->addWidget(balance_view, 6);
    monthly_view = new MonthlyView;
    tabs = new QTabWidget;
    tabs->addTab(tables, QStringLiteral("決算書"));
    tabs->addTab(monthly_view, QStringLiteral("月次推移"));
    skeleton.grid()->addWidget(tabs, 2, 0);
    skeleton.grid()->setRowStretch(2, 1);

    fill_years();
    connect(year_combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            refresh_statement();
    });
    connect(deduction_combo, &QComboBox::currentIndexChanged, this, &StatementsFrame::deduction_chosen);
    connect(csv_button, &QPushButton::clicked, this, &StatementsFrame::export_csv);
    connect(pdf_button, &QPushButton::clicked, this, &StatementsFrame::export_pdf);
    connect(print_button, &QPushButton::clicked, this, &StatementsFrame::print_statement);
    connect(mapping_button, &QPushButton::clicked, this, &StatementsFrame::open_mapping);
    connect(opening_button, &QPushButton::clicked, this, &StatementsFrame::open_opening_balances);
    connect(add_accounts_button, &QPushButton::clicked, this, &StatementsFrame::add_missing_accounts);
    connect(income_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { open_income_row(index.row()); });
    connect(balance_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { open_balance_cell(index.row(), index.column()); });
    refresh_statement();
}

QString StatementsFrame::book_name() const
{
    const Result<QString> name = read_book_name(db_path, book_id);
    return name ? name.value() : QString();
}

int StatementsFrame::year() const
{
    return year_combo->currentData().toInt();
}

void StatementsFrame::fill_years()
{
    const int current = today().year();
    const Result<std::vector<int>> years = read_statement_years(db_path, book_id, current);
    m_filling = true;
    year_combo->clear();
    for (int year : years ? years.value() : std::vector<int>{current})
        year_combo->addItem(QStringLiteral("%1年分").arg(year), year);
    // The latest year with entries that has ended is the one a return is made for; else the current one.
    int chosen = year_combo->findData(current);
    for (int index = 0; index < year_combo->count(); ++index)
        if (year_combo->itemData(index).toInt() < current)
            chosen = index;
    year_combo->setCurrentIndex(chosen);
    m_filling = false;
    if (!years)
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("決算書の作成に失敗しました: ") + years.error());
}

QList<QWidget*> StatementsFrame::controls() const
{
    return {year_combo,   deduction_combo, csv_button,     pdf_button,
            print_button, mapping_button,  opening_button, add_accounts_button};
}

void StatementsFrame::refresh_statement()
{
    // A refresh asked for while one runs (from a handler of the events handled meanwhile)
    // runs once that one has ended, on what is chosen then.
    if (m_reading) {
        m_read_again = true;
        return;
    }
    m_reading = true;
    StatementResult result;
    std::optional<MonthlyData> monthly;
    QString monthly_error;
    do {
        m_read_again = false;
        auto [statement, months] = run_in_background(
            BackgroundTask{this, controls(), QStringLiteral("決算書"), QStringLiteral("決算書を作成しています...")},
            [db_path = db_path, book_id = book_id, year = year()] {
                return std::make_pair(read_statement(db_path, book_id, year),
                                      read_monthly_data(db_path, book_id, year));
            });
        result = std::move(statement);
        monthly = months ? std::optional<MonthlyData>(std::move(months.value())) : std::nullopt;
        monthly_error = months ? QString() : months.error();
    } while (m_read_again);
    m_reading = false;

    monthly_view->show_data(monthly);
    m_data.reset();
    if (!result.data) {
        show_statement();
        if (result.failure == StatementFailure::Overflow)
            dialogs().error(this, QStringLiteral("エラー"), statement_overflow_text());
        else
            dialogs().error(this, QStringLiteral("データベースエラー"),
                            QStringLiteral("決算書の作成に失敗しました: ") + result.error);
        return;
    }
    m_data = result.data;
    show_statement();
    // The statement's own failures say enough; the monthly table can fail alone only on
    // a figure too large for it (its sums differ from the statement's).
    if (!monthly)
        dialogs().error(this, QStringLiteral("エラー"), monthly_error);
}

void StatementsFrame::deduction_chosen(int index)
{
    if (m_filling || index < 0)
        return;
    const Status saved = save_deduction(db_path, book_id, year(), deduction_combo->itemData(index).toLongLong());
    if (!saved) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("青色申告特別控除額を保存できませんでした: ") + saved.error());
        return;
    }
    refresh_statement();
}

void StatementsFrame::show_statement()
{
    const bool shown = m_data.has_value();
    csv_button->setEnabled(shown);
    pdf_button->setEnabled(shown);
    print_button->setEnabled(shown);
    if (!shown) {
        income_model->reset(0, [](int, int) { return GridCell{}; });
        balance_model->reset(0, [](int, int) { return GridCell{}; });
        warning_label->clear();
        note_label->clear();
        return;
    }
    const auto figures = std::make_shared<const StatementData>(*m_data);

    m_filling = true;
    deduction_combo->setCurrentIndex(deduction_combo->findData(figures->deduction_choice));
    m_filling = false;

    income_model->reset(int(figures->income.size()), [figures](int row, int column) {
        const IncomeRow& line = figures->income[std::size_t(row)];
        const QColor background = line.total ? theme::table_subtotal : (row % 2 == 0 ? theme::table_stripe : QColor());
        const bool unused_blank = !line.name_key.isEmpty() && line.name.isEmpty();
        switch (column) {
        case 0:
            return cell(line.number, Qt::AlignCenter, line.total, background);
        case 1:
            return cell(line.name, Qt::AlignLeft, line.total, background);
        default:
            return cell(unused_blank ? QString() : comma_grouped(line.amount), Qt::AlignRight, line.total, background);
        }
    });
    income_view->set_whole_text_columns({0, 2});
    income_view->set_column_weights({1, 5, 2});
    income_view->set_column_preferred_width(1, name_width(*income_view, figures->income));

    const int balance_rows = int(std::max(figures->assets.size(), figures->liabilities.size()));
    balance_model->reset(balance_rows, [figures](int row, int column) {
        const std::vector<BalanceRow>& side = column < 3 ? figures->assets : figures->liabilities;
        // Both 合計 rows stand on the last row.
        const int last = int(std::max(figures->assets.size(), figures->liabilities.size())) - 1;
        const int index = row == last ? int(side.size()) - 1 : row;
        if (index >= int(side.size()) - 1 && row != last)
            return GridCell{};
        const BalanceRow& line = side[std::size_t(index)];
        const QColor background = line.total ? theme::table_subtotal : (row % 2 == 0 ? theme::table_stripe : QColor());
        switch (column % 3) {
        case 0:
            return cell(line.name, Qt::AlignLeft, line.total, background);
        case 1:
            return cell(figure(line.opening), Qt::AlignRight, line.total, background);
        default:
            return cell(figure(line.closing), Qt::AlignRight, line.total, background);
        }
    });
    // The names get the room their longest one needs (up to a limit; longer ones show
    // whole in their tooltip) as long as the figures still show whole; else they give way.
    balance_view->set_whole_text_columns({1, 2, 4, 5});
    balance_view->set_column_weights({4, 2, 2, 4, 2, 2});
    balance_view->set_column_preferred_width(0, name_width(*balance_view, figures->assets));
    balance_view->set_column_preferred_width(3, name_width(*balance_view, figures->liabilities));
    // The two tables share the row by what their columns ask for, so that one does not
    // cut its names short while the other has room to spare.
    if (auto* tables_row = qobject_cast<QBoxLayout*>(income_view->parentWidget()->layout())) {
        tables_row->setStretchFactor(income_view, income_view->wanted_width());
        tables_row->setStretchFactor(balance_view, balance_view->wanted_width());
    }

    QStringList warnings;
    if (!figures->opening_balanced())
        warnings.append(QStringLiteral("貸借対照表の期首の合計が一致しません（資産の部 %1、負債・資本の部 %2）。")
                            .arg(yen(figures->assets_opening), yen(figures->liabilities_opening)));
    if (!figures->closing_balanced())
        warnings.append(QStringLiteral("貸借対照表の期末の合計が一致しません（資産の部 %1、負債・資本の部 %2）。")
                            .arg(yen(figures->assets_closing), yen(figures->liabilities_closing)));
    if (figures->register_depreciation && *figures->register_depreciation != figures->amount("APF00320"))
        warnings.append(
            QStringLiteral("⑳ 減価償却費（%1）が固定資産台帳の本年分の必要経費算入額の計（%2）と一致しません。")
                .arg(yen(figures->amount("APF00320")), yen(*figures->register_depreciation)));
    if (figures->register_growing && *figures->register_growing != figures->journal_growing)
        warnings.append(QStringLiteral("㉞ 経費から差し引く果樹牛馬等の育成費用に対応する勘定科目の計（%1）が"
                                       "育成費用の計算の本年分の計（%2）と一致しません。㉞には育成費用の計算の"
                                       "金額を記載しています（固定資産の「育成費用の振替仕訳を作成」で仕訳を"
                                       "作成できます）。")
                            .arg(yen(figures->journal_growing), yen(*figures->register_growing)));
    if (!figures->unmapped.isEmpty())
        warnings.append(QStringLiteral("決算書のどの行にも対応していない勘定科目があります: %1")
                            .arg(figures->unmapped.join(QStringLiteral("、"))));
    warning_label->setText(warnings.join(QLatin1Char('\n')));
    warning_label->setVisible(!warnings.isEmpty());
    note_label->setText(figures->merged_into_misc.isEmpty()
                            ? QString()
                            : QStringLiteral("㉖〜㉙に入りきらない科目を㉚ 雑費に含めました: %1")
                                  .arg(figures->merged_into_misc.join(QStringLiteral("、"))));
    note_label->setVisible(!figures->merged_into_misc.isEmpty());
}

void StatementsFrame::export_csv()
{
    if (!m_data)
        return;
    const auto path = dialogs().save_file(this, QStringLiteral("%1年分 決算書をCSVエクスポート").arg(m_data->year),
                                          QStringLiteral("csv"), csv_file_filters());
    if (!path)
        return;
    const Status written = save_statement_csv(*path, *m_data);
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"),
                   QStringLiteral("決算書データが正常にエクスポートされました:\n") + *path);
}

void StatementsFrame::export_pdf()
{
    if (!m_data)
        return;
    const auto path =
        dialogs().save_file(this, QStringLiteral("%1年分 決算書をPDF出力").arg(m_data->year), QStringLiteral("pdf"),
                            {{QStringLiteral("PDFファイル"), QStringLiteral("*.pdf")},
                             {QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}});
    if (!path)
        return;
    const Status written = save_statement_pdf(*path, *m_data, book_name());
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("決算書のPDFが正常に作成されました:\n") + *path);
}

void StatementsFrame::print_statement()
{
    if (!m_data)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("%1年分 決算書").arg(m_data->year));
    QPrintDialog dialog(&printer, this);
    if (HandlerWait wait; dialog.exec() != QDialog::Accepted)
        return;
    if (!paint_statement(&printer, *m_data, book_name()))
        dialogs().error(this, QStringLiteral("印刷エラー"), QStringLiteral("印刷できませんでした。"));
}

void StatementsFrame::open_mapping()
{
    StatementMappingDialog dialog(this, db_path, book_id);
    {
        // While the dialog is up the window handles events: it must not be rebuilt under it.
        HandlerWait wait;
        dialog.exec();
    }
    if (dialog.changed)
        refresh_statement();
}

void StatementsFrame::open_opening_balances()
{
    OpeningBalanceDialog dialog(this, db_path, book_id, year());
    bool accepted = false;
    {
        HandlerWait wait;
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        refresh_statement();
}

void StatementsFrame::add_missing_accounts()
{
    const Result<QStringList> added = add_missing_form_accounts(db_path, book_id);
    if (!added) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("勘定科目を追加できませんでした: ") + added.error());
        return;
    }
    if (added->isEmpty()) {
        dialogs().info(this, QStringLiteral("情報"), QStringLiteral("決算書に必要な勘定科目はすべてあります。"));
        return;
    }
    dialogs().info(this, QStringLiteral("成功"),
                   QStringLiteral("次の勘定科目を追加しました:\n") + added->join(QLatin1Char('\n')));
    refresh_statement();
}

QDialog* StatementsFrame::open_ledger(const QString& name, const std::vector<qint64>& account_ids)
{
    if (!m_data || account_ids.empty())
        return nullptr;
    auto* dialog = new StatementLedgerDialog(this, db_path, book_id, name, account_ids, m_data->year);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

QDialog* StatementsFrame::open_income_row(int row)
{
    if (!m_data || row < 0 || row >= int(m_data->income.size()))
        return nullptr;
    const IncomeRow& line = m_data->income[std::size_t(row)];
    return open_ledger(QStringLiteral("%1 %2").arg(line.number, line.name), line.account_ids);
}

QDialog* StatementsFrame::open_balance_cell(int row, int column)
{
    if (!m_data)
        return nullptr;
    const std::vector<BalanceRow>& side = column < 3 ? m_data->assets : m_data->liabilities;
    if (row < 0 || row >= int(side.size()) - 1)
        return nullptr;
    const BalanceRow& line = side[std::size_t(row)];
    return open_ledger(line.name, line.account_ids);
}
