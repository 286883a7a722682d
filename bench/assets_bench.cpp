// Fixed assets: page 3 of a register of 500 assets for a year, computed alone and read
// from the generated book.

#include "bench_support.h"

#include "assets/asset_store.h"
#include "assets/depreciation.h"

#include <QDir>

#include <vector>

namespace {

const int YEAR = 2024;
const int ASSETS = 500;

// 500 assets of every method, bought over seventeen years, some disposed.
std::vector<AssetFigures> register_of_500()
{
    std::vector<AssetFigures> assets;
    for (int i = 0; i < ASSETS; ++i) {
        AssetFigures asset;
        asset.id = i + 1;
        asset.name = QStringLiteral("資産%1").arg(i + 1);
        asset.acquired = QStringLiteral("%1-%2-15").arg(2008 + i % 17).arg(1 + i % 12, 2, 10, QLatin1Char('0'));
        asset.method = i % 10 == 0   ? DepreciationMethod::Small
                       : i % 10 == 1 ? DepreciationMethod::Lump
                                     : DepreciationMethod::StraightLine;
        asset.cost = asset.method == DepreciationMethod::StraightLine ? 300'000 + 10'000 * i : 150'000;
        asset.useful_life = 2 + i % 49;
        asset.business_share = 50 + i % 51;
        // Disposed in mid-2024, when bought before then.
        if (i % 7 == 0 && asset.acquired < QLatin1String("2024-06-30"))
            asset.disposed = QStringLiteral("2024-06-30");
        assets.push_back(asset);
    }
    return assets;
}

void depreciation_computed(benchmark::State& state)
{
    const std::vector<AssetFigures> assets = register_of_500();
    for (auto _ : state)
        benchmark::DoNotOptimize(depreciation_year(assets, YEAR));
}

void depreciation_read(benchmark::State& state, qint64 entries)
{
    const QString path =
        copy_bench_database(entries, QDir(bench_scratch_dir()).filePath(QStringLiteral("assets-%1.db").arg(entries)));
    const auto accounts = load_asset_accounts(path, 1);
    if (!accounts || accounts->empty()) {
        state.SkipWithError("no asset account");
        return;
    }
    for (const AssetFigures& asset : register_of_500()) {
        AssetInput input;
        input.book_id = 1;
        input.name = asset.name;
        input.acquired = asset.acquired;
        input.cost = QString::number(asset.cost);
        input.method = method_key(asset.method);
        input.useful_life = QString::number(asset.useful_life);
        input.business_share = QString::number(asset.business_share);
        input.account_id = accounts->front().id;
        input.disposed = asset.disposed;
        if (save_asset(path, input).kind != AssetSaveOutcome::Kind::Saved) {
            state.SkipWithError("an asset was not stored");
            return;
        }
    }
    for (auto _ : state) {
        const auto year = read_depreciation_year(path, 1, YEAR);
        if (!year || year->rows.empty()) {
            state.SkipWithError("no page 3");
            break;
        }
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    static bool computed_added = false;
    if (!computed_added) {
        computed_added = true;
        benchmark::RegisterBenchmark("assets/depreciation_year_500", depreciation_computed)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("assets/read_depreciation_year_500/" + std::to_string(entries)).c_str(),
                                 depreciation_read, entries)
        ->Unit(benchmark::kMillisecond);
});

} // namespace
