/*
 * Picks the reader by the last suffix, ignoring case: A.SVG is imported, while a.svg.txt does
 * nothing.
 */
#include "app/ui/shell/FileRoutes.h"

#include "app/model/editing/SVGImport.h"

#include <QFileInfo>

namespace kc::FileRoutes {

void open(AppModel& model, const QUrl& file)
{
    const QString path = file.toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        SVGImport(model).importSVG(path);
}

} // namespace kc::FileRoutes
