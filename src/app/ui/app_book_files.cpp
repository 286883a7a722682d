#include "app/ui/app.h"

#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "bookfile/ui/book_file_progress_dialog.h"
#include "common/console.h"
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
    const auto imported = import_book_file(
        db_path, *path,
        [this](const QString& name) {
            return dialogs().ask_yes_no(this, QStringLiteral("上書き確認"),
                                        QStringLiteral("アプリ内に同じ名前の帳簿「%1」が既に存在します。"
                                                       "ファイルの内容で上書きしますか？この操作は元に戻せません。")
                                            .arg(name),
                                        true);
        },
        progress.callback());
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
    const Status saved = export_book_file(db_path, book_id, name, *path, progress.callback());
    progress.close();

    if (!saved) {
        dialogs().error(nullptr, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("データベースファイルの作成に失敗しました: %1").arg(saved.error()));
        return;
    }
    dialogs().info(nullptr, QStringLiteral("成功"), QStringLiteral("帳簿「%1」が正常に保存されました。").arg(name));
}
