#include "common/console.h"

#include <iostream>

void console_line(const QString& text)
{
    std::cout << text.toStdString() << std::endl;
}
