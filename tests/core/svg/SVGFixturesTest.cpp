#include "LaserCore/svg/SVGImporter.h"

#include "SVGTestSupport.h"
#include "tests/support/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kc;
using namespace kc::SVGImporter;

namespace {

constexpr double px = 0.26458333333333334; // mm

struct ExpectedPart {
    std::string color;
    std::string name;
    bool engrave = false;
    std::size_t outlines = 0;
    double width = 0; // mm
    double height = 0;
};

struct Fixture {
    const char* file;
    double width = 0;
    double height = 0;
    int skippedText = 0;
    std::vector<ExpectedPart> parts;
    double tolerance = 1e-9;
};

QByteArray fixture(const char* name)
{
    return test::testData("svg", name);
}

} // namespace

TEST(SVGFixtures, DrawingProgramsStyles)
{
    const Fixture fixtures[] = {
        {"inkscape-layers.svg", 60, 40, 1,
         {{"#1a1a1a", "black", true, 1, 20, 10},
          {"#ff0000", "red", true, 1, 10, 10},
          {"#0000ff", "blue", false, 1, 60, 40}}},
        {"class-styles-cdata.svg", 240.9 * px, 113.3 * px, 0,
         {{"#e30613", "red", true, 2, 127.5 * px, 42.5 * px},
          {"#1d1d1b", "black", false, 1, 85 * px, 85 * px},
          {"#009fe3", "cyan", false, 1, 85 * px, 28.3 * px}}},
        {"icon-sprite.svg", (93.0 + 1 / 3.0 - 1.4098302760948842 * 4 / 3) * px, 80 / 3.0 * px, 0,
         {{"#000000", "black", true, 1, 80 / 3.0 * px, 76 / 3.0 * px},
          {"#cc0000", "red", true, 1, 21.180339447810233 * 4 / 3 * px, 18.0901696969 * 4 / 3 * px},
          {"#000000", "black", false, 1, 80 / 3.0 * px, 80 / 3.0 * px}},
         0.005},
        {"nested-viewport.svg", 134, 48, 0,
         {{"#333333", "black", true, 1, 40, 20},
          {"#666666", "grey", true, 1, 80, 40},
          {"#000000", "black", false, 1, 98, 48}}},
    };
    for (const Fixture& f : fixtures) {
        const Result result = importSVG(fixture(f.file));
        EXPECT_NEAR(result.widthMM, f.width, f.tolerance) << f.file;
        EXPECT_NEAR(result.heightMM, f.height, f.tolerance) << f.file;
        EXPECT_EQ(result.skippedText, f.skippedText) << f.file;
        ASSERT_EQ(result.parts.size(), f.parts.size()) << f.file;
        for (std::size_t i = 0; i < f.parts.size(); ++i) {
            const Part& part = result.parts[i];
            const ExpectedPart& expected = f.parts[i];
            const std::string what = std::string(f.file) + " part " + std::to_string(i);
            EXPECT_EQ(part.color.toStdString(), expected.color) << what;
            EXPECT_EQ(part.colorName.toStdString(), expected.name) << what;
            EXPECT_EQ(part.engrave, expected.engrave) << what;
            EXPECT_EQ(part.paths.size(), expected.outlines) << what;
            const Rect bounds = Shapes::bounds(part.paths);
            EXPECT_NEAR(bounds.width, expected.width, f.tolerance) << what;
            EXPECT_NEAR(bounds.height, expected.height, f.tolerance) << what;
        }
        const Rect all = Shapes::bounds(result.paths);
        EXPECT_EQ(all.x, 0) << f.file;
        EXPECT_EQ(all.y, 0) << f.file;
    }
}
