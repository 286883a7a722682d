#include "journal/journal_search.h"

#include "support/temp_book.h"

#include <QFile>
#include <QTest>

namespace {

struct Sample {
    const char* date;
    const char* description;
    const char* partner;
    QList<JournalLineInput> debit;
    QList<JournalLineInput> credit;
};

JournalEntryInput input_of(qint64 book_id, const Sample& sample)
{
    JournalEntryInput input;
    input.book_id = book_id;
    input.date = QString::fromUtf8(sample.date);
    input.description = QString::fromUtf8(sample.description);
    input.partner = QString::fromUtf8(sample.partner);
    input.debit_lines = sample.debit;
    input.credit_lines = sample.credit;
    return input;
}

// Book 1 with nine entries numbered 1-9 in this order, and a second book whose one entry
// would match most searches.
void fill_sample_book(const TempBook& book)
{
    const auto one = [](const char* code, const char* amount) {
        return QList<JournalLineInput>{{QString::fromUtf8(code), QString::fromUtf8(amount)}};
    };
    const Sample samples[] = {
        {"2024-01-10", "トマト出荷", "JA東京", one("102", "50000"), one("401", "50000")},
        {"2024-02-15", "直売所売上", "直売所", one("101", "3000"), one("401", "3000")},
        {"2024-03-20", "肥料購入", "肥料店", one("512", "12000"), one("101", "12000")},
        {"2024-04-05", "種苗 100%_セット", "O'Hara 100%_商店", one("511", "800"), one("101", "800")},
        {"2024-05-01", "トマト出荷 追加", "JA東京", one("102", "50000"), one("401", "50000")},
        {"2024-06-30", "雑収入", "", one("101", "12000"), one("401", "12000")},
        {"2024-02-15", "肥料 返品", "JA\"北\"", one("101", "500"), one("512", "500")},
        {"2024-03-01", "資材", "市場", {{"511", "700"}, {"512", "300"}}, one("101", "1000")},
        {"2024-07-01", "その他", "100X_商店", one("101", "100"), one("401", "100")},
    };
    QList<JournalEntryInput> inputs;
    for (const Sample& sample : samples)
        inputs.append(input_of(1, sample));
    const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
    inputs.append(input_of(other, {"2024-01-10", "トマト出荷", "JA東京", one("102", "50000"), one("401", "50000")}));
    const JournalBatchOutcome saved = save_journal_entries(book.path, inputs);
    QCOMPARE(saved.entry_ids.size(), inputs.size());
}

QString numbers_of(const QList<JournalListEntry>& entries)
{
    QStringList numbers;
    for (const JournalListEntry& entry : entries)
        numbers.append(QString::number(entry.voucher_no));
    return numbers.join(u',');
}

JournalSearchInput search_input(const QString& date_from, const QString& date_to, const QString& amount_from,
                                const QString& amount_to, const QString& account, const QString& partner,
                                const QString& text)
{
    return {date_from, date_to, amount_from, amount_to, account, partner, text};
}

} // namespace

