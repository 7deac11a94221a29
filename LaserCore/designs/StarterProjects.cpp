/*
 * Builds the list of ready-made projects once, filters it for display, and works out the basswood
 * cut layer. The catalogue joins hand-written entries with the sheet projects of the castle and
 * fortress kits; all() keeps it in a function-local static, and available() copies from it what
 * heldBack lets through, in the same order. A hand-written entry stores its builder as a function,
 * so its document comes into being only when Project::document calls it with the user's machine.
 * The helpers in parts serve such builders: one looks up machine settings, the others measure
 * outlines and turn them into job items.
 */
#include "LaserCore/designs/StarterProjects.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/designs/Fortress.h"
#include "LaserCore/designs/StarterProjectsParts.h"
#include "LaserCore/document/Shapes.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace kc::StarterProjects {

namespace parts {

// Scans the presets in profile order, so with duplicates the earlier one wins. Both the mode and
// the whole material text must match: "Basswood" does not find "Basswood, 2 mm". The pointer aims
// into profile.materials, so it may be used only while that profile lives and its list is
// unchanged. Null means no match, and callers then keep their own default settings.
const MaterialPreset* firstPreset(const MachineProfile& profile, const QString& material, LayerMode mode)
{
    const auto found = std::find_if(profile.materials.begin(), profile.materials.end(),
                                    [&](const MaterialPreset& p) { return p.material == material && p.mode == mode; });
    return found == profile.materials.end() ? nullptr : &*found;
}

// Replaces a null result with a default Rect, so that callers can take width and height from it
// without a check of their own.
Rect boundsOf(const std::vector<Polyline>& outlines)
{
    const Rect bounds = Shapes::bounds(outlines);
    return bounds.isNull() ? Rect() : bounds;
}

// Asks for a box at (x, y) with the outlines' own width and height, so they move but keep their
// size. Outlines spanning (-12, -3) to (12, 3) get Rect(x, y, 24, 6), wherever they were drawn.
JobItem shapeAt(const QString& name, const Layer& layer, std::vector<Polyline> outlines, double x, double y)
{
    // Measured in a statement of its own, because the next one moves the outlines away and they
    // can't be relied on after that.
    const Rect bounds = boundsOf(outlines);
    return DesignParts::shapeItem(name, layer, std::move(outlines), Rect(x, y, bounds.width, bounds.height));
}

// The counterpart of shapeAt for outlines already drawn at their final coordinates: the box is the
// one they occupy, so neither position nor size changes.
JobItem shapeInPlace(const QString& name, const Layer& layer, std::vector<Polyline> outlines)
{
    const Rect bounds = boundsOf(outlines);
    return DesignParts::shapeItem(name, layer, std::move(outlines), bounds);
}

} // namespace parts

