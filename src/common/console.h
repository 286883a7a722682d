#pragma once

#include <QString>

// Prints one line on standard output (UTF-8) and flushes it.
void console_line(const QString& text);