class TestJournalSearch : public QObject {
    Q_OBJECT

private slots:
    // Each row: the fields as typed, and the numbers of the entries found, newest first.
    void search_combinations_data()
    {
        QTest::addColumn<QString>("date_from");
        QTest::addColumn<QString>("date_to");
        QTest::addColumn<QString>("amount_from");
        QTest::addColumn<QString>("amount_to");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");

        QTest::newRow("nothing set: the whole book") << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "9,6,5,4,3,8,7,2,1";
        QTest::newRow("date range, both ends included") << "2024-02-15"
                                                        << "2024-03-20"
                                                        << ""
                                                        << ""
                                                        << ""
                                                        << ""
                                                        << ""
                                                        << "3,8,7,2";
        QTest::newRow("date from only") << "2024-05-01"
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "9,6,5";
        QTest::newRow("date to only") << ""
                                      << "2024-01-10"
                                      << ""
                                      << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "1";
        QTest::newRow("amount range, any line") << ""
                                                << ""
                                                << "500"
                                                << "3000"
                                                << ""
                                                << ""
                                                << ""
                                                << "4,8,7,2";
        QTest::newRow("exact amount") << ""
                                      << ""
                                      << "12000"
                                      << "12000"
                                      << ""
                                      << ""
                                      << ""
                                      << "6,3";
        QTest::newRow("full-width and grouped amounts") << ""
                                                        << ""
                                                        << "１２０００"
                                                        << "12_000"
                                                        << ""
                                                        << ""
                                                        << ""
                                                        << "6,3";
        QTest::newRow("amount from only") << ""
                                          << ""
                                          << "50000"
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "5,1";
        QTest::newRow("amount to only") << ""
                                        << ""
                                        << ""
                                        << "300"
                                        << ""
                                        << ""
                                        << ""
                                        << "9,8";
        QTest::newRow("largest amount") << ""
                                        << ""
                                        << "9223372036854775807"
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("partner, part of the name") << ""
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "JA"
                                                   << ""
                                                   << "5,7,1";
        QTest::newRow("partner, either case") << ""
                                              << ""
                                              << ""
                                              << ""
                                              << ""
                                              << "ja"
                                              << ""
                                              << "5,7,1";
        QTest::newRow("partner with a single quote") << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "O'Hara"
                                                     << ""
                                                     << "4";
        QTest::newRow("partner with double quotes") << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "JA\"北\""
                                                    << ""
                                                    << "7";
        QTest::newRow("partner with % and _ taken literally") << ""
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << "100%_"
                                                              << ""
                                                              << "4";
        QTest::newRow("partner _ alone") << ""
                                         << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "_"
                                         << ""
                                         << "9,4";
        QTest::newRow("partner % alone") << ""
                                         << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "%"
                                         << ""
                                         << "4";
        QTest::newRow("partner with blanks around") << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "\u3000直売所 "
                                                    << ""
                                                    << "2";
        QTest::newRow("date and amount") << "2024-01-01"
                                         << "2024-03-31"
                                         << "12000"
                                         << "60000"
                                         << ""
                                         << ""
                                         << ""
                                         << "3,1";
        QTest::newRow("date and partner") << "2024-02-01"
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "JA"
                                          << ""
                                          << "5,7";
        QTest::newRow("amount and partner") << ""
                                            << ""
                                            << "40000"
                                            << ""
                                            << ""
                                            << "JA"
                                            << ""
                                            << "5,1";
        QTest::newRow("date, amount and partner") << "2024-03-01"
                                                  << "2024-12-31"
                                                  << "40000"
                                                  << "60000"
                                                  << ""
                                                  << "JA東京"
                                                  << ""
                                                  << "5";
        QTest::newRow("account on either side") << ""
                                                << ""
                                                << ""
                                                << ""
                                                << "512 - 肥料費"
                                                << ""
                                                << ""
                                                << "3,8,7";
        QTest::newRow("account and amount") << ""
                                            << ""
                                            << ""
                                            << "1000"
                                            << "101 - 現金"
                                            << ""
                                            << ""
                                            << "9,4,8,7";
        QTest::newRow("description text") << ""
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "トマト"
                                          << "5,1";
        QTest::newRow("description with % taken literally") << ""
                                                            << ""
                                                            << ""
                                                            << ""
                                                            << ""
                                                            << ""
                                                            << "100%"
                                                            << "4";
        QTest::newRow("no partner matches") << ""
                                            << ""
                                            << ""
                                            << ""
                                            << ""
                                            << "存在しない"
                                            << ""
                                            << "";
        QTest::newRow("each matches, not together") << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "JA"
                                                    << "種苗"
                                                    << "";
        QTest::newRow("range without entries") << "2025-01-01"
                                               << ""
                                               << ""
                                               << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "";
    }

