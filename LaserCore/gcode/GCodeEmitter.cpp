#include "LaserCore/gcode/GCodeEmitter.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/gcode/FormatNumber.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kc {

namespace {

bool startsWithLaserWord(std::string_view line)
{
    return line.starts_with("M3") || line.starts_with("M4") || line.starts_with("M5");
}

// Two coordinates print the same text, given their thousandths (the words compare printed
// values, not raw doubles).
bool printSame(double thousandthsA, double thousandthsB)
{
    if (std::isnan(thousandthsA) || std::isnan(thousandthsB))
        return std::isnan(thousandthsA) && std::isnan(thousandthsB);
    return thousandthsA == thousandthsB;
}

// distance(from, to); along one axis, the hypotenuse is exactly the other side's length.
double lengthOfMove(Point2 from, Point2 to)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (dy == 0)
        return std::fabs(dx);
    if (dx == 0)
        return std::fabs(dy);
    return distance(from, to);
}

// Room for the longest move line: a motion word, three numbers, their letters and the line feed.
constexpr std::size_t moveLineRoom = 3 * maxNumberLength + 32;

bool isAscii(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Characters that never show: they are dropped rather than written as "?".
bool isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// The ASCII a reader takes for a typographic mark, or 0 when there is none.
char plainMark(char32_t c)
{
    switch (c) {
    case U'\u00D7': // ×
        return 'x';
    case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2014': case U'\u2015':
    case U'\u2212': // minus sign
        return '-';
    case U'\u2018': case U'\u2019': case U'\u201A': case U'\u201B': case U'\u2032':
        return '\'';
    case U'\u201C': case U'\u201D': case U'\u201E': case U'\u201F': case U'\u2033':
    case U'\u00AB': case U'\u00BB':
        return '"';
    default:
        return 0;
    }
}

// Appends one user-perceived character in ASCII: nothing when it is invisible, its letters
// without their accents, the plain form of a typographic mark, or else a single "?".
void appendPlainCharacter(QString& out, QStringView character)
{
    const QList<uint> decomposed = character.toString().normalized(QString::NormalizationForm_D).toUcs4();
    std::u32string base;
    bool visible = false;
    for (const uint c : decomposed) {
        if (isInvisible(c))
            continue;
        visible = true;
        if (!isMark(c))
            base.push_back(c);
    }
    if (!visible)
        return;
    if (base.size() == 1) {
        if (const char plain = plainMark(base.front())) {
            out.append(QLatin1Char(plain));
            return;
        }
    }
    if (base.empty() || std::any_of(base.begin(), base.end(), [](char32_t c) { return c >= 0x80; })) {
        out.append(QLatin1Char('?'));
        return;
    }
    for (const char32_t c : base)
        out.append(QLatin1Char(static_cast<char>(c)));
}

} // namespace

GCodeEmitter::GCodeEmitter(double maxSpindle, double rapidFeed)
    : maxSpindle_(maxSpindle), rapidFeed_(rapidFeed)
{
}

void GCodeEmitter::add(std::string_view line)
{
    if (isAscii(line)) {
        lines_.append(line);
    } else {
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        lines_.append(commentSafe(text).toLatin1());
    }
    if (startsWithLaserWord(line))
        power_.reset();
}

QString GCodeEmitter::commentSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = 0; (end = finder.toNextBoundary()) >= 0; start = end)
        appendPlainCharacter(safe, QStringView(text).sliced(start, end - start));
    return safe;
}

