#pragma once

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

// Turns the mouse wheel by `notches` (positive: away from the user, up) with the pointer at
// the middle of `widget`, delivered as the window system delivers it: to the innermost
// widget under the pointer, giving the focus to a widget that takes it from the wheel, and
// passed on to the parents while no widget accepts it.
inline void turn_wheel(QWidget* widget, int notches)
{
    const QPoint middle = widget->rect().center();
    QWidget* target = widget->childAt(middle);
    if (!target)
        target = widget;
    const QPointF at = target->mapFrom(widget, QPointF(middle));
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}
