#pragma once

#include "common/types.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct TrialBalanceAccount {
    QString name;
    qint64 debit = 0;  // the balance of a debit-balance account, else 0
    qint64 credit = 0; // the balance of a credit-balance account, else 0
};

// One category group of the report.
struct TrialBalanceGroup {
    QString category;
    int order = 0;                             // 1 "資産" to 5 "費用"
    std::vector<TrialBalanceAccount> accounts; // in code order, zero balances left out
    qint64 total_debit = 0;
    qint64 total_credit = 0;
};

struct TrialBalanceData {
    QString end_date;
    std::vector<TrialBalanceGroup> groups; // all five, in order, possibly empty
    qint64 grand_debit = 0;
    qint64 grand_credit = 0;
};

enum class TrialBalanceFailure {
    Database, // `error` holds SQLite's message
    Overflow, // a balance, a total or SQLite's sum left the 64-bit range
};

struct TrialBalanceResult {
    std::optional<TrialBalanceData> data;
    TrialBalanceFailure failure = TrialBalanceFailure::Database;
    QString error;
};

// The balance of every account of `book_id` over the lines dated up to and including
// `end_date` (dates compare as text), grouped by category. Accounts of any other category
// text, and accounts whose balance is 0, are left out. Only reads.
TrialBalanceResult read_trial_balance(const QString& db_path, const BookId& book_id, const QString& end_date);
