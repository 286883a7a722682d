#pragma once

#include <QString>

#include <optional>
#include <utility>

// The outcome of a core operation: a value, or the error text to show the user
// (for database failures, SQLite's own message).
template <typename T> class Result {
public:
    static Result ok(T value) { return Result(std::move(value), {}); }
    static Result fail(QString error) { return Result(std::nullopt, std::move(error)); }

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const T& operator*() const { return *m_value; }
    const QString& error() const { return m_error; }

private:
    Result(std::optional<T> value, QString error) : m_value(std::move(value)), m_error(std::move(error)) {}

    std::optional<T> m_value;
    QString m_error;
};

// A result without a value: success, or an error text.
class Status {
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
