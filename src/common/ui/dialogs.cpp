#include "common/ui/dialogs.h"

#include "common/ui/qt_dialogs.h"

namespace {

Dialogs*& current()
{
    static QtDialogs production;
    static Dialogs* active = &production;
    return active;
}

} // namespace

Dialogs& dialogs()
{
    return *current();
}

DialogsOverride::DialogsOverride(Dialogs& replacement) : m_previous(current())
{
    current() = &replacement;
}

DialogsOverride::~DialogsOverride()
{
    current() = m_previous;
}

QList<FileFilter> csv_file_filters()
{
    return {{QStringLiteral("CSVファイル"), QStringLiteral("*.csv")},
            {QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}};
}

QList<FileFilter> book_file_filters()
{
    return {{QStringLiteral("会計帳簿ファイル"), QStringLiteral("*.accbook")},
            {QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}};
}
