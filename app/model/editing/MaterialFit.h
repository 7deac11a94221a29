#pragma once

namespace kc {

class AppModel;

// Fit to my material: scales the whole design, or the selected items, in proportion so that it
// fits the material with a border, turning the material a quarter turn when that gives a bigger
// result, never past the laser's work area, keeping the design's centre as far as the work area
// allows. The material outline ("Material" on the Guide layer, which never burns) of an earlier
// fit is replaced, or only removed when the material is not to be shown.
class MaterialFit {
public:
    // The name of the material outline.
    static constexpr const char* materialName = "Material";

    // `model` must outlive this object.
    explicit MaterialFit(AppModel& model);

    // Lengths in mm. True when the work area, not the material, limited the size. Nothing to fit
    // (no targets, a design of no width or height) or a material no larger than its border
    // changes nothing and gives false; `fitTurnedMaterial` is stored for every fit that got as
    // far as comparing the two ways round. One change of the design.
    bool fitToMaterial(bool onlySelected, bool showMaterial, double materialWidth, double materialHeight,
                       double margin);

private:
    AppModel& model_;
};

} // namespace kc
