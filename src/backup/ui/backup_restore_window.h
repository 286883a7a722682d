#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QStandardItemModel;
class QTableView;

// "バックアップから復元": the copies in the backup folder, newest first, with the time each
// was taken, its size and the books it holds; "復元" replaces the database by the chosen
// copy after a question, the current database first kept as a copy.
class BackupRestoreWindow : public QDialog {
    Q_OBJECT
public:
    BackupRestoreWindow(QWidget* parent, QString db_path);

    QTableView* backup_table = nullptr;
    QPushButton* restore_button = nullptr;
    QPushButton* close_button = nullptr;

    // Reads the copies again.
    void refresh_backup_list();
    // Restores the selected copy (see the class comment).
    void restore_selected();

signals:
    // The database was replaced: every screen must read it again.
    void restored();

private:
    QString m_db_path;
    QStandardItemModel* m_model = nullptr;
};
