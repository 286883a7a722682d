#include "storage/app_paths.h"

#include <QDir>
#include <QStandardPaths>

QString APP_DATA_DIR;
QString DB_PATH;

QString data_dir_from_environment()
{
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(APP_NAME);
}

bool prepare_data_location()
{
    APP_DATA_DIR = QDir::cleanPath(data_dir_from_environment());
    DB_PATH = QDir(APP_DATA_DIR).filePath(QStringLiteral("accounting.db"));
    return QDir().mkpath(APP_DATA_DIR);
}
