/*
 * Drives the date field, themed buttons, wheel handling, the grid table and the screen skeleton
 * with simulated keys, clicks and wheel turns, then compares what a user would see: text, pixels,
 * column widths, clipboard and scroll bars. A slot ending in _data fills a table, and QTest runs
 * the slot of the same name without that ending once per row; QFETCH reads a column and QTEST
 * compares a result with one. Tests build their own widgets, so what they share is the application
 * with its theme and clipboard, and the fixed day. Where focus or geometry matters, the window is
 * shown or activated before anything is measured.
 */
#include "common/ui/date_picker_field.h"
#include "common/ui/grid_table.h"
#include "common/ui/screen_skeleton.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "support/fixed_today.h"
#include "support/grid_fit.h"
#include "support/wheel.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

Q_DECLARE_METATYPE(std::optional<QDate>)

class TestCommonWidgets : public QObject {
    Q_OBJECT

    // Defaults that start on today are checked against this day, not the machine's.
    FixedToday fixed_today{QDate(2026, 2, 14)};

private slots:
    // QTest runs this once before the other slots. The colour checks further down compare grabbed
    // pixels with the theme's constants, so they need the theme in place first.
    void initTestCase() { theme::apply(*qApp); }

    // Each row serves two checks in date_parse: what parse returns, and what the field shows after
    // editing ends.
    void date_parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised"); // empty: not a date

        QTest::newRow("canonical") << "2025-04-01"
                                   << "2025-04-01";
        QTest::newRow("one-digit month and day") << "2025-4-1"
                                                 << "2025-04-01";
        QTest::newRow("slashes") << "2025/12/31"
                                 << "2025-12-31";
        // The hyphens are full-width as well as the digits, so both have to be recognised for this
        // row to give the plain ASCII form.
        QTest::newRow("full-width digits") << QString::fromUtf8("２０２５－０４－０１") << "2025-04-01";
        // This leap day is valid and must survive the trimming; the next row has the same day in a
        // year without one, so the calendar is checked and not just the range 1 to 31.
        QTest::newRow("blanks around") << "  2024-02-29 "
                                       << "2024-02-29";
        QTest::newRow("not a leap year") << "2025-02-29"
                                         << "";
        QTest::newRow("month 13") << "2025-13-01"
                                  << "";
        QTest::newRow("day 0") << "2025-01-00"
                               << "";
        // The year needs four digits, while month and day may have one or two. The next row shows
        // the upper limit: three digits fail even though 004 would read as April.
        QTest::newRow("two-digit year") << "25-04-01"
                                        << "";
        QTest::newRow("three-digit month") << "2025-004-01"
                                           << "";
        QTest::newRow("missing day") << "2025-04"
                                     << "";
        QTest::newRow("trailing separator") << "2025-04-01-"
                                            << "";
        QTest::newRow("letters") << "April 1"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void date_parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        // The result is an optional, so rejected text gives no value rather than an invalid date.
        const auto parsed = DatePickerField::parse(text);
        QCOMPARE(parsed.has_value(), !normalised.isEmpty());
        if (parsed)
            QCOMPARE(DatePickerField::format(*parsed), normalised);

