// Journal search: the first page of a search (count included) on a partner, an amount
// range and an account, and the partner list the editor completes from.

#include "bench_support.h"

#include "journal/entry_info.h"
#include "journal/journal_search.h"

namespace {

void search_page(benchmark::State& state, qint64 entries, JournalSearchCriteria criteria)
{
    const QString path = bench_database(entries);
    qint64 found = 0;
    for (auto _ : state) {
        const JournalPage page = read_search_page(path, 1, criteria, 1, 50);
        if (!page.ok())
            state.SkipWithError(qPrintable(page.error));
        found = page.entry_count.value_or(0);
    }
    state.counters["found"] = double(found);
}

JournalSearchCriteria partner(const char* text)
{
    JournalSearchCriteria criteria;
    criteria.partner = QString::fromUtf8(text);
    return criteria;
}

JournalSearchCriteria amounts(qint64 from, qint64 to)
{
    JournalSearchCriteria criteria;
    criteria.amount_from = from;
    criteria.amount_to = to;
    return criteria;
}

JournalSearchCriteria account_in_year(qint64 code)
{
    JournalSearchCriteria criteria;
    criteria.account_code = code;
    criteria.date_from = QStringLiteral("2024-01-01");
    criteria.date_to = QStringLiteral("2024-12-31");
    return criteria;
}

void partner_list(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const auto partners = load_book_partners(path, 1);
        if (!partners)
            state.SkipWithError(qPrintable(partners.error()));
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    const auto name = [&](const char* what) { return std::string("search/") + what + "/" + size; };
    // One partner of thirty (about 2.5 % of the entries).
    benchmark::RegisterBenchmark(name("partner_first_page").c_str(), search_page, entries, partner("取引先17"))
        ->Unit(benchmark::kMillisecond);
    // A part of a name that several partners share (取引先1, 取引先10-19).
    benchmark::RegisterBenchmark(name("partner_part_first_page").c_str(), search_page, entries, partner("取引先1"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("amount_range_first_page").c_str(), search_page, entries, amounts(100000, 101000))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("exact_amount_first_page").c_str(), search_page, entries, amounts(50000, 50000))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("account_year_first_page").c_str(), search_page, entries, account_in_year(512))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("partner_list").c_str(), partner_list, entries)->Unit(benchmark::kMillisecond);
});

} // namespace
