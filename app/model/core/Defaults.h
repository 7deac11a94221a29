#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace kc {

// The user's preferences: typed values under plain keys, shared by the whole process (every
// feature keeps its own keys here). A value keeps the type it was written with: the text "0.25"
// is not a number and the number 1 is not true.
class Defaults {
public:
    using Value = std::variant<bool, double, QString, QByteArray>;

    virtual ~Defaults() = default;

    virtual std::optional<Value> value(const QString& key) const = 0;
    // Stores the value. A number that is not finite is not stored: the key keeps what it had.
    void setValue(const QString& key, const Value& value);
    virtual void remove(const QString& key) = 0;

    // Plain reads: a missing key, or one holding another type, gives false, 0 or nothing.
    bool boolValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> bytes(const QString& key) const;

    // Object reads: the stored value only when it converts to the type asked for, so that the
    // caller can fall back to its own default. A whole number converts to an integer (3.0 gives
    // 3); a fraction (2.5) or a number beyond ±2^53 does not.
    std::optional<bool> boolObject(const QString& key) const;
    std::optional<double> numberObject(const QString& key) const;
    std::optional<qint64> integerObject(const QString& key) const;

    void setBool(const QString& key, bool value) { setValue(key, Value(value)); }
    void setDouble(const QString& key, double value) { setValue(key, Value(value)); }
    void setInteger(const QString& key, qint64 value) { setValue(key, Value(double(value))); }
    void setString(const QString& key, const QString& value) { setValue(key, Value(value)); }
    void setBytes(const QString& key, const QByteArray& value) { setValue(key, Value(value)); }

protected:
    virtual void store(const QString& key, const Value& value) = 0;
};

} // namespace kc
