#include "common/ui/date_field.h"

DatePickerField* make_date_field(const QString& accessible_name, const QFont& font)
{
    auto* field = new DatePickerField;
    field->setFont(font);
    field->set_accessible_name(accessible_name);
    return field;
}
