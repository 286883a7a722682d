#pragma once

#include "common/result.h"
#include "reports/ledger_data.h"

#include <QIODevice>
#include <QString>

// Writes the ledger as CSV rows: the account, the period, an empty row, the headings, the
// brought-forward row, then one row per ledger line. Numbers are plain decimal. Fails with
// the device's error text; rows written before a failure stay written.
Status write_ledger_csv(QIODevice* device, const LedgerData& data);

// Creates or replaces the file at `path` and writes the ledger into it. Fails with the
// system's error text; a file that failed part way is left as it is.
Status export_ledger_csv(const QString& path, const LedgerData& data);
