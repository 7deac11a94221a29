#pragma once

#include "LaserCore/designs/Castle.h"
#include "LaserCore/document/Document.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Ready-made designs a beginner can open and burn at once, each with the texts shown to the user,
// the material to put on the bed and a builder of its document for the user's machine. Builders
// place their items from (0, 0) at fixed sizes and take only material presets (and, for the
// basswood cut, the module's wattage) from the machine; centring on the bed is the caller's.
// Every call makes a new document with fresh identifiers; everything here may run on any thread.
namespace kc::StarterProjects {

// Fixed stock dimensions, mm.
inline constexpr double plywoodFitMM = 0.8;     // press-fit allowance: 3 mm stock takes a 2.2 mm notch
inline constexpr double dragonflySheetMM = 2.0; // balsa
inline constexpr double diceSizeMM = 30.0;      // edge of the cube
inline constexpr double diceSheetMM = 3.0;
inline constexpr double diceThinSheetMM = 2.0;
inline constexpr double knotJigsawMM = 105.0;   // side of the square
inline constexpr int knotJigsawPieces = 3;      // per side
inline constexpr double kitSheetMM = 3.0;       // castle and fortress stock

// A project's builder: the user's machine and, for a project that needs one, picture bytes.
using Maker = std::function<Document(const MachineProfile& profile, const std::optional<QByteArray>& picture)>;

struct Project {
    QString id;       // stable key: lower-case words joined by "-"
    QString name;     // title in the project list
    QString summary;  // one line under the title
    QString material; // to put on the bed; matched exactly against preset material names
    QString howTo;    // logged when the project is opened
    bool fixedSize = false;    // pieces fit each other (or a real object): never scale them
    bool needsPicture = false; // `make` uses the picture it is handed
    Maker make;                // captures only constants

    // What `make` returns, unchanged.
    Document document(const MachineProfile& profile, const std::optional<QByteArray>& picture = std::nullopt) const;
};

// The whole catalogue: nine projects, then one project per sheet of the mini castle, the castle
// and the fortress. Built once, on first use.
const std::vector<Project>& all();
// What the project list offers: `all` in its order without the projects held back (the ball,
// the two knot puzzles, the castle's and the fortress's sheets).
const std::vector<Project>& available();

// The layer "Cut" for basswood of `thickness` mm: the first line preset of "Basswood" (3 mm) or
// "Basswood, <thickness> mm" in the profile, else 100 % at 700 mm/min with passes by the
// module's wattage (the infrared module counts among the weakest).
Layer cutLayer(const MachineProfile& profile, double thickness);

// --- Dragonfly, heart ornament, slate coaster ---
Document makeDragonfly(const MachineProfile& profile, const std::optional<QByteArray>& picture);
Document makeHeartOrnament(const MachineProfile& profile, const std::optional<QByteArray>& picture);
// The picture engraved inverted at 90 × 90 mm; without one, the layer alone.
Document makeSlateCoaster(const MachineProfile& profile, const std::optional<QByteArray>& picture);
// The wings' outline (symmetric about y = 0) and the slot the body's tab goes through.
std::vector<Polyline> dragonflyWings(double sheet);
// The body's outline along the x axis, head to the left, with its tab on the back, and the eye.
std::vector<Polyline> dragonflyBody(double sheet);
// The points as a closed outline, the last one dropped when it repeats the first within 1e-9 mm.
Polyline closedOutline(std::vector<Point2> points);

// --- Finger-jointed dice ---
Document makeDice(const MachineProfile& profile, const std::optional<QByteArray>& picture);
Document makeThinDice(const MachineProfile& profile, const std::optional<QByteArray>& picture);
// Face `face` (1 to 6) of a cube of edge `size` from stock `sheet`: where two faces meet, their
// fingers fill complementary places; the corner cubes belong to faces 1 and 6. Throws
// std::invalid_argument for a face outside 1 to 6.
Polyline diceFace(double size, double sheet, int face);
// The pips of face `face` (1 to 6), each a closed 96-point circle. Throws std::invalid_argument
// for a face outside 1 to 6.
std::vector<Polyline> diceDots(double size, int face);
// The six faces in two rows of three, the pips on `dots`, the outlines on `cut`.
Document diceDocument(const Layer& dots, const Layer& cut, double sheet);

// --- Press-fit ball and pyramid ---
Document makeBall(const MachineProfile& profile, const std::optional<QByteArray>& picture);
Document makePyramid(const MachineProfile& profile, const std::optional<QByteArray>& picture);
// Notched triangles (alternately up and down, `perRow` to a row) and V-shaped clips of a
// polyhedron of edge `edge` mm whose faces meet at the angle of cosine `cos` and sine `sin`,
// on `layer`. Throws std::invalid_argument for a negative count, a per-row count of 0 or an
// angle that is not strictly between 0° and 180°.
Document pressFitSheet(int triangles, int perRow, int clips, int clipsPerRow, const Layer& layer, double edge,
                       double cos, double sin);
// The triangle of these corners (anticlockwise, the first side's length taken for all three)
// with its corners cut off and a 2.2 × 4 mm notch in the middle of every side. Throws
// std::invalid_argument when the first two corners coincide.
Polyline pressFitTriangle(const std::array<Point2, 3>& corners);
// A V of two 9 mm arms opening downward at the dihedral angle, each ending in a 2.2 × 5 mm slot.
// Throws std::invalid_argument for an angle that is not strictly between 0° and 180°.
Polyline pressFitClip(double cos, double sin);

// --- Knot puzzle and knot jigsaw ---
Document makeKnotPuzzle(const MachineProfile& profile, const std::optional<QByteArray>& picture);
Document makeKnotJigsaw(const MachineProfile& profile, const std::optional<QByteArray>& picture);

// --- Kit sheets ---
// One project per sheet, in sheet order: "<id>-<n>", "<name>, sheet <n> of <N>", a summary of
// the pieces on it, basswood, fixed size.
std::vector<Project> sheetProjects(std::vector<Castle::Sheet> sheets, const QString& id, const QString& name,
                                   const QString& howTo);
// Sheet `index` as a design: the 3 mm basswood cut layer and one item per placed piece. Throws
// std::out_of_range for an index past the last sheet.
Document sheetDocument(const MachineProfile& profile, const std::vector<Castle::Sheet>& sheets, std::size_t index);

} // namespace kc::StarterProjects
