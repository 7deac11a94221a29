#include "LaserCore/gcode/GCodeEmitter.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/gcode/FormatNumber.h"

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
    lines_.append(line);
    if (startsWithLaserWord(line))
        power_.reset();
}

QString GCodeEmitter::commentSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            continue;
        safe.append(c);
    }
    return safe;
}

void GCodeEmitter::comment(const QString& text)
{
    const QByteArray line = (QStringLiteral("; ") + commentSafe(text)).toUtf8();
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
