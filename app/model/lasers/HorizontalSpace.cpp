/*
 * Trims a text at both ends, taking as space what QChar calls space except the line breaks.
 */
#include "app/model/lasers/HorizontalSpace.h"

namespace kc::HorizontalSpace {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isHorizontalSpace(QChar c)
{
    return c.isSpace() && !isLineBreak(c);
}

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    // Stopping at `begin` keeps a text of nothing but spaces in range: both indexes meet and the
    // result is empty.
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace kc::HorizontalSpace
