/*
 * Turns the symbol names used by the views into icons through one constant table that pairs a
 * symbol with a theme icon name. A lookup finds the row by binary search and then goes one of two
 * ways: a row with a theme name asks the icon theme, a row without one loads an SVG drawing from
 * the Qt resources. The theme setup does not touch the table; it changes QIcon's process-wide
 * settings, on which the first of the two ways depends.
 */
#include "app/ui/shell/Icons.h"

#include "app/ui/shell/Artwork.h"

#include <QStandardPaths>
#include <QtDebug>

#include <algorithm>

namespace kc::Icons {

namespace {

using namespace Qt::StringLiterals;

// Theme names follow the freedesktop naming rules where they name the thing; other names are
// Breeze's own, found through the fallback theme. An empty theme name: our own drawing.
constexpr Symbol table[] = {
    {u"align.horizontal.center", u"align-horizontal-center"},
    {u"align.horizontal.left", u"align-horizontal-left"},
    {u"align.horizontal.right", u"align-horizontal-right"},
    {u"align.vertical.bottom", u"align-vertical-bottom"},
    {u"align.vertical.center", u"align-vertical-center"},
    {u"align.vertical.top", u"align-vertical-top"},
    {u"angle", u"node-type-cusp"},
    {u"arrow.clockwise", u"object-rotate-right"},
    {u"arrow.down", u"go-down"},
    {u"arrow.down.circle", u"system-software-update"},
    {u"arrow.left", u"go-previous"},
    {u"arrow.left.and.right.righttriangle.left.righttriangle.right", u"object-flip-horizontal"},
    {u"arrow.right", u"go-next"},
    {u"arrow.up", u"go-up"},
    {u"arrow.up.and.down", u"transform-move-vertical"},
    {u"arrow.up.and.down.righttriangle.up.righttriangle.down", u"object-flip-vertical"},
    {u"arrow.up.left.and.arrow.down.right", u"view-fullscreen"},
    {u"bolt.horizontal.circle.fill", u"network-connect"},
    {u"cable.connector", u"network-wired"},
    {u"camera", u"camera-photo"},
    {u"checkmark", u"dialog-ok"},
    {u"checkmark.circle.fill", u"emblem-success"},
    {u"checkmark.seal.fill", u"emblem-checked"},
    {u"checkmark.square.fill", u""},
    {u"chevron.down", u"arrow-down"},
    {u"chevron.left", u"arrow-left"},
    {u"chevron.right", u"arrow-right"},
    {u"chevron.up", u"arrow-up"},
    {u"circle", u""},
    {u"circle.dashed", u""},
    {u"circle.lefthalf.filled", u"color-mode-invert-image"},
    {u"circle.square", u"path-clip-edit"},
    {u"clock", u"clock"},
    {u"crop", u"transform-crop"},
    {u"cursorarrow", u"tool-pointer"},
    {u"distribute.horizontal.center", u"distribute-horizontal-center"},
    {u"distribute.vertical.center", u"distribute-vertical-center"},
    {u"doc.on.doc", u"edit-copy"},
    {u"ellipsis", u"overflow-menu"},
    {u"exclamationmark.triangle", u"dialog-warning"},
    {u"exclamationmark.triangle.fill", u"emblem-warning"},
    {u"eye", u"view-visible"},
    {u"eye.circle", u""},
    {u"eye.circle.fill", u""},
    {u"eye.slash", u"view-hidden"},
    {u"flame.fill", u""},
    {u"gift", u""},
    {u"grid", u"grid-rectangular"},
    {u"house", u"go-home"},
    {u"house.circle.fill", u"go-home"},
    {u"info.circle", u"dialog-information"},
    {u"largecircle.fill.circle", u""},
    {u"lasso", u"edit-select-lasso"},
    {u"line.diagonal", u"draw-line"},
    {u"link", u"node-join"},
    {u"macwindow", u"window"},
    {u"minus.circle", u"node-delete"},
    {u"minus.magnifyingglass", u"zoom-out"},
    {u"pause.fill", u"media-playback-pause"},
    {u"pencil.and.ruler", u"draw-freehand"},
    {u"pencil.tip", u"draw-bezier-curves"},
    {u"person.crop.rectangle", u"edit-image-face-detect"},
    {u"photo.on.rectangle.angled", u"insert-image"},
    {u"play.fill", u"media-playback-start"},
    {u"plus", u"list-add"},
    {u"plus.circle", u"node-add"},
    {u"plus.circle.fill", u"list-add"},
    {u"plus.magnifyingglass", u"zoom-in"},
    {u"plus.square.on.square", u"edit-duplicate"},
    {u"plus.viewfinder", u""},
    {u"point.topleft.down.to.point.bottomright.curvepath", u"tool-node-editor"},
    {u"puzzlepiece.extension.fill", u""},
    {u"rectangle", u"draw-rectangle"},
    {u"rectangle.dashed", u"select-rectangular"},
    {u"rectangle.grid.1x2", u"view-split-top-bottom"},
    {u"rotate.3d", u""},
    {u"rotate.left", u"object-rotate-left"},
    {u"rotate.right", u"object-rotate-right"},
    {u"ruler", u"tool-measure"},
    {u"scissors", u"edit-cut"},
    {u"scope", u"crosshairs"},
    {u"scribble", u"node-type-smooth"},
    {u"scribble.variable", u"path-simplify"},
    {u"slider.horizontal.3", u"configure"},
    {u"sparkles", u""},
    {u"square", u""},
    {u"square.3.layers.3d", u"dialog-layers"},
    {u"square.dashed", u"select-rectangular"},
    {u"square.dashed.inset.filled", u""},
    {u"square.grid.3x3.square", u"view-grid"},
    {u"square.on.square", u"object-group"},
    {u"square.on.square.dashed", u"object-ungroup"},
    {u"square.on.square.intersection.dashed", u"path-intersection"},
    {u"square.on.square.squareshape.controlhandles", u"path-union"},
    {u"square.split.2x2", u"path-break-apart"},
    {u"square.stack.3d.up", u"edit-select-all-layers"},
    {u"star.square.on.square.fill", u"draw-star"},
    {u"stop.circle.fill", u"media-playback-stop"},
    {u"textformat", u"draw-text"},
    {u"textformat.abc.dottedunderline", u""},
    {u"trash", u"edit-delete"},
    {u"viewfinder", u"zoom-select"},
    {u"wand.and.rays", u"tools-wizard"},
    {u"xmark", u"window-close"},
    {u"xmark.circle", u"dialog-cancel"},
    {u"xmark.circle.fill", u"dialog-close"},
};

} // namespace

std::span<const Symbol> symbols()
{
    // The table and the literals its views point into have static storage, so the span and the
    // names in it stay valid for the life of the process.
    return table;
}

QIcon named(QStringView symbol)
{
    // Controls built from a table name no symbol when they carry no icon.
    if (symbol.isEmpty())
        return {};
    // Binary search works only while the table stays sorted by UTF-16 code unit, which is how
    // QStringView compares. A new row in the wrong place can make itself or its neighbours
    // impossible to find. A dot sorts before letters, so "eye.slash" comes after
    // "eye.circle.fill".
    const auto found = std::lower_bound(std::begin(table), std::end(table), symbol,
                                        [](const Symbol& entry, QStringView name) { return entry.name < name; });
    // The search gives the first row not less than the symbol, which need not be a match:
    // "eye.fill" lands on "eye.slash" and is refused by the comparison. A symbol after
    // "xmark.circle.fill" gives the end, so that test must come first, before the row is read.
    if (found == std::end(table) || found->name != symbol) {
        qWarning() << "no icon for the symbol" << symbol;
        return {};
    }
    // The resources are registered before the path is used, since a path starting with ":/" is
    // found only among registered resources. The symbol itself is the file name: "flame.fill"
    // loads ":/icons/flame.fill.svg".
    if (found->themeName.isEmpty()) {
        Artwork::registerResources();
        return QIcon(u":/icons/"_s + symbol.toString() + u".svg"_s);
    }
    // A row in the table does not promise a picture: when neither the current theme nor the
    // fallback has the name, the icon is null, and no warning is printed here.
    return QIcon::fromTheme(found->themeName.toString());
}

void installFallbackTheme()
{
    QIcon::setFallbackThemeName(QString::fromLatin1(fallbackTheme));
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList dataFolders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, u"icons"_s,
                                                              QStandardPaths::LocateDirectory);
    // Folders are added at the end and only when absent, so the platform's own paths keep their
    // order and are searched first. With "/a" already listed and "/b" and "/a" located, the result
    // is "/a", "/b".
    for (const QString& folder : dataFolders) {
        if (!searchPaths.contains(folder))
            searchPaths.append(folder);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    // Setting a theme name overrides the one the desktop chose, so this is done only when there is
    // none.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QString::fromLatin1(fallbackTheme));
}

} // namespace kc::Icons
