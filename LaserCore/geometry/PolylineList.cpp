#include "LaserCore/geometry/PolylineList.h"

namespace kc {

const std::vector<Polyline>& PolylineList::none()
{
    static const std::vector<Polyline> none;
    return none;
}

std::vector<Polyline>& PolylineList::edit()
{
    if (!shared_)
        shared_ = std::make_shared<std::vector<Polyline>>();
    else if (shared_.use_count() > 1)
        shared_ = std::make_shared<std::vector<Polyline>>(*shared_);
    return *shared_;
}

std::vector<Polyline> PolylineList::take()
{
    std::vector<Polyline> outlines;
    if (shared_ && shared_.use_count() == 1)
        outlines = std::move(*shared_);
    else if (shared_)
        outlines = *shared_;
    shared_.reset();
    return outlines;
}

} // namespace kc
