#include "common/ui/grid_table.h"

#include "common/ui/theme.h"

#include <QAbstractItemDelegate>
#include <QClipboard>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMap>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

GridTableModel::GridTableModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)), m_cell([](int, int) { return GridCell{}; })
{
}

void GridTableModel::reset(int row_count, CellFunction cell)
{
    beginResetModel();
    m_rows = row_count;
    m_cell = std::move(cell);
    endResetModel();
}

int GridTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_headers.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_cell(index.row(), index.column()).text;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_cell(index.row(), index.column()).alignment);
    case Qt::ToolTipRole: {
        const QString tooltip = m_cell(index.row(), index.column()).tooltip;
        return tooltip.isEmpty() ? QVariant() : QVariant(tooltip);
    }
    case Qt::BackgroundRole: {
        const QColor color = m_cell(index.row(), index.column()).background;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor color = m_cell(index.row(), index.column()).foreground;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case NarrowTextRole:
        return m_cell(index.row(), index.column()).narrow_text;
    case Qt::FontRole:
        if (m_cell(index.row(), index.column()).bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    return {};
}

namespace {

// Draws a cell's narrow text in place of its text where the column is too narrow for it.
class GridTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto* view = qobject_cast<const GridTableView*>(option->widget))
            option->text = view->shown_text(index);
    }
};

} // namespace

GridTableView::GridTableView(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new GridTextDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    // Only when the columns cannot be narrowed any further (see apply_column_widths).
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The 1 px gaps between cells are grid lines in the frame's own colour.
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    const QString frame = theme::nested_frame_background.name();
    setStyleSheet(QStringLiteral("QTableView { background: %1; gridline-color: %1; border: none;"
                                 " selection-background-color: %3; selection-color: %4; }"
                                 "QHeaderView::section { background-color: %2; color: black; font-weight: bold;"
                                 " border: none; border-right: 1px solid %1; border-bottom: 1px solid %1;"
                                 " padding: 4px 2px; }")
                      .arg(frame, theme::table_header.name(), theme::table_selection.name(), theme::text.name()));
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(body_row_height());
}

GridTableView::~GridTableView()
{
    // A delegate owned by the view may watch its events (the accounts list's buttons do).
    // QWidget's destructor deletes children only after the item-view and scroll-area parts
    // are gone, and the events it sends meanwhile would reach such a filter with a view
    // that is no longer one. The delegates go first, while every part is still there.
    const auto delegates = findChildren<QAbstractItemDelegate*>(Qt::FindDirectChildrenOnly);
    for (QAbstractItemDelegate* delegate : delegates)
        delete delegate;
}

QString GridTableView::shown_text(const QModelIndex& index) const
{
    const QString narrow = index.data(GridTableModel::NarrowTextRole).toString();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (narrow.isEmpty())
        return text;
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics =
        font.isValid() ? QFontMetrics(qvariant_cast<QFont>(font).resolve(this->font())) : fontMetrics();
    return metrics.horizontalAdvance(text) <= columnWidth(index.column()) - cell_padding() ? text : narrow;
}

int GridTableView::body_row_height() const
{
    return fontMetrics().height() + 8 + 1;
}

void GridTableView::set_cells_selectable(bool selectable)
{
    setFocusPolicy(selectable ? Qt::StrongFocus : Qt::NoFocus);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(selectable ? QAbstractItemView::ExtendedSelection : QAbstractItemView::NoSelection);
}

QString GridTableView::selected_text() const
{
    if (!selectionModel() || !model())
        return {};
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    QMap<int, QMap<int, QString>> rows; // row -> column -> text
    QSet<int> columns;
    for (const QModelIndex& index : selected) {
        QString text = index.data(Qt::DisplayRole).toString();
        // A tab or a line break inside a cell would break the rows and columns apart.
        text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        rows[index.row()][index.column()] = text;
        columns.insert(index.column());
    }
    QList<int> column_order = columns.values();
    std::sort(column_order.begin(), column_order.end());
    QStringList lines;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        QStringList cells;
        for (int column : column_order)
            cells.append(row.value().value(column));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

void GridTableView::keyPressEvent(QKeyEvent* event)
{
    if (selectionMode() != QAbstractItemView::NoSelection && event->matches(QKeySequence::Copy)) {
        // The whole selection, not only the current cell as the item view would copy.
        QGuiApplication::clipboard()->setText(selected_text());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridTableView::setModel(QAbstractItemModel* model)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_model_connections))
        disconnect(connection);
    m_model_connections.clear();
    QTableView::setModel(model);
    if (model) {
        const auto changed = [this] { rows_changed(); };
        m_model_connections = {
            connect(model, &QAbstractItemModel::modelReset, this, changed),
            connect(model, &QAbstractItemModel::layoutChanged, this, changed),
            connect(model, &QAbstractItemModel::rowsInserted, this, changed),
            connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
            connect(model, &QAbstractItemModel::dataChanged, this, changed),
            connect(model, &QAbstractItemModel::headerDataChanged, this, changed),
        };
    }
    rows_changed();
}

void GridTableView::rows_changed()
{
    m_whole_text_widths.clear();
    if (!m_whole_text_columns.isEmpty())
        apply_column_widths();
}

void GridTableView::set_column_weights(const QList<int>& weights)
{
    m_weights = weights;
    apply_column_widths();
}

void GridTableView::set_column_minimum_width(int column, int width)
{
    m_minimum_widths[column] = width;
    apply_column_widths();
}

void GridTableView::set_column_preferred_width(int column, int width)
{
    m_preferred_widths[column] = width;
    apply_column_widths();
}

