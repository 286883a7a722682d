#pragma once

#include "common/integer_text.h"

#include <QString>
#include <QtGlobal>

// "{code} - {name}"
QString account_label(qint64 code, const QString& name);

// Reads the code part of a label: the text before the first " - " (the whole text
// when there is none) as integer text. The name part plays no role.
IntegerText account_label_code(const QString& label);
