#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace kc {

class Defaults;

// What the command line asks for. Options are only recognised by how they begin; everything
// that is not an option is a file handed over.
struct LaunchArguments {
    bool demo = false;       // some argument begins "--demo": no splash, no tour
    bool anyOption = false;  // some argument begins "--": the release notes wait for another launch
    QStringList files;       // absolute paths, in the order given

    // From the arguments after the program's name; relative paths are taken from `workingFolder`.
    static LaunchArguments parse(const QStringList& arguments, const QDir& workingFolder = QDir::current());
};

// The guided tour is offered when it was never seen ("macTourSeen") and this is no demo.
bool shouldOfferTour(const Defaults& defaults, const LaunchArguments& arguments);

} // namespace kc
