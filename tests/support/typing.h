#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

// Types the text key by key into `field`; characters beyond ASCII (Japanese, full-width
// digits) arrive as key events that carry their text.
inline void type_keys(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Presses a key where the keyboard sends it: to the drop-down list shown under a field
// (which holds the keyboard while open), else to the focused widget.
inline void press_key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* to = QApplication::activePopupWidget();
    if (!to)
        to = QApplication::focusWidget();
    QTest::keyClick(to, key, modifiers);
}

// Ends typing in a field the way `how` names: "Return", "Enter" (the keypad's), "Tab",
// "Down, Return" (onto the first offered item, then Return), "click first" (a click on the
// first offered item), "focus elsewhere" (the focus
// moves to `elsewhere`), or "nothing" (the next action follows straight away).
inline void end_typing(const QString& how, QWidget* elsewhere)
{
    if (how == QLatin1String("Return")) {
        press_key(Qt::Key_Return);
    } else if (how == QLatin1String("Enter")) {
        press_key(Qt::Key_Enter, Qt::KeypadModifier);
    } else if (how == QLatin1String("Tab")) {
        press_key(Qt::Key_Tab);
    } else if (how == QLatin1String("Down, Return")) {
        press_key(Qt::Key_Down);
        press_key(Qt::Key_Return);
    } else if (how == QLatin1String("click first")) {
        auto* list = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
        QVERIFY(list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 0)).center());
    } else if (how == QLatin1String("focus elsewhere")) {
        elsewhere->setFocus();
    } else {
        QVERIFY2(how == QLatin1String("nothing"), qPrintable(how));
    }
    // What the key sets off later, as the event loop would (a table commits its cell editor
    // after Return).
    QCoreApplication::processEvents();
}
