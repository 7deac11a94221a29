#pragma once

#include <QString>

namespace kc::UserText {

// The first `limit` characters as a reader sees them: an accented letter, a flag or a family
// emoji counts once and is never cut in half.
QString firstCharacters(const QString& text, qsizetype limit);

} // namespace kc::UserText
