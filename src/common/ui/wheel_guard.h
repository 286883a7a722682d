#pragma once

class QApplication;
class QWidget;

// The mouse wheel over a chooser (a combo box, a spin box, a date or number box) changes its
// value only when the user has put the focus there, by clicking it or tabbing to it. Over any
// other chooser the wheel is passed on to what holds it, so that the form, list or table
// under the pointer scrolls instead and nothing the chooser stands for changes. Choosers no
// longer take the focus from the wheel either (which would make every chooser under the
// pointer "focused" at the first notch). Installed once for the whole application, before
// the first window; theme::apply does it.
void install_wheel_guard(QApplication& app);

// The wheel never changes `chooser`, focused or not, and scrolls what holds it: for choosers
// in the cells of a table, where the wheel is for moving through the table and a choice is
// stored as soon as it is made.
void keep_from_wheel(QWidget* chooser);
