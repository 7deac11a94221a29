#pragma once

#include "LaserCore/document/Document.h"

#include <optional>

namespace kc {

class AppModel;

// The design as it is framed, burned and exported: the whole design, or, while one stacked sheet
// is shown, a copy that keeps the layers, the sheet count, the adaptable-layers flag and the
// group names but only the items on that sheet, in design order (items on no sheet drop out too).
Document sheetFilteredDocument(const Document& document, const std::optional<int>& sheetFilter);
Document sheetFilteredDocument(const AppModel& model);

} // namespace kc
