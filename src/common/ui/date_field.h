#pragma once

#include "common/ui/date_picker_field.h"

#include <QFont>
#include <QString>

// A new date field in `font`, named `accessible_name` for assistive tools; the caller places it.
DatePickerField* make_date_field(const QString& accessible_name, const QFont& font);
