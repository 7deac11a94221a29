#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/svg/SVGDashes.h"
#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGMatrix.h"
#include "LaserCore/svg/SVGNode.h"
#include "LaserCore/svg/SVGStyles.h"
#include "LaserCore/svg/SVGValues.h"

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kc {

// Walks an element tree into painted outlines in millimetres, y up: the inherited transform,
// visibility and paint go from parent to child, `use` references are expanded, lengths and
// viewBoxes are mapped. The walk keeps an explicit stack instead of recursing, and counts element
// visits and points against budgets so that references fanning out cannot run away.
class SVGWalker {
public:
    // The paint texts in force for an element, as written (trimmed); their meaning is decided
    // when parts are built.
    struct Paint {
        std::optional<std::string> fill;
        std::optional<std::string> stroke;
        bool operator==(const Paint&) const = default;
    };

    // The outlines of one drawn element and the paint in force for it.
    struct PaintedOutlines {
        std::vector<Polyline> paths;
        Paint paint;
        bool evenOdd = false; // "fill-rule" in force is "evenodd"
        // The stroke's dashes, when "stroke-dasharray" in force draws any; a cut part cuts them.
        std::optional<SVGDashes::Pattern> dashes{};
    };

    // Collects the identifiers (the first element of each wins) and the style sheets' class rules.
    explicit SVGWalker(const SVGTree& tree, std::size_t maxVisits = SVGImporter::maxElements,
                       std::size_t maxPoints = SVGImporter::maxPoints);

    // Walks the root `svg` element and everything it draws; throws ImportError::tooComplex past
    // a budget, and Cancelled soon after `stop` is requested.
    void walkRoot(std::stop_token stop = {});

    // Every drawn element that gave outlines, in drawing order.
    const std::vector<PaintedOutlines>& painted() const { return painted_; }
    std::vector<PaintedOutlines> takePainted() { return std::move(painted_); }
    // Every outline drawn, whatever its paint, in drawing order.
    std::vector<Polyline> output() const;
    int skippedText() const { return skippedText_; }
    // Elements with a clip path or a mask (the outermost of nested ones) whose content was drawn;
    // the clipping itself is never applied, so each is burned whole. A reference that reaches one
    // again counts again.
    int clippedElements() const { return int(clipsDrawn_.size()); }
    const SVGStyles::ClassRules& classRules() const { return classRules_; }

    // A length attribute in user units, read from the attribute only: a percentage of
    // `reference`, a unit in CSS pixels, an unknown unit as a plain number; `fallback` when the
    // attribute is missing or has no leading number.
    static double length(const SVGNode& node, std::string_view name, double reference, double fallback);

    // "hidden" or "collapse" hide, "visible" shows, anything else keeps the inherited flag.
    static bool isHidden(const SVGNode& node, bool inherited);

    // Elements that are skipped with their content; reached only through `use`.
    static bool isNeverDrawn(std::string_view name);

private:
    // What an element says about itself, read once however often references reach it.
    struct NodeFacts {
        enum class Kind { text, neverDrawn, group, viewport, use, shape, other };
        enum class Visibility { inherit, hidden, visible };
        Kind kind = Kind::other;
        bool displayNone = false;
        Visibility visibility = Visibility::inherit;
        std::optional<std::string> fill;
        std::optional<std::string> stroke;
        std::optional<bool> evenOdd; // its own "fill-rule", when it names one
        // Its own "stroke-dasharray" and "stroke-dashoffset"; "inherit" counts as none of its own.
        std::optional<std::string> dashArray;
        std::optional<std::string> dashOffset;
        std::optional<SVGImporter::FontSize> fontSize; // its own "font-size", when one can be read
        bool clipped = false;        // it has a clip path or a mask
        std::optional<SVGMatrix> transform;
    };

    struct State {
        SVGMatrix matrix;
        bool hidden = false;
        // The paint texts in force, owned by the facts of the element that set them.
        const std::string* fill = nullptr;
        const std::string* stroke = nullptr;
        double viewportWidth = 0;  // user units, the reference of percentages
        double viewportHeight = 0;
        bool evenOdd = false;
        // The dash texts in force, owned like the paint texts.
        const std::string* dashArray = nullptr;
        const std::string* dashOffset = nullptr;
        double fontSize = SVGImporter::defaultFontSize; // user units; "em" in a dash list
        // The visit of the outermost clipped element this one lies in, or -1.
        std::ptrdiff_t clip = -1;
    };

    // One element to walk with its inherited state, or (`leaveUse`) the end of a reference's
    // expansion, whose identifier then leaves the reference stack.
    struct Frame {
        int node = 0;
        State state;
        bool leaveUse = false;
    };

    NodeFacts factsOf(const SVGNode& node) const;
    void visit(int index, State state);
    void expandUse(const SVGNode& use, const State& state);
    void pushChildren(const SVGNode& node, const State& state);
    void draw(const SVGNode& node, const State& state);

    const SVGTree& tree_;
    SVGStyles::ClassRules classRules_;
    std::vector<NodeFacts> facts_;
    std::unordered_map<std::string_view, int> ids_;
    std::vector<std::string_view> useStack_;
    std::vector<Frame> frames_;
    std::vector<PaintedOutlines> painted_;
    int skippedText_ = 0;
    std::unordered_set<std::ptrdiff_t> clipsDrawn_;
    std::size_t visits_ = 0;
    std::size_t points_ = 0;
    std::size_t maxVisits_;
    std::size_t maxPoints_;
};

} // namespace kc
