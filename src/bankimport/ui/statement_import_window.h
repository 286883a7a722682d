#pragma once

#include "bankimport/statement_import.h"
#include "common/types.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class Dialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// 明細の取込: choose a statement file, map its columns (or the 全銀協 layout), pick the
// money account, give every new row a counter account (typed as a code or a label, or
// from the rules) and import the rows not yet in the book in one transaction.
class StatementImportWindow : public QDialog {
    Q_OBJECT

public:
    StatementImportWindow(QWidget* parent, QString db_path, BookId book_id, Dialogs& dialogs);

    QTableWidget* preview() const { return m_preview; }

    // Reads the file at `path` and shows its preview; false (after the message) when it cannot.
    bool open_statement(const QString& path);
    // Adds a rule: rows whose 摘要 holds `words` get the account of the selected row.
    void add_rule_from_selected_row(const QString& words);
    // Imports the rows of the preview; true when they were stored.
    bool import_rows();
    // Saves the mapping shown under the bank name typed; false (after the message) when refused.
    bool save_mapping();
    // Shows the mapping saved under `bank_name`, when there is one.
    void apply_saved_mapping(const QString& bank_name);

    QComboBox* bank_combo() const { return m_bank; }

private:
    void choose_file();
    void ask_rule();
    void refresh_preview();
    StatementMapping mapping() const;
    void load_saved_mappings();
    std::optional<qint64> money_code() const;
    // The controls that wait while work runs in the background.
    QList<QWidget*> busy_controls();

    QString m_db_path;
    BookId m_book_id;
    Dialogs& m_dialogs;
    QList<QStringList> m_rows;
    QList<StatementRule> m_rules;
    QList<PlannedRow> m_plan;

    QLabel* m_file_label = nullptr;
    QCheckBox* m_zengin = nullptr;
    QSpinBox* m_header_rows = nullptr;
    QSpinBox* m_date_column = nullptr;
    QSpinBox* m_description_column = nullptr;
    QSpinBox* m_deposit_column = nullptr;
    QSpinBox* m_withdrawal_column = nullptr;
    QSpinBox* m_balance_column = nullptr;
    QComboBox* m_money = nullptr;
    QComboBox* m_bank = nullptr;
    QTableWidget* m_preview = nullptr;
    QLabel* m_balance_label = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_import_button = nullptr;
};
