#include "LaserCore/base/UserText.h"

#include <QTextBoundaryFinder>

namespace kc::UserText {

QString firstCharacters(const QString& text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count < limit) {
        if (finder.toNextBoundary() < 0)
            return text;
        ++count;
    }
    return text.left(finder.position());
}

} // namespace kc::UserText
