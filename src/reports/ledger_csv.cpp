#include "reports/ledger_csv.h"

#include "common/csv_writer.h"
#include "common/whole_file.h"

#include <optional>

namespace {

// Bytes gathered before each write to the device: few calls, little memory at any size.
constexpr qsizetype CHUNK_SIZE = 64 * 1024;

// The number as plain decimal; an entry without one leaves the field empty.
QString voucher_text(qint64 voucher_no)
{
    return voucher_no > 0 ? CsvWriter::field(voucher_no) : QString();
}

// The head rows: the account, the period, an empty row, the headings, the brought-forward row.
bool write_head(CsvWriter& writer, const LedgerData& data)
{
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
            return false;
    }
    return true;
}

// Appends the line's row as CsvWriter writes it.
void append_line(QByteArray& out, const LedgerLine& line)
{
    out += CsvWriter::escape(line.entry_date.toUtf8());
    out += ',';
    out += CsvWriter::escape(line.description.toUtf8());
    out += ',';
    if (line.type == u"debit")
        out += QByteArray::number(line.amount);
    out += ',';
    if (line.type == u"credit")
        out += QByteArray::number(line.amount);
    out += ',';
    out += QByteArray::number(line.balance);
    out += ',';
    out += voucher_text(line.voucher_no).toUtf8();
    out += "\r\n";
}

// Writes the head rows, then the rows of the lines that `each_line` gives, in chunks.
Status write_rows(QIODevice* device, const LedgerData& data,
                  const std::function<std::optional<QString>(const std::function<bool(const LedgerLine&)>&)>& each_line)
{
    CsvWriter writer(device);
    if (!write_head(writer, data))
        return Status::fail(writer.error());
    QByteArray bytes;
    std::optional<QString> refused;
    const std::optional<QString> failed = each_line([&](const LedgerLine& line) {
        append_line(bytes, line);
        if (bytes.size() >= CHUNK_SIZE) {
            refused = write_all(*device, bytes);
            bytes.clear();
        }
        return !refused;
    });
    if (refused)
        return Status::fail(*refused);
    if (failed)
        return Status::fail(*failed);
    if ((refused = write_all(*device, bytes)))
        return Status::fail(*refused);
    return Status::ok();
}

} // namespace

Status write_ledger_csv(QIODevice* device, const LedgerData& data)
{
    return write_rows(device, data, [&data](const std::function<bool(const LedgerLine&)>& take) {
        for (const LedgerLine& line : data.transactions) {
            if (!take(line))
                break;
        }
        return std::optional<QString>();
    });
}

Status write_ledger_csv(QIODevice* device, const LedgerView& view)
{
    return write_rows(device, view.data, [&view](const std::function<bool(const LedgerLine&)>& take) {
        const std::optional<LedgerError> failed = view.lines->visit(take);
        if (!failed)
            return std::optional<QString>();
        // The lines were vouched for when the ledger was read: an overflow now means the book changed.
        return std::optional<QString>(failed->failure == LedgerFailure::Database ? failed->error : LEDGER_CHANGED);
    });
}

Status export_ledger_csv(const QString& path, const LedgerData& data)
{
    return write_whole_file(path, [&data](QIODevice& device) { return write_ledger_csv(&device, data); });
}

Status export_ledger_csv(const QString& path, const LedgerView& view)
{
    return write_whole_file(path, [&view](QIODevice& device) { return write_ledger_csv(&device, view); });
}
