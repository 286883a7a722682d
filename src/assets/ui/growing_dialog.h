#pragma once

#include "assets/asset_store.h"
#include "common/types.h"

#include <QDialog>

#include <optional>

class QLineEdit;

// The editor of one row of 果樹・牛馬等の育成費用の計算 for a year ("育成費用の追加" /
// "育成費用の編集"): 名称, 取得・生産・定植等の年月日 and the amounts イ, ロ, ハ, ホ, ト.
class GrowingDialog : public QDialog {
    Q_OBJECT
public:
    GrowingDialog(QWidget* parent, QString db_path, BookId book_id, int year, const std::optional<GrowingCost>& row);

    // "保存": checks and stores; a refusal shows "入力エラー" naming the field.
    bool save();

    const QString db_path;
    BookId book_id;
    const int year;
    std::optional<qint64> row_id;
    QLineEdit* name_edit = nullptr;
    QLineEdit* started_edit = nullptr;
    QLineEdit* carried_edit = nullptr;
    QLineEdit* seedlings_edit = nullptr;
    QLineEdit* inputs_edit = nullptr;
    QLineEdit* income_edit = nullptr;
    QLineEdit* matured_edit = nullptr;
};
