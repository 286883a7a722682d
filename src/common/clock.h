#pragma once

#include <QDate>

#include <optional>

// The program's "today". Every screen that starts on today's date or on the current year
// asks this, never the system clock directly, so that one setting moves them all.
// Without a setting it is the system's local date, read at each call.
QDate today();

// Fixes what today() returns until it is called again; std::nullopt goes back to the
// system's local date. Tests set the date they depend on; the screenshots tool sets one
// so its pictures do not change with the day they are made.
void set_today(std::optional<QDate> date);
