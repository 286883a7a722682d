#include "app/ui/tooltip.h"

#include <QEvent>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWidget>

Tooltip::Tooltip(QWidget* target, const QString& hint) : QObject(target), widget(target), text(hint)
{
    widget->installEventFilter(this);
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget) {
        if (event->type() == QEvent::Enter)
            show_tooltip();
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            hide_tooltip();
    }
    return QObject::eventFilter(watched, event);
}

void Tooltip::show_tooltip()
{
    hide_tooltip();
    const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
    const int x = corner.x() + 5;
    const int y = corner.y() + 25;

    auto* window = new QWidget(widget, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setGeometry(x, y, 1, 1);

    auto* label = new QLabel(text, window);
    label->setObjectName(QStringLiteral("tooltip_label"));
    label->setStyleSheet(QStringLiteral("QLabel { background-color: #444444; color: white; border-radius: 5px;"
                                        " padding: 3px 5px; }"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignHCenter);

    // The label's size is read before the window is drawn.
    const QSize label_size = label->sizeHint();
    window->setGeometry(x, y, label_size.width() + 300, label_size.height() + 40);
    // Only the label shows: the rest of the window is masked out, so the hint does not
    // lay an empty box over the screen below it.
    layout->activate();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(label->geometry()), 5, 5);
    window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    window->show();
    tooltip_window = window;
}

void Tooltip::hide_tooltip()
{
    if (tooltip_window)
        delete tooltip_window.data();
    tooltip_window = nullptr;
}