    void search_combinations()
    {
        QFETCH(QString, date_from);
        QFETCH(QString, date_to);
        QFETCH(QString, amount_from);
        QFETCH(QString, amount_to);
        QFETCH(QString, account);
        QFETCH(QString, partner);
        QFETCH(QString, text);
        QFETCH(QString, found);
        TempBook book;
        fill_sample_book(book);
        const JournalSearchParse parse =
            parse_journal_search(search_input(date_from, date_to, amount_from, amount_to, account, partner, text));
        QVERIFY2(parse.criteria, qPrintable(parse.error));
        const JournalPage page = read_search_page(book.path, 1, *parse.criteria, 1, 50);
        QVERIFY2(page.ok(), qPrintable(page.error));
        QCOMPARE(numbers_of(page.entries), found);
        QCOMPARE(page.entry_count, std::optional<qint64>(found.isEmpty() ? 0 : found.count(u',') + 1));
        QCOMPARE(page.total_pages, 1);
    }

    void input_errors_data()
    {
        QTest::addColumn<QString>("date_from");
        QTest::addColumn<QString>("date_to");
        QTest::addColumn<QString>("amount_from");
        QTest::addColumn<QString>("amount_to");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("message");

        QTest::newRow("start not a date") << "2024-13-01"
                                          << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "日付（開始）はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("end not a date") << ""
                                        << "2024/01/01x"
                                        << ""
                                        << ""
                                        << ""
                                        << "日付（終了）はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("reversed dates") << "2024-03-02"
                                        << "2024-03-01"
                                        << ""
                                        << ""
                                        << ""
                                        << "日付の範囲が逆です（開始が終了より後になっています）。";
        QTest::newRow("amount not a number") << ""
                                             << ""
                                             << "12a"
                                             << ""
                                             << ""
                                             << "金額（下限）は半角数字で入力してください。";
        QTest::newRow("fractional amount") << ""
                                           << ""
                                           << ""
                                           << "10.5"
                                           << ""
                                           << "金額（上限）は半角数字で入力してください。";
        QTest::newRow("amount beyond 64 bits") << ""
                                               << ""
                                               << ""
                                               << "9223372036854775808"
                                               << ""
                                               << "金額（上限）が大きすぎます。";
        QTest::newRow("negative amount beyond 64 bits") << ""
                                                        << ""
                                                        << "-9223372036854775809"
                                                        << ""
                                                        << ""
                                                        << "金額（下限）が大きすぎます。";
        QTest::newRow("reversed amounts") << ""
                                          << ""
                                          << "501"
                                          << "500"
                                          << ""
                                          << "金額の範囲が逆です（下限が上限より大きくなっています）。";
        QTest::newRow("account without its code") << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "現金"
                                                  << "勘定科目は一覧から選んでください。";
        QTest::newRow("the first field in error is named") << "abc"
                                                           << ""
                                                           << "xyz"
                                                           << ""
                                                           << ""
                                                           << "日付（開始）はYYYY-MM-DDの形式で入力してください。";
    }

    void input_errors()
    {
        QFETCH(QString, date_from);
        QFETCH(QString, date_to);
        QFETCH(QString, amount_from);
        QFETCH(QString, amount_to);
        QFETCH(QString, account);
        QFETCH(QString, message);
        const JournalSearchParse parse =
            parse_journal_search(search_input(date_from, date_to, amount_from, amount_to, account, "", ""));
        QVERIFY(!parse.criteria);
        QCOMPARE(parse.error, message);
    }

