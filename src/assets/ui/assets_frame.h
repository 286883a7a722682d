#pragma once

#include "assets/asset_store.h"
#include "common/types.h"

#include <QWidget>

#include <optional>
#include <vector>

class GridTableModel;
class GridTableView;
class QComboBox;
class QLabel;
class QPushButton;

// The "固定資産" screen: the register of the book (固定資産台帳) with page 3 of the 決算書
// (減価償却費の計算) for the chosen year, the year's depreciation entry, and the year's
// 果樹・牛馬等の育成費用; page 3 as CSV, PDF and on paper.
class AssetsFrame : public QWidget {
    Q_OBJECT
public:
    AssetsFrame(QWidget* parent, QString db_path, BookId book_id);

    // Reads the register and the year again and shows them.
    void refresh();
    int year() const;

    // "追加...", "編集...", "削除" on the register (the selected row of page 3).
    void add_asset();
    void edit_asset();
    void delete_asset_row();
    // "減価償却の仕訳を作成": writes the year's entry, asking first when one exists.
    void create_entry();
    // "育成費用の振替仕訳を作成": writes the year's 育成費用 entry after a confirmation that
    // shows its lines, the entry it replaces and the accounts it adds.
    void create_growing_entry();
    // "育成費用の追加...", "育成費用の編集...", "育成費用の削除".
    void add_growing();
    void edit_growing();
    void delete_growing();
    // "資産として登録...": the selected row's matured part (ト) becomes a register asset, in
    // the editor prefilled with its name and cost.
    void register_matured();
    // "前年から繰越": the year before's items still growing, with their チ as this year's イ.
    void carry_growing();
    // "CSV出力...", "PDF出力...", "印刷...".
    void export_csv();
    void export_pdf();
    void print_page();

    // The asset of a row of page 3, or nothing for the 計 row.
    std::optional<AssetRecord> asset_at(int row) const;

    const QString db_path;
    BookId book_id;
    QComboBox* year_combo = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* entry_button = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* print_button = nullptr;
    QPushButton* add_growing_button = nullptr;
    QPushButton* edit_growing_button = nullptr;
    QPushButton* delete_growing_button = nullptr;
    QPushButton* matured_button = nullptr;
    QPushButton* carry_button = nullptr;
    QPushButton* growing_entry_button = nullptr;
    QLabel* warning_label = nullptr; // red: 少額 over the year's limit
    QLabel* entry_label = nullptr;   // the year's entry, written or not
    GridTableView* page_view = nullptr;
    GridTableModel* page_model = nullptr;
    GridTableView* growing_view = nullptr;
    GridTableModel* growing_model = nullptr;

    const DepreciationYear& depreciation() const { return m_year; }
    const std::vector<GrowingCost>& growing() const { return m_growing; }

private:
    void fill_years();
    void show_year();
    int selected_row(GridTableView* view) const;
    QString book_name() const;

    std::vector<AssetRecord> m_assets;
    DepreciationYear m_year;
    std::vector<GrowingCost> m_growing;
};
