#include "common/ui/editor_window.h"

#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

EditorWindow::EditorWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
}

void EditorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing places the window and the focus; later ones (a minimised
    // window restored) leave both where the user put them.
    if (m_placed || event->spontaneous())
        return;
    m_placed = true;
    centre_over_parent();
    if (m_first_field)
        m_first_field->setFocus(Qt::ActiveWindowFocusReason);
}

void EditorWindow::keyPressEvent(QKeyEvent* event)
{
    // Fields leave Esc to their window, as they do in a dialog; an open drop-down list or
    // calendar is a window of its own and takes the Esc that closes it first.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorWindow::centre_over_parent()
{
    const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr;
    QRect frame = frameGeometry();
    QScreen* screen = nullptr;
    if (anchor) {
        frame.moveCenter(anchor->frameGeometry().center());
        screen = anchor->screen();
    } else {
        screen = this->screen();
        if (screen)
            frame.moveCenter(screen->availableGeometry().center());
    }
    // The title bar stays on the screen, however large the window or wherever its parent.
    if (screen) {
        const QRect available = screen->availableGeometry();
        frame.moveLeft(qMax(available.left(), qMin(frame.left(), available.right() - frame.width() + 1)));
        frame.moveTop(qMax(available.top(), qMin(frame.top(), available.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}
