#include "LaserCore/document/JsonFields.h"

#include "LaserCore/base/Base64.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/base/UuidText.h"

#include <cmath>

namespace kc::JsonFields {

namespace {

QString withLocation(const QString& description, const QString& location)
{
    if (location.isEmpty())
        return description;
    return description + QStringLiteral(" The problem is at %1.").arg(location);
}

QString quoted(QStringView text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

[[noreturn]] void mismatch(const Path& at, const char* expected)
{
    throw ReadError(ReadError::Kind::typeMismatch, at, QStringLiteral("Expected %1.").arg(QLatin1String(expected)));
}

} // namespace

QString Path::text() const
{
    QString result = parent_ ? parent_->text() : QString();
    if (index_ >= 0)
        result += QStringLiteral("[%1]").arg(index_);
    else if (!name_.isEmpty())
        result += (result.isEmpty() ? QString() : QStringLiteral(".")) + name_.toString();
    return result;
}

ReadError::ReadError(Kind kind, const Path& at, const QString& description)
    : UserError(withLocation(description, at.text())), kind_(kind), location_(at.text()),
      description_(description)
{
}

WriteError::WriteError(const Path& at, const QString& description)
    : UserError(withLocation(description, at.text())), location_(at.text())
{
}

double readNumber(const QJsonValue& value, const Path& at)
{
    if (!value.isDouble())
        mismatch(at, "a number");
    const double number = value.toDouble();
    // JSON text has no form for these, but a value built in memory might carry one.
    if (!std::isfinite(number))
        throw ReadError(ReadError::Kind::dataCorrupted, at, QStringLiteral("The number is not finite."));
    return number;
}

int readInteger(const QJsonValue& value, const Path& at)
{
    const double number = readNumber(value, at);
    if (std::trunc(number) != number)
        mismatch(at, "a whole number");
    const auto whole = checkedTruncate<int>(number);
    if (!whole)
        throw ReadError(ReadError::Kind::dataCorrupted, at, QStringLiteral("The whole number is too large."));
    return *whole;
}

bool readBoolean(const QJsonValue& value, const Path& at)
{
    if (!value.isBool())
        mismatch(at, "true or false");
    return value.toBool();
}

QString readString(const QJsonValue& value, const Path& at)
{
    if (!value.isString())
        mismatch(at, "a string");
    return value.toString();
}

QUuid readUuid(const QJsonValue& value, const Path& at)
{
    const QString text = readString(value, at);
    const auto id = UuidText::parse(text);
    if (!id)
        throw ReadError(ReadError::Kind::dataCorrupted, at,
                        QStringLiteral("%1 is not a valid identifier.").arg(quoted(text.left(60))));
    return *id;
}

QByteArray readBase64(const QJsonValue& value, const Path& at)
{
    const QString text = readString(value, at);
    // Characters outside Latin-1 become '?', which the strict decoder refuses like any other
    // letter outside the alphabet.
    auto bytes = Base64::decode(text.toLatin1());
    if (!bytes)
        throw ReadError(ReadError::Kind::dataCorrupted, at, QStringLiteral("The picture data is not valid Base64 text."));
    return std::move(*bytes);
}

QJsonArray readArray(const QJsonValue& value, const Path& at)
{
    if (!value.isArray())
        mismatch(at, "an array");
    return value.toArray();
}

ObjectReader::ObjectReader(const QJsonValue& value, const Path& at) : path_(at)
{
    if (!value.isObject())
        mismatch(at, "an object");
    object_ = value.toObject();
}

bool ObjectReader::contains(QStringView key) const
{
    const QJsonValue value = object_.value(key);
    return !value.isUndefined() && !value.isNull();
}

void ObjectReader::throwMissing(QStringView key) const
{
    throw ReadError(ReadError::Kind::keyNotFound, path_,
                    QStringLiteral("The key %1 is missing.").arg(quoted(key)));
}

QJsonValue writeNumber(double value, const Path& at)
{
    if (!std::isfinite(value))
        throw WriteError(at, QStringLiteral("A number that is not finite can\u2019t be saved."));
    return QJsonValue(value);
}

QJsonValue writeUuid(const QUuid& id)
{
    return QJsonValue(UuidText::canonical(id));
}

QJsonValue writeBase64(const QByteArray& bytes)
{
    return QJsonValue(QString::fromLatin1(Base64::encode(bytes)));
}

} // namespace kc::JsonFields
