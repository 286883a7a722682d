#include "app/ui/startup.h"

#include "common/ui/dialogs.h"
#include "storage/app_paths.h"
#include "storage/database_init.h"

bool prepare_storage()
{
    if (!prepare_data_location()) {
        dialogs().error(nullptr, QStringLiteral("起動エラー"),
                        QStringLiteral("データフォルダを作成できません: %1").arg(APP_DATA_DIR));
        return false;
    }
    // A failure here is printed and the window opens without a book; the next start tries again.
    initialize_database(DB_PATH);
    return true;
}
