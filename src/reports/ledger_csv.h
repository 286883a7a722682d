#pragma once

#include "common/result.h"
#include "reports/ledger_data.h"

#include <QIODevice>
#include <QString>

// Writes the ledger as CSV rows: the account, the period, an empty row, the headings, the
// brought-forward row, then one row per ledger line. Numbers are plain decimal. Fails with
// the device's error text; rows written before a failure stay written.
Status write_ledger_csv(QIODevice* device, const LedgerData& data);

// The same rows for a ledger whose lines are read as they are written (in chunks, with
// flat memory); fails with the device's error text, or the database's when reading fails.
Status write_ledger_csv(QIODevice* device, const LedgerView& view);

// Creates or replaces the file at `path` with the ledger, whole: on failure a file already
// there stays as it was, and the error reads "{path}: {cause}".
Status export_ledger_csv(const QString& path, const LedgerData& data);
Status export_ledger_csv(const QString& path, const LedgerView& view);
