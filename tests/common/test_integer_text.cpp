/*
 * Checks how typed text is read as a 64-bit integer and how an account label is built from a code
 * and a name and taken apart again. The parser sorts its input into a number, text that is no
 * number, and a number too large to hold, and account_label_code returns the same kind of result.
 * The tests work on strings alone and need no application object.
 */
#include "common/account_label.h"
#include "common/integer_text.h"

#include <QTest>

#include <limits>

// QTest keeps the cells of a data table as QVariant, so the enum must be a known metatype before
// it can be a column.
Q_DECLARE_METATYPE(IntegerText::Kind)

class TestIntegerText : public QObject {
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<IntegerText::Kind>("kind");
        QTest::addColumn<qint64>("value");

        const auto number = IntegerText::Kind::Number;
        const auto not_number = IntegerText::Kind::NotNumber;
        const auto too_large = IntegerText::Kind::TooLarge;
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();

        QTest::newRow("plain") << "12000" << number << qint64(12000);
        QTest::newRow("zero") << "0" << number << qint64(0);
        QTest::newRow("leading zeros") << "0101" << number << qint64(101);
        QTest::newRow("plus sign") << "+500" << number << qint64(500);
        QTest::newRow("minus sign") << "-500" << number << qint64(-500);
        QTest::newRow("minus zero") << "-0" << number << qint64(0);
        QTest::newRow("blanks around") << "  42\t\n" << number << qint64(42);
        QTest::newRow("ideographic space") << QString::fromUtf8("\u3000１２\u3000") << number << qint64(12);
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３４５") << number << qint64(12345);
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << number << qint64(12);
        // These digits lie outside the basic plane and take two QChar each. A loop over single
        // QChars would see surrogates instead of digits.
        QTest::newRow("supplementary-plane digits")
            << QString::fromUtf8("\U0001D7CF\U0001D7D0") << number << qint64(12);
        QTest::newRow("underscores between digits") << "1_000_000" << number << qint64(1000000);
        QTest::newRow("underscore between full-width digits") << QString::fromUtf8("１_０") << number << qint64(10);
        QTest::newRow("maximum") << "9223372036854775807" << number << max;
        QTest::newRow("minimum") << "-9223372036854775808" << number << min;
        // The text is 22 characters long but its value still fits, so the size check must look at
        // the value and not at the number of digits.
        QTest::newRow("maximum with zeros") << "0009223372036854775807" << number << max;

        // One step past either limit is reported as too large, not as text that is no number. The
        // 0 in the last column is a filler, as the value is compared only for numbers.
        QTest::newRow("one past maximum") << "9223372036854775808" << too_large << qint64(0);
        QTest::newRow("one past minimum") << "-9223372036854775809" << too_large << qint64(0);
        QTest::newRow("far too large") << QString(40, u'9') << too_large << qint64(0);

        QTest::newRow("empty") << "" << not_number << qint64(0);
        QTest::newRow("blanks only") << QString::fromUtf8(" \u3000 ") << not_number << qint64(0);
        QTest::newRow("sign only") << "-" << not_number << qint64(0);
        QTest::newRow("two signs") << "+-5" << not_number << qint64(0);
        // Full-width digits are accepted but a full-width sign is not; only the ASCII signs count.
        QTest::newRow("full-width sign") << QString::fromUtf8("－５") << not_number << qint64(0);
        QTest::newRow("blank after sign") << "- 5" << not_number << qint64(0);
        QTest::newRow("inner blank") << "1 000" << not_number << qint64(0);
        QTest::newRow("comma") << "1,000" << not_number << qint64(0);
        QTest::newRow("decimal point") << "10.5" << not_number << qint64(0);
        // An underscore must have a digit on both sides, so it fails at either end, next to
        // another underscore and right after a sign.
        QTest::newRow("leading underscore") << "_1" << not_number << qint64(0);
        QTest::newRow("trailing underscore") << "1_" << not_number << qint64(0);
        QTest::newRow("double underscore") << "1__0" << not_number << qint64(0);
        QTest::newRow("underscore after sign") << "-_1" << not_number << qint64(0);
        QTest::newRow("letters") << "abc" << not_number << qint64(0);
        QTest::newRow("kanji numeral") << QString::fromUtf8("五") << not_number << qint64(0);
        // Unicode gives the superscript two a digit value but does not class it as a decimal
        // digit, so testing the digit value alone would let it through.
        QTest::newRow("superscript digit") << QString::fromUtf8("²") << not_number << qint64(0);
        QTest::newRow("hex prefix") << "0x10" << not_number << qint64(0);
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(IntegerText::Kind, kind);
        QFETCH(qint64, value);
        const IntegerText parsed = parse_integer_text(text);
        QCOMPARE(parsed.kind, kind);
        if (kind == IntegerText::Kind::Number)
            QCOMPARE(parsed.value, value);
    }

    void label_code_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("is_number");
        QTest::addColumn<qint64>("code");

        QTest::newRow("label") << QString::fromUtf8("101 - 現金") << true << qint64(101);
        QTest::newRow("other name") << QString::fromUtf8("101 - なんでも") << true << qint64(101);
        QTest::newRow("bare code") << "101" << true << qint64(101);
        QTest::newRow("full-width code") << QString::fromUtf8("１０１") << true << qint64(101);
        QTest::newRow("negative code") << QString::fromUtf8("-5 - 仮勘定") << true << qint64(-5);
        // The label is split at the first hyphen that has blanks around it, which gives 7.
        // Splitting at the last one would leave "7 - A", which is no number.
        QTest::newRow("first separator counts") << QString::fromUtf8("7 - A - B") << true << qint64(7);
        // Without the blanks there is no separator, so the whole text is read as the code and
        // fails. The same rule keeps the minus sign of "-5" part of its number.
        QTest::newRow("name with hyphen, no blanks") << QString::fromUtf8("101-現金") << false << qint64(0);
        QTest::newRow("name only") << QString::fromUtf8("現金") << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }

    void label_code()
    {
        QFETCH(QString, label);
        QFETCH(bool, is_number);
        QFETCH(qint64, code);
        const IntegerText parsed = account_label_code(label);
        QCOMPARE(parsed.is_number(), is_number);
        // The code is compared only when one is expected, since a label without a number has no
        // meaningful value.
        if (is_number)
            QCOMPARE(parsed.value, code);
    }

    void label_round_trip()
    {
        QCOMPARE(account_label(101, QString::fromUtf8("現金")), QString::fromUtf8("101 - 現金"));
        QCOMPARE(account_label(-7, QStringLiteral("x")), QStringLiteral("-7 - x"));
        // The longest negative code is written and read back, which shows that its leading minus
        // is not mistaken for the separator and that no digit is lost.
        QCOMPARE(account_label_code(account_label(std::numeric_limits<qint64>::min(), QStringLiteral("m"))).value,
                 std::numeric_limits<qint64>::min());
    }
};

QTEST_APPLESS_MAIN(TestIntegerText)
#include "test_integer_text.moc"
