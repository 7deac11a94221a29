/*
 * Derives the design's shown name and its two unsaved-changes answers from the model's file,
 * modified flag and items, asking the model anew on each call.
 */
#include "app/model/editing/UnsavedWork.h"

#include "app/model/core/AppModel.h"

#include <QFileInfo>

namespace kc::UnsavedWork {

QString designName(const AppModel& model)
{
    const std::optional<QUrl>& file = model.fileURL();
    if (!file)
        return QStringLiteral("Untitled");
    // A URL that is not a local file gives an empty local path, so the last part of the URL itself
    // serves as the name.
    const QString name = QFileInfo(file->toLocalFile()).fileName();
    return name.isEmpty() ? file->fileName() : name;
}

bool showsChanged(const AppModel& model)
{
    return model.designModified() && (model.fileURL() || !model.document().items.empty());
}

bool asksBeforeQuit(const AppModel& model)
{
    return model.designModified() && !model.document().items.empty();
}

QString quitQuestion(const AppModel& model)
{
    return QStringLiteral("Save changes to “") + designName(model) + QStringLiteral("” before quitting?");
}

} // namespace kc::UnsavedWork
