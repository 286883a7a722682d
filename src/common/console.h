#pragma once

#include <QString>

// Prints one line on standard output (UTF-8) and flushes it; the same line, after a
// timestamp, is appended to the log file when one is set.
void console_line(const QString& text);

// Appends every later console line to the file at `path` (UTF-8, created when missing).
// A file that cannot be opened is no error: lines then go to standard output only. An
// empty path stops the logging and closes the file.
void set_console_log_file(const QString& path);
