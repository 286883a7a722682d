#include "assets/ui/assets_frame.h"

#include "assets/depreciation_page.h"
#include "assets/ui/asset_dialog.h"
#include "assets/ui/depreciation_pdf.h"
#include "assets/ui/growing_dialog.h"
#include "common/amount_format.h"
#include "common/book_gone.h"
#include "common/clock.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/theme.h"
#include "statements/statement_data.h"
#include "statements/statement_store.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <set>

namespace {

QPushButton* button(const QString& text)
{
    auto* result = new QPushButton(text);
    result->setAccessibleName(text);
    return result;
}

GridCell cell(const QString& text, Qt::Alignment alignment, bool bold, const QColor& background)
{
    GridCell result;
    result.text = text;
    result.alignment = alignment | Qt::AlignVCenter;
    result.bold = bold;
    result.background = background;
    return result;
}

bool numeric_page_column(int column)
{
    return column == 3 || column == 4 || column == 7 || (column >= 9 && column <= 14);
}

const QStringList growing_headers = {
    QStringLiteral("名称"),
    QStringLiteral("取得・生産・定植等の年月日"),
    QStringLiteral("イ 前年からの繰越額"),
    QStringLiteral("ロ 種苗費・種付料・素畜費"),
    QStringLiteral("ハ 肥料・農薬等の投下費用"),
    QStringLiteral("ニ 小計"),
    QStringLiteral("ホ 育成中の果樹等から生じた収入金額"),
    QStringLiteral("ヘ 本年に取得価額に加算する金額"),
    QStringLiteral("ト 本年中に成熟したものの取得価額"),
    QStringLiteral("チ 翌年への繰越額"),
};

// Shows why a year-end entry was not written; false when it was (or may be: Saved).
bool report_entry_failure(QWidget* owner, const DepreciationEntryOutcome& outcome)
{
    switch (outcome.kind) {
    case DepreciationEntryOutcome::Kind::Saved:
        return false;
    case DepreciationEntryOutcome::Kind::BookGone:
        dialogs().error(owner, book_gone_title, book_gone_text);
        break;
    case DepreciationEntryOutcome::Kind::DatabaseError:
        dialogs().error(owner, QStringLiteral("データベースエラー"),
                        QStringLiteral("仕訳を作成できませんでした: ") + outcome.message);
        break;
    case DepreciationEntryOutcome::Kind::NothingToPost:
    case DepreciationEntryOutcome::Kind::MissingAccount:
    case DepreciationEntryOutcome::Kind::Refused:
        dialogs().error(owner, QStringLiteral("エラー"), outcome.message);
        break;
    }
    return true;
}

} // namespace

