#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kc {

// The application's own resources (drawings compiled in under ":/"), read through one function
// that tests replace to hand a missing or broken resource.
class ResourceLookup {
public:
    using Reader = std::function<std::optional<QByteArray>(const QString& name)>;

    // The compiled-in resource ":/" + name; nothing when there is none.
    static ResourceLookup application();

    explicit ResourceLookup(Reader reader) : reader_(std::move(reader)) {}

    std::optional<QByteArray> read(const QString& name) const { return reader_(name); }

private:
    Reader reader_;
};

} // namespace kc
