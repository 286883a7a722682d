#pragma once

#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Paints the operations cell of the accounts list: "編集" and the destructive "削除", 40 x 24 px
// each, side by side against the cell's east edge (2 px above and below, 5 px left and right,
// 5 px between them), and turns clicks on them into edit_clicked / delete_clicked for the
// row. Painting the buttons rather than placing widgets keeps a list of any length cheap.
// Keyboard: Return or Enter edits the current row, Delete deletes it.
class AccountActionsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Button { None, Edit, Delete };

    static constexpr int button_width = 40;
    static constexpr int button_height = 24;
    static constexpr int padding_x = 5;
    static constexpr int padding_y = 2;
    static constexpr int button_gap = 5;

    // Watches `view` and its viewport for the pointer and the keys; the view owns the delegate.
    explicit AccountActionsDelegate(QAbstractItemView* view);

    // The buttons' rectangles inside an operations cell's rectangle.
    static QRect edit_button_rect(const QRect& cell);
    static QRect delete_button_rect(const QRect& cell);
    static Button button_at(const QRect& cell, const QPoint& point);
    // The row height the buttons need: their height, the padding above and below and the 1 px gap.
    static int minimum_row_height() { return button_height + 2 * padding_y + 1; }
    // The cell width the buttons need: both, the gap between them, the padding and the 1 px gap.
    static int minimum_cell_width() { return 2 * button_width + button_gap + 2 * padding_x + 1; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The button the pointer is over (None when it is over neither), and its row.
    Button hovered_button() const { return m_hovered; }
    int hovered_row() const { return m_hovered_index.isValid() ? m_hovered_index.row() : -1; }

signals:
    void edit_clicked(int row);
    void delete_clicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button under a viewport point, and its cell.
    Button hit(const QPoint& point, QModelIndex* index) const;
    void set_hovered(const QModelIndex& index, Button button);
    void paint_button(QPainter* painter, const QRect& rect, const QString& text, const QColor& background,
                      const QFont& font) const;

    QAbstractItemView* m_view;
    // Kept rather than asked for: the filter compares against it without calling the view.
    QObject* m_viewport;
    QPersistentModelIndex m_hovered_index;
    Button m_hovered = Button::None;
    QPersistentModelIndex m_pressed_index;
    Button m_pressed = Button::None;
};
