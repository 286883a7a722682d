#include "common/account_label.h"

namespace {
const QString separator = QStringLiteral(" - ");
}

QString account_label(qint64 code, const QString& name)
{
    return QString::number(code) + separator + name;
}

IntegerText account_label_code(const QString& label)
{
    const qsizetype at = label.indexOf(separator);
    return parse_integer_text(at < 0 ? label : label.left(at));
}
