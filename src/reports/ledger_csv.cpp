#include "reports/ledger_csv.h"

#include "common/csv_writer.h"
#include "common/whole_file.h"

namespace {

QString amount_if(const LedgerLine& line, const QString& type)
{
    return line.type == type ? CsvWriter::field(line.amount) : QString();
}

// The number as plain decimal; an entry without one leaves the field empty.
QString voucher_text(qint64 voucher_no)
{
    return voucher_no > 0 ? CsvWriter::field(voucher_no) : QString();
}

} // namespace

Status write_ledger_csv(QIODevice* device, const LedgerData& data)
{
    CsvWriter writer(device);
    const QList<QStringList> head = {
        {QStringLiteral("勘定科目: ") + data.account_name},
        {QStringLiteral("期間: %1 から %2").arg(data.start_date, data.end_date)},
        {},
        {QStringLiteral("日付"), QStringLiteral("摘要"), QStringLiteral("借方"), QStringLiteral("貸方"),
         QStringLiteral("残高"), QStringLiteral("伝票番号")},
        {QString(), QStringLiteral("前期繰越"), QString(), QString(), CsvWriter::field(data.opening_balance),
         QString()},
    };
    for (const QStringList& row : head) {
        if (!writer.write_row(row))
            return Status::fail(writer.error());
    }
    const QString debit = QStringLiteral("debit");
    const QString credit = QStringLiteral("credit");
    for (const LedgerLine& line : data.transactions) {
        if (!writer.write_row({line.entry_date, line.description, amount_if(line, debit), amount_if(line, credit),
                               CsvWriter::field(line.balance), voucher_text(line.voucher_no)}))
            return Status::fail(writer.error());
    }
    return Status::ok();
}

Status export_ledger_csv(const QString& path, const LedgerData& data)
{
    return write_whole_file(path, [&data](QIODevice& device) { return write_ledger_csv(&device, data); });
}