AssetsFrame::AssetsFrame(QWidget* parent, QString database_path, BookId book)
    : QWidget(parent), db_path(std::move(database_path)), book_id(book)
{
    ScreenSkeleton skeleton(this, QStringLiteral("固定資産"));

    QWidget* settings = skeleton.add_settings_frame(1);
    auto* rows = new QVBoxLayout(settings);
    rows->setContentsMargins(10, 10, 10, 10);
    auto* row = new QHBoxLayout;
    rows->addLayout(row);
    year_combo = new QComboBox;
    year_combo->setAccessibleName(QStringLiteral("年分"));
    add_button = button(QStringLiteral("追加..."));
    edit_button = button(QStringLiteral("編集..."));
    delete_button = button(QStringLiteral("削除"));
    entry_button = button(QStringLiteral("減価償却の仕訳を作成"));
    csv_button = button(QStringLiteral("CSV出力..."));
    pdf_button = button(QStringLiteral("PDF出力..."));
    print_button = button(QStringLiteral("印刷..."));
    row->addWidget(new QLabel(QStringLiteral("年分:")));
    row->addWidget(year_combo);
    row->addSpacing(20);
    for (QPushButton* b : {add_button, edit_button, delete_button, entry_button})
        row->addWidget(b);
    row->addSpacing(20);
    for (QPushButton* b : {csv_button, pdf_button, print_button})
        row->addWidget(b);
    row->addStretch(1);
    entry_label = new QLabel;
    entry_label->setAccessibleName(QStringLiteral("減価償却の仕訳"));
    rows->addWidget(entry_label);
    warning_label = new QLabel;
    warning_label->setWordWrap(true);
    warning_label->setStyleSheet(QStringLiteral("color: red;"));
    warning_label->setAccessibleName(QStringLiteral("固定資産の警告"));
    rows->addWidget(warning_label);

    auto* tables = new QWidget;
    auto* column = new QVBoxLayout(tables);
    column->setContentsMargins(20, 10, 20, 10);
    column->addWidget(new QLabel(QStringLiteral("減価償却費の計算")));
    page_model = new GridTableModel(depreciation_page_headers(), this);
    page_view = new GridTableView;
    page_view->setModel(page_model);
    page_view->setAccessibleName(QStringLiteral("減価償却費の計算"));
    page_view->set_cells_selectable(true);
    page_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    page_view->setSelectionMode(QAbstractItemView::SingleSelection);
    page_view->set_column_weights({6, 3, 3, 4, 4, 3, 2, 2, 2, 4, 2, 4, 2, 4, 4, 4});
    column->addWidget(page_view, 3);

    // The year-end entry's button beside the heading, the editing buttons on the line below:
    // six in one line would not fit beside the navigation on a 1024-pixel-wide screen.
    auto* growing_heading = new QHBoxLayout;
    growing_heading->addWidget(new QLabel(QStringLiteral("果樹・牛馬等の育成費用の計算")));
    growing_entry_button = button(QStringLiteral("育成費用の振替仕訳を作成"));
    growing_heading->addWidget(growing_entry_button);
    growing_heading->addStretch(1);
    column->addLayout(growing_heading);
    auto* growing_row = new QHBoxLayout;
    add_growing_button = button(QStringLiteral("育成費用の追加..."));
    edit_growing_button = button(QStringLiteral("育成費用の編集..."));
    delete_growing_button = button(QStringLiteral("育成費用の削除"));
    matured_button = button(QStringLiteral("資産として登録..."));
    carry_button = button(QStringLiteral("前年から繰越"));
    for (QPushButton* b :
         {add_growing_button, edit_growing_button, delete_growing_button, matured_button, carry_button})
        growing_row->addWidget(b);
    growing_row->addStretch(1);
    column->addLayout(growing_row);
    growing_model = new GridTableModel(growing_headers, this);
    growing_view = new GridTableView;
    growing_view->setModel(growing_model);
    growing_view->setAccessibleName(QStringLiteral("果樹・牛馬等の育成費用の計算"));
    growing_view->set_cells_selectable(true);
    growing_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    growing_view->setSelectionMode(QAbstractItemView::SingleSelection);
    growing_view->set_column_weights({5, 4, 3, 3, 3, 3, 3, 3, 3, 3});
    column->addWidget(growing_view, 1);
    skeleton.grid()->addWidget(tables, 2, 0);
    skeleton.grid()->setRowStretch(2, 1);

    connect(year_combo, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(add_button, &QPushButton::clicked, this, &AssetsFrame::add_asset);
    connect(edit_button, &QPushButton::clicked, this, &AssetsFrame::edit_asset);
    connect(delete_button, &QPushButton::clicked, this, &AssetsFrame::delete_asset_row);
    connect(entry_button, &QPushButton::clicked, this, &AssetsFrame::create_entry);
    connect(csv_button, &QPushButton::clicked, this, &AssetsFrame::export_csv);
    connect(pdf_button, &QPushButton::clicked, this, &AssetsFrame::export_pdf);
    connect(print_button, &QPushButton::clicked, this, &AssetsFrame::print_page);
    connect(add_growing_button, &QPushButton::clicked, this, &AssetsFrame::add_growing);
    connect(edit_growing_button, &QPushButton::clicked, this, &AssetsFrame::edit_growing);
    connect(delete_growing_button, &QPushButton::clicked, this, &AssetsFrame::delete_growing);
    connect(matured_button, &QPushButton::clicked, this, &AssetsFrame::register_matured);
    connect(carry_button, &QPushButton::clicked, this, &AssetsFrame::carry_growing);
    connect(growing_entry_button, &QPushButton::clicked, this, &AssetsFrame::create_growing_entry);
    connect(page_view, &QAbstractItemView::doubleClicked, this, [this] { edit_asset(); });
    connect(growing_view, &QAbstractItemView::doubleClicked, this, [this] { edit_growing(); });
    refresh();
}

int AssetsFrame::year() const
{
    return year_combo->currentData().toInt();
}

QString AssetsFrame::book_name() const
{
    const Result<QString> name = read_book_name(db_path, book_id);
    return name ? name.value() : QString();
}

void AssetsFrame::fill_years()
{
    // Every year that holds journal, register or 育成費用 data, and the current and previous year.
    const int current = today().year();
    std::set<int> years;
    if (const auto statement_years = read_statement_years(db_path, book_id, current))
        years.insert(statement_years->begin(), statement_years->end());
    years.insert(current - 1);
    years.insert(current);
    if (const auto growing = growing_cost_years(db_path, book_id))
        years.insert(growing->begin(), growing->end());
    if (const auto assets = load_assets(db_path, book_id)) {
        for (const AssetRecord& asset : *assets) {
            const auto acquired = year_month_of(asset.figures.acquired);
            if (!acquired)
                continue;
            // An asset bought in a later year than today's still shows in the year it was bought.
            const int last = std::max(current, acquired->year);
            for (int y = std::max(acquired->year, current - 60); y <= last; ++y)
                years.insert(y);
        }
    }
    const int shown = year_combo->count() > 0 ? year() : 0;
    const QSignalBlocker blocker(year_combo);
    year_combo->clear();
    for (int y : years)
        year_combo->addItem(QStringLiteral("%1年分").arg(y), y);
    // The year shown stays; at first, the latest year that has ended, for which a return is made.
    int chosen = year_combo->findData(shown);
    if (chosen < 0)
        chosen = year_combo->findData(current - 1);
    year_combo->setCurrentIndex(chosen >= 0 ? chosen : year_combo->findData(current));
}

void AssetsFrame::refresh()
{
    fill_years();
    m_assets.clear();
    m_year = DepreciationYear{};
    m_year.year = year();
    m_growing.clear();
    const auto assets = load_assets(db_path, book_id);
    const auto computed = read_depreciation_year(db_path, book_id, year());
    const auto growing = load_growing_costs(db_path, book_id, year());
    if (!assets || !computed || !growing) {
        show_year();
        const QString error = !assets ? assets.error() : !computed ? computed.error() : growing.error();
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("固定資産台帳の読み込みに失敗しました: ") + error);
        return;
    }
    m_assets = *assets;
    m_year = *computed;
    m_growing = *growing;
    show_year();
}

