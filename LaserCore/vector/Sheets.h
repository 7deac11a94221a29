#pragma once

#include <QString>
#include <QUuid>

#include <vector>

// The geometry of stacked-sheet designs: sheets of material glued on top of each other, sheet 1
// at the back.
namespace kc::Sheets {

// One problem found in a stacked design.
struct Issue {
    enum class Kind {
        nothingUnder, // a part is not carried by the sheet below
        loose,        // the sheet falls apart into separate parts
    };

    int sheet = 0;
    Kind kind = Kind::nothingUnder;
    std::vector<QUuid> itemIDs; // the items concerned; may be empty
    QString message;            // shown to the user

    bool operator==(const Issue&) const = default;
};

} // namespace kc::Sheets
