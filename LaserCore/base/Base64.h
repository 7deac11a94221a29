#pragma once

#include <QByteArray>

#include <optional>

namespace kc::Base64 {

// Standard Base64 (A–Z a–z 0–9 + /), padded with "=", no line breaks.
QByteArray encode(const QByteArray& bytes);

// Strict decoding of exactly that form: a length that is a multiple of four, only the standard
// alphabet, "=" only as one or two final padding characters, and padding bits that are zero.
// Anything else (white space, URL-safe letters, missing padding) gives nothing.
std::optional<QByteArray> decode(const QByteArray& text);

} // namespace kc::Base64
