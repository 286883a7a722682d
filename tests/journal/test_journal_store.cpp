#include "journal/journal_store.h"

#include "support/temp_book.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<JournalLineInput>)
Q_DECLARE_METATYPE(JournalSaveOutcome::Kind)

namespace {

using Kind = JournalSaveOutcome::Kind;

QList<JournalLineInput> lines(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QList<JournalLineInput> result;
    for (const auto& [account, amount] : pairs)
        result.append({QString::fromUtf8(account), QString::fromUtf8(amount)});
    return result;
}

JournalEntryInput entry_input(const QList<JournalLineInput>& debit, const QList<JournalLineInput>& credit,
                              const QString& description = QStringLiteral("種苗購入"))
{
    JournalEntryInput input;
    input.book_id = 1;
    input.date = QStringLiteral("2024-04-01");
    input.description = description;
    input.debit_lines = debit;
    input.credit_lines = credit;
    return input;
}

// The journal list as one GROUP BY over the whole book: the plain form of the page query.
const QString grouped_page_sql = QStringLiteral(R"(
SELECT e.id, e.entry_date, e.description,
       GROUP_CONCAT(CASE WHEN d.type = 'debit' THEN a.name || ' ' || d.amount ELSE NULL END, '; '),
       GROUP_CONCAT(CASE WHEN d.type = 'credit' THEN a.name || ' ' || d.amount ELSE NULL END, '; ')
FROM journal_entries e
JOIN journal_details d ON d.entry_id = e.id
JOIN accounts a ON a.id = d.account_id
WHERE e.book_id = ?
GROUP BY e.id, e.entry_date, e.description
ORDER BY e.entry_date DESC, e.id DESC
LIMIT ? OFFSET ?)");

// GROUP_CONCAT promises no order of its parts; compare the parts as a sorted list.
QString parts_sorted(const QString& text)
{
    if (text == QLatin1String("<NULL>"))
        return text;
    QStringList parts = text.split(QStringLiteral("; "));
    parts.sort();
    return parts.join(QStringLiteral("; "));
}

QString shown(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("<NULL>");
}

} // namespace

class TestJournalStore : public QObject {
    Q_OBJECT

private:
    // Book 1 with the awkward cases the list must get right; book 2 with entries of its own.
    static void fill_tricky_book(const TempBook& book)
    {
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        book.add_entry(1, "2024-03-01", QStringLiteral("普通の仕訳"),
                       {{"debit", 511, 12000}, {"debit", 512, 8500}, {"credit", 101, 20500}});
        book.add_entry(1, "2024-03-01", QStringLiteral("同じ日付・後の id"),
                       {{"debit", 101, 300}, {"credit", 401, 300}});
        book.add_entry(1, "2024-02-15", QStringLiteral("明細なし"), {});
        book.add_entry(1, "2024-02-14", std::nullopt, {{"debit", 527, 50}, {"credit", 101, 50}});
        book.add_entry(1, "2024-02-13", QStringLiteral("借方のみ"), {{"debit", 526, 70}});
        book.add_entry(1, "2024-02-12", QStringLiteral("貸方のみ"), {{"credit", 405, 90}});
        book.add_entry(other, "2024-02-11", QStringLiteral("別帳簿の仕訳"), {{"debit", 101, 1}, {"credit", 401, 1}});
        const qint64 missing_only = book.add_entry(1, "2024-02-10", QStringLiteral("科目が消えた仕訳"), {});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, 9999, 'debit', 10)",
                  {missing_only});
        const qint64 half_missing =
            book.add_entry(1, "2024-02-09", QStringLiteral("一部の科目が消えた"), {{"credit", 101, 40}});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, 9999, 'debit', 40)",
                  {half_missing});
        const qint64 odd_type = book.add_entry(1, "2024-02-08", QStringLiteral("種類が不明"), {});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'transfer', 5)",
                  {odd_type, book.account_id(101)});
        const qint64 odd_amounts = book.add_entry(1, "2024-02-07", QStringLiteral("金額, \"引用\""), {});
        book.exec(
            "INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'debit', 12.5), "
            "(?, ?, 'credit', 'abc'), (?, ?, 'DEBIT', 7)",
            {odd_amounts, book.account_id(511), odd_amounts, book.account_id(101), odd_amounts, book.account_id(101)});
        // A line on an account of another book still names that account.
        book.add_entry(1, "2024-02-06", QStringLiteral("他帳簿の科目"), {{"credit", 101, 60}});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                  "VALUES ((SELECT MAX(id) FROM journal_entries), ?, 'debit', 60)",
                  {book.account_id(101, other)});
        for (int day = 1; day <= 5; ++day)
            book.add_entry(1, QStringLiteral("2024-01-%1").arg(day, 2, 10, QLatin1Char('0')),
                           QStringLiteral("一月 %1").arg(day),
                           {{"debit", 101, day * 1000}, {"credit", 401, day * 1000}});
        // Dates compare as text, so an odd date text sorts where its characters put it.
        book.add_entry(1, "2024-1-20", QStringLiteral("日付の書式違い"), {{"debit", 101, 1}, {"credit", 401, 1}});
    }

