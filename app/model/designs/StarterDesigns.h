#pragma once

#include "LaserCore/designs/MaterialTest.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/document/LayerMode.h"
#include "app/model/designs/DesignArtwork.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kc {

class AppModel;

// Starting from something ready-made: a starter project or a material test grid replaces the
// design with a new one that has no file yet, centred on the work area, and the console says what
// to do next. Also the material
// names the menus offer for the fitted laser, and the burn settings of a mode for a material.
class StarterDesigns {
public:
    struct PowerAndSpeed {
        double powerPercent = 0;
        double speed = 0;
        bool operator==(const PowerAndSpeed&) const = default;
    };

    // `model` must outlive this object.
    explicit StarterDesigns(AppModel& model, DesignArtwork artwork = DesignArtwork::application());

    // The project's pieces (built with the sample picture when it needs one) centred on the work
    // area, never scaled; its material chosen; nothing selected; its how-to in the console.
    void openStarterProject(const StarterProjects::Project& project);

    // The grid centred on the work area (never left of or in front of its origin); a line-mode
    // grid labels at the laser's starting fill settings. Nothing selected; the console says how
    // many powers and speeds.
    void addMaterialTest(MaterialTest test);

    // The material names on offer for the fitted laser, each once, in the order of first
    // occurrence (the user's own saved materials first).
    static QStringList materialNames(const AppModel& model);
    // Those of them that are not the user's own saved materials for this laser.
    static QStringList builtInMaterialNames(const AppModel& model);

    // The material's preset for the mode, else the design's first layer of that mode; nothing
    // when neither exists.
    static std::optional<PowerAndSpeed> powerAndSpeed(const AppModel& model, LayerMode mode,
                                                      const std::optional<QString>& material);

private:
    AppModel& model_;
    DesignArtwork artwork_;
};

} // namespace kc
