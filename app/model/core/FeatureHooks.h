#pragma once

#include "app/model/core/ModelHooks.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/model/machine/LaserChoice.h"
#include "app/model/startup/ReviewPrompt.h"

namespace kc {

// The hooks the application installs in its model: the one place where each of the model's
// hooks is handed to the feature that owns it. A feature that reacts to a field becomes a member
// here and its hooks forward to it; hooks no feature claims keep ModelHooks' do-nothing default.
//
// The features are made with the model and owned by the model (through its hooks), so they live
// exactly as long as it does; they serve the model they were made with.
class FeatureHooks : public ModelHooks {
public:
    explicit FeatureHooks(AppModel& model);

    // Makes the features for `model` and installs their hooks in it; the result belongs to the
    // model and lives until it is destroyed or its hooks are replaced.
    static FeatureHooks& install(AppModel& model);

    LaserChoice& laserChoice() { return laserChoice_; }

    void laserWattsAssigned(AppModel&, double previous) override;
    void chosenLaserAssigned(AppModel&, const std::optional<QString>& previous) override;
    LaserChoice* installedLaserChoice() override { return &laserChoice_; }

    // The rotary's reactions belong to the machine control the model holds.
    void rotaryOnAssigned(AppModel& model, bool previous) override;
    void rotaryDiameterAssigned(AppModel& model, double previous) override;
    void rotaryLengthAssigned(AppModel& model, double previous) override;
    void rotaryScanAroundAssigned(AppModel& model, bool previous) override;

    // Changed bridge settings make the last stencil again.
    void restencil(AppModel&) override;

    // A good burn may be followed by the review question.
    void burnFinished(AppModel&) override;
    ReviewPrompt& reviewPrompt() { return reviewPrompt_; }

private:
    LaserChoice laserChoice_;
    ShapeOperations shapeOperations_;
    ReviewPrompt reviewPrompt_;
};

} // namespace kc
