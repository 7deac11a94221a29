#include "LaserCore/machine/GrblSettings.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/machine/GrblNumber.h"

#include <algorithm>
#include <cmath>

namespace kc {
namespace {

bool isLineEnd(QChar c)
{
    switch (c.unicode()) {
    case u'\n': case u'\r': case u'\v': case u'\f':
    case u'\u0085': case u'\u2028': case u'\u2029':
        return true;
    default:
        return false;
    }
}

QStringView trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

std::optional<double> smallerPositive(std::optional<double> a, std::optional<double> b)
{
    const bool aUsable = a && *a > 0;
    const bool bUsable = b && *b > 0;
    if (aUsable && bUsable)
        return std::min(*a, *b);
    if (aUsable)
        return a;
    if (bUsable)
        return b;
    return std::nullopt;
}

} // namespace

GrblSettings GrblSettings::parse(QStringView reply)
{
    GrblSettings settings;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= reply.size(); ++i) {
        if (i < reply.size() && !isLineEnd(reply[i]))
            continue;
        const QStringView line = trimSpacesAndTabs(reply.mid(start, i - start));
        start = i + 1;
        if (!line.startsWith(u'$'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        QStringView value = line.mid(equals + 1);
        const qsizetype comment = value.indexOf(u" (");
        if (comment >= 0)
            value = value.left(comment);
        settings.raw.insert(line.mid(1, equals - 1).toString(), trimSpacesAndTabs(value).toString());
    }
    return settings;
}

std::optional<double> GrblSettings::number(const QString& key) const
{
    const auto found = raw.constFind(key);
    if (found == raw.constEnd())
        return std::nullopt;
    return GrblNumber::parseDouble(*found);
}

std::optional<bool> GrblSettings::flag(const QString& key) const
{
    const auto found = raw.constFind(key);
    if (found == raw.constEnd())
        return std::nullopt;
    const auto value = GrblNumber::parseInteger(*found);
    if (!value)
        return std::nullopt;
    return *value == 1;
}

std::optional<double> GrblSettings::maxSpindle() const { return number(QStringLiteral("30")); }
std::optional<bool> GrblSettings::laserMode() const { return flag(QStringLiteral("32")); }
std::optional<bool> GrblSettings::homingEnabled() const { return flag(QStringLiteral("22")); }
std::optional<double> GrblSettings::maxTravelX() const { return number(QStringLiteral("130")); }
std::optional<double> GrblSettings::maxTravelY() const { return number(QStringLiteral("131")); }
std::optional<double> GrblSettings::zStepsPerMm() const { return number(QStringLiteral("102")); }
std::optional<double> GrblSettings::zMaxRate() const { return number(QStringLiteral("112")); }

std::optional<double> GrblSettings::maxRate() const
{
    return smallerPositive(number(QStringLiteral("110")), number(QStringLiteral("111")));
}

std::optional<double> GrblSettings::acceleration() const
{
    return smallerPositive(number(QStringLiteral("120")), number(QStringLiteral("121")));
}

QList<GrblSettings::SetupProblem> GrblSettings::setupProblems() const
{
    QList<SetupProblem> problems;
    if (laserMode() == false) {
        problems.append({QStringLiteral("Laser mode is off, so the laser pauses at every corner and over-burns."),
                         QStringLiteral("$32=1")});
    }
    if (const auto spindle = maxSpindle(); spindle && *spindle <= 0) {
        // The fraction is dropped toward zero; fixed() writes any finite magnitude and never "-0".
        const QString whole = QString::fromStdString(NumberText::fixed(std::trunc(*spindle), 0));
        problems.append({QStringLiteral("Max power ($30) is ") + whole + QStringLiteral(", so the laser can't fire."),
                         QStringLiteral("$30=1000")});
    }
    return problems;
}

} // namespace kc
