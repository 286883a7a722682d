#pragma once

#include <QString>

// Name of the program's data folder.
inline const QString APP_NAME = QStringLiteral("Teverin");

// Set once at start-up by prepare_data_location(); tests point DB_PATH at a temporary file.
extern QString APP_DATA_DIR;
extern QString DB_PATH;

// The folder named by APPDATA joined with APP_NAME; without APPDATA, the platform's
// per-user data folder (e.g. ~/.local/share) joined with APP_NAME.
QString data_dir_from_environment();

// Computes APP_DATA_DIR and DB_PATH and creates the data folder with its parents.
// Returns false when the folder cannot be created.
bool prepare_data_location();