        // Leaving the field rewrites a date and leaves anything else as typed.
        DatePickerField field;
        field.set_text(text);
        // The signal is emitted by hand because the field is never shown and so cannot lose focus
        // here. With the text 2025-4-1 the box must then read 2025-04-01, while 25-04-01 must stay
        // exactly as typed.
        emit field.line_edit()->editingFinished();
        QCOMPARE(field.text(), normalised.isEmpty() ? text : normalised);
    }

    // A new field holds the current day, which fixed_today pins to 2026-02-14. Emptying the box
    // must give no date at all, not a return to today.
    void date_field_starts_today_and_can_be_emptied()
    {
        DatePickerField field;
        QCOMPARE(field.text(), today().toString("yyyy-MM-dd"));
        QCOMPARE(field.date(), std::optional<QDate>(today()));
        field.line_edit()->clear();
        QCOMPARE(field.text(), QString());
        QVERIFY(!field.date().has_value());
        // A year below 1000 shows that the year is padded to four digits: 812 becomes 0812, which
        // keeps the text in the shape parse accepts.
        field.set_date(QDate(812, 3, 4));
        QCOMPARE(field.text(), QStringLiteral("0812-03-04"));
    }

    void field_font_reaches_the_text_box()
    {
        DatePickerField field;
        // Taken before the font changes, so the later comparison proves that the minimum width is
        // worked out again for the new font and not just once at construction.
        const int narrow = field.line_edit()->minimumWidth();
        QFont font = QApplication::font();
        font.setPixelSize(16);
        field.setFont(font);
        QCOMPARE(field.line_edit()->font().pixelSize(), 16);
        QVERIFY(field.line_edit()->minimumWidth() > narrow);
        // Growing is not enough: a complete ten-character date must fit in the box at the new
        // size.
        QVERIFY(field.line_edit()->minimumWidth()
                >= QFontMetrics(field.line_edit()->font()).horizontalAdvance(QStringLiteral("2026-12-16")));
    }

    void calendar_picks_a_date()
    {
        DatePickerField field;
        field.set_text("2025-04-01");
        field.show();
        field.show_calendar();
        // Searching among the field's children also shows that the calendar belongs to the field,
        // so it is destroyed with it.
        auto* calendar = field.findChild<QCalendarWidget*>();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate(2025, 4, 1));
        QCOMPARE(calendar->locale().language(), QLocale::Japanese);
        // Stands in for a click on a day cell. The field's handler must both write the date and
        // hide the calendar, and it must have done so by the time emit returns, since no events
        // are processed before the checks.
        emit calendar->clicked(QDate(2025, 5, 9));
        QCOMPARE(field.text(), QStringLiteral("2025-05-09"));
        QVERIFY(!calendar->isVisible());
    }

    // The calendar from the keyboard: arrows move the day (across months, the heading
    // following), Return or Enter picks it and closes, Esc closes and changes nothing.
    void calendar_from_the_keyboard_data()
    {
        // The last key of each list is the one that closes the calendar; those before it just move
        // the highlighted day from 2026-12-16.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("heading"); // before the last key
        QTest::addColumn<QString>("text");

        const int right = Qt::Key_Right, left = Qt::Key_Left, down = Qt::Key_Down, up = Qt::Key_Up;
        QTest::newRow("right, Return") << QList<int>{right, Qt::Key_Return} << "2026年12月"
                                       << "2026-12-17";
        // Down moves one week, from the 16th to the 23rd.
        QTest::newRow("down, keypad Enter") << QList<int>{down, Qt::Key_Enter} << "2026年12月"
                                            << "2026-12-23";
        // Three weeks up from 16 December pass the 9th and the 2nd and reach 25 November; one day
        // left gives the 24th. The heading must already name November before Return is pressed.
        QTest::newRow("into the month before") << QList<int>{up, up, up, left, Qt::Key_Return} << "2026年11月"
                                               << "2026-11-24";
        // Three weeks down pass 23 and 30 December and land on 6 January, so both month and year
        // of the heading change.
        QTest::newRow("into the next year") << QList<int>{down, down, down, Qt::Key_Return} << "2027年1月"
                                            << "2027-01-06";
        // The highlight reaches the 18th, but Esc must leave the text at the 16th: moving about in
        // the calendar does not write to the field.
        QTest::newRow("Esc") << QList<int>{right, right, Qt::Key_Escape} << "2026年12月"
                             << "2026-12-16";
    }

    void calendar_from_the_keyboard()
    {
        QFETCH(QList<int>, keys);
        DatePickerField field;
        field.set_text("2026-12-16");
        field.show();
        // Opens the calendar as a user would, by the button, so that the focus the keys depend on
        // is set by the same path.
        QTest::mouseClick(field.drop_down_button(), Qt::LeftButton);
        QCalendarWidget* calendar = field.calendar();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(field.calendar_heading()->text(), QStringLiteral("2026年12月"));
        // Keys must go to the widget inside the calendar that holds its focus, since that is where
        // real key presses would arrive.
        QWidget* days = calendar->focusWidget();
        QVERIFY(days);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The heading is compared just before the closing key, while the calendar is still
            // open and all the moves have been made.
            if (i == keys.size() - 1)
                QTEST(field.calendar_heading()->text(), "heading");
            // A real Enter on the keypad arrives with the keypad modifier, so the simulated one
            // carries it too.
            QTest::keyClick(days, Qt::Key(keys.at(i)),
                            keys.at(i) == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QTEST(field.text(), "text");
        QVERIFY(!calendar->isVisible());
    }

    // Weeks start on Sunday and the day names read in Japanese.
    void calendar_weekdays_start_on_sunday()
    {
        DatePickerField field;
        field.set_text("2026-12-16");
        field.show();
        field.show_calendar();
        // Reads the model behind the calendar's inner view: row 0 holds the day names and the
        // weeks follow from row 1.
        const QAbstractItemModel* model = field.calendar()->findChild<QAbstractItemView*>()->model();
        QStringList names;
        // Going through all columns also catches an extra one: a column of week numbers would add
        // to the seven expected names.
        for (int column = 0; column < model->columnCount(); ++column)
            names.append(model->index(0, column).data().toString());
        QCOMPARE(names.join(u' '), QStringLiteral("日 月 火 水 木 金 土"));
        QCOMPARE(field.calendar()->firstDayOfWeek(), Qt::Sunday);
        // The first week of December 2026 begins with Sunday 29 November.
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("29"));
    }

    // A disabled button is grey whatever its role, so it never looks ready to press; an
    // enabled one keeps its role's colour.
    void disabled_buttons_look_disabled_data()
    {
        // The role is a plain word that the test turns into a call of the matching theme function;
        // an empty role leaves the button with the look the theme gives it by default.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QColor>("enabled");
        QTest::newRow("normal") << "" << theme::button;
        QTest::newRow("destructive") << "destructive" << QColor("red");
        QTest::newRow("book file") << "book_file" << QColor("#1f538d");
    }

    void disabled_buttons_look_disabled()
    {
        QFETCH(QString, role);
        QFETCH(QColor, enabled);
        QWidget window;
        auto* layout = new QGridLayout(&window);
        auto* button = new QPushButton(QStringLiteral("保存"));
        layout->addWidget(button);
        if (role == "destructive")
            theme::make_destructive(button);
        else if (role == "book_file")
            theme::make_book_file_button(button);
        // Shown before sampling so that the layout has given the button its size; the sample point
        // below is taken from its height.
        window.show();
        // Inside the rounded corners, left of the text.
        const QPoint inside(theme::corner_radius + 2, button->height() / 2);
        // The same pixel is read before and after disabling, so a role colour that stayed in force
        // on a disabled button would show up in the second reading.
        QCOMPARE(button->grab().toImage().pixelColor(inside), enabled);
        button->setEnabled(false);
        QCOMPARE(button->grab().toImage().pixelColor(inside), theme::button_disabled);
        // The sampled pixel holds background only, so the text colour is checked through the
        // palette.
        QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText), theme::button_disabled_text);
    }

    // Return or Enter on a focused push button presses it once, as Space does.
    void return_presses_the_focused_button_data()
    {
        // Keys and modifiers travel through the table as plain int and are turned back into Qt
        // types at the key click.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("clicks");

        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true << 1;
        // Guards the built-in behaviour: handling Return must not make Space press twice or stop
        // it working.
        QTest::newRow("Space as before") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << true << 1;
        // With Ctrl held the key is a different command, so it must not press the button.
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << true << 0;
        QTest::newRow("disabled") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true << 0;
        // Return typed in the line edit must not reach the button, although both sit in the same
        // window.
        QTest::newRow("another widget focused") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false << 0;
    }

    void return_presses_the_focused_button()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        // Applying the theme twice must not press a button twice.
        theme::apply(*qApp);
        QWidget window;
        auto* layout = new QGridLayout(&window);
        auto* edit = new QLineEdit;
        auto* button = new QPushButton(QStringLiteral("保存"));
        layout->addWidget(edit);
        layout->addWidget(button);
        window.show();
        // Focus takes effect in an active window, so the window is activated before setFocus is
        // called.
        QApplication::setActiveWindow(&window);
        // Counting, rather than noting that a click happened, is what reveals a double press after
        // the second theme::apply.
        int clicks = 0;
        connect(button, &QPushButton::clicked, &window, [&clicks] { ++clicks; });
        button->setEnabled(enabled);
        // The cast gives both branches a common type; a QPushButton pointer and a QLineEdit
        // pointer have none of their own. In the disabled row the button cannot take focus, so the
        // key is sent straight to it.
        QWidget* target = focused ? static_cast<QWidget*>(button) : edit;
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(clicks, "clicks");
    }

    // The wheel over a chooser the user is not working in scrolls the form that holds it and
    // leaves the chooser's value alone; once the user has clicked or tabbed into it, the wheel
    // steps it as usual.
    void wheel_changes_only_the_focused_chooser_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("changes");
        // Five kinds with two focus states give ten rows. In each the expected change equals the
        // focus state.
        for (const char* kind : {"combo box", "editable combo box", "spin box", "date box", "decimal box"}) {
            QTest::addRow("%s, focus elsewhere", kind) << QString::fromLatin1(kind) << false << false;
            QTest::addRow("%s, focused", kind) << QString::fromLatin1(kind) << true << true;
        }
    }

    void wheel_changes_only_the_focused_chooser()
    {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        QFETCH(bool, changes);
        QWidget* chooser = nullptr;
        // Reads the chooser's value as text, so one comparison serves all the widget types below.
        std::function<QString()> value;
        if (kind.contains(QLatin1String("combo"))) {
            auto* combo = new QComboBox;
            combo->addItems(
                {QStringLiteral("101 - 現金"), QStringLiteral("102 - 普通預金"), QStringLiteral("103 - 当座預金")});
            combo->setEditable(kind.startsWith(QLatin1String("editable")));
            // Starts on the middle of three items, so a step in either direction is possible. At
            // an end of the list, a wheel turn could leave the value alone for the wrong reason.
            combo->setCurrentIndex(1);
            value = [combo] { return combo->currentText(); };
            chooser = combo;
        } else if (kind == QLatin1String("spin box")) {
            auto* spin = new QSpinBox;
            spin->setRange(0, 100);
            // Midway in the range for the same reason as the combo box's middle item.
            spin->setValue(50);
            value = [spin] { return QString::number(spin->value()); };
            chooser = spin;
        } else if (kind == QLatin1String("date box")) {
            auto* date = new QDateEdit(QDate(2025, 6, 15));
            value = [date] { return date->date().toString(Qt::ISODate); };
            chooser = date;
        } else {
            auto* decimal = new QDoubleSpinBox;
            // Within the default range of 0 to 99.99, with room to step both ways.
            decimal->setValue(50);
            value = [decimal] { return QString::number(decimal->value()); };
            chooser = decimal;
        }
        // A form taller than its scroll area, the chooser near its top.
        QScrollArea area;
        area.resize(320, 200);
        auto* form = new QWidget;
        auto* layout = new QVBoxLayout(form);
        auto* other = new QLineEdit;
        layout->addWidget(other);
        layout->addWidget(chooser);
        // Makes the form far taller than the 200-pixel area, so the scroll bar has somewhere to go
        // when the wheel is passed on.
        layout->addSpacing(1000);
        area.setWidget(form);
        area.show();
        QApplication::setActiveWindow(&area);
        // Without an active window the focus set next might not take hold, and the focused rows
        // would then behave like the others.
        QVERIFY(QTest::qWaitForWindowActive(&area));
        (focused ? chooser : other)->setFocus();
        const QString before = value();

        // The area starts at the top, so the turn has to be a downward one for the scroll bar to
        // be able to leave 0.
        turn_wheel(chooser, -1);

        QCOMPARE(value() != before, changes);
        QCOMPARE(chooser->hasFocus(), focused); // passing over it does not make it the focused one
        // The wheel has one effect, not both: either the chooser steps and the form stays at 0, or
        // the form scrolls and the chooser keeps its value.
        QCOMPARE(area.verticalScrollBar()->value() > 0, !changes);
    }

    // The model keeps no cells; it asks a function for them when a view wants one. A million rows
    // would make any eager filling show up in the count.
    void grid_model_is_lazy_and_consistent()
    {
        GridTableModel model({"日付", "摘要", "残高"});
        // Watches the model from here on and reports broken rules, such as wrong indexes or
        // missing reset signals, as failures of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        int computed = 0;
        model.reset(1000000, [&computed](int row, int column) {
            ++computed;
            GridCell cell;
            cell.text = QStringLiteral("%1:%2").arg(row).arg(column);
            cell.alignment = column == 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter;
            cell.background = row % 2 ? QColor("#F0F8FF") : QColor();
            cell.bold = row == 0;
            return cell;
        });
        QCOMPARE(model.rowCount(), 1000000);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("摘要"));
        // The tester also reads cells when the model is reset, so the count is taken as a
        // difference from here and not from zero.
        const int before = computed;
        QCOMPARE(model.index(999999, 2).data().toString(), QStringLiteral("999999:2"));
        QVERIFY(computed - before <= 2); // one cell asked, one cell computed
        QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor("#F0F8FF"));
        // An even row returns an invalid QColor, and the model must pass that on as no value at
        // all, so that the view falls back to its own background.
        QVERIFY(!model.index(2, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(model.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(model.index(5, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
    }

    // Selected cells are copied with Ctrl+C as shown: tab-separated, rows separated by line
    // feeds, columns kept in place when the selection has holes.
    void grid_view_copies_the_selection_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("copied");

        QTest::newRow("one cell") << "click"
                                  << "r1c1";
        // From row 1, column 0 to row 2, column 1: a block of two by two.
        QTest::newRow("Shift+click") << "shift-click"
                                     << "r1c0\tr1c1\nr2c0\tr2c1";
        QTest::newRow("Shift+arrows") << "shift-arrows"
                                      << "r0c0\tr0c1\nr1c0\tr1c1";
        // Rows and columns without a selected cell are dropped, here row 1 and column 1. Columns 0
        // and 2 remain, so each line has one tab: the first ends in an empty cell, and the second
        // starts with one.
        QTest::newRow("Ctrl+click apart") << "ctrl-click"
                                          << "r0c0\t\n\tr2c2";
        // The tab inside the cell is copied as a space. Left as it is, it would add a column to
        // that line when pasted.
        QTest::newRow("Ctrl+A, a tab in a cell") << "select-all"
                                                 << "r0c0\tr0c1\tr0c2\nr1c0\tr1c1\tr1c2\n"
                                                    "r2c0\tr2c1\tr2c2\na b\tr3c1\tr3c2";
    }

    void grid_view_copies_the_selection()
    {
        QFETCH(QString, gesture);
        GridTableModel model({"a", "b", "c"});
        model.reset(4, [](int row, int column) {
            GridCell cell;
            cell.text =
                row == 3 && column == 0 ? QStringLiteral("a\tb") : QStringLiteral("r%1c%2").arg(row).arg(column);
            return cell;
        });
        GridTableView view;
        view.setModel(&model);
        view.set_cells_selectable(true);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Gives the middle of a cell in viewport coordinates, which is why the mouse events go to
        // the viewport while the keys go to the view itself.
        const auto at = [&](int row, int column) { return view.visualRect(model.index(row, column)).center(); };
        QWidget* viewport = view.viewport();
        if (gesture == "click") {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at(1, 1));
        } else if (gesture == "shift-click") {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at(1, 0));
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(2, 1));
        } else if (gesture == "shift-arrows") {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at(0, 0));
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        } else if (gesture == "ctrl-click") {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at(0, 0));
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(2, 2));
        } else {
            // No click gives the view focus in this branch, so it is set directly.
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        }
        QVERIFY(view.hasFocus());
        // Emptied first, so that text left by an earlier row cannot pass for a fresh copy.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QTEST(QGuiApplication::clipboard()->text(), "copied");
    }

    // Selected cells show a quiet highlight of their own; the others keep their colours; a
    // table that is not selectable (the accounts list) takes no focus and no selection.
    void grid_view_selection_look()
    {
        GridTableModel model({"a", "b"});
        model.reset(2, [](int row, int) {
            GridCell cell;
            cell.text = QStringLiteral("x");
            cell.background = row == 0 ? theme::table_stripe : QColor();
            return cell;
        });
        GridTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRect first = view.visualRect(model.index(0, 0));
        // Right of the text, clear of the focus frame along the edges.
        const QPoint inside = first.center() + QPoint(first.width() / 4, 0);
        // The same click is made before and after selection is allowed. Here, with the view's
        // defaults, it must select nothing.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
        QVERIFY(view.selectionModel()->selectedIndexes().isEmpty());
        QCOMPARE(view.focusPolicy(), Qt::NoFocus);

        view.set_cells_selectable(true);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(view.selectionModel()->selectedIndexes().size(), 1);
        const QImage image = view.viewport()->grab().toImage();
        // The style shades the highlight slightly from top to bottom.
        const QColor selected = image.pixelColor(inside);
        // Each channel may differ by up to 8 to allow for that shading; an exact comparison would
        // depend on the height of the sample.
        QVERIFY2(qAbs(selected.red() - theme::table_selection.red()) <= 8
                     && qAbs(selected.green() - theme::table_selection.green()) <= 8
                     && qAbs(selected.blue() - theme::table_selection.blue()) <= 8,
                 qPrintable(selected.name()));
        // One column width to the right lies the unselected neighbour in the same row, which must
        // still have the row's own stripe colour.
        QCOMPARE(image.pixelColor(inside + QPoint(first.width(), 0)), theme::table_stripe);
    }

    void grid_view_follows_column_weights()
    {
        GridTableModel model({"a", "b", "c", "d", "e"});
        GridTableView view;
        view.setModel(&model);
        view.set_column_weights({2, 5, 2, 2, 2});
        // The frame is added on both sides so that the viewport is 1300 wide. The weights sum to
        // 13, so one unit is 100 and the columns come to 200, 500, 200, 200 and 200.
        view.resize(1300 + view.frameWidth() * 2, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int width = view.viewport()->width();
        int total = 0;
        for (int column = 0; column < 5; ++column)
            total += view.columnWidth(column);
        // The sum must match exactly: pixels lost in rounding have to be given to some column, or
        // a gap would remain at the right edge.
        QCOMPARE(total, width);
        QVERIFY(qAbs(view.columnWidth(1) - width * 5 / 13) <= 1);
        QVERIFY(qAbs(view.columnWidth(0) - view.columnWidth(4)) <= 2);
        QVERIFY(view.verticalHeader()->isHidden());
        QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // A column held at its minimum leaves the rest to the others, still by weight and
    // still filling the row; once its share is large enough the minimum plays no part.
    void grid_view_keeps_a_column_minimum()
    {
        GridTableModel model({"a", "b", "c"});
        GridTableView view;
        view.setModel(&model);
        view.set_column_weights({1, 3, 1});
        view.set_column_minimum_width(2, 150);
        // By weight alone the last column would get 500 / 5 = 100, so its minimum of 150 applies.
        // The other two share the remaining 350 at 1 to 3, about 87 and 263; the tolerance below
        // covers the rounding.
        view.resize(500 + view.frameWidth() * 2, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int width = view.viewport()->width();
        QCOMPARE(view.columnWidth(2), 150);
        QCOMPARE(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), width);
        QVERIFY(qAbs(view.columnWidth(1) - 3 * view.columnWidth(0)) <= 3);

        // Now a fifth of the row is 200, above the minimum, so the plain weights decide again.
        view.resize(1000 + view.frameWidth() * 2, 300);
        QCoreApplication::processEvents();
        QVERIFY(view.columnWidth(2) > 150);
        QVERIFY(qAbs(view.columnWidth(2) - view.viewport()->width() / 5) <= 2);
    }

    // Figure columns keep their widest text whole, the total's bold included; the name
    // column has its preferred width while the row has room, gives way first when it has
    // not, and when even the figures do not fit the table scrolls instead of cutting them.
    void grid_view_keeps_figures_whole_data()
    {
        // Three viewport widths for the same table, one for each stage of running out of room.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("name_whole");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("room for all") << 900 << true << false;
        QTest::newRow("names give way") << 330 << false << false;
        QTest::newRow("figures alone too wide") << 200 << false << true;
    }

    void grid_view_keeps_figures_whole()
    {
        QFETCH(int, width);
        QFETCH(bool, name_whole);
        QFETCH(bool, scrolls);
        const QString name = QString::fromUtf8("農業協同組合出資金（長期保有）");
        GridTableModel model({QString::fromUtf8("科目"), QString::fromUtf8("期首"), QString::fromUtf8("期末")});
        // Both rows have the same figures and the second is bold, so a width measured with the
        // normal font would cut the total.
        model.reset(2, [&](int row, int column) {
            GridCell cell;
            cell.bold = row == 1;
            cell.text = column == 0 ? (row == 0 ? name : QString::fromUtf8("合計"))
                                    : (column == 1 ? QStringLiteral("-1,234,567") : QStringLiteral("123,456,789"));
            return cell;
        });
        GridTableView view;
        view.setModel(&model);
        view.set_whole_text_columns({1, 2});
        view.set_column_weights({6, 1, 1});
        // Text width plus 16 pixels of room around it. The test reuses this number below to tell
        // whether the name column got its full preferred width.
        const int name_width = QFontMetrics(view.font()).horizontalAdvance(name) + 16;
        view.set_column_preferred_width(0, name_width);
        view.resize(width + view.frameWidth() * 2, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();

        // The list names the cells whose text does not fit, so a failure says which ones. It must
        // be empty at all three widths, the narrowest included.
        const QStringList cut = cut_cells(view, {1, 2});
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QCOMPARE(view.columnWidth(0) >= name_width, name_whole);
        QCOMPARE(view.horizontalScrollBar()->isVisible(), scrolls);
        const int row_width = view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2);
        // Without scrolling the columns fill the viewport exactly; with it they must reach past
        // the edge.
        if (scrolls)
            QVERIFY(row_width > view.viewport()->width());
        else
            QCOMPARE(row_width, view.viewport()->width());
        // The name keeps its heading and a few characters even when it gives way.
        QVERIFY(view.columnWidth(0) >= view.horizontalHeader()->sectionSizeHint(0));
        // The lower limit for the name column: the first five characters stay readable even at 200
        // pixels.
        QVERIFY(view.columnWidth(0) >= QFontMetrics(view.font()).horizontalAdvance(name.left(5)));
    }

    // New rows with a wider figure widen its column: the widths measured before are not kept.
    void grid_view_measures_new_rows()
    {
        GridTableModel model({"a", "b"});
        // Replaces the model's single row. The inner lambda holds its own copy of the figure,
        // because the model calls it later, when the argument of this helper may be gone.
        const auto rows_with = [&](const QString& figure) {
            model.reset(1, [figure](int, int column) {
                GridCell cell;
                cell.text = column == 0 ? QStringLiteral("name") : figure;
                return cell;
            });
        };
        rows_with(QStringLiteral("1"));
        GridTableView view;
        view.setModel(&model);
        view.set_whole_text_columns({1});
        view.set_column_weights({1, 1});
        // The preferred width equals the whole viewport, so the figure column gets no spare room
        // and its width follows from its text.
        view.set_column_preferred_width(0, 300);
        view.resize(300 + view.frameWidth() * 2, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int narrow = view.columnWidth(1);
        rows_with(QStringLiteral("1,234,567,890,123"));
        // Lets any layout work queued by the reset run before the widths are read again.
        QCoreApplication::processEvents();
        QVERIFY(view.columnWidth(1) > narrow);
        const QStringList cut = cut_cells(view, {1});
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // The screen is built from rows of a grid: the settings frame keeps its natural height, while
    // the scrollable frame takes the spare height through its row stretch of 1.
    void skeleton_places_title_and_frames()
    {
        QWidget screen;
        ScreenSkeleton skeleton(&screen, QString::fromUtf8("総勘定元帳"));
        skeleton.add_settings_frame(1);
        ScrollableFrame* frame = skeleton.add_scrollable_frame(2, QString::fromUtf8("取引履歴"));
        QCOMPARE(skeleton.title_label()->text(), QString::fromUtf8("総勘定元帳"));
        QCOMPARE(skeleton.title_label()->font().pixelSize(), 24);
        QCOMPARE(frame->caption(), QString::fromUtf8("取引履歴"));
        QCOMPARE(skeleton.grid()->rowStretch(2), 1);
        QCOMPARE(skeleton.grid()->rowStretch(1), 0);
        QCOMPARE(skeleton.grid()->columnStretch(0), 1);

        // Clearing destroys the widgets inside the scrolled area.
        auto* label = new QLabel("x");
        frame->content_grid()->addWidget(label, 0, 0);
        // A QPointer becomes null when its object is destroyed. Since no events run before the
        // check, clear_content must delete the label at once and not leave it for the event loop.
        QPointer<QLabel> watch(label);
        frame->clear_content();
        QVERIFY(watch.isNull());
        frame->set_caption(QString::fromUtf8("2025-03-31 時点の残高試算表"));
        QCOMPARE(frame->caption_label()->text(), QString::fromUtf8("2025-03-31 時点の残高試算表"));
    }
};

// Creates the QApplication that widgets need, then runs the private slots of the class.
QTEST_MAIN(TestCommonWidgets)
#include "test_common_widgets.moc"
