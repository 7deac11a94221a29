#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/geometry/Polyline.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

// SVG files to flat outlines in millimetres (x to the right, y up), grouped by paint: filled
// areas become engrave parts, strokes cut parts. A pure operation: it reads no files, keeps no
// state between calls and may run on any thread, several calls at a time.
namespace kc::SVGImporter {

// The outlines of one paint.
struct Part {
    std::vector<Polyline> paths; // each of at least two points, no two with the same outlineKey
    bool engrave = false;        // made from fills; false for strokes
    QString color;               // "#rrggbb" in lower case
    QString colorName;           // one of the twelve plain colour names

    bool operator==(const Part&) const = default;
};

struct Result {
    std::vector<Polyline> paths; // every part's outlines in part order, repeats removed
    double widthMM = 0;
    double heightMM = 0;
    int skippedText = 0;         // `text` elements met; their content is never imported
    int clippedElements = 0;     // clipped or masked elements drawn whole (clipping is not applied)
    int solidDashedStrokes = 0;  // dashed strokes cut solid: their dashes were too fine for the budget
    std::vector<Part> parts;     // engrave parts darkest first, then cut parts in the order met

    bool operator==(const Result&) const = default;
};

// Why a file could not be imported; what() is the user's sentence. Equal by case and payload.
class ImportError : public UserError {
public:
    enum class Kind { invalidXML, notSVG, noGeometry, tooComplex };

    static ImportError invalidXML(const QString& description);
    static ImportError notSVG(const QString& rootName);
    static ImportError noGeometry(int skippedText);
    // More elements or points than any real drawing holds, such as references that fan out.
    static ImportError tooComplex();

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; } // the description or root name
    int skippedText() const { return skippedText_; }

    bool operator==(const ImportError& other) const
    {
        return kind_ == other.kind_ && text_ == other.text_ && skippedText_ == other.skippedText_;
    }

private:
    ImportError(Kind kind, const QString& text, int skippedText, const QString& sentence)
        : UserError(sentence), kind_(kind), text_(text), skippedText_(skippedText) {}

    Kind kind_;
    QString text_;
    int skippedText_ = 0;
};

// Budgets of one import, far above any real drawing: element visits of the walk (each `use`
// expansion counts its elements again) and elements of the file, points after flattening and in
// the result, the work of the clipper's sweeps while the fills of a colour are united (their edge
// visits, crossings and the points they make, weighed by what each costs: see
// ClipperAdapter::SweepBudget), and the places where the edges of those sweeps cross, in all and
// in any one sweep. Each budget is counted as the import goes, so that it ends or is refused
// within about 20 s on one core whatever the file: the work allowed takes about 15 s there, and the
// united outlines count towards the points as each union is made. A sweep cannot be stopped once
// it runs; the most one sweep may meet take well under a second on one core and give about half a
// million points, so a stop lands between sweeps soon. 50 000 overlapping scribbles take about
// four fifths of the work allowed in many small sweeps.
inline constexpr std::size_t maxElements = 2'000'000;
inline constexpr std::size_t maxPoints = 10'000'000;
inline constexpr std::uint64_t maxSweepWork = 800'000'000;
inline constexpr std::uint64_t maxCrossings = 32'000'000;
inline constexpr std::uint64_t maxCrossingsPerSweep = 250'000;

// The whole file's bytes to its parts; throws ImportError. Once `stop` is requested it throws
// Cancelled instead, soon: while the XML is read, between the stages, while strokes are dashed,
// while counting a sweep's crossings and between the sweeps that unite fills.
Result importSVG(const QByteArray& bytes, std::stop_token stop = {});

// The same text for two outlines that visit the same points, to 0.01 mm, in the same cyclic order
// (closed) or along the same chain (open), whatever the start and the direction.
std::string outlineKey(const Polyline& outline);

// The outlines without repeats by outlineKey; the first of each is kept, in order.
std::vector<Polyline> uniqueOutlines(const std::vector<Polyline>& outlines);
std::vector<Polyline> uniqueOutlines(std::vector<Polyline>&& outlines);
// The same, calling `checkStop` every few thousand points; it may throw to end the work.
std::vector<Polyline> uniqueOutlines(std::vector<Polyline>&& outlines, const std::function<void()>& checkStop);

} // namespace kc::SVGImporter
