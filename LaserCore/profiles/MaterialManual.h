#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kc {

// A maker's printed material table: for each module wattage (its key) what to engrave and what
// to cut with, and the spacing of engraved lines.
struct MaterialManual {
    struct Row {
        QString material;
        double powerPercent = 0;
        double speed = 0; // mm/min
        int passes = 1;

        bool operator==(const Row&) const = default;
    };

    struct Entry {
        double key = 0; // module watts
        std::vector<Row> engrave;
        std::vector<Row> cut;
        std::optional<double> lineInterval; // mm; none when the manual prints none

        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries; // in ascending key order

    bool operator==(const MaterialManual&) const = default;

    // The entry whose key is nearest to `watts` on a log scale; nothing for a manual without
    // entries.
    const Entry* nearest(double watts) const;
};

} // namespace kc
