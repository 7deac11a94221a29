#pragma once

#include "LaserCore/designs/Castle.h"

#include <vector>

// A larger press-fit model for 3 mm sheet, of fixed size: four corner towers with roof floors, a
// gatehouse with an arched gateway and a portcullis that drops through its floor, double curtain
// walls with walkways and buttresses, two short front walls and a keep with a door and windows.
// Its pieces are castle pieces, laid out on the same square sheets by a shelf packer.
namespace kc::Fortress {

// The 52 pieces, each in its own coordinates (a panel stands on y = 0), outline first: four
// towers (four panels A, B, A, B and a floor each), the gatehouse (front, side, back, side,
// floor, portcullis), the left, back and right walls (outside, inside, walkway, two buttresses
// each), the two short front walls (outside, inside, walkway) and the keep (four panels, floor).
std::vector<Castle::Piece> designPieces();

// The same pieces, each moved to the origin.
std::vector<Castle::Piece> pieces();

// Pieces laid on square sheets of Castle::sheetMM, never turned: tallest first (equal heights
// in their given order), each on the first shelf it fits (inclusive), else on a new shelf on the
// first sheet with room, else on a new sheet. A piece larger than a sheet gets a shelf of its
// own and hangs over the edge. Sheets in the order they were opened.
std::vector<Castle::Sheet> sheets(const std::vector<Castle::Piece>& pieces);

} // namespace kc::Fortress
