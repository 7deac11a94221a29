#include "LaserCore/document/BoxHandle.h"

namespace kc::BoxHandles {

Pull pull(BoxHandle handle)
{
    switch (handle) {
    case BoxHandle::bottomLeft: return {-1, -1};
    case BoxHandle::bottom: return {0, -1};
    case BoxHandle::bottomRight: return {1, -1};
    case BoxHandle::right: return {1, 0};
    case BoxHandle::topRight: return {1, 1};
    case BoxHandle::top: return {0, 1};
    case BoxHandle::topLeft: return {-1, 1};
    case BoxHandle::left: return {-1, 0};
    }
    return {0, 0};
}

bool isCorner(BoxHandle handle)
{
    const Pull p = pull(handle);
    return p.x != 0 && p.y != 0;
}

} // namespace kc::BoxHandles
