#include "app/ui/app.h"
#include "app/ui/startup.h"
#include "common/ui/theme.h"
#include "common/vector_state.h"
#include "storage/app_paths.h"
#include "storage/database_init.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// --help and --version are answered before any window system is needed.
bool answer_command_line(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("Teverin " TEVERIN_VERSION "\n", stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("使い方: teverin [--help] [--version]\n"
                       "個人農家のための複式簿記プログラム Teverin を起動します。\n"
                       "\n"
                       "  --help     この説明を表示して終了します\n"
                       "  --version  版を表示して終了します\n"
                       "\n"
                       "データは $APPDATA/Teverin（APPDATA がなければ ~/.local/share/Teverin）に保存され、\n"
                       "バックアップはその中の backups フォルダに作られます。\n",
                       stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (answer_command_line(argc, argv))
        return 0;
    configure_sqlite();
    QApplication app(argc, argv);
    QApplication::setApplicationName(APP_NAME);
    theme::use_japanese(app);

    // Before start-up, so its boxes and the migration's progress bar have the program's look.
    theme::apply(app);
    // Setting up the window system leaves the vector registers in a state that slows the
    // database work of this thread and of every thread started later.
    clear_vector_upper_state();

    // Held until the program ends: a second start in the same data folder is refused.
    const std::unique_ptr<QLockFile> running_copy = prepare_storage();
    if (!running_copy)
        return 1;

    App window(DB_PATH);
    window.show();
    return QApplication::exec();
}