void AssetsFrame::show_year()
{
    const auto page = std::make_shared<const DepreciationYear>(m_year);
    page_model->reset(int(page->rows.size()) + 1, [page](int row, int column) {
        const bool total = row == int(page->rows.size());
        const QStringList cells =
            total ? depreciation_total_cells(*page) : depreciation_page_cells(page->rows[std::size_t(row)]);
        const QColor background = total ? theme::table_subtotal : (row % 2 == 0 ? theme::table_stripe : QColor());
        return cell(cells.value(column), numeric_page_column(column) ? Qt::AlignRight : Qt::AlignLeft, total,
                    background);
    });

    const auto growing = std::make_shared<const std::vector<GrowingCost>>(m_growing);
    growing_model->reset(int(growing->size()) + 1, [growing](int row, int column) {
        const bool total = row == int(growing->size());
        const QColor background = total ? theme::table_subtotal : (row % 2 == 0 ? theme::table_stripe : QColor());
        qint64 values[8] = {};
        if (total) {
            for (const GrowingCost& g : *growing) {
                const qint64 each[8] = {g.carried, g.seedlings, g.inputs,  g.subtotal(),
                                        g.income,  g.added(),   g.matured, g.carried_forward()};
                for (int i = 0; i < 8; ++i)
                    values[i] += each[i];
            }
        } else {
            const GrowingCost& g = (*growing)[std::size_t(row)];
            const qint64 each[8] = {g.carried, g.seedlings, g.inputs,  g.subtotal(),
                                    g.income,  g.added(),   g.matured, g.carried_forward()};
            std::copy(std::begin(each), std::end(each), std::begin(values));
        }
        if (column == 0)
            return cell(total ? QStringLiteral("計") : (*growing)[std::size_t(row)].name, Qt::AlignLeft, total,
                        background);
        if (column == 1)
            return cell(total ? QString() : (*growing)[std::size_t(row)].started, Qt::AlignLeft, total, background);
        return cell(comma_grouped(values[column - 2]), Qt::AlignRight, total, background);
    });

    QStringList warnings;
    if (m_year.small_cost > SMALL_ASSET_YEAR_LIMIT)
        warnings.append(
            QStringLiteral("%1年に取得した少額減価償却資産の取得価額の合計（%2円）が300万円を超えています。")
                .arg(m_year.year)
                .arg(comma_grouped(m_year.small_cost)));
    warning_label->setText(warnings.join(QLatin1Char('\n')));
    warning_label->setVisible(!warnings.isEmpty());

    const auto entry = find_depreciation_entry(db_path, book_id, year());
    entry_label->setText(entry && *entry
                             ? QStringLiteral("%1年分の減価償却の仕訳は作成済みです（%2-12-31）。")
                                   .arg(year())
                                   .arg(year(), 4, 10, QLatin1Char('0'))
                             : QStringLiteral("%1年分の減価償却の仕訳はまだ作成していません。").arg(year()));
    const bool any = !m_year.rows.empty();
    entry_button->setEnabled(any);
    edit_button->setEnabled(!m_assets.empty());
    delete_button->setEnabled(!m_assets.empty());
}

