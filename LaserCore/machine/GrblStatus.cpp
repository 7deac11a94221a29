#include "LaserCore/machine/GrblStatus.h"

#include "LaserCore/machine/GrblNumber.h"

#include <QList>

#include <array>
#include <utility>
#include <vector>

namespace kc {
namespace {

constexpr std::array<std::pair<GrblStatus::State, const char16_t*>, 10> stateNames{{
    {GrblStatus::State::idle, u"Idle"},
    {GrblStatus::State::run, u"Run"},
    {GrblStatus::State::hold, u"Hold"},
    {GrblStatus::State::jog, u"Jog"},
    {GrblStatus::State::alarm, u"Alarm"},
    {GrblStatus::State::door, u"Door"},
    {GrblStatus::State::check, u"Check"},
    {GrblStatus::State::home, u"Home"},
    {GrblStatus::State::sleep, u"Sleep"},
    {GrblStatus::State::unknown, u"unknown"},
}};

// The numbers among the comma-separated parts of a field's value; parts that are not numbers
// are left out, so later numbers move up.
std::vector<double> numbersIn(QStringView value)
{
    std::vector<double> numbers;
    for (QStringView part : value.split(u',', Qt::SkipEmptyParts)) {
        if (auto number = GrblNumber::parseDouble(part))
            numbers.push_back(*number);
    }
    return numbers;
}

void applyField(GrblStatus& status, QStringView name, QStringView value)
{
    const std::vector<double> numbers = numbersIn(value);
    if (name == u"MPos" || name == u"WPos") {
        if (numbers.size() >= 2) {
            status.machineX = numbers[0];
            status.machineY = numbers[1];
        }
    } else if (name == u"WCO") {
        if (numbers.size() >= 2) {
            status.offsetX = numbers[0];
            status.offsetY = numbers[1];
        }
    } else if (name == u"FS") {
        if (numbers.size() >= 2) {
            status.feed = numbers[0];
            status.spindle = numbers[1];
        }
    } else if (name == u"F") {
        if (!numbers.empty())
            status.feed = numbers[0];
    } else if (name == u"Pn") {
        status.pins = value.toString();
    } else if (name == u"SD") {
        const auto parts = value.split(u',', Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            if (auto percent = GrblNumber::parseDouble(parts.first()))
                status.sdProgress = *percent / 100.0;
        }
    }
}

} // namespace

std::optional<GrblStatus::State> GrblStatus::stateFromRawValue(QStringView text)
{
    for (const auto& [state, name] : stateNames) {
        if (text == QStringView(name))
            return state;
    }
    return std::nullopt;
}

QString GrblStatus::rawValue(State state)
{
    for (const auto& [candidate, name] : stateNames) {
        if (candidate == state)
            return QString::fromUtf16(name);
    }
    return QStringLiteral("unknown");
}

std::optional<GrblStatus> GrblStatus::parse(QStringView line)
{
    const QStringView text = line.trimmed();
    if (text.size() < 2 || !text.startsWith(u'<') || !text.endsWith(u'>'))
        return std::nullopt;
    const auto pieces = text.mid(1, text.size() - 2).split(u'|', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;

    GrblStatus status;
    status.stateText = pieces.first().toString();
    const auto stateParts = pieces.first().split(u':', Qt::SkipEmptyParts);
    if (!stateParts.isEmpty())
        status.state = stateFromRawValue(stateParts.first()).value_or(State::unknown);

    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QStringView piece = pieces[i];
        const qsizetype colon = piece.indexOf(u':');
        if (colon <= 0 || colon == piece.size() - 1)
            continue;
        applyField(status, piece.left(colon), piece.mid(colon + 1));
    }
    return status;
}

} // namespace kc
