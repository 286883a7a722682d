#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTableView>

#include <functional>

// One body cell of a grid table as the model reports it.
struct GridCell {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor background; // invalid: transparent (the frame shows through)
    QColor foreground; // invalid: the default text colour
    bool bold = false;
    QString tooltip; // empty: none
    // Shown in place of `text` where the column is too narrow for it, e.g. a name without
    // its code (empty: `text`, cut short). Copying and the screen reader keep `text`.
    QString narrow_text;
};

// A read-only table model whose cells are computed on demand from the screen's own
// data, so a table of a million rows costs no more to open than one of ten.
class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CellFunction = std::function<GridCell(int row, int column)>;
    // GridCell::narrow_text.
    static constexpr int NarrowTextRole = Qt::UserRole + 1;

    explicit GridTableModel(QStringList headers, QObject* parent = nullptr);

    // Replaces the rows: `row_count` rows whose cells `cell` computes.
    void reset(int row_count, CellFunction cell);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The cell as computed (tests and delegates).
    GridCell cell(int row, int column) const { return m_cell(row, column); }

private:
    QStringList m_headers;
    int m_rows = 0;
    CellFunction m_cell;
};

// The grid-table look over a model: header "#B0C4DE" bold black centred, 1 px gaps,
// 4 px vertical cell padding, columns stretched by weight, no editing.
class GridTableView : public QTableView {
    Q_OBJECT
public:
    explicit GridTableView(QWidget* parent = nullptr);
    // Deletes the delegates it owns while it is still a whole view (see the definition).
    ~GridTableView() override;

    // Also follows the model's rows, for the columns whose text is shown whole.
    void setModel(QAbstractItemModel* model) override;

    // Column widths follow these weights as the view resizes.
    void set_column_weights(const QList<int>& weights);
    const QList<int>& column_weights() const { return m_weights; }
    // A column that never gets narrower than `width` (for cells holding buttons); when
    // its share would be smaller, the other columns share the rest by their weights.
    void set_column_minimum_width(int column, int width);
    // A column (of names) that would like at least `width`, as long as the row has room for
    // it; when it has not, the column gives up width, down to its heading and a few
    // characters, before any other column does. Its cells are then elided (give them
    // tooltips that show them whole).
    void set_column_preferred_width(int column, int width);
    // Columns (of figures) that are never narrower than their widest text, heading included,
    // so that no figure is ever cut short. When the row cannot hold them and the others at
    // their narrowest, the table scrolls sideways. Every row is measured whenever the rows
    // change, so these are for tables of a few hundred rows, not of a million.
    void set_whole_text_columns(const QList<int>& columns);
    // A column (of numbers, in a table too long to measure) that is never narrower than its
    // heading and `sample` shown whole; give the widest number the column can hold.
    void set_column_sample_text(int column, const QString& sample);
    // The width `column` needs to show its heading and every cell's text whole.
    int whole_text_width(int column) const;
    // The row's width when every column has the width it asks for (its weight aside).
    int wanted_width() const;

    // The text the cell at `index` shows: its text, or its narrow text (when it has one)
    // where the column is too narrow for the text.
    QString shown_text(const QModelIndex& index) const;

    // Row height for the current font: text height plus 4 px above and below plus the gap.
    int body_row_height() const;

    // Lets the cells take the focus and be selected (mouse, Shift+arrows, Ctrl+A) and copied
    // with Ctrl+C. Off by default: the accounts list's rows are buttons, not text to copy.
    void set_cells_selectable(bool selectable);
    // The selected cells as shown, tab-separated, one line per row that has a selected
    // cell, rows in order separated by line feeds. A cell between selected ones in the same
    // columns but not selected itself stays empty, so columns keep their places.
    QString selected_text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct ColumnBounds {
        QList<int> narrowest; // below these the table scrolls sideways
        QList<int> wanted;    // what the columns ask for while the row has room
    };
    ColumnBounds column_bounds() const;
    int cell_padding() const;
    void apply_column_widths();
    void rows_changed();

    QList<int> m_weights;
    QHash<int, int> m_minimum_widths;
    QHash<int, int> m_preferred_widths;
    QList<int> m_whole_text_columns;
    QHash<int, QString> m_sample_texts;
    mutable QHash<int, int> m_whole_text_widths; // measured; emptied when the rows or the font change
    QList<QMetaObject::Connection> m_model_connections;
};
