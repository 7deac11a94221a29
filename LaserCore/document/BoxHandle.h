#pragma once

#include <array>

namespace kc {

// The eight handles of the selection frame, anticlockwise from the bottom-left corner.
enum class BoxHandle { bottomLeft, bottom, bottomRight, right, topRight, top, topLeft, left };

namespace BoxHandles {

// Which side of the frame a handle lies on along each of the frame's own axes: −1 the minimum
// side (the bottom is the smaller y), 1 the maximum side, 0 the middle.
struct Pull {
    int x = 0;
    int y = 0;
    bool operator==(const Pull&) const = default;
};

inline constexpr std::array<BoxHandle, 8> allCases = {
    BoxHandle::bottomLeft, BoxHandle::bottom, BoxHandle::bottomRight, BoxHandle::right,
    BoxHandle::topRight,   BoxHandle::top,    BoxHandle::topLeft,     BoxHandle::left,
};

Pull pull(BoxHandle handle);

bool isCorner(BoxHandle handle);

} // namespace BoxHandles

} // namespace kc
