#pragma once

#include "common/types.h"
#include "common/ui/editor_window.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The account editor: creates an account in the book (no account id) or edits one. A save
// checks the input, keeps codes and names unique within the book, commits, confirms, calls
// the callback and closes; any refusal or failure leaves the window open with its input.
class AccountWindow : public EditorWindow {
    Q_OBJECT
public:
    AccountWindow(QWidget* parent, QString db_path, BookId book_id, std::function<void()> on_save_callback = {},
                  std::optional<qint64> account_id = std::nullopt);

    const QString db_path;
    std::optional<qint64> account_id;
    BookId book_id;
    std::function<void()> on_save_callback;

    QLabel* label = nullptr;
    QWidget* form_frame = nullptr;
    QLineEdit* code_entry = nullptr;
    QLineEdit* name_entry = nullptr;
    QComboBox* category_combo = nullptr;
    QLineEdit* subcategory_entry = nullptr;
    QPushButton* save_button = nullptr;

    void save_account();

    void _load_account_data();

signals:
    // A save found the book gone (after telling the user); the window has closed.
    void book_vanished();
};
