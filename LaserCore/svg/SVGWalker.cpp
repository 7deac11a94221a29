#include "LaserCore/svg/SVGWalker.h"

#include "LaserCore/svg/SVGPathBuilder.h"
#include "LaserCore/svg/SVGValues.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kc {

namespace {

using SVGImporter::millimetresPerPixel;

constexpr std::size_t maxUseNesting = 32;

std::string_view attributeText(const SVGNode& node, std::string_view name)
{
    const std::string* value = node.attribute(name);
    return value ? std::string_view(*value) : std::string_view();
}

bool isDisplayNone(const SVGNode& node)
{
    const std::optional<std::string> display = node.styleValue("display");
    return display && *display == "none";
}

// A width or height of the root in millimetres; nothing for a percentage, an unknown unit, a
// missing attribute or a value without a leading number.
std::optional<double> rootSize(const SVGNode& root, std::string_view name)
{
    const std::string* value = root.attribute(name);
    if (!value)
        return std::nullopt;
    const auto length = SVGImporter::numberAndUnit(*value);
    if (!length)
        return std::nullopt;
    const auto millimetres = SVGImporter::millimetresPerUnit(length->unit);
    if (!millimetres)
        return std::nullopt;
    return length->number * *millimetres;
}

} // namespace

SVGWalker::SVGWalker(const SVGTree& tree, std::size_t maxVisits, std::size_t maxPoints)
    : tree_(tree), classRules_(SVGStyles::collectClassRules(tree)), maxVisits_(maxVisits), maxPoints_(maxPoints)
{
    facts_.reserve(tree.nodes.size());
    // The tree lists elements in document order, each before its children, so the first element
    // with an identifier is met first.
    for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
        const SVGNode& node = tree.nodes[index];
        facts_.push_back(factsOf(node));
        if (const std::string* id = node.attribute("id"))
            ids_.try_emplace(*id, int(index));
    }
}

SVGWalker::NodeFacts SVGWalker::factsOf(const SVGNode& node) const
{
    using Kind = NodeFacts::Kind;
    NodeFacts facts;
    const std::string& name = node.name;
    if (name == "text")
        facts.kind = Kind::text;
    else if (isNeverDrawn(name))
        facts.kind = Kind::neverDrawn;
    else if (name == "g" || name == "a" || name == "switch")
        facts.kind = Kind::group;
    else if (name == "svg")
        facts.kind = Kind::viewport;
    else if (name == "use")
        facts.kind = Kind::use;
    else if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line"
             || name == "polyline" || name == "polygon")
        facts.kind = Kind::shape;

    facts.displayNone = isDisplayNone(node);
    if (isHidden(node, false))
        facts.visibility = NodeFacts::Visibility::hidden;
    else if (!isHidden(node, true))
        facts.visibility = NodeFacts::Visibility::visible;
    facts.fill = SVGStyles::paintValue(node, "fill", classRules_);
    facts.stroke = SVGStyles::paintValue(node, "stroke", classRules_);
    if (const std::optional<std::string> rule = SVGStyles::paintValue(node, "fill-rule", classRules_)) {
        if (*rule == "evenodd")
            facts.evenOdd = true;
        else if (*rule == "nonzero")
            facts.evenOdd = false;
    }
    // Dashes inherit like the paints; "inherit" written out asks for just that.
    facts.dashArray = SVGStyles::paintValue(node, "stroke-dasharray", classRules_);
    if (facts.dashArray == "inherit")
        facts.dashArray.reset();
    facts.dashOffset = SVGStyles::paintValue(node, "stroke-dashoffset", classRules_);
    if (facts.dashOffset == "inherit")
        facts.dashOffset.reset();
    if (const std::optional<std::string> size = SVGStyles::paintValue(node, "font-size", classRules_))
        facts.fontSize = SVGImporter::fontSize(*size);
    for (const char* property : {"clip-path", "mask"}) {
        const std::optional<std::string> value = SVGStyles::paintValue(node, property, classRules_);
        if (value && !value->empty() && *value != "none")
            facts.clipped = true;
    }
    if (const std::string* transform = node.attribute("transform"))
        facts.transform = SVGImporter::transformMatrix(*transform);
    return facts;
}

