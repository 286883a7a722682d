#include "accounts/ui/account_actions_delegate.h"

#include "common/ui/theme.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor destructive{QStringLiteral("red")};
const QColor destructive_hover{QStringLiteral("darkred")};

} // namespace

AccountActionsDelegate::AccountActionsDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view), m_viewport(view->viewport())
{
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
}

QRect AccountActionsDelegate::delete_button_rect(const QRect& cell)
{
    const int top = cell.top() + qMax(padding_y, (cell.height() - button_height) / 2);
    return QRect(cell.right() + 1 - padding_x - button_width, top, button_width, button_height);
}

QRect AccountActionsDelegate::edit_button_rect(const QRect& cell)
{
    const QRect delete_rect = delete_button_rect(cell);
    return delete_rect.translated(-(button_width + button_gap), 0);
}

AccountActionsDelegate::Button AccountActionsDelegate::button_at(const QRect& cell, const QPoint& point)
{
    if (edit_button_rect(cell).contains(point))
        return Button::Edit;
    if (delete_button_rect(cell).contains(point))
        return Button::Delete;
    return Button::None;
}

void AccountActionsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    painter->save();
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>())
        painter->fillRect(option.rect, background.value<QColor>());

    const bool hovered_row = m_hovered_index.isValid() && m_hovered_index == index;
    const QColor edit_colour = hovered_row && m_hovered == Button::Edit ? theme::button_hover : theme::button;
    const QColor delete_colour = hovered_row && m_hovered == Button::Delete ? destructive_hover : destructive;
    paint_button(painter, edit_button_rect(option.rect), QStringLiteral("編集"), edit_colour, option.font);
    paint_button(painter, delete_button_rect(option.rect), QStringLiteral("削除"), delete_colour, option.font);

    if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
        // The keyboard's row: Return edits it, Delete deletes it.
        QStyleOptionFocusRect focus;
        focus.initFrom(m_view);
        focus.rect = option.rect.adjusted(1, 1, -1, -1);
        focus.backgroundColor = option.palette.color(QPalette::Base);
        m_view->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_view);
    }
    painter->restore();
}

void AccountActionsDelegate::paint_button(QPainter* painter, const QRect& rect, const QString& text,
                                          const QColor& background, const QFont& font) const
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), theme::corner_radius, theme::corner_radius);
    painter->fillPath(path, background);
    painter->setFont(font);
    painter->setPen(theme::button_text);
    painter->drawText(rect, Qt::AlignCenter, text);
}

QSize AccountActionsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(qMax(size.width(), 2 * button_width + button_gap + 2 * padding_x));
    size.setHeight(qMax(size.height(), minimum_row_height()));
    return size;
}

AccountActionsDelegate::Button AccountActionsDelegate::hit(const QPoint& point, QModelIndex* index) const
{
    const QModelIndex at = m_view->indexAt(point);
    if (!at.isValid() || m_view->itemDelegateForColumn(at.column()) != this)
        return Button::None;
    *index = at;
    return button_at(m_view->visualRect(at), point);
}

void AccountActionsDelegate::set_hovered(const QModelIndex& index, Button button)
{
    if (QPersistentModelIndex(index) == m_hovered_index && button == m_hovered)
        return;
    if (m_hovered_index.isValid())
        m_view->update(m_hovered_index);
    m_hovered_index = button == Button::None ? QPersistentModelIndex() : QPersistentModelIndex(index);
    m_hovered = button;
    if (m_hovered_index.isValid())
        m_view->update(m_hovered_index);
}

bool AccountActionsDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid() || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit edit_clicked(current.row());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            emit delete_clicked(current.row());
            return true;
        }
        return false;
    }
    if (watched != m_viewport)
        return false;

    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QModelIndex index;
        const Button button = hit(mouse->position().toPoint(), &index);
        set_hovered(index, button);
        return false;
    }
    case QEvent::Leave:
        set_hovered({}, Button::None);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QModelIndex index;
        const Button button = hit(mouse->position().toPoint(), &index);
        if (mouse->button() != Qt::LeftButton || button == Button::None)
            return false;
        m_pressed_index = index;
        m_pressed = button;
        // The row becomes the keyboard's row, as a click elsewhere in it would make it.
        m_view->setCurrentIndex(index);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || m_pressed == Button::None)
            return false;
        QModelIndex index;
        const Button button = hit(mouse->position().toPoint(), &index);
        const Button pressed = m_pressed;
        const bool same = m_pressed_index.isValid() && QPersistentModelIndex(index) == m_pressed_index;
        m_pressed = Button::None;
        m_pressed_index = QPersistentModelIndex();
        // Like a button: it acts when released over the button it was pressed on.
        if (same && button == pressed) {
            if (button == Button::Edit)
                emit edit_clicked(index.row());
            else
                emit delete_clicked(index.row());
        }
        return true;
    }
    default:
        return false;
    }
}
