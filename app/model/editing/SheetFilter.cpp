/*
 * Narrows a design to the items of one sheet by erasing the others from a copy, so the design
 * passed in is left whole.
 */
#include "app/model/editing/SheetFilter.h"

#include "app/model/core/AppModel.h"

namespace kc {

Document sheetFilteredDocument(const Document& document, const std::optional<int>& sheetFilter)
{
    if (!sheetFilter)
        return document;
    Document filtered = document;
    std::erase_if(filtered.items, [&](const JobItem& item) { return item.sheet != sheetFilter; });
    return filtered;
}

Document sheetFilteredDocument(const AppModel& model)
{
    return sheetFilteredDocument(model.document(), model.sheetFilter());
}

} // namespace kc
