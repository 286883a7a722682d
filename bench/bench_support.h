#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QtGlobal>

#include <functional>

// Book sizes to measure (entries): TEVERIN_BENCH_SIZES, comma-separated, or
// 10000,100000,1000000.
QList<qint64> bench_sizes();

// The generated database of `entries` entries (book id 1, default chart), made once and
// cached under TEVERIN_BENCH_DATA (default: ./bench-data). Benchmarks that write must
// work on a copy (copy_bench_database).
QString bench_database(qint64 entries);
QString copy_bench_database(qint64 entries, const QString& target);

// A scratch folder for one benchmark run, removed at exit.
QString bench_scratch_dir();

// Each *_bench.cpp registers its cases for every size through a static registrar.
using BenchRegistration = std::function<void(qint64 entries)>;
struct BenchRegistrar {
    explicit BenchRegistrar(BenchRegistration registration);
};
