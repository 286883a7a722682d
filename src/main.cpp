#include "app/ui/app.h"
#include "common/ui/dialogs.h"
#include "common/ui/theme.h"
#include "storage/app_paths.h"
#include "storage/database_init.h"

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

    if (!prepare_data_location()) {
        dialogs().error(nullptr, QStringLiteral("起動エラー"),
                        QStringLiteral("データフォルダを作成できません: %1").arg(APP_DATA_DIR));
        return 1;
    }
    initialize_database(DB_PATH);

    theme::apply(app);
    App window;
    window.show();
    return QApplication::exec();
}
