/*
 * Builds the typed reads on the virtual value() and passes writes on to the virtual store(). Each
 * read goes through one helper that yields a value when the variant holds exactly the type asked
 * for. The plain boolean and number reads then put false or 0 in place of an absence, and the
 * others hand the absence to the caller.
 */
#include "app/model/core/Defaults.h"

#include <cmath>

namespace kc {

namespace {

template <typename T>
std::optional<T> held(const std::optional<Defaults::Value>& value)
{
    if (value) {
        if (const T* typed = std::get_if<T>(&*value)) {
            return *typed;
        }
    }
    return std::nullopt;
}

} // namespace

void Defaults::setValue(const QString& key, const Value& value)
{
    if (const double* number = std::get_if<double>(&value); number && !std::isfinite(*number)) {
        return;
    }
    store(key, value);
}

bool Defaults::boolValue(const QString& key) const
{
    return held<bool>(value(key)).value_or(false);
}

double Defaults::doubleValue(const QString& key) const
{
    return held<double>(value(key)).value_or(0.0);
}

std::optional<QString> Defaults::string(const QString& key) const
{
    return held<QString>(value(key));
}

std::optional<QByteArray> Defaults::bytes(const QString& key) const
{
    return held<QByteArray>(value(key));
}

std::optional<bool> Defaults::boolObject(const QString& key) const
{
    return held<bool>(value(key));
}

std::optional<double> Defaults::numberObject(const QString& key) const
{
    return held<double>(value(key));
}

std::optional<qint64> Defaults::integerObject(const QString& key) const
{
    const std::optional<double> number = held<double>(value(key));
    // Doubles hold every integer exactly up to 2^53; beyond that a "whole" number is a rounding.
    constexpr double exactLimit = 9007199254740992.0;
    // The limit also keeps the cast below within qint64's range, and it turns down infinity, which
    // passes the truncation test. 2^53 itself still converts.
    if (!number || std::trunc(*number) != *number || std::fabs(*number) > exactLimit) {
        return std::nullopt;
    }
    return static_cast<qint64>(*number);
}

} // namespace kc