private slots:
    void page_matches_the_grouped_query()
    {
        TempBook book;
        fill_tricky_book(book);
        const qint64 all = book.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = 1");

        const Result<qint64> count = count_journal_entries(book.path, 1);
        QVERIFY(count);
        QCOMPARE(count.value(), book.count("SELECT COUNT(DISTINCT id) FROM journal_entries WHERE book_id = 1"));

        for (const int limit : {1, 2, 3, 50}) {
            for (qint64 offset = 0; offset <= all + 1; offset += limit) {
                const QList<QStringList> expected = book.rows(grouped_page_sql, {1, limit, offset});
                const Result<QList<JournalListEntry>> page = load_journal_page(book.path, 1, offset, limit);
                QVERIFY(page);
                QList<QStringList> actual;
                for (const JournalListEntry& entry : page.value()) {
                    actual.append({QString::number(entry.id), entry.date, shown(entry.description),
                                   shown(entry.debit_details), shown(entry.credit_details)});
                }
                QList<QStringList> normalised = expected;
                for (QStringList& row : normalised) {
                    row[3] = parts_sorted(row[3]);
                    row[4] = parts_sorted(row[4]);
                }
                for (QStringList& row : actual) {
                    row[3] = parts_sorted(row[3]);
                    row[4] = parts_sorted(row[4]);
                }
                QVERIFY2(actual == normalised, qPrintable(QStringLiteral("limit %1 offset %2").arg(limit).arg(offset)));
            }
        }
        // The comparison covered the interesting rows, not an empty book.
        QVERIFY(!book.rows(grouped_page_sql, {1, 50, 0}).isEmpty());
    }

    void details_follow_line_ids()
    {
        TempBook book;
        const qint64 entry = book.add_entry(1, "2024-05-01", QStringLiteral("順序"), {});
        // Saved in this order, with descending ids: reading back must follow the ids.
        book.exec("INSERT INTO journal_details (id, entry_id, account_id, type, amount) VALUES "
                  "(900, ?, ?, 'credit', 300), (800, ?, ?, 'debit', 200), (700, ?, ?, 'debit', 100), "
                  "(600, ?, ?, 'credit', 0)",
                  {entry, book.account_id(101), entry, book.account_id(512), entry, book.account_id(511), entry,
                   book.account_id(102)});

        const auto page = load_journal_page(book.path, 1, 0, 50);
        QVERIFY(page);
        QCOMPARE(page->size(), 1);
        QCOMPARE(shown(page->at(0).debit_details), QStringLiteral("種苗費 100; 肥料費 200"));
        QCOMPARE(shown(page->at(0).credit_details), QStringLiteral("普通預金 0; 現金 300"));

        const auto loaded = load_journal_entry(book.path, entry);
        QVERIFY(loaded && loaded.value());
        QStringList order;
        for (const JournalEntryLine& line : loaded.value()->lines)
            order.append(QStringLiteral("%1 %2 %3").arg(line.type).arg(line.code).arg(line.amount));
        QCOMPARE(order, QStringList({"credit 102 0", "debit 511 100", "debit 512 200", "credit 101 300"}));
    }

    void absent_book_has_no_journal()
    {
        TempBook book;
        book.add_entry(1, "2024-05-01", QStringLiteral("x"), {{"debit", 101, 1}, {"credit", 401, 1}});
        QCOMPARE(count_journal_entries(book.path, std::nullopt).value(), 0);
        QVERIFY(load_journal_page(book.path, std::nullopt, 0, 50)->isEmpty());
    }

    void page_bounds_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("rows");

        QTest::newRow("empty journal") << 0 << qint64(1) << qint64(1) << qint64(1) << 0;
        QTest::newRow("fifty make one page") << 50 << qint64(1) << qint64(1) << qint64(1) << 50;
        QTest::newRow("fifty-one make two") << 51 << qint64(2) << qint64(2) << qint64(2) << 1;
        QTest::newRow("beyond the last page") << 101 << qint64(7) << qint64(3) << qint64(3) << 1;
        QTest::newRow("before the first page") << 51 << qint64(0) << qint64(1) << qint64(2) << 50;
    }

    void page_bounds()
    {
        QFETCH(int, entries);
        QFETCH(qint64, requested);
        TempBook book;
        {
            SQLite::Database db = book.open();
            SQLite::Transaction transaction(db);
            for (int i = 0; i < entries; ++i) {
                db.exec("INSERT INTO journal_entries (book_id, entry_date, description) VALUES (1, '2024-01-01', 'x')");
                db.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                        "VALUES (last_insert_rowid(), 1, 'debit', 1)");
            }
            transaction.commit();
        }
        const JournalPage page = read_journal_page(book.path, 1, requested, 50);
        QVERIFY(page.ok());
        QCOMPARE(page.entry_count.value_or(-1), qint64(entries));
        QTEST(page.page, "page");
        QTEST(page.total_pages, "total");
        QTEST(int(page.entries.size()), "rows");
        if (requested == 2 && entries == 51)
            QCOMPARE(page.entries.at(0).id, book.count("SELECT MIN(id) FROM journal_entries"));
    }

    void page_read_failure_keeps_the_count()
    {
        TempBook book;
        book.add_entry(1, "2024-05-01", QStringLiteral("x"), {{"debit", 101, 1}, {"credit", 401, 1}});
        // The count reads journal_entries alone; the page needs the lines as well.
        book.exec("ALTER TABLE journal_details RENAME TO journal_lines_elsewhere");
        const JournalPage page = read_journal_page(book.path, 1, 1, 50);
        QVERIFY(!page.ok());
        QVERIFY(page.error.contains(QLatin1String("journal_details")));
        QCOMPARE(page.entry_count.value_or(-1), qint64(1));
        QVERIFY(page.entries.isEmpty());

        const JournalPage nothing = read_journal_page(book.file_in_dir("missing.db"), 1, 1, 50);
        QVERIFY(!nothing.ok());
        QVERIFY(!nothing.entry_count);
    }

    void details_text_data()
    {
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("text");

        const QString absent = QStringLiteral("<NULL>");
        QTest::newRow("several parts") << "種苗費 12000; 肥料費 8500"
                                       << "現金 20500"
                                       << "(借) 種苗費 12,000 / 肥料費 8,500\n(貸) 現金 20,500";
        QTest::newRow("one side only") << "消耗品費 70" << absent << "(借) 消耗品費 70\n";
        QTest::newRow("other side only") << absent << "雑収入 1234567"
                                         << "\n(貸) 雑収入 1,234,567";
        QTest::newRow("neither side") << absent << absent << "\n";
        QTest::newRow("empty text") << ""
                                    << ""
                                    << "\n";
        QTest::newRow("name with blanks") << "肥料 A 社 500"
                                          << "現金 500"
                                          << "(借) 肥料 A 社 500\n(貸) 現金 500";
        QTest::newRow("fraction shown as stored") << "種苗費 12.5"
                                                  << "現金 abc"
                                                  << "(借) 種苗費 12.5\n(貸) 現金 abc";
        QTest::newRow("negative amount") << "現金 -12000"
                                         << "現金 0"
                                         << "(借) 現金 -12,000\n(貸) 現金 0";
        QTest::newRow("part without blank") << "現金"
                                            << "現金 1000"
                                            << "(借) 現金\n(貸) 現金 1,000";
        QTest::newRow("too large for grouping") << "現金 99999999999999999999"
                                                << "現金 1"
                                                << "(借) 現金 99999999999999999999\n(貸) 現金 1";
        QTest::newRow("empty parts skipped") << "; 現金 1000; "
                                             << "現金 1000"
                                             << "(借) 現金 1,000\n(貸) 現金 1,000";
    }

    void details_text()
    {
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        const auto optional = [](const QString& text) {
            return text == QLatin1String("<NULL>") ? std::nullopt : std::optional<QString>(text);
        };
        QTEST(journal_details_text(optional(debit), optional(credit)), "text");
    }

    void save_checks_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QList<JournalLineInput>>("debit");
        QTest::addColumn<QList<JournalLineInput>>("credit");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");

        const QString day = QStringLiteral("2024-04-01");
        const QString text = QStringLiteral("摘要");
        const auto cash = lines({{"101 - 現金", "500"}});
        const auto sales = lines({{"401 - 農産物売上", "500"}});
        const Kind input = Kind::InvalidInput;
        const Kind not_found = Kind::NotFound;

        QTest::newRow("date not a date, description empty")
            << "2024-13-01"
            << "" << cash << sales << input << "日付はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("date of letters") << "きのう" << text << cash << sales << input
                                         << "日付はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("empty date") << ""
                                    << "" << cash << sales << input << "日付はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("empty description") << day << "" << cash << sales << input << "日付と摘要は必須です。";
        QTest::newRow("no debit line") << day << text << QList<JournalLineInput>() << sales << input
                                       << "借方と貸方にそれぞれ少なくとも1つの明細を入力してください。";
        QTest::newRow("no credit line") << day << text << cash << QList<JournalLineInput>() << input
                                        << "借方と貸方にそれぞれ少なくとも1つの明細を入力してください。";
        QTest::newRow("a: empty account") << day << text << lines({{"", "500"}}) << sales << input
                                          << "借方の1行目：勘定科目と金額をすべて入力してください。";
        QTest::newRow("a: empty amount on credit line 2")
            << day << text << cash << lines({{"401", "250"}, {"401", ""}}) << input
            << "貸方の2行目：勘定科目と金額をすべて入力してください。";
        QTest::newRow("a: row left entirely empty") << day << text << lines({{"101", "500"}, {"", ""}}) << sales
                                                    << input << "借方の2行目：勘定科目と金額をすべて入力してください。";
        QTest::newRow("b: letters") << day << text << lines({{"101", "五百"}}) << sales << input
                                    << "借方の1行目：金額は半角数字で入力してください。";
        QTest::newRow("b: blanks only") << day << text << cash << lines({{"401", "  "}}) << input
                                        << "貸方の1行目：金額は半角数字で入力してください。";
        QTest::newRow("b: fraction") << day << text << lines({{"101", "500.0"}}) << sales << input
                                     << "借方の1行目：金額は半角数字で入力してください。";
        QTest::newRow("b: beyond 64 bits") << day << text << lines({{"101", "9223372036854775808"}}) << sales << input
                                           << "借方の1行目：金額が大きすぎます。";
        QTest::newRow("b before d") << day << text << lines({{"現金", "abc"}}) << sales << input
                                    << "借方の1行目：金額は半角数字で入力してください。";
        QTest::newRow("c: zero") << day << text << lines({{"101", "0"}}) << sales << input
                                 << "借方の1行目：金額は正の半角数字で入力してください。";
        QTest::newRow("c: negative credit") << day << text << cash << lines({{"401", "-500"}}) << input
                                            << "貸方の1行目：金額は正の半角数字で入力してください。";
        QTest::newRow("d: code of another book only") << day << text << lines({{"999 - 他帳簿", "500"}}) << sales
                                                      << not_found << "借方の1行目：勘定科目の取得に失敗しました。";
        QTest::newRow("d: no leading number") << day << text << cash << lines({{"農産物売上", "500"}}) << not_found
                                              << "貸方の1行目：勘定科目の取得に失敗しました。";
        QTest::newRow("d: code beyond 64 bits") << day << text << lines({{"99999999999999999999 - 現金", "500"}})
                                                << sales << not_found << "借方の1行目：勘定科目の取得に失敗しました。";
        QTest::newRow("first failing line: debit before credit")
            << day << text << lines({{"101", "500"}, {"999", "500"}}) << lines({{"", ""}}) << not_found
            << "借方の2行目：勘定科目の取得に失敗しました。";
        QTest::newRow("totals differ") << day << text << lines({{"511", "12000"}, {"512", "500"}})
                                       << lines({{"101", "12000"}}) << input
                                       << "借方合計 (12,500) と貸方合計 (12,000) が一致しません。";
        QTest::newRow("line checks before totals")
            << day << text << lines({{"511", "12000"}}) << lines({{"101", "1"}, {"101", "x"}}) << input
            << "貸方の2行目：金額は半角数字で入力してください。";
        QTest::newRow("totals beyond 64 bits") << day << text << lines({{"101", "9223372036854775807"}, {"101", "1"}})
                                               << lines({{"401", "1"}}) << input << "合計金額が大きすぎます。";
    }

    void save_checks()
    {
        QFETCH(QString, date);
        QFETCH(QString, description);
        QFETCH(QList<JournalLineInput>, debit);
        QFETCH(QList<JournalLineInput>, credit);
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        book.add_account(other, 999, QStringLiteral("他帳簿"), QStringLiteral("資産"));

        JournalEntryInput input = entry_input(debit, credit, description);
        input.date = date;
        const JournalSaveOutcome saved = save_journal_entry(book.path, input);
        QTEST(saved.kind, "kind");
        QTEST(saved.message, "message");
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 0);
    }

    void save_stores_lines_in_order()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        const JournalSaveOutcome saved = save_journal_entry(
            book.path,
            entry_input(
                lines(
                    {{"101 - 現金", " 500 "}, {"101", "+500"}, {"511 - 違う名前", "1_000"}, {" 101 - 現金", "１２３"}}),
                lines({{"101 - 現金", "2123"}}), QStringLiteral("  ")));
        QCOMPARE(saved.kind, Kind::Saved);
        QCOMPARE(saved.message, QString());

        QCOMPARE(book.rows("SELECT id, book_id, entry_date, description FROM journal_entries"),
                 QList<QStringList>({{QString::number(saved.entry_id), "1", "2024-04-01", "  "}}));
        // Codes resolve in the entry's own book, whatever name follows them.
        QCOMPARE(book.rows("SELECT a.book_id, a.code, d.type, d.amount, typeof(d.amount) FROM journal_details d "
                           "JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = ? ORDER BY d.id",
                           {saved.entry_id}),
                 QList<QStringList>({{"1", "101", "debit", "500", "integer"},
                                     {"1", "101", "debit", "500", "integer"},
                                     {"1", "511", "debit", "1000", "integer"},
                                     {"1", "101", "debit", "123", "integer"},
                                     {"1", "101", "credit", "2123", "integer"}}));

        JournalEntryInput in_other = entry_input(lines({{"101", "5"}}), lines({{"401", "5"}}));
        in_other.book_id = other;
        const JournalSaveOutcome other_saved = save_journal_entry(book.path, in_other);
        QCOMPARE(other_saved.kind, Kind::Saved);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details d JOIN accounts a ON a.id = d.account_id "
                            "WHERE d.entry_id = ? AND a.book_id = ?",
                            {other_saved.entry_id, other}),
                 2);
    }

    void edit_replaces_lines_and_keeps_the_entry()
    {
        TempBook book;
        const qint64 entry =
            book.add_entry(1, "2024-01-01", QStringLiteral("元の摘要"), {{"debit", 511, 100}, {"credit", 101, 100}});
        book.exec("UPDATE journal_entries SET created_at = '2020-01-01 00:00:00' WHERE id = ?", {entry});
        const qint64 last_line = book.count("SELECT MAX(id) FROM journal_details");

        JournalEntryInput input =
            entry_input(lines({{"512", "300"}}), lines({{"101", "200"}, {"102", "100"}}), QStringLiteral("新しい摘要"));
        input.entry_id = entry;
        const JournalSaveOutcome saved = save_journal_entry(book.path, input);
        QCOMPARE(saved.kind, Kind::Saved);
        QCOMPARE(saved.entry_id, entry);
        QCOMPARE(
            book.rows("SELECT id, book_id, entry_date, description, created_at FROM journal_entries"),
            QList<QStringList>({{QString::number(entry), "1", "2024-04-01", "新しい摘要", "2020-01-01 00:00:00"}}));
        QCOMPARE(book.rows("SELECT a.code, d.type, d.amount, d.id > ? FROM journal_details d "
                           "JOIN accounts a ON a.id = d.account_id ORDER BY d.id",
                           {last_line}),
                 QList<QStringList>(
                     {{"512", "debit", "300", "1"}, {"101", "credit", "200", "1"}, {"102", "credit", "100", "1"}}));
    }

    void edit_of_a_deleted_entry_stores_nothing()
    {
        TempBook book;
        const qint64 entry =
            book.add_entry(1, "2024-01-01", QStringLiteral("消える"), {{"debit", 511, 100}, {"credit", 101, 100}});
        QVERIFY(delete_journal_entry(book.path, 1, entry));

        JournalEntryInput input = entry_input(lines({{"511", "100"}}), lines({{"101", "100"}}));
        input.entry_id = entry;
        const JournalSaveOutcome saved = save_journal_entry(book.path, input);
        QCOMPARE(saved.kind, Kind::NotFound);
        QCOMPARE(saved.message, QStringLiteral("この仕訳は既に削除されています。"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 0);
    }

    void failing_write_rolls_back()
    {
        TempBook book;
        const qint64 entry =
            book.add_entry(1, "2024-01-01", QStringLiteral("元"), {{"debit", 511, 100}, {"credit", 101, 100}});
        book.exec("CREATE TRIGGER refuse_credit BEFORE INSERT ON journal_details WHEN NEW.type = 'credit' "
                  "BEGIN SELECT RAISE(ABORT, 'credit refused'); END");
        const auto before_entries = book.rows("SELECT * FROM journal_entries");
        const auto before_lines = book.rows("SELECT * FROM journal_details");

        const JournalSaveOutcome created =
            save_journal_entry(book.path, entry_input(lines({{"511", "100"}}), lines({{"101", "100"}})));
        QCOMPARE(created.kind, Kind::DatabaseError);
        QCOMPARE(created.message, QStringLiteral("credit refused"));

        JournalEntryInput edit = entry_input(lines({{"512", "100"}}), lines({{"101", "100"}}), QStringLiteral("変更"));
        edit.entry_id = entry;
        QCOMPARE(save_journal_entry(book.path, edit).kind, Kind::DatabaseError);

        QCOMPARE(book.rows("SELECT * FROM journal_entries"), before_entries);
        QCOMPARE(book.rows("SELECT * FROM journal_details"), before_lines);
    }

    void delete_removes_one_entry_with_its_lines()
    {
        TempBook book;
        const qint64 gone =
            book.add_entry(1, "2024-01-01", QStringLiteral("a"), {{"debit", 511, 1}, {"credit", 101, 1}});
        const qint64 kept =
            book.add_entry(1, "2024-01-02", QStringLiteral("b"), {{"debit", 511, 2}, {"credit", 101, 2}});
        QVERIFY(delete_journal_entry(book.path, 1, gone));
        QCOMPARE(book.rows("SELECT DISTINCT entry_id FROM journal_details"),
                 QList<QStringList>({{QString::number(kept)}}));
        QCOMPARE(book.rows("SELECT id FROM journal_entries"), QList<QStringList>({{QString::number(kept)}}));

        book.exec(
            "CREATE TRIGGER keep_entries BEFORE DELETE ON journal_entries BEGIN SELECT RAISE(ABORT, 'kept'); END");
        const auto refused = delete_journal_entry(book.path, 1, kept);
        QVERIFY(!refused);
        QCOMPARE(refused.error(), QStringLiteral("kept"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details WHERE entry_id = ?", {kept}), 2);
    }

    void load_entry()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        const qint64 entry = book.add_entry(other, "2024-06-30", std::nullopt,
                                            {{"debit", 511, 12000}, {"debit", 512, 8500}, {"credit", 101, 20500}});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, 9999, 'credit', 1)",
                  {entry});

        // Read by id alone, whatever the book.
        const auto loaded = load_journal_entry(book.path, entry);
        QVERIFY(loaded && loaded.value());
        const JournalEntryData& data = *loaded.value();
        QCOMPARE(data.date, QStringLiteral("2024-06-30"));
        QVERIFY(!data.description);
        QCOMPARE(data.lines.size(), 3);
        QCOMPARE(data.lines.at(1).code, 512);
        QCOMPARE(data.lines.at(1).name, QStringLiteral("肥料費"));
        QCOMPARE(data.lines.at(1).amount, QStringLiteral("8500"));

        const auto missing = load_journal_entry(book.path, entry + 1);
        QVERIFY(missing);
        QVERIFY(!missing.value());
        QVERIFY(!load_journal_entry(book.file_in_dir("missing.db"), entry));
    }
};

QTEST_MAIN(TestJournalStore)
#include "test_journal_store.moc"
