#include "app/ui/app.h"

#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "common/console.h"
#include "common/ui/dialogs.h"
#include "storage/app_paths.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QProgressDialog>

#include <limits>
#include <memory>

// Saving the current book as a book file and opening a book file.

namespace {

// The bar of a long save or open. It cannot be closed: the work runs to its end, and
// while the bar is up it keeps the user from starting anything else.
class BookFileProgressDialog : public QProgressDialog {
public:
    BookFileProgressDialog(QWidget* owner, const QString& title, const QString& label) : QProgressDialog(owner)
    {
        setWindowTitle(title);
        setLabelText(label);
        setCancelButton(nullptr);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        setWindowModality(Qt::ApplicationModal);
        setAutoClose(false);
        setAutoReset(false);
        // Shown only once the work looks like it takes more than about a second.
        setMinimumDuration(1000);
    }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Builds the bar when the core first reports, so nothing stands on the screen while a
// question is still being asked.
class ProgressShown {
public:
    ProgressShown(QWidget* owner, QString title, QString label)
        : m_owner(owner), m_title(std::move(title)), m_label(std::move(label))
    {
    }

    BookFileProgress callback()
    {
        return [this](qint64 done, qint64 total) {
            constexpr qint64 largest = std::numeric_limits<int>::max();
            if (!m_dialog) {
                m_dialog = std::make_unique<BookFileProgressDialog>(m_owner, m_title, m_label);
                m_dialog->setRange(0, int(qMin(total, largest)));
            }
            m_dialog->setValue(int(qMin(done, largest)));
        };
    }

    // Takes the bar down before any message box appears.
    void close() { m_dialog.reset(); }

private:
    QWidget* m_owner;
    QString m_title;
    QString m_label;
    std::unique_ptr<BookFileProgressDialog> m_dialog;
};

}  // namespace

void App::_on_open()
{
    const auto path = dialogs().open_file(nullptr, QStringLiteral("開く"), book_file_filters());
    if (!path) {
        console_line(QStringLiteral("ファイル選択がキャンセルされました。"));
        return;
    }

    const QString title = QStringLiteral("インポートエラー");
    ProgressShown progress(this, QStringLiteral("開く"), QStringLiteral("帳簿ファイルを読み込んでいます..."));
    const auto imported = import_book_file(
        DB_PATH, *path,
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
    ProgressShown progress(nullptr, QStringLiteral("名前を付けて保存"), QStringLiteral("帳簿を保存しています..."));
    const Status saved = export_book_file(DB_PATH, book_id, name, *path, progress.callback());
    progress.close();

    if (!saved) {
        dialogs().error(nullptr, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("データベースファイルの作成に失敗しました: %1").arg(saved.error()));
        return;
    }
    dialogs().info(nullptr, QStringLiteral("成功"), QStringLiteral("帳簿「%1」が正常に保存されました。").arg(name));
}
