#include "LaserCore/machine/WorkOffsets.h"

#include "LaserCore/machine/GrblNumber.h"

#include <cmath>
#include <vector>

namespace kc {

bool WorkOffsets::isZero() const
{
    constexpr double tolerance = 0.001;
    return std::abs(x()) < tolerance && std::abs(y()) < tolerance && std::abs(g54X) < tolerance
        && std::abs(g54Y) < tolerance;
}

WorkOffsets WorkOffsets::parse(const QStringList& replyLines)
{
    WorkOffsets offsets;
    for (const QString& rawLine : replyLines) {
        QStringView line(rawLine);
        while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
            line = line.mid(1);
        while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t'))
            line.chop(1);
        if (line.size() < 2 || !line.startsWith(u'[') || !line.endsWith(u']'))
            continue;
        const QStringView inner = line.mid(1, line.size() - 2);
        const qsizetype colon = inner.indexOf(u':');
        if (colon <= 0 || colon == inner.size() - 1)
            continue;
        const QStringView name = inner.left(colon);
        std::vector<double> numbers;
        for (QStringView part : inner.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            if (auto number = GrblNumber::parseDouble(part))
                numbers.push_back(*number);
        }
        if (numbers.size() < 2)
            continue;
        if (name == u"G54") {
            offsets.g54X = numbers[0];
            offsets.g54Y = numbers[1];
        } else if (name == u"G92") {
            offsets.g92X = numbers[0];
            offsets.g92Y = numbers[1];
        }
    }
    return offsets;
}

} // namespace kc
