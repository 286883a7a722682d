#pragma once

#include <QString>
#include <QtGlobal>

// Writes `entries` deterministic journal entries (2-4 balanced lines each, on the default
// chart's accounts, Japanese descriptions, dated over ten years 2015-2024 in roughly
// ascending order) into the book `book_id` of the existing database at `db_path`, in one
// transaction. The same seed gives the same book. Throws std::exception on failure.
struct GeneratorOptions {
    qint64 entries = 1000;
    quint64 seed = 20260101;
    bool analyze = false; // run ANALYZE afterwards
};

void generate_book(const QString& db_path, qint64 book_id, const GeneratorOptions& options);

// Creates a fresh application database at `db_path` (default book and chart) and fills
// its first book. Throws std::exception on failure.
void create_generated_database(const QString& db_path, const GeneratorOptions& options);
