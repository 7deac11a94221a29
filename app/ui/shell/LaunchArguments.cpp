/*
 * Splits the command line into options and file paths, and decides from them and a stored flag
 * whether to offer the tour.
 */
#include "app/ui/shell/LaunchArguments.h"

#include "app/model/core/Defaults.h"

namespace kc {

LaunchArguments LaunchArguments::parse(const QStringList& arguments, const QDir& workingFolder)
{
    LaunchArguments parsed;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            parsed.anyOption = true;
            parsed.demo = parsed.demo || argument.startsWith(QLatin1String("--demo"));
        } else if (!argument.isEmpty()) {
            // From the folder /work/jobs, "../a.svg" becomes /work/a.svg; the path is cleaned as
            // text, without checking that it exists.
            parsed.files.append(QDir::cleanPath(workingFolder.absoluteFilePath(argument)));
        }
    }
    return parsed;
}

bool shouldOfferTour(const Defaults& defaults, const LaunchArguments& arguments)
{
    return !defaults.boolValue(QStringLiteral("macTourSeen")) && !arguments.demo;
}

} // namespace kc
