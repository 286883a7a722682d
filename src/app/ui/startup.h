#pragma once

// The start-up steps before the main window: the data folder and, on the first run, the
// database. Returns false after telling the user when the data folder cannot be created
// (the program then exits with status 1).
bool prepare_storage();
