#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kc {

// A list of outlines whose points are shared, not copied: copying the list (a copy of a design,
// an undo step, a worker's copy) costs one reference whatever it holds, and the points are copied
// only when a list that another holds is changed (`edit`). The shared points never change, so any
// thread may read them.
//
// It reads as a `std::vector<Polyline>` and converts to one.
class PolylineList {
public:
    using value_type = Polyline;
    using const_iterator = std::vector<Polyline>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    PolylineList() = default;
    PolylineList(std::vector<Polyline> outlines) // NOLINT: implicit, a list is made from its outlines
        : shared_(outlines.empty() ? nullptr : std::make_shared<std::vector<Polyline>>(std::move(outlines)))
    {
    }
    PolylineList(std::initializer_list<Polyline> outlines) : PolylineList(std::vector<Polyline>(outlines)) {}

    // The outlines, read only.
    const std::vector<Polyline>& list() const { return shared_ ? *shared_ : none(); }
    operator const std::vector<Polyline>&() const { return list(); } // NOLINT: reads as the vector

    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const Polyline& operator[](std::size_t index) const { return list()[index]; }
    const Polyline& front() const { return list().front(); }
    const Polyline& back() const { return list().back(); }

    // The outlines to change in place: copied first when another list shares them.
    std::vector<Polyline>& edit();
    // The outlines as a vector of their own: moved out when no other list shares them, else
    // copied. The list is left empty.
    std::vector<Polyline> take();

    // True when both lists hold the very same stored outlines (equal without looking at them).
    bool sharesWith(const PolylineList& other) const { return shared_ == other.shared_; }

    // Equal outlines, point for point; shared ones are equal at once.
    bool operator==(const PolylineList& other) const
    {
        return shared_ == other.shared_ || list() == other.list();
    }
    bool operator==(const std::vector<Polyline>& other) const { return list() == other; }

private:
    static const std::vector<Polyline>& none();

    // Changed in place only while no other list holds it.
    std::shared_ptr<std::vector<Polyline>> shared_;
};

} // namespace kc
