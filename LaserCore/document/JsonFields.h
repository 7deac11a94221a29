#pragma once

#include "LaserCore/base/UserError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <type_traits>
#include <vector>

// The small readers and writers that every JSON form of the core is built from (the design file,
// machine profiles and material presets). Reading is strict: a value of the wrong JSON type, a
// number where a whole number is expected, an identifier or Base64 text that does not parse is an
// error; writing refuses numbers that JSON cannot hold.
namespace kc::JsonFields {

// Where a value sits in a JSON text ("items[2].content.shape"). Paths are chained on the stack
// while reading and writing, and only turned into text for an error message, so reading a
// million points builds no strings.
class Path {
public:
    Path() = default;

    Path key(QStringView name) const { return Path(this, name, -1); }
    Path index(qsizetype position) const { return Path(this, {}, position); }

    // "layers[0].speed"; empty for the top level.
    QString text() const;

private:
    Path(const Path* parent, QStringView name, qsizetype position)
        : parent_(parent), name_(name), index_(position) {}

    const Path* parent_ = nullptr;
    QStringView name_;
    qsizetype index_ = -1;
};

// Reading stopped: nothing of what was read may be used.
class ReadError : public UserError {
public:
    enum class Kind {
        keyNotFound,   // a required key is missing or null
        typeMismatch,  // a value of the wrong JSON type
        dataCorrupted, // a value of the right type that means nothing here, or text that is not JSON
    };

    ReadError(Kind kind, const Path& at, const QString& description);

    Kind kind() const { return kind_; }
    // Where the problem is ("items[0].content"); empty for the whole text.
    const QString& location() const { return location_; }
    // The problem itself, without the location.
    const QString& description() const { return description_; }

private:
    Kind kind_;
    QString location_;
    QString description_;
};

// A value cannot be written as JSON (a number that is not finite).
class WriteError : public UserError {
public:
    WriteError(const Path& at, const QString& description);

    const QString& location() const { return location_; }

private:
    QString location_;
};

// Converters from one JSON value, each throwing ReadError when the value does not fit.
double readNumber(const QJsonValue& value, const Path& at);
int readInteger(const QJsonValue& value, const Path& at); // a whole number that fits an int
bool readBoolean(const QJsonValue& value, const Path& at);
QString readString(const QJsonValue& value, const Path& at);
QUuid readUuid(const QJsonValue& value, const Path& at);     // canonical text, either case
QByteArray readBase64(const QJsonValue& value, const Path& at); // standard, padded
QJsonArray readArray(const QJsonValue& value, const Path& at);

// Every element of an array read with `readElement(value, path)`.
template <typename ReadElement>
auto readList(const QJsonValue& value, const Path& at, ReadElement readElement)
{
    using Element = std::invoke_result_t<ReadElement, const QJsonValue&, const Path&>;
    const QJsonArray array = readArray(value, at);
    std::vector<Element> result;
    result.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i)
        result.push_back(readElement(array.at(i), at.index(i)));
    return result;
}

// The keys of one JSON object. A missing key and a null value are the same thing; keys nobody asks
// for are ignored.
class ObjectReader {
public:
    ObjectReader(const QJsonValue& value, const Path& at);

    const QJsonObject& object() const { return object_; }
    const Path& path() const { return path_; }

    // Present and not null.
    bool contains(QStringView key) const;

    template <typename Read>
    auto required(QStringView key, Read read) const
    {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() || value.isNull())
            throwMissing(key);
        return read(value, path_.key(key));
    }

    template <typename Read>
    auto optional(QStringView key, Read read) const
        -> std::optional<std::invoke_result_t<Read, const QJsonValue&, const Path&>>
    {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return read(value, path_.key(key));
    }

    template <typename Read, typename Value>
    Value valueOr(QStringView key, Read read, Value fallback) const
    {
        auto value = optional(key, read);
        return value ? Value(std::move(*value)) : fallback;
    }

private:
    [[noreturn]] void throwMissing(QStringView key) const;

    QJsonObject object_;
    Path path_;
};

// Writers of single values. Numbers that are not finite have no JSON form.
QJsonValue writeNumber(double value, const Path& at);
inline QJsonValue writeInteger(int value) { return QJsonValue(value); }
QJsonValue writeUuid(const QUuid& id);
QJsonValue writeBase64(const QByteArray& bytes);

// An array of every element written with `writeElement(element, path)`.
template <typename Element, typename WriteElement>
QJsonArray writeList(const std::vector<Element>& elements, const Path& at, WriteElement writeElement)
{
    QJsonArray array;
    for (std::size_t i = 0; i < elements.size(); ++i)
        array.append(writeElement(elements[i], at.index(static_cast<qsizetype>(i))));
    return array;
}

} // namespace kc::JsonFields
