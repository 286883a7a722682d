#include "app/ui/app.h"

// Saving the current book as a book file and opening a book file.

void App::_on_open() {}

void App::_on_save_as() {}
