#include "common/ui/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace {

bool is_chooser(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// Combo boxes and spin boxes take the focus from the wheel by default; a chooser the pointer
// merely passes over must not count as the one the user is working in.
void keep_focus_from_wheel(QWidget* chooser)
{
    if (chooser->focusPolicy() == Qt::WheelFocus)
        chooser->setFocusPolicy(Qt::StrongFocus);
}

// An ignored wheel event that a filter has taken goes on to the parent widget, as one the
// chooser did not want would.
bool pass_on(QEvent* event)
{
    event->ignore();
    return true;
}

class WheelGuard : public QObject {
public:
    WheelGuard(QObject* parent, bool always) : QObject(parent), m_always(always) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish: // every widget, before it is first shown
            if (is_chooser(watched))
                keep_focus_from_wheel(static_cast<QWidget*>(watched));
            return false;
        case QEvent::Wheel:
            if (!is_chooser(watched))
                return false;
            keep_focus_from_wheel(static_cast<QWidget*>(watched));
            if (m_always || !static_cast<QWidget*>(watched)->hasFocus())
                return pass_on(event);
            return false;
        default:
            return false;
        }
    }

private:
    bool m_always;
};

} // namespace

void install_wheel_guard(QApplication& app)
{
    // One guard per application, however often it is installed.
    const QString name = QStringLiteral("wheel_guard");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* guard = new WheelGuard(&app, false);
    guard->setObjectName(name);
    app.installEventFilter(guard);
    // Choosers that already exist (none, when installed before the first window).
    for (QWidget* widget : QApplication::allWidgets()) {
        if (is_chooser(widget))
            keep_focus_from_wheel(widget);
    }
}

void keep_from_wheel(QWidget* chooser)
{
    keep_focus_from_wheel(chooser);
    chooser->installEventFilter(new WheelGuard(chooser, true));
}
