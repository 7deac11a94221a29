#pragma once

#include "LaserCore/profiles/MachineProfile.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace kc {

// A machine of another maker: what the maker publishes about it and its material settings as
// text, one preset a line in seven fields separated by "|":
// watts|material|mode|power|speed|passes|lineInterval, e.g. "2.5|Kraft paper|fill|80|3000|1|0.1".
struct MachineProfile::MakerModel {
    struct Bed {
        double width = 0; // mm
        double height = 0;

        bool operator==(const Bed&) const = default;
    };

    QString id;
    QString name;
    std::optional<Bed> bed;     // none when the maker does not publish it
    std::optional<double> focus; // mm
    double fastest = 0;          // mm/min
    std::vector<double> modules; // W, ascending; a single 0 is one module of unstated power
    QString table;

    bool operator==(const MakerModel&) const = default;

    // The table's lines for exactly this wattage, in line order; lines that do not read are left
    // out.
    std::vector<MaterialPreset> presets(double watts) const;

    // One table line when its watts field equals `watts` and every field reads.
    static std::optional<MaterialPreset> parseLine(QStringView line, double watts);

    // The presets for the module nearest to `watts`: the first maker's V3 list for that module
    // with this model's own lines on top. The list is for the chosen module, not for `watts`.
    std::vector<MaterialPreset> materials(double watts) const;
};

} // namespace kc
