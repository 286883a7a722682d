#pragma once

// 仕訳テンプレート: named entries to start new ones from. Core-only; each call opens its
// own connection and closes it on every path; failures carry SQLite's message.

#include "common/result.h"
#include "common/types.h"
#include "journal/journal_store.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

struct EntryTemplateLine {
    QString type; // "debit" or "credit"
    qint64 code = 0;
    QString name;
    std::optional<qint64> amount; // absent: typed each time
};

struct EntryTemplate {
    qint64 id = 0;
    QString name;
    QString description;
    QList<EntryTemplateLine> lines; // in line order
    QString partner;                // 取引先; empty when none
};

// The book's templates ordered by name, each with its lines. Fails with SQLite's message.
Result<QList<EntryTemplate>> load_entry_templates(const QString& db_path, const BookId& book_id);

// What the editor hands over to keep as a template: its texts as typed.
struct EntryTemplateInput {
    QString name;
    QString description;
    QString partner; // 取引先, optional; kept trimmed, blank: none
    QList<JournalLineInput> debit_lines;
    QList<JournalLineInput> credit_lines;
    bool keep_amounts = true; // false: every amount is left blank
};

// Stores a new template of the book in one transaction; returns its id. Lines without an
// account are left out; a blank amount is kept blank. Fails, storing nothing, with
// "テンプレート名を入力してください。", "テンプレート「{name}」は既にあります。",
// "勘定科目のある行がありません。", "{借方|貸方}の{n}行目：勘定科目の取得に失敗しました。",
// "{借方|貸方}の{n}行目：金額は正の半角数字で入力してください。" (a kept amount that is not
// blank and not a positive integer), or SQLite's message.
Result<qint64> save_entry_template(const QString& db_path, const BookId& book_id, const EntryTemplateInput& input);

// Renames the book's template; fails with the same name messages, with
// "テンプレートが見つかりません。", or SQLite's message, writing nothing.
Status rename_entry_template(const QString& db_path, const BookId& book_id, qint64 template_id, const QString& name);

// Deletes the book's template with its lines; fails with SQLite's message.
Status delete_entry_template(const QString& db_path, const BookId& book_id, qint64 template_id);