int AssetsFrame::selected_row(GridTableView* view) const
{
    const QModelIndexList selected =
        view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList{};
    if (!selected.isEmpty())
        return selected.first().row();
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

std::optional<AssetRecord> AssetsFrame::asset_at(int row) const
{
    if (row < 0 || row >= int(m_year.rows.size()))
        return std::nullopt;
    const qint64 id = m_year.rows[std::size_t(row)].asset_id;
    for (const AssetRecord& record : m_assets)
        if (record.figures.id == id)
            return record;
    return std::nullopt;
}

void AssetsFrame::add_asset()
{
    AssetDialog dialog(this, db_path, book_id, std::nullopt);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void AssetsFrame::edit_asset()
{
    const auto asset = asset_at(selected_row(page_view));
    if (!asset) {
        dialogs().info(this, QStringLiteral("固定資産"), QStringLiteral("編集する資産を選んでください。"));
        return;
    }
    AssetDialog dialog(this, db_path, book_id, asset);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void AssetsFrame::delete_asset_row()
{
    const auto asset = asset_at(selected_row(page_view));
    if (!asset) {
        dialogs().info(this, QStringLiteral("固定資産"), QStringLiteral("削除する資産を選んでください。"));
        return;
    }
    const QString text =
        asset->posted
            ? QStringLiteral("「%1」は減価償却の仕訳に計上済みです。台帳から削除しますか？（仕訳はそのまま残ります）")
                  .arg(asset->figures.name)
            : QStringLiteral("「%1」を台帳から削除しますか？").arg(asset->figures.name);
    if (!dialogs().ask_yes_no(this, QStringLiteral("固定資産の削除"), text, asset->posted))
        return;
    const Result<bool> deleted = delete_asset(db_path, book_id, asset->figures.id);
    if (!deleted)
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("固定資産を削除できませんでした: ") + deleted.error());
    refresh();
}

void AssetsFrame::create_entry()
{
    const int y = year();
    const auto existing = find_depreciation_entry(db_path, book_id, y);
    if (!existing) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("仕訳を作成できませんでした: ") + existing.error());
        return;
    }
    if (*existing
        && !dialogs().ask_yes_no(this, QStringLiteral("減価償却の仕訳"),
                                 QStringLiteral("%1年分の減価償却の仕訳（%2-12-31「%3」）は作成済みです。"
                                                "今の台帳の金額で置き換えますか？")
                                     .arg(y)
                                     .arg(y, 4, 10, QLatin1Char('0'))
                                     .arg(depreciation_entry_description(y)),
                                 false))
        return;
    const DepreciationEntryOutcome written = write_depreciation_entry(db_path, book_id, y);
    if (!report_entry_failure(this, written))
        dialogs().info(this, QStringLiteral("成功"),
                       (*existing ? QStringLiteral("%1年分の減価償却の仕訳を置き換えました。")
                                  : QStringLiteral("%1年分の減価償却の仕訳を作成しました。"))
                           .arg(y));
    refresh();
}

void AssetsFrame::create_growing_entry()
{
    const int y = year();
    const GrowingEntryPlan plan = plan_growing_entry(db_path, book_id, y);
    if (report_entry_failure(this, DepreciationEntryOutcome{plan.kind, plan.message, 0}))
        return;
    const QString date = QStringLiteral("%1-12-31").arg(y, 4, 10, QLatin1Char('0'));
    QString text = plan.existing ? QStringLiteral("%1年分の育成費用の振替仕訳（%2「%3」）は作成済みです。"
                                                  "今の育成費用の金額で次の仕訳に置き換えます。")
                                       .arg(y)
                                       .arg(date, growing_entry_description(y))
                                 : QStringLiteral("%1年分の育成費用の振替仕訳を%2付で作成します。").arg(y).arg(date);
    text += QStringLiteral("\n\n") + plan.lines.join(u'\n');
    if (!plan.added.isEmpty())
        text += QStringLiteral("\n\n") + plan.added.join(u'\n');
    text += QStringLiteral("\n\nよろしいですか？");
    if (!dialogs().ask_yes_no(this, QStringLiteral("育成費用の振替仕訳"), text, false))
        return;
    const DepreciationEntryOutcome written = write_growing_entry(db_path, book_id, y);
    if (!report_entry_failure(this, written))
        dialogs().info(this, QStringLiteral("成功"),
                       (plan.existing ? QStringLiteral("%1年分の育成費用の振替仕訳を置き換えました。")
                                      : QStringLiteral("%1年分の育成費用の振替仕訳を作成しました。"))
                           .arg(y));
    refresh();
}