void GridTableView::set_whole_text_columns(const QList<int>& columns)
{
    m_whole_text_columns = columns;
    m_whole_text_widths.clear();
    apply_column_widths();
}

void GridTableView::set_column_sample_text(int column, const QString& sample)
{
    m_sample_texts[column] = sample;
    apply_column_widths();
}

void GridTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    apply_column_widths();
}

void GridTableView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(body_row_height());
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_whole_text_widths.clear();
        apply_column_widths();
    }
}

int GridTableView::whole_text_width(int column) const
{
    if (const auto known = m_whole_text_widths.constFind(column); known != m_whole_text_widths.cend())
        return *known;
    int widest = column < horizontalHeader()->count() ? horizontalHeader()->sectionSizeHint(column) : 0;
    if (QAbstractItemModel* rows = model(); rows && column < rows->columnCount()) {
        const int padding = cell_padding();
        const QFontMetrics plain = fontMetrics();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant font = index.data(Qt::FontRole);
            const int advance =
                font.isValid() ? QFontMetrics(qvariant_cast<QFont>(font).resolve(this->font())).horizontalAdvance(text)
                               : plain.horizontalAdvance(text);
            widest = qMax(widest, advance + padding);
        }
    }
    m_whole_text_widths.insert(column, widest);
    return widest;
}

int GridTableView::cell_padding() const
{
    // The delegate keeps this margin on either side of the text, inside the cell the grid
    // line leaves; one pixel more for the rounding of the text's own layout.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return 2 * margin + (showGrid() ? 1 : 0) + 1;
}

GridTableView::ColumnBounds GridTableView::column_bounds() const
{
    // A name column that gives way still shows its heading and a few characters (in bold,
    // as totals are), so that a name can be told from another.
    QFont bold = font();
    bold.setBold(true);
    const int few_characters = QFontMetrics(bold).horizontalAdvance(QString(5, QChar(0x56FD))) + cell_padding();
    ColumnBounds bounds;
    for (int column = 0; column < m_weights.size(); ++column) {
        int least = qMax(m_minimum_widths.value(column, 0), horizontalHeader()->minimumSectionSize());
        if (m_whole_text_columns.contains(column))
            least = qMax(least, whole_text_width(column));
        if (const auto sample = m_sample_texts.constFind(column); sample != m_sample_texts.cend()) {
            const int heading = column < horizontalHeader()->count() ? horizontalHeader()->sectionSizeHint(column) : 0;
            least = qMax(least, qMax(heading, fontMetrics().horizontalAdvance(*sample) + cell_padding()));
        }
        int want = least;
        if (const auto preferred = m_preferred_widths.constFind(column); preferred != m_preferred_widths.cend()) {
            want = qMax(least, *preferred);
            const int heading = column < horizontalHeader()->count() ? horizontalHeader()->sectionSizeHint(column) : 0;
            least = qMax(least, qMin(qMax(heading, few_characters), want));
        }
        bounds.narrowest.append(least);
        bounds.wanted.append(want);
    }
    return bounds;
}

int GridTableView::wanted_width() const
{
    const ColumnBounds bounds = column_bounds();
    int sum = 0;
    for (int width : bounds.wanted)
        sum += width;
    return sum;
}

void GridTableView::apply_column_widths()
{
    if (m_weights.isEmpty())
        return;
    int total = 0;
    for (int weight : m_weights)
        total += weight;
    if (total <= 0)
        return;
    const int count = int(m_weights.size());
    const ColumnBounds bounds = column_bounds();
    const QList<int>& narrowest = bounds.narrowest;
    const QList<int>& wanted = bounds.wanted;
    int narrowest_sum = 0;
    int wanted_sum = 0;
    for (int column = 0; column < count; ++column) {
        narrowest_sum += narrowest.at(column);
        wanted_sum += wanted.at(column);
    }
    int width = viewport()->width();
    if (wanted_sum > width) {
        // No room for the weights: every column at its narrowest, and what is left goes to
        // the columns that wanted more, in proportion to how much more; nothing left, the
        // row runs past the view and the table scrolls.
        const int room = qMax(width - narrowest_sum, 0);
        const int short_by = wanted_sum - narrowest_sum;
        int last_growing = -1;
        for (int column = 0; column < count; ++column)
            if (wanted.at(column) > narrowest.at(column))
                last_growing = column;
        int given = 0;
        for (int column = 0; column < count; ++column) {
            int extra = short_by > 0 ? int(qint64(room) * (wanted.at(column) - narrowest.at(column)) / short_by) : 0;
            if (column == last_growing)
                extra = room - given;
            given += extra;
            setColumnWidth(column, narrowest.at(column) + extra);
        }
        return;
    }
    // A column whose share would fall below what it wants is held there and steps out;
    // the others share what is left by weight, until no share is too small.
    QList<bool> held(count, false);
    bool changed = true;
    while (changed && total > 0) {
        changed = false;
        for (int column = 0; column < count; ++column) {
            const int minimum = wanted.at(column);
            if (held.at(column) || minimum <= width * m_weights.at(column) / total)
                continue;
            held[column] = true;
            width -= minimum;
            total -= m_weights.at(column);
            changed = true;
        }
    }
    int last_shared = -1;
    for (int column = 0; column < count; ++column)
        if (!held.at(column))
            last_shared = column;
    int used = 0;
    for (int column = 0; column < count; ++column) {
        if (held.at(column)) {
            setColumnWidth(column, wanted.at(column));
            continue;
        }
        // The last shared column takes the rounding remainder so the row fills the width exactly.
        const int share = total > 0 ? width * m_weights.at(column) / total : 0;
        const int size = column == last_shared ? width - used : share;
        setColumnWidth(column, qMax(size, 1));
        used += size;
    }
}
