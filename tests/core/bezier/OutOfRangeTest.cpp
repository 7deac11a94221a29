#include "BezierTestSupport.h"

#include "LaserCore/document/VectorEdit.h"

#include <gtest/gtest.h>

#include <random>

using namespace kc;
namespace Edit = kc::VectorEdit;

namespace {

// A few paths of every kind: empty, single node, open and closed, straight and curved.
Edit::Paths randomPaths(std::mt19937& random)
{
    std::uniform_int_distribution<int> pathCount(0, 4), nodeCount(0, 6), coin(0, 1);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    Edit::Paths paths(static_cast<std::size_t>(pathCount(random)));
    for (VectorPath& path : paths) {
        path.closed = coin(random) == 1;
        const int count = nodeCount(random);
        for (int i = 0; i < count; ++i) {
            VectorNode n(Point2(coordinate(random), coordinate(random)));
            if (coin(random))
                n.hIn = Point2(coordinate(random), coordinate(random));
            if (coin(random))
                n.hOut = Point2(coordinate(random), coordinate(random));
            n.smooth = coin(random) == 1;
            path.nodes.push_back(n);
        }
    }
    return paths;
}

// Indexes that name nothing: negative, one past the end, far past the end.
std::vector<int> missingIndexes(int count)
{
    return {-1, -7, count, count + 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
}

// What deleting no node leaves: closed paths under 3 nodes opened, paths under 2 nodes gone.
Edit::Paths cleanedUp(Edit::Paths paths)
{
    for (VectorPath& path : paths)
        path.closed = path.closed && path.nodeCount() >= 3;
    std::erase_if(paths, [](const VectorPath& path) { return path.nodeCount() < 2; });
    return paths;
}

} // namespace

TEST(OutOfRange, EditsWithMissingIndexesChangeNothing)
{
    std::mt19937 random(20241216);
    for (int round = 0; round < 300; ++round) {
        const Edit::Paths start = randomPaths(random);
        const int pathCount = static_cast<int>(start.size());
        auto expectUnchanged = [&](const char* operation, auto&& edit) {
            Edit::Paths paths = start;
            edit(paths);
            EXPECT_EQ(paths, start) << operation << " changed the paths in round " << round;
        };
        // Deleting nodes always tidies the outline, whether or not a node went.
        auto expectOnlyCleanUp = [&](NodeRef ref) {
            Edit::Paths paths = start;
            Edit::deleteNodes(paths, {ref});
            EXPECT_EQ(paths, cleanedUp(start)) << "deleteNodes did more than tidy the paths in round " << round;
        };

        for (int path : missingIndexes(pathCount)) {
            const NodeRef ref(path, 0);
            expectUnchanged("move", [&](Edit::Paths& p) { Edit::move(p, {ref}, 1, 1); });
            expectUnchanged("moveHandle", [&](Edit::Paths& p) { Edit::moveHandle(p, ref, true, {1, 1}); });
            expectUnchanged("bend", [&](Edit::Paths& p) { Edit::bend(p, path, 0, 0.5, {1, 1}); });
            expectUnchanged("insert", [&](Edit::Paths& p) { EXPECT_FALSE(Edit::insert(p, path, 0, 0.5)); });
            expectOnlyCleanUp(ref);
            expectUnchanged("deleteSegment", [&](Edit::Paths& p) { Edit::deleteSegment(p, path, 0); });
            expectUnchanged("breakAt", [&](Edit::Paths& p) { Edit::breakAt(p, ref); });
            expectUnchanged("makeCorner", [&](Edit::Paths& p) { Edit::makeCorner(p, {ref}); });
            expectUnchanged("makeSmooth", [&](Edit::Paths& p) { Edit::makeSmooth(p, {ref}); });
            expectUnchanged("makeLine", [&](Edit::Paths& p) { Edit::makeLine(p, path, 0); });
            expectUnchanged("makeCurve", [&](Edit::Paths& p) { Edit::makeCurve(p, path, 0); });
            expectUnchanged("alignToAngle", [&](Edit::Paths& p) { Edit::alignToAngle(p, path, 0); });
            expectUnchanged("join", [&](Edit::Paths& p) { Edit::join(p, ref, NodeRef(0, 0)); });
            expectUnchanged("close", [&](Edit::Paths& p) { Edit::close(p, path); });
            EXPECT_FALSE(Edit::isEnd(start, ref));
        }

        for (int path = 0; path < pathCount; ++path) {
            const VectorPath& existing = start[static_cast<std::size_t>(path)];
            for (int node : missingIndexes(existing.nodeCount())) {
                const NodeRef ref(path, node);
                expectUnchanged("move", [&](Edit::Paths& p) { Edit::move(p, {ref}, 1, 1); });
                expectUnchanged("moveHandle", [&](Edit::Paths& p) { Edit::moveHandle(p, ref, false, {1, 1}); });
                expectOnlyCleanUp(ref);
                expectUnchanged("breakAt", [&](Edit::Paths& p) { Edit::breakAt(p, ref); });
                expectUnchanged("makeCorner", [&](Edit::Paths& p) { Edit::makeCorner(p, {ref}); });
                expectUnchanged("makeSmooth", [&](Edit::Paths& p) { Edit::makeSmooth(p, {ref}); });
                expectUnchanged("join", [&](Edit::Paths& p) { Edit::join(p, ref, NodeRef(path, 0)); });
                EXPECT_FALSE(Edit::isEnd(start, ref));
            }
            for (int segment : missingIndexes(existing.segmentCount())) {
                expectUnchanged("bend", [&](Edit::Paths& p) { Edit::bend(p, path, segment, 0.5, {1, 1}); });
                expectUnchanged("insert", [&](Edit::Paths& p) { EXPECT_FALSE(Edit::insert(p, path, segment, 0.5)); });
                expectUnchanged("deleteSegment", [&](Edit::Paths& p) { Edit::deleteSegment(p, path, segment); });
                expectUnchanged("makeLine", [&](Edit::Paths& p) { Edit::makeLine(p, path, segment); });
                expectUnchanged("makeCurve", [&](Edit::Paths& p) { Edit::makeCurve(p, path, segment); });
                expectUnchanged("alignToAngle", [&](Edit::Paths& p) { Edit::alignToAngle(p, path, segment); });
            }
        }
    }
}

TEST(OutOfRange, SegmentFunctionsAnswerSafelyOutsideThePath)
{
    const VectorPath path = kc::testing::straightPath({{0, 0}, {1, 0}}, false);
    for (int index : {-1, 2, 99, std::numeric_limits<int>::min()}) {
        EXPECT_TRUE(path.segment(index).isLine) << index;
        const Point2 p = path.point(index, 0.5);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << index;
    }
}

TEST(OutOfRange, RandomEditSequencesStayInsideThePaths)
{
    // Valid calls on random outlines, each on what the previous ones left: under the sanitizers
    // any stray index shows up here.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Edit::Paths paths = randomPaths(random);
        for (int step = 0; step < 12 && !paths.empty(); ++step) {
            const int p = std::uniform_int_distribution<int>(0, static_cast<int>(paths.size()) - 1)(random);
            const VectorPath& path = paths[static_cast<std::size_t>(p)];
            const int n = path.nodeCount() > 0 ? std::uniform_int_distribution<int>(0, path.nodeCount() - 1)(random) : 0;
            const int s = path.segmentCount() > 0 ? std::uniform_int_distribution<int>(0, path.segmentCount() - 1)(random) : 0;
            switch (std::uniform_int_distribution<int>(0, 11)(random)) {
            case 0: Edit::bend(paths, p, s, 0.3, {1, 2}); break;
            case 1: Edit::insert(paths, p, s, 0.5); break;
            case 2: Edit::deleteNodes(paths, {NodeRef(p, n)}); break;
            case 3: Edit::deleteSegment(paths, p, s); break;
            case 4: Edit::breakAt(paths, NodeRef(p, n)); break;
            case 5: Edit::makeSmooth(paths, {NodeRef(p, n)}); break;
            case 6: Edit::makeLine(paths, p, s); break;
            case 7: Edit::makeCurve(paths, p, s); break;
            case 8: Edit::alignToAngle(paths, p, s); break;
            case 9: Edit::join(paths, NodeRef(p, 0), NodeRef(static_cast<int>(paths.size()) - 1, n)); break;
            case 10: Edit::close(paths, p); break;
            default: Edit::moveHandle(paths, NodeRef(p, n), n % 2 == 0, {3, 3}); break;
            }
            if (const auto hit = Edit::nearestSegment(paths, {0, 0})) {
                ASSERT_LT(static_cast<std::size_t>(hit->path), paths.size()) << "round " << round;
                ASSERT_LT(hit->segment, paths[static_cast<std::size_t>(hit->path)].segmentCount()) << "round " << round;
                ASSERT_GE(hit->t, 0);
                ASSERT_LE(hit->t, 1);
            }
        }
    }
}