namespace {

// Shared by the mini and the big castle, so the wording must hold for both sizes and can't give a
// number of sheets.
const QString castleHowTo = QStringLiteral(
    "Use 1/8 in (3 mm) basswood squares, about 6 in, and burn every sheet. Check the pieces have cut through "
    "before you lift the wood. Towers: each one is two panels whose bottom corners stick out (A) and two whose "
    "corners are cut in (B); stand them A, B, A, B around a square and press the corner fingers together. Walls: "
    "push the tabs on each end into the slots of two towers, the gate wall at the front. Four walls close the "
    "courtyard; leave the back one out for a U-shape. A dab of wood glue on the joints makes it permanent. The "
    "slots are sized for 1/8 in (3 mm) basswood.");

// The count of 7 sheets is plain text, not taken from Fortress::sheets; a layout that needs more
// or fewer sheets needs this sentence changed too.
const QString fortressHowTo = QStringLiteral(
    "Use 1/8 in (3 mm) basswood squares, about 6 in, burn all 7 sheets as they're laid out (don't turn them), "
    "and check the pieces have cut through before you lift the wood. Towers, gatehouse and keep: stand two "
    "panels whose bottom corners stick out (A) and two that are cut in (B), A, B, A, B, and press the corners "
    "together; then drop the roof in from the top so its tabs sit in the deep battlement gaps. The gatehouse has "
    "the arched panels front and back; the keep's door panel goes at the front. Walls: each side is a tall "
    "outside wall and a lower inside wall with a walkway between them, its tabs through both walls' slots; push "
    "the wall ends into the slots of the towers and the gatehouse. Buttresses clip onto the outside of the long "
    "walls. Drop the portcullis through the slot in the gatehouse roof: lift it to open the gate. The keep stands "
    "in the courtyard.");

std::vector<Project> catalogue()
{
    // Each entry is filled by position in the order of Project's fields, so the two bare booleans
    // are fixedSize, then needsPicture; swapping them still compiles. The coaster is the one entry
    // here that asks for a picture. The ids are also listed in heldBack, so renaming "ball",
    // "dara-puzzle" or "dara-jigsaw" here alone would put that project on offer. Power, speed and
    // passes quoted in the texts are fixed words that don't follow the presets.
    std::vector<Project> projects{
        {QStringLiteral("dragonfly"), QStringLiteral("Dragonfly 3D puzzle"),
         QStringLiteral("Two pieces cut from balsa that slot together"), QStringLiteral("Balsa"),
         QStringLiteral("Use 2 mm balsa (about 1/16 in). Burn, let it cool, then push both pieces out. Slide the "
                        "slot in the middle of the wings down over the little tab on the dragonfly's back."),
         true, false, makeDragonfly},
        {QStringLiteral("heart-ornament"), QStringLiteral("Heart ornament"),
         QStringLiteral("Cut-out heart with a hanging hole"), QStringLiteral("Balsa"),
         QStringLiteral("Use 2 mm balsa or thin basswood. Burn, let it cool, push the heart out and thread a ribbon "
                        "through the hole. Add a name with Text first if you like."),
         false, false, makeHeartOrnament},
        {QStringLiteral("kc-coaster"), QStringLiteral("Kestrelcut slate coaster"),
         QStringLiteral("The detailed kestrel on a 4 in slate coaster"), QStringLiteral("Slate"),
         QStringLiteral("Lay a 4 in (100 mm) slate coaster on the bed. Don't oil it afterwards: oil dulls the marks. "
                        "Seal with matte clear spray or paste wax if you like."),
         false, true, makeSlateCoaster},
        {QStringLiteral("dice"), QStringLiteral("Dice (1/8 in basswood)"),
         QStringLiteral("Six pieces that lock together into a 30 mm cube"), QStringLiteral("Basswood"),
         QStringLiteral("Use 1/8 in (3 mm) basswood. The dots burn first, then the pieces cut out in several passes; "
                        "check they've cut through before you lift the wood. "
                        "Push them out. Dots face out, and opposite sides add up to 7 (1 and 6, 2 and 5, 3 and 4). Lay 6 down, "
                        "stand 2, 5, 3 and 4 loosely around it, press them all in together, then press 1 on top. It "
                        "holds on its own; a dab of wood glue on the joints makes it tough enough to roll."),
         true, false, makeDice},
        {QStringLiteral("dice-2mm"), QStringLiteral("Dice (2 mm basswood)"),
         QStringLiteral("The same 30 mm dice, for 2 mm basswood: fits the sample square that came with your laser"),
         QStringLiteral("Basswood"),
         QStringLiteral("Use 2 mm (about 5/64 in) basswood. The dots burn first, then the pieces cut out; check "
                        "they've cut through before you lift the wood. On 2 mm balsa, set Cut to 80% at 1500 mm/min "
                        "instead. "
                        "Push them out. Dots face out, and opposite sides add up to 7 (1 and 6, 2 and 5, 3 and 4). Lay 6 down, "
                        "stand 2, 5, 3 and 4 loosely around it, press them all in together, then press 1 on top. It "
                        "holds on its own; a dab of wood glue on the joints makes it tough enough to roll."),
         true, false, makeThinDice},
        {QStringLiteral("ball"), QStringLiteral("Press-fit ball"),
         QStringLiteral("20 triangles and 30 clips snap into a 9 cm ball"), QStringLiteral("Basswood"),
         QStringLiteral("Use 1/8 in (3 mm) basswood. Burn this sheet twice: each one has half the triangles and "
                        "clips. Check the pieces have cut through before you lift the wood. Slide a clip into the "
                        "notch on the edge of a triangle, then the next triangle onto the clip's other notch, five "
                        "triangles around every point. No glue needed."),
         true, false, makeBall},
        {QStringLiteral("pyramid"), QStringLiteral("Press-fit pyramid"),
         QStringLiteral("4 triangles and 6 clips snap into a pyramid"), QStringLiteral("Basswood"),
         QStringLiteral("Use 1/8 in (3 mm) basswood. Check the pieces have cut through before you lift the wood. "
                        "Slide a clip into the notch on the edge of a triangle, then the next triangle onto the "
                        "clip's other notch, three triangles around every point. No glue needed."),
         true, false, makePyramid},
        {QStringLiteral("dara-puzzle"), QStringLiteral("Father & daughter knot puzzle"),
         QStringLiteral("The Celtic Dara knot in 12 pieces that fit back in their frame"), QStringLiteral("Basswood"),
         QStringLiteral("Use two 1/8 in (3 mm) basswood squares, about 6 in. Centre the design on one and burn it: "
                        "the 12 knot pieces cut out of it, and what's left is the frame. Check they've cut through "
                        "before you lift the wood. Glue the frame onto the second square (the bottom of the tray), "
                        "and press any loose centre bits back into their holes with a dot of glue. Then take the "
                        "pieces out, mix them up, and put the knot back together. On 2 mm basswood, set Cut to 100% "
                        "at 700 mm/min and 2 passes. The Dara knot (Irish 'doire', oak) is often given as the bond "
                        "between father and daughter."),
         false, false, makeKnotPuzzle},
        {QStringLiteral("dara-jigsaw"), QStringLiteral("Father & daughter knot jigsaw"),
         QStringLiteral("The Celtic Dara knot on a 9-piece jigsaw"), QStringLiteral("Basswood"),
         QStringLiteral("Use 1/8 in (3 mm) basswood, about 6 in square, and centre the design on it. The knot burns "
                        "first, then the pieces cut out; the rest of your square is the frame. On 2 mm basswood, set "
                        "Cut to 100% at 700 mm/min and 2 passes. Check the pieces have cut through before you lift "
                        "the wood, then mix them up and put the knot back together in the frame."),
         false, false, makeKnotJigsaw},
    };
    // Takes its vector by value and moves the projects out of it, which spares copying their
    // strings and builders.
    const auto append = [&projects](std::vector<Project> more) {
        projects.insert(projects.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    // The id given here becomes the front of each sheet's id, as in "castle-mini-1". heldBack
    // compares such prefixes, so the kit ids below and the strings there must change together.
    append(sheetProjects(Castle::sheets(Castle::Size::mini()), QStringLiteral("castle-mini"),
                         QStringLiteral("Mini castle"), castleHowTo));
    append(sheetProjects(Castle::sheets(Castle::Size::big()), QStringLiteral("castle-big"), QStringLiteral("Castle"),
                         castleHowTo));
    append(sheetProjects(Fortress::sheets(Fortress::pieces()), QStringLiteral("fortress"), QStringLiteral("Fortress"),
                         fortressHowTo));
    return projects;
}

// Single projects are matched by their whole id, kit sheets by prefix, so a kit may gain sheets
// without a change here. The closing "-" belongs to the prefix: "castle-big-2" is held back, while
// "castle-mini-2" matches nothing and stays on offer.
bool heldBack(const QString& id)
{
    static const QStringList ids{QStringLiteral("ball"), QStringLiteral("dara-puzzle"), QStringLiteral("dara-jigsaw")};
    return ids.contains(id) || id.startsWith(QStringLiteral("castle-big-")) || id.startsWith(QStringLiteral("fortress-"));
}

} // namespace

// Throws std::bad_function_call when make is empty, as it is in a default-constructed Project.
Document Project::document(const MachineProfile& profile, const std::optional<QByteArray>& picture) const
{
    return make(profile, picture);
}

// The static is initialised by the first call, and callers on other threads wait for it to finish.
// The returned reference stays valid until the program's statics are destroyed.
const std::vector<Project>& all()
{
    static const std::vector<Project> projects = catalogue();
    return projects;
}

// Holds copies of the entries in all(), not references to them, so match projects between the two
// lists by id and never by address. The filter runs once, on the first call, which also builds
// all() if nothing has yet.
const std::vector<Project>& available()
{
    static const std::vector<Project> offered = [] {
        std::vector<Project> result;
        std::copy_if(all().begin(), all().end(), std::back_inserter(result),
                     [](const Project& project) { return !heldBack(project.id); });
        return result;
    }();
    return offered;
}

// Starts from the fallback settings and returns early when a preset fits, so the wattage matters
// only without one. The fallback varies the passes alone; power and speed stay at 100 and 700.
Layer cutLayer(const MachineProfile& profile, double thickness)
{
    Layer layer = DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 100, 700);
    // The comparison is exact: 3 looks up plain "Basswood", and any other value goes into the
    // name, so 2 looks up "Basswood, 2 mm". firstPreset compares whole strings, so the comma, the
    // spaces and the unit must be just as the presets write them.
    const QString material = thickness == 3 ? QStringLiteral("Basswood")
                                            : QStringLiteral("Basswood, ") +
                                                  NumberText::toQString(NumberText::general(thickness)) +
                                                  QStringLiteral(" mm");
    if (const MaterialPreset* preset = parts::firstPreset(profile, material, LayerMode::line)) {
        layer.apply(*preset);
        return layer;
    }
    // The limit is inclusive: 2 mm counts as thin, 2.5 mm already takes the higher number of
    // passes.
    const bool thin = thickness <= 2;
    // The order of these tests matters. An unset wattage has to be caught before it is
    // dereferenced, and infrared before the comparisons, since a value of 1064 would otherwise
    // pass as 10 W or more and get 3 passes instead of 6 on 3 mm stock. For that stock 5 W gives 6
    // passes, 7 W gives 4 and 10 W gives 3; an unset wattage is treated like 7 W.
    if (!profile.laserWatts)
        layer.passes = thin ? 2 : 4;
    else if (MachineProfile::isInfrared(profile.laserWatts)) // the 1 W infrared module, not 1064 W
        layer.passes = thin ? 3 : 6;
    else if (*profile.laserWatts >= 10)
        layer.passes = thin ? 1 : 3;
    else if (*profile.laserWatts >= 7)
        layer.passes = thin ? 2 : 4;
    else
        layer.passes = thin ? 3 : 6;
    return layer;
}

} // namespace kc::StarterProjects