void GCodeEmitter::comment(const QString& text)
{
    const QByteArray line = (QStringLiteral("; ") + commentSafe(text)).toLatin1();
    add(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

char* GCodeEmitter::writeAxisWords(char* out, Point2 target, double& xThousandths, double& yThousandths) const
{
    // An unchanged coordinate keeps the thousandths already worked out for it: a raster row
    // never rounds its constant axis again.
    xThousandths = target.x == position_.x ? positionThousandths_.x : thousandths(target.x);
    yThousandths = target.y == position_.y ? positionThousandths_.y : thousandths(target.y);
    if (!printSame(xThousandths, positionThousandths_.x)) {
        *out++ = ' ';
        *out++ = 'X';
        out = writeNumber(out, target.x, xThousandths);
    }
    if (!printSame(yThousandths, positionThousandths_.y)) {
        *out++ = ' ';
        *out++ = 'Y';
        out = writeNumber(out, target.y, yThousandths);
    }
    return out;
}

void GCodeEmitter::moveTo(Point2 target, double xThousandths, double yThousandths)
{
    position_ = target;
    positionThousandths_ = {xThousandths, yThousandths};
}

std::string GCodeEmitter::axisWords(Point2 target) const
{
    char line[moveLineRoom];
    double x = 0;
    double y = 0;
    return std::string(line, writeAxisWords(line, target, x, y));
}

void GCodeEmitter::travel(Point2 target)
{
    if (target == position_)
        return;
    char line[moveLineRoom];
    line[0] = 'G';
    line[1] = '0';
    double x = 0;
    double y = 0;
    char* end = writeAxisWords(line + 2, target, x, y);
    *end++ = '\n';
    lines_.appendTerminated(std::string_view(line, static_cast<std::size_t>(end - line)));
    seconds_ += lengthOfMove(position_, target) / rapidFeed_ * 60;
    motion_ = Motion::rapid;
    moveTo(target, x, y);
}

void GCodeEmitter::finishCut(char* line, char* begin, char* end, int s, double feed)
{
    if (motion_ != Motion::linear) {
        begin = line;
        begin[0] = 'G';
        begin[1] = '1';
    } else if (end != begin) {
        ++begin; // the line starts with its first word, not with a space
    }
    if (!power_ || *power_ != s) {
        *end++ = ' ';
        *end++ = 'S';
        end = std::to_chars(end, end + 12, s).ptr;
    }
    if (!feed_ || *feed_ != feed) {
        *end++ = ' ';
        *end++ = 'F';
        end = writeNumber(end, feed); // may throw: nothing of the line is taken on before this
    }
    *end++ = '\n';
    lines_.appendTerminated(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    power_ = s;
    feed_ = feed;
    motion_ = Motion::linear;
}

void GCodeEmitter::cut(Point2 target, int s, double feed)
{
    if (target == position_)
        return;
    // The words go after room for the motion word, which is put in front only when needed.
    char line[moveLineRoom];
    double x = 0;
    double y = 0;
    char* end = writeAxisWords(line + 2, target, x, y);
    finishCut(line, line + 2, end, s, feed);
    seconds_ += lengthOfMove(position_, target) / feed * 60;
    moveTo(target, x, y);
}

GCodeEmitter::Stops::Stops(bool alongY, double start, double step, int count) : alongY_(alongY), step_(step)
{
    const auto size = static_cast<std::size_t>(std::max(count, 0)) + 1;
    values_.reserve(size);
    thousandths_.reserve(size);
    wordStarts_.reserve(size + 1);
    char word[maxNumberLength + 2] = {' ', alongY ? 'Y' : 'X'};
    for (std::size_t k = 0; k < size; ++k) {
        // The same expression as every other place a line's stops are worked out, so the same bits.
        const double value = start + static_cast<int>(k) * step;
        const double count = thousandths(value);
        values_.push_back(value);
        thousandths_.push_back(count);
        wordStarts_.push_back(words_.size());
        words_.append(word, writeNumber(word + 2, value, count));
    }
    wordStarts_.push_back(words_.size());
}

void GCodeEmitter::cutTo(const Stops& stops, int k, int s, double feed)
{
    const auto index = static_cast<std::size_t>(k);
    const double value = stops.values_[index];
    const double count = stops.thousandths_[index];
    const Point2 target = stops.alongY_ ? Point2{position_.x, value} : Point2{value, position_.y};
    if (target == position_)
        return;
    char line[moveLineRoom];
    char* const begin = line + 2;
    char* end = begin;
    const double here = stops.alongY_ ? positionThousandths_.y : positionThousandths_.x;
    if (!printSame(count, here)) {
        const std::size_t from = stops.wordStarts_[index];
        const std::size_t length = stops.wordStarts_[index + 1] - from;
        std::memcpy(end, stops.words_.data() + from, length);
        end += length;
    }
    finishCut(line, begin, end, s, feed);
    seconds_ += lengthOfMove(position_, target) / feed * 60;
    position_ = target;
    (stops.alongY_ ? positionThousandths_.y : positionThousandths_.x) = count;
}

int GCodeEmitter::sValue(double powerPercent) const
{
    const double fraction = powerPercent >= 0 ? std::min(powerPercent, 100.0) / 100 : 0;
    return saturatingRound<int>(maxSpindle_ * fraction);
}

} // namespace kc
