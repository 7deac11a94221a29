/*
 * Reads the identifier from the secret store and, when no usable one is there, makes one, hands it
 * to the store and returns it.
 */
#include "app/model/lasers/DeviceIdentifier.h"

#include "LaserCore/base/UuidText.h"

#include <QStringDecoder>

namespace kc::DeviceIdentifier {

namespace {

// Strict UTF-8: a byte-order mark stays part of the text, any malformed sequence fails.
std::optional<QString> utf8Text(const QByteArray& data)
{
    // Stateless makes a sequence cut off at the end of the data an error; otherwise the decoder
    // would wait for the rest.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// `store` is held by reference while the coroutine is suspended, so it must outlive the task.
QCoro::Task<QString> deviceIdentifier(SecretStore& store)
{
    if (const std::optional<QByteArray> stored = co_await store.read(account)) {
        if (std::optional<QString> text = utf8Text(*stored))
            co_return *text;
    }
    const QString made = UuidText::canonical(UuidText::random());
    co_await store.write(account, made.toUtf8());
    co_return made;
}

} // namespace kc::DeviceIdentifier
