#pragma once

#include <QUrl>

namespace kc {

class AppModel;

// Files handed to the application or dropped on the bed, by their extension. SVG drawings are
// imported into the design; other files are left alone until their readers exist.
namespace FileRoutes {

void open(AppModel& model, const QUrl& file);

} // namespace FileRoutes

} // namespace kc
