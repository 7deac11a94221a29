#include "app/model/startup/Tour.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"

#include <QPointer>
#include <QTimer>

namespace kc::Tour {

QString title(TourStop stop)
{
    switch (stop) {
    case TourStop::connect: return QStringLiteral("Connect your laser");
    case TourStop::material: return QStringLiteral("Pick your material");
    case TourStop::layers: return QStringLiteral("Layers: how it burns");
    case TourStop::add: return QStringLiteral("Add something to burn");
    case TourStop::canvas: return QStringLiteral("Your laser's bed");
    case TourStop::fit: return QStringLiteral("Fit it to your material");
    case TourStop::inspector: return QStringLiteral("Fine-tune what you picked");
    case TourStop::jog: return QStringLiteral("Line it up on the material");
    case TourStop::frame: return QStringLiteral("Frame before you burn");
    case TourStop::faintFrame: return QStringLiteral("See the real beam (faint line)");
    case TourStop::burn: return QStringLiteral("Burn");
    }
    return {};
}

QString text(TourStop stop)
{
    switch (stop) {
    case TourStop::connect:
        return QStringLiteral("Plug the laser in by USB (or join its Wi-Fi), switch it on, then click here to connect. "
                              "Click Home when asked, so it finds its front-left corner.");
    case TourStop::material:
        return QStringLiteral("Choose what you're burning and Kestrelcut sets the power and speed for you. Slate and "
                              "anodized aluminum burn photos as a negative so they come out right.");
    case TourStop::layers:
        return QStringLiteral("Your design is split into layers, and each one has its own power and speed:\n"
                              "\u2022 Engrave fills in text and shapes.\n"
                              "\u2022 Score traces outlines (more passes cut through).\n"
                              "\u2022 Photo burns pictures dot by dot.\n"
                              "Kestrelcut puts everything on the right layer for you. Untick a layer to skip it. Most "
                              "of the time you just pick a material and leave these alone.");
    case TourStop::add:
        // This build shows no AI art, so the card does not offer it.
        return QStringLiteral("Add text, a photo, art, a test card or a ready-made project. You can also drag a photo "
                              "or SVG straight onto the canvas.");
    case TourStop::canvas:
        return QStringLiteral("This is the area your laser can reach, in millimetres, with the front-left corner at 0. "
                              "Drag things to move them and drag a corner to resize. Zoom and snap are at the bottom "
                              "right.");
    case TourStop::fit:
        return QStringLiteral("Type the size of your coaster, card or board and Kestrelcut scales the whole design to "
                              "fit it, with a small border.");
    case TourStop::inspector:
        return QStringLiteral("Click anything on the canvas to change it here: size, text and font, and for photos, "
                              "Remove background, Make it laser-ready, contrast and style. Switch them on and off to "
                              "compare.");
    case TourStop::jog:
        return QStringLiteral("Move the laser over the middle of your material with these arrows, then click Center "
                              "design here so the burn lands right there.");
    case TourStop::frame:
        return QStringLiteral("Frame traces the outline with the laser off, so you can see exactly where it will burn. "
                              "Nudge your material and frame again until it's right.");
    case TourStop::faintFrame:
        return QStringLiteral("Want to see exactly where it will burn? Click the small arrow on the Frame button and "
                              "choose Frame with a faint laser line: it traces the outline with the real beam at very "
                              "low power. Glasses on, it's the real laser.\n"
                              "\u2022 Faint line brightness: make the line easier or harder to see.\n"
                              "\u2022 Frame button uses the faint line: make it what Frame always does.\n"
                              "\u2022 Line up the beam\u2026: burns land a few mm off from where you aim? Fix it once "
                              "here.");
    case TourStop::burn:
        return QStringLiteral("Glasses on, then click Burn. A quick checklist makes sure everything's ready. To stop, "
                              "click Stop or press the laser's red button.\n"
                              "\n"
                              "Got an idea, or something not working? Help \u203A Send Feedback goes straight to us. "
                              "Have fun!");
    }
    return {};
}

QString stepLabel(TourStop stop)
{
    return QStringLiteral("%1 of %2").arg(TourStops::rawValue(stop) + 1).arg(TourStops::allCases.size());
}

void showTourStop(AppModel& model, std::optional<TourStop> stop)
{
    if (!stop) {
        endTour(model);
        return;
    }
    if (model.tourStop())
        model.setTourStop(std::nullopt);
    QPointer<AppModel> weak(&model);
    QTimer::singleShot(gap, &model, [weak, stop] {
        if (weak && weak->tourStop() != stop)
            weak->setTourStop(stop);
    });
}

void endTour(AppModel& model)
{
    model.defaults().setBool(seenKey, true);
    if (model.tourStop())
        model.setTourStop(std::nullopt);
}

} // namespace kc::Tour
