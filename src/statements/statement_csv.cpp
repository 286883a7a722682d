#include "statements/statement_csv.h"

#include "common/csv_writer.h"
#include "common/whole_file.h"

Status write_statement_csv(QIODevice* device, const StatementData& data)
{
    CsvWriter writer(device);
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("番号"), QStringLiteral("項目"), QStringLiteral("キー"), QStringLiteral("金額")});
    for (const IncomeRow& row : data.income)
        rows.push_back({row.number, row.name, row.key, CsvWriter::field(row.amount)});
    for (const auto* side : {&data.assets, &data.liabilities}) {
        for (const BalanceRow& row : *side) {
            const QString key = row.total ? (side == &data.assets ? QStringLiteral("BS_ASSETS_TOTAL")
                                                                  : QStringLiteral("BS_LIABILITIES_TOTAL"))
                                          : row.key;
            if (row.opening)
                rows.push_back({QStringLiteral("期首"), row.name, key, CsvWriter::field(*row.opening)});
            if (row.closing)
                rows.push_back({QStringLiteral("期末"), row.name, key, CsvWriter::field(*row.closing)});
        }
    }
    // What is wrong with the figures, and what went into ㉚, after every figure: readers of
    // the rows above find them where they were; a sound statement has none of these rows.
    for (const QString& warning : statement_warnings(data))
        rows.push_back({QStringLiteral("警告"), warning, QString(), QString()});
    if (const QString note = merged_into_misc_note(data); !note.isEmpty())
        rows.push_back({QStringLiteral("注記"), note, QString(), QString()});
    for (const QStringList& row : rows)
        if (!writer.write_row(row))
            return Status::fail(writer.error());
    return Status::ok();
}

Status save_statement_csv(const QString& path, const StatementData& data)
{
    return write_whole_file(path, [&](QIODevice& device) { return write_statement_csv(&device, data); });
}
