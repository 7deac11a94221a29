#pragma once

#include <QChar>
#include <QString>

namespace kc::HorizontalSpace {

// Spaces, tabs and the other space characters, but not line breaks.
bool isHorizontalSpace(QChar c);

// `text` without horizontal white space at either end; line breaks stay.
QString trimmed(const QString& text);

} // namespace kc::HorizontalSpace
