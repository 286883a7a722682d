#pragma once

#include <QDate>

#include <optional>

// The program's "today". Every screen that starts on today's date or on the current year
// asks this, never the system clock directly, so that one setting moves them all.
// Without a setting it is the system's local date, read at each call.
QDate today();

// Fixes what today() returns until it is called again; std::nullopt goes back to the
// system's local date. Returns the setting it replaces. Tests set the date they depend on. The times at which things
// happen (a correction's stamp in the history, a backup, a log line) stay the system's.
std::optional<QDate> set_today(std::optional<QDate> date);
