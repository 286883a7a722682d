#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace result_detail {

// Reaching for the value of a failed result is a fault in the program, not in the data:
// stop with the error it carried, in every build.
[[noreturn]] inline void value_of_failure(const QString& error)
{
    qFatal("Result::value() called on a failed result: %s", qUtf8Printable(error));
    std::abort(); // qFatal does not return; this keeps [[noreturn]] honest for the compiler
}

} // namespace result_detail

// The outcome of a core operation: a value, or the error text to show the user
// (for database failures, SQLite's own message).
template <typename T> class [[nodiscard]] Result {
public:
    static Result ok(T value) { return Result(std::move(value), {}); }
    static Result fail(QString error) { return Result(std::nullopt, std::move(error)); }

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    // The value; calling these on a failed result aborts with its error.
    const T& value() const { return checked(); }
    T& value() { return const_cast<T&>(std::as_const(*this).checked()); }
    const T* operator->() const { return &checked(); }
    const T& operator*() const { return checked(); }
    const QString& error() const { return m_error; }

private:
    Result(std::optional<T> value, QString error) : m_value(std::move(value)), m_error(std::move(error)) {}

    const T& checked() const
    {
        if (!m_value)
            result_detail::value_of_failure(m_error);
        return *m_value;
    }

    std::optional<T> m_value;
    QString m_error;
};

// A result without a value: success, or an error text.
class [[nodiscard]] Status {
public:
    static Status ok() { return Status({}, true); }
    static Status fail(QString error) { return Status(std::move(error), false); }

    bool is_ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const QString& error() const { return m_error; }

private:
    Status(QString error, bool ok) : m_error(std::move(error)), m_ok(ok) {}

    QString m_error;
    bool m_ok;
};

// The text a failure reports: SQLite's own message, or the exception's.
inline QString error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Whether the failure is SQLite refusing a sum that leaves the 64-bit range ("integer
// overflow"); reports show it as the same "too large" result as their own overflow checks.
inline bool is_integer_overflow(const std::exception& error)
{
    return qstrcmp(error.what(), "integer overflow") == 0;
}

// Runs a database call that returns a Result or Status and may throw (SQLiteCpp throws on
// every failure); a thrown exception becomes a failed result with its text.
template <typename Call> auto guarded(Call&& call) -> std::invoke_result_t<Call>
{
    using Outcome = std::invoke_result_t<Call>;
    try {
        return std::forward<Call>(call)();
    } catch (const std::exception& error) {
        return Outcome::fail(error_text(error));
    }
}
