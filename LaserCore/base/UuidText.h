#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace kc::UuidText {

// The canonical 36-character form with upper-case hexadecimal digits, grouped 8-4-4-4-12.
QString canonical(const QUuid& id);

// Reads exactly the canonical form (either case of hexadecimal digit); braces, missing hyphens,
// white space or any other length give nothing.
std::optional<QUuid> parse(const QString& text);

// A fresh random identifier.
QUuid random();

} // namespace kc::UuidText
