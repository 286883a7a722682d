#pragma once

#include "assets/asset_store.h"
#include "common/types.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

// The editor of one asset of the register ("固定資産の追加" / "固定資産の編集"): every
// field of the register, the useful-life picker of common farm lives, and "保存".
class AssetDialog : public QDialog {
    Q_OBJECT
public:
    // `asset`: the asset to edit; absent for a new one.
    AssetDialog(QWidget* parent, QString db_path, BookId book_id, const std::optional<AssetRecord>& asset);

    // "保存": checks and stores; a refusal is shown as "入力エラー" naming the field and the
    // dialog stays open. Returns whether it stored (and then accepts).
    bool save();

    const QString db_path;
    BookId book_id;
    std::optional<qint64> asset_id;
    QLineEdit* name_edit = nullptr;
    QLineEdit* quantity_edit = nullptr;
    QLineEdit* acquired_edit = nullptr;
    QLineEdit* cost_edit = nullptr;
    QComboBox* method_combo = nullptr;
    QComboBox* life_picker = nullptr; // choosing a row fills the useful life
    QLineEdit* life_edit = nullptr;
    QLineEdit* share_edit = nullptr;
    QComboBox* account_combo = nullptr;
    QLineEdit* start_year_edit = nullptr;
    QLineEdit* start_balance_edit = nullptr;
    QLineEdit* disposed_edit = nullptr;
    QLineEdit* note_edit = nullptr;
};

// Ends a save of the register's dialogs: accepts `dialog` when the row was saved, or says
// why not ("入力エラー" with the field named, the book gone, or `failure` and the
// database's message). Returns whether it was saved.
bool finish_asset_save(QDialog* dialog, const AssetSaveOutcome& saved, const QString& failure);
