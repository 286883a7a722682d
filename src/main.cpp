#include "app/ui/app.h"
#include "app/ui/startup.h"
#include "common/ui/theme.h"
#include "storage/app_paths.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(APP_NAME);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    // Qt's own texts (file dialogs, standard buttons) in Japanese where the translation exists.
    QTranslator qt_translator;
    if (qt_translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_translator);

    // Before start-up, so its boxes and the migration's progress bar have the program's look.
    theme::apply(app);

    // Held until the program ends: a second start in the same data folder is refused.
    const std::unique_ptr<QLockFile> running_copy = prepare_storage();
    if (!running_copy)
        return 1;

    App window(DB_PATH);
    window.show();
    return QApplication::exec();
}
