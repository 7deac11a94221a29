#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGTreeParser.h"
#include "LaserCore/svg/SVGWalker.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kc::test {

// An SVG document whose user unit is one millimetre: 100 × 100 mm, so a point (x, y) of the
// drawing lands at (x, 100 − y) in bed millimetres.
inline std::string millimetreSVG(const std::string& body)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(width="100mm" height="100mm" viewBox="0 0 100 100">)"
        + body + "</svg>";
}

// The walk of a whole document: its painted outlines and text count.
struct Walked {
    std::vector<SVGWalker::PaintedOutlines> painted;
    std::vector<Polyline> output;
    int skippedText = 0;
};

inline Walked walk(const std::string& document)
{
    const SVGTree tree = SVGTreeParser::parse(QByteArray::fromStdString(document), SVGImporter::maxElements);
    SVGWalker walker(tree);
    walker.walkRoot();
    return Walked{walker.painted(), walker.output(), walker.skippedText()};
}

inline SVGImporter::Result importText(const std::string& document)
{
    return SVGImporter::importSVG(QByteArray::fromStdString(document));
}

// The error an import throws; fails the test when it succeeds.
inline SVGImporter::ImportError importError(const std::string& document)
{
    try {
        importText(document);
    } catch (const SVGImporter::ImportError& error) {
        return error;
    }
    ADD_FAILURE() << "the import succeeded: " << document;
    return SVGImporter::ImportError::tooComplex();
}

inline void expectNear(const Rect& actual, const Rect& expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.width, expected.width, tolerance) << what << " width";
    EXPECT_NEAR(actual.height, expected.height, tolerance) << what << " height";
}

inline void expectNear(Point2 actual, Point2 expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
}

} // namespace kc::test
