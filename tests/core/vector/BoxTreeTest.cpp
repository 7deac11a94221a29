#include "LaserCore/geometry/BoxTree.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>
#include <vector>

namespace kc {
namespace {

using Box = BoxTree::Box;

// Whatever the boxes, every entry whose box holds the point (edges included) is offered exactly
// once and no other; a box that is not finite is offered for every point, and entries left out of
// the tree never are.
TEST(BoxTree, OffersEveryEntryWhoseBoxHoldsThePointOnce)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(0, 40);
    std::uniform_int_distribution<int> size(0, 12);
    for (const std::size_t count : {0u, 1u, 8u, 9u, 100u, 2000u}) {
        std::vector<Box> boxes;
        for (std::size_t k = 0; k < count; ++k) {
            const double x = cell(random), y = cell(random);
            boxes.push_back({x, y, x + size(random), y + size(random)});
            if (k % 97 == 5)
                boxes.back().maxX = infinity;
            if (k % 101 == 7)
                boxes.back().minY = nan;
        }
        if (count > 0)
            boxes.push_back(boxes.front()); // equal boxes
        std::vector<std::uint32_t> entries;
        for (std::uint32_t k = 0; k < boxes.size(); ++k) {
            if (k % 5 != 3)
                entries.push_back(k);
        }
        const BoxTree tree(boxes, entries);
        for (int q = 0; q < 300; ++q) {
            const Point2 p(cell(random) + (q % 3) * 0.5, cell(random));
            std::multiset<std::uint32_t> offered;
            tree.forEachNear(p, [&](std::uint32_t k) { offered.insert(k); });
            for (const std::uint32_t k : entries) {
                const bool holds = !boxes[k].isFinite() || boxes[k].contains(p);
                EXPECT_EQ(offered.count(k), holds ? 1u : 0u) << "entry " << k << " of " << boxes.size();
            }
            for (const std::uint32_t k : offered)
                EXPECT_NE(k % 5, 3u) << "entry " << k << " is not in the tree";
        }
    }
}

} // namespace
} // namespace kc
