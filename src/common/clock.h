#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

// The program's clock: the one place that reads the system's date and time. Every screen
// that starts on today's date or the current year, the backups named after the moment they
// are made and the log's stamps ask it, so that one setting moves them all. (Stamps that
// SQLite writes itself, DATETIME('now'), are the database's own.)
// Without a setting it is the system's local time, read at each call.
QDateTime now();
// The date of now().
QDate today();

// Makes the clock run from noon of `date` (so that a test of any length stays on that day)
// until it is set again; std::nullopt goes back to the system's time. Returns the day of
// the setting it replaces (std::nullopt: the system's time). Tests set the day they
// depend on.
std::optional<QDate> set_today(std::optional<QDate> date);

// Stops the clock at `moment` until it is set again; std::nullopt goes back to the
// system's time. Tests set the moment their backups are named after.
void set_now(std::optional<QDateTime> moment);
