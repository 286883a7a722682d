#pragma once

#include <QString>
#include <QtGlobal>

// 12000 -> "12,000", -500 -> "-500", 0 -> "0".
QString comma_grouped(qint64 amount);

// Like comma_grouped, with one blank before zero and positive numbers:
// 12000 -> " 12,000", 0 -> " 0", -12000 -> "-12,000".
QString space_signed(qint64 amount);
