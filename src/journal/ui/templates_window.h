#pragma once

#include "common/types.h"
#include "journal/entry_templates.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QTableWidget;
class QPushButton;

// 仕訳テンプレート: the book's templates by name, to start a new entry from, rename or delete.
// Each row shows what the template writes and its 取引先.
class TemplatesWindow : public QDialog {
    Q_OBJECT
public:
    TemplatesWindow(QWidget* parent, QString db_path, BookId book_id, std::function<void(const EntryTemplate&)> on_use);

    // Reads the templates again and shows them, keeping the selected row where it can.
    void refresh_templates();
    // Starts a new entry from the selected template and closes.
    void use_selected();
    // Asks for a new name for the selected template.
    void rename_selected();
    // Asks, then deletes the selected template.
    void delete_selected();

    QTableWidget* template_list = nullptr; // columns "テンプレート", "取引先"
    QPushButton* use_button = nullptr;
    QPushButton* rename_button = nullptr;
    QPushButton* delete_button = nullptr;

private:
    const EntryTemplate* selected() const;
    void update_buttons();

    const QString m_db_path;
    BookId m_book_id;
    std::function<void(const EntryTemplate&)> m_on_use;
    QList<EntryTemplate> m_templates;
};
