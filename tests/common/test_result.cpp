#include "common/result.h"

#include <QProcess>
#include <QTest>

#include <stdexcept>

namespace {

// Set in the child process that reaches for the value of a failed result.
const char* const READ_FAILED_VALUE = "TEVERIN_TEST_READ_FAILED_VALUE";

} // namespace

class TestResult : public QObject {
    Q_OBJECT

private slots:
    void guarded_turns_an_exception_into_its_text()
    {
        const Result<int> thrown = guarded([]() -> Result<int> { throw std::runtime_error("database is locked"); });
        QVERIFY(!thrown);
        QCOMPARE(thrown.error(), QStringLiteral("database is locked"));

        const Result<int> given = guarded([] { return Result<int>::ok(7); });
        QVERIFY(given);
        QCOMPARE(given.value(), 7);

        const Status refused = guarded([] { return Status::fail(QStringLiteral("既に存在します")); });
        QCOMPARE(refused.error(), QStringLiteral("既に存在します"));
        QVERIFY(guarded([] { return Status::ok(); }).is_ok());
    }

    void integer_overflow_is_told_apart_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("overflow");
        QTest::newRow("SQLite's sum") << "integer overflow" << true;
        QTest::newRow("other failure") << "no such table: journal_details" << false;
        QTest::newRow("longer text") << "integer overflow in something else" << false;
    }

    void integer_overflow_is_told_apart()
    {
        QFETCH(QString, what);
        QFETCH(bool, overflow);
        QCOMPARE(is_integer_overflow(std::runtime_error(what.toStdString())), overflow);
    }

    // Reading the value of a failure is a fault of the program: it stops, naming the error,
    // in every build rather than reading an empty value.
    void the_value_of_a_failure_stops_the_program()
    {
        if (qEnvironmentVariableIsSet(READ_FAILED_VALUE)) {
            const Result<QString> failed = Result<QString>::fail(QStringLiteral("no such table: books"));
            qInfo("read: %s", qUtf8Printable(failed.value()));
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(READ_FAILED_VALUE), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("the_value_of_a_failure_stops_the_program")});
        QVERIFY(child.waitForFinished(-1));
        const QByteArray errors = child.readAllStandardError() + child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(errors.contains("Result::value() called on a failed result: no such table: books"), errors);
        QVERIFY2(!errors.contains("read:"), errors);
    }
};

QTEST_GUILESS_MAIN(TestResult)
#include "test_result.moc"
