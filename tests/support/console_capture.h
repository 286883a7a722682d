#pragma once

#include <QString>
#include <QStringList>

#include <iostream>
#include <sstream>

// Captures what the program prints on standard output while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() : m_previous(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~ConsoleCapture() { std::cout.rdbuf(m_previous); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList lines() const { return QString::fromStdString(m_buffer.str()).split(u'\n', Qt::SkipEmptyParts); }

private:
    std::ostringstream m_buffer;
    std::streambuf* m_previous;
};
