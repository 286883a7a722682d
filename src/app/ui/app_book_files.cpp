#include "app/ui/app.h"

#include "backup/ui/backup_prompts.h"
#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "bookfile/ui/book_file_progress_dialog.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"

#include <QComboBox>

// Saving the current book as a book file and opening a book file.

void App::_on_open()
{
    const auto path = dialogs().open_file(nullptr, QStringLiteral("開く"), book_file_filters());
    if (!path) {
        console_line(QStringLiteral("ファイル選択がキャンセルされました。"));
        return;
    }

    const QString title = QStringLiteral("インポートエラー");
    BookFileProgressShown progress(this, QStringLiteral("開く"), QStringLiteral("帳簿ファイルを読み込んでいます..."));
    const std::function<bool(const QString&)> ask_replace = [this](const QString& name) {
        const bool replace =
            dialogs().ask_yes_no(this, QStringLiteral("上書き確認"),
                                 QStringLiteral("アプリ内に同じ名前の帳簿「%1」が既に存在します。"
                                                "ファイルの内容で上書きしますか？この操作は元に戻せません。")
                                     .arg(name),
                                 true);
        // The import asks before it opens its transaction, so the copy reads the book as it
        // is; without a copy the book is replaced only when the user says so once more.
        return replace && backup_before_change(this, db_path, now(), QStringLiteral("置き換えますか？"));
    };
    const Result<BookFileImport> imported = [&] {
        BackgroundWait wait(BackgroundTask{this, {}, {}, {}});
        // The question and the bar are widgets: the worker has them shown on the GUI thread.
        const ConfirmReplace confirm = on_gui_thread_and_wait(wait, ask_replace);
        const BookFileProgress report = on_gui_thread(wait, progress.callback());
        return run_in_background(wait, [db_path = db_path, file = *path, confirm, report] {
            return import_book_file(db_path, file, confirm, report);
        });
    }();
    progress.close();

    if (!imported) {
        dialogs().error(this, title, QStringLiteral("データのインポートに失敗しました: %1").arg(imported.error()));
        return;
    }
    switch (imported->outcome) {
    case BookFileImport::Outcome::NoBook:
        dialogs().error(this, title, QStringLiteral("インポート対象のファイルに帳簿データが見つかりません。"));
        return;
    case BookFileImport::Outcome::Declined:
        return;
    case BookFileImport::Outcome::Imported:
        break;
    }

    const QString name = imported->name;
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("帳簿「%1」を正常にインポートしました。").arg(name));
    set_book_list(load_books_for_dropdown(), name);
    switch_book(name);
    update_book_creation_widgets();
}

void App::_on_save_as()
{
    const auto path = dialogs().save_file(nullptr, QStringLiteral("名前を付けて保存"), QStringLiteral("accbook"),
                                          book_file_filters());
    if (!path) {
        console_line(QStringLiteral("保存がキャンセルされました。"));
        return;
    }

    // Read before the work starts: the book being saved is the one current now.
    const BookId book_id = current_book_id;
    const QString name = current_book_name;
    BookFileProgressShown progress(nullptr, QStringLiteral("名前を付けて保存"),
                                   QStringLiteral("帳簿を保存しています..."));
    const Status saved = [&] {
        BackgroundWait wait(BackgroundTask{this, {}, {}, {}});
        const BookFileProgress report = on_gui_thread(wait, progress.callback());
        return run_in_background(wait, [db_path = db_path, book_id, name, target = *path, report] {
            return export_book_file(db_path, book_id, name, target, report);
        });
    }();
    progress.close();

    if (!saved) {
        dialogs().error(nullptr, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("データベースファイルの作成に失敗しました: %1").arg(saved.error()));
        return;
    }
    dialogs().info(nullptr, QStringLiteral("成功"), QStringLiteral("帳簿「%1」が正常に保存されました。").arg(name));
}
