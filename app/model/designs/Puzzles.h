#pragma once

namespace kc {

class AppModel;

// The puzzle command: one cut item holding jigsaw cut lines over the material outline, else the
// selection, else the whole visible design, for about the asked number of pieces; the picture
// or design under it stays as it is and burns first.
class Puzzles {
public:
    // The smallest piece, and the smallest side of the rectangle cut (mm).
    static constexpr double minPiece = 15;

    // `model` must outlive this object.
    explicit Puzzles(AppModel& model);

    // Adds and selects the cut item on the first line layer (a Cut layer added when there is
    // none) and says in the console how the puzzle came out and on which layer; tabs are drawn from the current second. Nothing to cut
    // over, or a rectangle under 15 mm either way, is an error and changes nothing.
    void makePuzzle(int pieces);

private:
    AppModel& model_;
};

} // namespace kc
