#include "LaserCore/gcode/GCodeEmitter.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/gcode/FormatNumber.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kc {

namespace {

bool startsWithLaserWord(std::string_view line)
{
    return line.starts_with("M3") || line.starts_with("M4") || line.starts_with("M5");
}

// Two coordinates print the same text (the words compare printed values, not raw doubles).
bool printsSame(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return thousandths(a) == thousandths(b);
}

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

void appendInteger(std::string& out, long long value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

} // namespace

GCodeEmitter::GCodeEmitter(double maxSpindle, double rapidFeed)
    : maxSpindle_(maxSpindle), rapidFeed_(rapidFeed)
{
    scratch_.reserve(64);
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

void GCodeEmitter::appendAxisWords(std::string& out, Point2 target) const
{
    if (!printsSame(target.x, position_.x)) {
        out += " X";
        appendNumber(out, target.x);
    }
    if (!printsSame(target.y, position_.y)) {
        out += " Y";
        appendNumber(out, target.y);
    }
}

std::string GCodeEmitter::axisWords(Point2 target) const
{
    std::string words;
    appendAxisWords(words, target);
    return words;
}

void GCodeEmitter::travel(Point2 target)
{
    if (target == position_)
        return;
    seconds_ += distance(position_, target) / rapidFeed_ * 60;
    scratch_.assign("G0");
    appendAxisWords(scratch_, target);
    lines_.append(scratch_);
    motion_ = Motion::rapid;
    position_ = target;
}

void GCodeEmitter::cut(Point2 target, int s, double feed)
{
    if (target == position_)
        return;
    seconds_ += distance(position_, target) / feed * 60;
    const bool writesMotion = motion_ != Motion::linear;
    scratch_.assign(writesMotion ? "G1" : "");
    appendAxisWords(scratch_, target);
    if (!writesMotion && !scratch_.empty())
        scratch_.erase(0, 1); // the line starts with its first word, not with a space
    if (!power_ || *power_ != s) {
        scratch_ += " S";
        appendInteger(scratch_, s);
        power_ = s;
    }
    if (!feed_ || *feed_ != feed) {
        scratch_ += " F";
        appendNumber(scratch_, feed);
        feed_ = feed;
    }
    lines_.append(scratch_);
    motion_ = Motion::linear;
    position_ = target;
}

int GCodeEmitter::sValue(double powerPercent) const
{
    const double fraction = powerPercent >= 0 ? std::min(powerPercent, 100.0) / 100 : 0;
    return saturatingRound<int>(maxSpindle_ * fraction);
}

} // namespace kc