    void pages_of_a_search_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("pages");
        // 4 of 5 entries match; from 2,000 matches a page walks the entries in date order.
        QTest::newRow("first page") << 150 << qint64(1) << qint64(1) << 50 << qint64(3);
        QTest::newRow("last page") << 150 << qint64(3) << qint64(3) << 20 << qint64(3);
        QTest::newRow("beyond the last") << 150 << qint64(99) << qint64(3) << 20 << qint64(3);
        QTest::newRow("many matches, first page") << 2600 << qint64(1) << qint64(1) << 50 << qint64(42);
        QTest::newRow("many matches, last page") << 2600 << qint64(42) << qint64(42) << 30 << qint64(42);
    }

    void pages_of_a_search()
    {
        QFETCH(int, entries);
        QFETCH(qint64, requested);
        QFETCH(qint64, page);
        QFETCH(int, rows);
        QFETCH(qint64, pages);
        TempBook book;
        QList<JournalEntryInput> inputs;
        for (int i = 1; i <= entries; ++i) {
            JournalEntryInput input;
            input.book_id = 1;
            input.date = QStringLiteral("2024-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
            input.description = QStringLiteral("仕訳 %1").arg(i);
            // Every fifth entry has another partner.
            input.partner = i % 5 == 0 ? QStringLiteral("市場") : QStringLiteral("JA");
            input.debit_lines = {{QStringLiteral("101"), QStringLiteral("10")}};
            input.credit_lines = {{QStringLiteral("401"), QStringLiteral("10")}};
            inputs.append(input);
        }
        QCOMPARE(save_journal_entries(book.path, inputs).entry_ids.size(), entries);
        JournalSearchCriteria criteria;
        criteria.partner = QStringLiteral("JA");
        criteria.date_from = QStringLiteral("2024-01-01");
        const JournalPage result = read_search_page(book.path, 1, criteria, requested, 50);
        QVERIFY2(result.ok(), qPrintable(result.error));
        const qint64 matching = entries / 5 * 4;
        QCOMPARE(result.entry_count, std::optional<qint64>(matching));
        QCOMPARE(result.total_pages, pages);
        QCOMPARE(result.page, page);
        QCOMPARE(result.entries.size(), rows);
        QStringList all;
        for (qint64 p = 1; p <= pages; ++p)
            for (const JournalListEntry& entry : read_search_page(book.path, 1, criteria, p, 50).entries)
                all.append(entry.date + u' ' + QString::number(entry.id));
        QCOMPARE(all.size(), matching);
        QStringList sorted = all;
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            const QStringList x = a.split(u' ');
            const QStringList y = b.split(u' ');
            return x[0] != y[0] ? x[0] > y[0] : x[1].toLongLong() > y[1].toLongLong();
        });
        QCOMPARE(all, sorted);
        QCOMPARE(all.removeDuplicates(), 0);
    }

    // The search CSV has the journal CSV's columns, the matching entries only, oldest first.
    void search_result_to_csv()
    {
        TempBook book;
        fill_sample_book(book);
        JournalSearchCriteria criteria;
        criteria.partner = QStringLiteral("JA");
        criteria.amount_to = 1000;
        const QString path = book.file_in_dir(QStringLiteral("検索.csv"));
        QVERIFY(export_search_csv(book.path, 1, criteria, path).ok());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString id =
            book.value("SELECT entry_id FROM entry_info WHERE book_id = 1 AND voucher_no = 7").toString();
        // The byte-order mark is left out by the UTF-8 reading.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("仕訳ID,日付,摘要,勘定コード,勘定科目名,借方金額,貸方金額,取引先,伝票番号\r\n") + id
                     + QStringLiteral(",2024-02-15,肥料 返品,101,現金,500,,\"JA\"\"北\"\"\",7\r\n") + id
                     + QStringLiteral(",2024-02-15,肥料 返品,512,肥料費,,500,\"JA\"\"北\"\"\",7\r\n"));
    }

    void pattern_escapes_wildcards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << "JA"
                               << "%JA%";
        QTest::newRow("percent") << "100%"
                                 << "%100\\%%";
        QTest::newRow("underscore") << "a_b"
                                    << "%a\\_b%";
        QTest::newRow("backslash") << "C:\\x"
                                   << "%C:\\\\x%";
        QTest::newRow("quotes untouched") << "O'H\""
                                          << "%O'H\"%";
    }

    void pattern_escapes_wildcards()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QCOMPARE(contains_pattern(text), pattern);
    }
};

QTEST_APPLESS_MAIN(TestJournalSearch)
#include "test_journal_search.moc"
