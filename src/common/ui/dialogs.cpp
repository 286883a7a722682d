#include "common/ui/dialogs.h"

#include "common/ui/background_task.h"
#include "common/ui/qt_dialogs.h"

namespace {

Dialogs*& current()
{
    static QtDialogs production;
    static Dialogs* active = &production;
    return active;
}

// Every box and dialog counts as a waiting handler while it is up: events keep arriving
// meanwhile, and the screen that asked must outlive the answer.
class CountedDialogs : public Dialogs {
public:
    void error(QWidget* owner, const QString& title, const QString& text) override
    {
        HandlerWait wait;
        current()->error(owner, title, text);
    }
    void warning(QWidget* owner, const QString& title, const QString& text) override
    {
        HandlerWait wait;
        current()->warning(owner, title, text);
    }
    void info(QWidget* owner, const QString& title, const QString& text) override
    {
        HandlerWait wait;
        current()->info(owner, title, text);
    }
    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text, bool warning_icon) override
    {
        HandlerWait wait;
        return current()->ask_yes_no(owner, title, text, warning_icon);
    }
    std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& prompt) override
    {
        HandlerWait wait;
        return current()->ask_text(owner, title, prompt);
    }
    std::optional<QString> open_file(QWidget* owner, const QString& title, const QList<FileFilter>& filters) override
    {
        HandlerWait wait;
        return current()->open_file(owner, title, filters);
    }
    std::optional<QString> save_file(QWidget* owner, const QString& title, const QString& default_suffix,
                                     const QList<FileFilter>& filters) override
    {
        HandlerWait wait;
        return current()->save_file(owner, title, default_suffix, filters);
    }
};

} // namespace

Dialogs& dialogs()
{
    static CountedDialogs counted;
    return counted;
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