bool SVGWalker::isNeverDrawn(std::string_view name)
{
    static const std::array<std::string_view, 20> names{
        "defs", "clipPath", "mask", "symbol", "marker", "pattern", "linearGradient", "radialGradient",
        "filter", "style", "script", "metadata", "title", "desc", "foreignObject", "image", "font",
        "font-face", "glyph", "missing-glyph"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool SVGWalker::isHidden(const SVGNode& node, bool inherited)
{
    const std::optional<std::string> visibility = node.styleValue("visibility");
    if (!visibility)
        return inherited;
    if (*visibility == "hidden" || *visibility == "collapse")
        return true;
    if (*visibility == "visible")
        return false;
    return inherited;
}

double SVGWalker::length(const SVGNode& node, std::string_view name, double reference, double fallback)
{
    const std::string* value = node.attribute(name);
    if (!value)
        return fallback;
    return SVGImporter::userLength(*value, reference).value_or(fallback);
}

std::vector<Polyline> SVGWalker::output() const
{
    std::vector<Polyline> all;
    for (const PaintedOutlines& entry : painted_)
        all.insert(all.end(), entry.paths.begin(), entry.paths.end());
    return all;
}

void SVGWalker::walkRoot(std::stop_token stop)
{
    const SVGNode& root = tree_.root();
    const std::optional<SVGImporter::ViewBox> box = SVGImporter::viewBox(attributeText(root, "viewBox"));
    std::optional<double> width = rootSize(root, "width");
    std::optional<double> height = rootSize(root, "height");

    State state;
    SVGMatrix mapping;
    double turningHeight = 0;
    if (box) {
        if (width && !height)
            height = *width * box->height / box->width;
        else if (height && !width)
            width = *height * box->width / box->height;
        else if (!width && !height) {
            width = box->width * millimetresPerPixel;
            height = box->height * millimetresPerPixel;
        }
        mapping = SVGImporter::viewBoxMatrix(*box, attributeText(root, "preserveAspectRatio"), *width, *height);
        state.viewportWidth = box->width;
        state.viewportHeight = box->height;
        turningHeight = *height;
    } else {
        mapping = SVGMatrix::scale(millimetresPerPixel, millimetresPerPixel);
        state.viewportWidth = width ? *width / millimetresPerPixel : 100;
        state.viewportHeight = height ? *height / millimetresPerPixel : 100;
        turningHeight = height.value_or(0);
    }
    // Points go through the root's own transform, then into millimetres, then over so that y
    // points up.
    const SVGMatrix turn{1, 0, 0, -1, 0, turningHeight};
    state.matrix = turn.concatenating(mapping).concatenating(SVGImporter::transformMatrix(attributeText(root, "transform")));

    const NodeFacts& facts = facts_.front();
    if (facts.displayNone)
        return;
    state.hidden = facts.visibility == NodeFacts::Visibility::hidden;
    state.fill = facts.fill ? &*facts.fill : nullptr;
    state.stroke = facts.stroke ? &*facts.stroke : nullptr;
    state.evenOdd = facts.evenOdd.value_or(false);
    state.dashArray = facts.dashArray ? &*facts.dashArray : nullptr;
    state.dashOffset = facts.dashOffset ? &*facts.dashOffset : nullptr;
    if (facts.fontSize)
        state.fontSize = facts.fontSize->of(state.fontSize);
    if (facts.clipped)
        state.clip = 0;

    useStack_.clear();
    frames_.clear();
    pushChildren(root, state);
    std::size_t steps = 0;
    while (!frames_.empty()) {
        if (++steps % 256 == 0 && stop.stop_requested())
            throw Cancelled();
        const Frame frame = frames_.back();
        frames_.pop_back();
        // Every frame pushed after a reference's marker is taken off before it, so the markers
        // leave in the reverse order of their references.
        if (frame.leaveUse)
            useStack_.pop_back();
        else
            visit(frame.node, frame.state);
    }
}

void SVGWalker::pushChildren(const SVGNode& node, const State& state)
{
    // Last child first, so that the children are taken off the stack in document order.
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
        frames_.push_back(Frame{*child, state, false});
}

void SVGWalker::visit(int index, State state)
{
    using Kind = NodeFacts::Kind;
    if (++visits_ > maxVisits_)
        throw SVGImporter::ImportError::tooComplex();
    const SVGNode& node = tree_[index];
    const NodeFacts& facts = facts_[std::size_t(index)];

    // Text is counted before anything else decides about the element, so hidden text counts too.
    if (facts.kind == Kind::text) {
        ++skippedText_;
        return;
    }
    if (facts.kind == Kind::neverDrawn || facts.displayNone)
        return;
    if (facts.visibility != NodeFacts::Visibility::inherit)
        state.hidden = facts.visibility == NodeFacts::Visibility::hidden;
    if (facts.fill)
        state.fill = &*facts.fill;
    if (facts.stroke)
        state.stroke = &*facts.stroke;
    if (facts.evenOdd)
        state.evenOdd = *facts.evenOdd;
    if (facts.dashArray)
        state.dashArray = &*facts.dashArray;
    if (facts.dashOffset)
        state.dashOffset = &*facts.dashOffset;
    if (facts.fontSize)
        state.fontSize = facts.fontSize->of(state.fontSize);
    if (facts.clipped && state.clip < 0)
        state.clip = std::ptrdiff_t(visits_);
    if (facts.transform)
        state.matrix = state.matrix.concatenating(*facts.transform);

    switch (facts.kind) {
    case Kind::group:
        pushChildren(node, state);
        break;
    case Kind::viewport: {
        const double x = length(node, "x", state.viewportWidth, 0);
        const double y = length(node, "y", state.viewportHeight, 0);
        const double width = length(node, "width", state.viewportWidth, state.viewportWidth);
        const double height = length(node, "height", state.viewportHeight, state.viewportHeight);
        if (!(width > 0) || !(height > 0))
            return;
        state.matrix = state.matrix.concatenating(SVGMatrix::translate(x, y));
        if (const auto box = SVGImporter::viewBox(attributeText(node, "viewBox"))) {
            state.matrix = state.matrix.concatenating(
                SVGImporter::viewBoxMatrix(*box, attributeText(node, "preserveAspectRatio"), width, height));
            state.viewportWidth = box->width;
            state.viewportHeight = box->height;
        } else {
            state.viewportWidth = width;
            state.viewportHeight = height;
        }
        pushChildren(node, state);
        break;
    }
    case Kind::use:
        expandUse(node, state);
        break;
    case Kind::shape:
        if (!state.hidden)
            draw(node, state);
        break;
    default:
        break;
    }
}

void SVGWalker::expandUse(const SVGNode& use, const State& useState)
{
    const std::string* href = use.href();
    if (!href || href->empty() || href->front() != '#')
        return;
    const std::string_view id = std::string_view(*href).substr(1);
    const auto target = ids_.find(id);
    if (target == ids_.end())
        return;
    if (std::find(useStack_.begin(), useStack_.end(), id) != useStack_.end() || useStack_.size() >= maxUseNesting)
        return;

    State state = useState;
    const double x = length(use, "x", state.viewportWidth, 0);
    const double y = length(use, "y", state.viewportHeight, 0);
    state.matrix = state.matrix.concatenating(SVGMatrix::translate(x, y));

    const SVGNode& node = tree_[target->second];
    if (node.name == "symbol") {
        if (facts_[std::size_t(target->second)].displayNone)
            return;
        if (const auto box = SVGImporter::viewBox(attributeText(node, "viewBox"))) {
            const double width = length(use, "width", state.viewportWidth, box->width);
            const double height = length(use, "height", state.viewportHeight, box->height);
            if (!(width > 0) || !(height > 0))
                return;
            state.matrix = state.matrix.concatenating(
                SVGImporter::viewBoxMatrix(*box, attributeText(node, "preserveAspectRatio"), width, height));
            state.viewportWidth = box->width;
            state.viewportHeight = box->height;
        }
        const NodeFacts& facts = facts_[std::size_t(target->second)];
        if (facts.transform)
            state.matrix = state.matrix.concatenating(*facts.transform);
        if (facts.visibility != NodeFacts::Visibility::inherit)
            state.hidden = facts.visibility == NodeFacts::Visibility::hidden;
    }

    // The identifier stays on the reference stack until everything the reference draws has been
    // walked: the marker frame lies below all of it.
    useStack_.push_back(id);
    frames_.push_back(Frame{0, State{}, true});
    if (node.name == "symbol")
        pushChildren(node, state);
    else
        frames_.push_back(Frame{target->second, state, false});
}

void SVGWalker::draw(const SVGNode& node, const State& state)
{
    SVGPathBuilder builder(state.matrix, maxPoints_ - points_);
    const double viewportWidth = state.viewportWidth;
    const double viewportHeight = state.viewportHeight;
    // The reference of lengths that are neither across nor up: the viewport's diagonal ÷ √2.
    const double diagonal = std::sqrt(viewportWidth * viewportWidth + viewportHeight * viewportHeight) / 1.4142135623730951;
    auto lengthX = [&](std::string_view name) { return length(node, name, viewportWidth, 0); };
    auto lengthY = [&](std::string_view name) { return length(node, name, viewportHeight, 0); };
    auto ellipse = [&](double cx, double cy, double rx, double ry) {
        if (!(rx > 0) || !(ry > 0))
            return;
        builder.moveTo(cx + rx, cy);
        builder.arcTo(false, true, rx, ry, 0, cx, cy + ry);
        builder.arcTo(false, true, rx, ry, 0, cx - rx, cy);
        builder.arcTo(false, true, rx, ry, 0, cx, cy - ry);
        builder.arcTo(false, true, rx, ry, 0, cx + rx, cy);
        builder.finishSubpath(true);
    };

    const std::string& name = node.name;
    bool keepOpenSubpath = false;
    if (name == "path") {
        builder.appendPathData(attributeText(node, "d"));
        keepOpenSubpath = true;
    } else if (name == "rect") {
        const double x = lengthX("x");
        const double y = lengthY("y");
        const double width = lengthX("width");
        const double height = lengthY("height");
        if (width > 0 && height > 0) {
            const bool hasRx = node.attribute("rx") != nullptr;
            const bool hasRy = node.attribute("ry") != nullptr;
            double rx = lengthX("rx");
            double ry = lengthY("ry");
            const bool autoRx = !hasRx || rx < 0;
            const bool autoRy = !hasRy || ry < 0;
            if (autoRx)
                rx = hasRy ? ry : 0;
            if (autoRy)
                ry = rx;
            rx = std::min(std::max(rx, 0.0), width / 2);
            ry = std::min(std::max(ry, 0.0), height / 2);
            if (rx > 0 && ry > 0) {
                builder.moveTo(x + rx, y);
                builder.lineTo(x + width - rx, y);
                builder.arcTo(false, true, rx, ry, 0, x + width, y + ry);
                builder.lineTo(x + width, y + height - ry);
                builder.arcTo(false, true, rx, ry, 0, x + width - rx, y + height);
                builder.lineTo(x + rx, y + height);
                builder.arcTo(false, true, rx, ry, 0, x, y + height - ry);
                builder.lineTo(x, y + ry);
                builder.arcTo(false, true, rx, ry, 0, x + rx, y);
            } else {
                builder.moveTo(x, y);
                builder.lineTo(x + width, y);
                builder.lineTo(x + width, y + height);
                builder.lineTo(x, y + height);
            }
            builder.finishSubpath(true);
        }
    } else if (name == "circle") {
        const double r = length(node, "r", diagonal, 0);
        ellipse(lengthX("cx"), lengthY("cy"), r, r);
    } else if (name == "ellipse") {
        const bool hasRx = node.attribute("rx") != nullptr;
        const bool hasRy = node.attribute("ry") != nullptr;
        if (hasRx || hasRy) {
            double rx = lengthX("rx");
            double ry = lengthY("ry");
            if (!hasRx)
                rx = ry;
            if (!hasRy)
                ry = rx;
            ellipse(lengthX("cx"), lengthY("cy"), rx, ry);
        }
    } else if (name == "line") {
        builder.moveTo(lengthX("x1"), lengthY("y1"));
        builder.lineTo(lengthX("x2"), lengthY("y2"));
        builder.finishSubpath(false);
    } else if (name == "polyline" || name == "polygon") {
        const std::vector<double> numbers = SVGImporter::numbers(attributeText(node, "points"));
        if (numbers.size() >= 4) {
            builder.moveTo(numbers[0], numbers[1]);
            for (std::size_t i = 2; i + 1 < numbers.size(); i += 2)
                builder.lineTo(numbers[i], numbers[i + 1]);
            builder.finishSubpath(name == "polygon");
        }
    }

    points_ += builder.pointCount();
    std::vector<Polyline> outlines = builder.takeOutlines(keepOpenSubpath);
    if (outlines.empty())
        return;
    if (state.clip >= 0)
        clipsDrawn_.insert(state.clip);
    std::optional<SVGDashes::Pattern> dashes;
    if (state.dashArray) {
        if (std::optional<std::vector<double>> lengths =
                SVGDashes::dashLengths(*state.dashArray, diagonal, state.fontSize))
            dashes = SVGDashes::Pattern{
                std::move(*lengths),
                state.dashOffset ? SVGDashes::dashOffset(*state.dashOffset, diagonal, state.fontSize) : 0,
                state.matrix};
    }
    painted_.push_back(PaintedOutlines{std::move(outlines),
                                       Paint{state.fill ? std::optional(*state.fill) : std::nullopt,
                                             state.stroke ? std::optional(*state.stroke) : std::nullopt},
                                       state.evenOdd, std::move(dashes)});
}

} // namespace kc