void AssetsFrame::add_growing()
{
    GrowingDialog dialog(this, db_path, book_id, year(), std::nullopt);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void AssetsFrame::edit_growing()
{
    const int row = selected_row(growing_view);
    if (row < 0 || row >= int(m_growing.size())) {
        dialogs().info(this, QStringLiteral("育成費用"), QStringLiteral("編集する行を選んでください。"));
        return;
    }
    GrowingDialog dialog(this, db_path, book_id, year(), m_growing[std::size_t(row)]);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void AssetsFrame::delete_growing()
{
    const int row = selected_row(growing_view);
    if (row < 0 || row >= int(m_growing.size())) {
        dialogs().info(this, QStringLiteral("育成費用"), QStringLiteral("削除する行を選んでください。"));
        return;
    }
    const GrowingCost& item = m_growing[std::size_t(row)];
    if (!dialogs().ask_yes_no(this, QStringLiteral("育成費用の削除"),
                              QStringLiteral("「%1」の%2年分の行を削除しますか？").arg(item.name).arg(item.year),
                              false))
        return;
    const Result<bool> deleted = delete_growing_cost(db_path, book_id, item.id);
    if (!deleted)
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("育成費用を削除できませんでした: ") + deleted.error());
    refresh();
}

void AssetsFrame::register_matured()
{
    const int row = selected_row(growing_view);
    if (row < 0 || row >= int(m_growing.size()) || m_growing[std::size_t(row)].matured <= 0) {
        dialogs().info(this, QStringLiteral("育成費用"),
                       QStringLiteral("本年中に成熟したものの取得価額（ト）がある行を選んでください。"));
        return;
    }
    const GrowingCost& item = m_growing[std::size_t(row)];
    AssetDialog dialog(this, db_path, book_id, std::nullopt);
    dialog.name_edit->setText(item.name);
    dialog.cost_edit->setText(QString::number(item.matured));
    const int orchards = dialog.account_combo->findText(QStringLiteral("153 - 果樹・牛馬等"));
    if (orchards >= 0)
        dialog.account_combo->setCurrentIndex(orchards);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void AssetsFrame::carry_growing()
{
    const Result<int> added = carry_growing_costs(db_path, book_id, year());
    if (!added) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("育成費用を繰り越せませんでした: ") + added.error());
        return;
    }
    dialogs().info(this, QStringLiteral("育成費用"),
                   QStringLiteral("%1年から%2件を繰り越しました。").arg(year() - 1).arg(*added));
    refresh();
}

void AssetsFrame::export_csv()
{
    const auto path = dialogs().save_file(this, QStringLiteral("%1年分 減価償却費の計算をCSVエクスポート").arg(year()),
                                          QStringLiteral("csv"), csv_file_filters());
    if (!path)
        return;
    const Status written = save_depreciation_csv(*path, m_year);
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"),
                   QStringLiteral("減価償却費の計算が正常にエクスポートされました:\n") + *path);
}

void AssetsFrame::export_pdf()
{
    const auto path =
        dialogs().save_file(this, QStringLiteral("%1年分 減価償却費の計算をPDF出力").arg(year()), QStringLiteral("pdf"),
                            {{QStringLiteral("PDFファイル"), QStringLiteral("*.pdf")},
                             {QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}});
    if (!path)
        return;
    const Status written = save_depreciation_pdf(*path, m_year, book_name());
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"),
                   QStringLiteral("減価償却費の計算のPDFが正常に作成されました:\n") + *path);
}

void AssetsFrame::print_page()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("%1年分 減価償却費の計算").arg(year()));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!paint_depreciation(&printer, m_year, book_name()))
        dialogs().error(this, QStringLiteral("印刷エラー"), QStringLiteral("印刷できませんでした。"));
}
