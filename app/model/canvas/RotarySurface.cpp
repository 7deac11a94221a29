#include "app/model/canvas/RotarySurface.h"

namespace kc::RotarySurface {

namespace {

Source& installed()
{
    static Source source;
    return source;
}

} // namespace

void setSource(Source source)
{
    installed() = std::move(source);
}

std::optional<Rect> rect(const AppModel& model)
{
    const Source& source = installed();
    return source ? source(model) : std::nullopt;
}

} // namespace kc::RotarySurface
