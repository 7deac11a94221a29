// Renders named states of the window to PNG files, for people to look at. Run under a virtual
// X server (`make screenshots`): each state gets a fresh application on preferences that start
// empty, and the picture is taken from the screen, so dialogs over the window are in it.
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "app/model/canvas/SelectionFrame.h"
#include "app/model/core/AppModel.h"
#include "LaserCore/document/DocumentFile.h"
#include "app/model/designs/MaterialChoice.h"
#include "app/model/designs/Puzzles.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Copies.h"
#include "app/model/editing/DesignFiles.h"
#include "app/model/editing/MaterialFit.h"
#include "app/model/editing/PointEditing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextOnShape.h"
#include "app/model/editing/StackedSheets.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/shell/EmptyCanvas.h"
#include "app/ui/shell/PresentationHost.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/machine/MachinePanels.h"
#include "app/ui/machine/MaterialTestSheet.h"
#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/canvas/ZoomBar.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/editing/DesignViews.h"
#include "app/ui/editing/PointEditingViews.h"
#include "app/ui/photo/CropPhotoSheet.h"
#include "app/ui/photo/InspectorPhotoSection.h"
#include "app/ui/photo/PhotoViews.h"
#include "app/ui/editing/FitToMaterialPanel.h"
#include "app/ui/editing/StencilControls.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/editing/PackPiecesButton.h"
#include "app/ui/editing/PackPiecesView.h"
#include "app/ui/editing/RotationCommands.h"
#include "app/ui/editing/SheetsSection.h"
#include "app/model/lasers/MyMaterials.h"
#include "app/ui/lasers/MyPresetButtons.h"
#include "app/ui/lasers/AddLaserBanner.h"
#include "app/ui/lasers/LaserCheckViews.h"
#include "app/ui/lasers/MyLaserSheet.h"
#include "app/ui/lasers/SentCheckRow.h"
#include "app/model/lasers/LaserCheckState.h"
#include "LaserCore/machine/GrblSettings.h"
#include <QScrollArea>
#include <QSplitter>
#include <QScrollBar>
#include "app/ui/lasers/SaveMyPresetPopover.h"
#include "app/model/editing/SVGImport.h"
#include "app/model/lasers/SavedMaterial.h"
#include "app/ui/machine/MachinePanel.h"
#include "app/model/editing/Groups.h"
#include "app/model/editing/TextItems.h"
#include "app/ui/panels/InspectorView.h"
#include "app/ui/panels/LayerRow.h"
#include "app/ui/panels/ObjectList.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/panels/SidebarView.h"
#include <QMessageBox>
#include <QTemporaryDir>
#include "app/ui/shell/ApplicationIdentity.h"
#include "app/ui/shell/Artwork.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MainToolbar.h"
#include "app/ui/shell/MainWindowViews.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/SystemServices.h"

#include <QAction>
#include <QAbstractButton>
#include "app/model/startup/WhatsNew.h"
#include "app/ui/startup/EngraveSplash.h"
#include "app/ui/startup/StartupFeatures.h"
#include "app/ui/startup/TourPopover.h"
#include "app/ui/startup/WhatsNewSheet.h"
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using kc::KestrelcutApp;
using kc::MainWindow;

// One picture: its file name, the window's size and what is set up before it is taken. A state
// that shows a view of its own names it as its subject; the picture is then that view's window.
struct ScreenshotState {
    // Names the PNG, without its ending, and is what the prefixes on the command line are compared
    // with. It has to be unique in the table, or a later state would overwrite the picture of an
    // earlier one.
    const char* name;
    QSize size; // empty: the smallest the window allows
    // Runs once the window is on screen and settled, and is followed by another wait, so it may
    // start something and leave it to open. Empty when the plain window is the picture.
    std::function<void(KestrelcutApp&, MainWindow&)> prepare;
    // Asked after prepare, so it can look up a dialog that prepare opened or build a view from the
    // model as it stands then. A null answer makes the state fail; no function at all means the
    // main window.
    std::function<QWidget*(KestrelcutApp&)> subject = {};
};

// Views made for one state, gone before the next.
std::vector<std::unique_ptr<QWidget>>& madeViews()
{
    // Owns the views across the functions of one state. take() empties it before its application
    // object goes, because many of these views hold on to that application's model.
    static std::vector<std::unique_ptr<QWidget>> views;
    return views;
}

// A sheet of letters scattered over a 400 × 400 mm bed, each a text item of its own.
void letterSheet(kc::AppModel& model, int count)
{
    // The profile is changed as a copy and handed back whole, so its other values stay as they
    // were.
    kc::MachineProfile profile = model.profile();
    profile.workWidth = 400;
    profile.workHeight = 400;
    model.setProfile(profile);
    kc::Document design = model.documentToEdit();
    const QString letters = QStringLiteral("KESTRELCUTPACKSLETTERS");
    for (int i = 0; i < count; ++i) {
        kc::JobItem item;
        // Items are told apart by id, so each letter needs a fresh one even where the same letter
        // comes up again.
        item.id = QUuid::createUuid();
        // Walks through the 22 letters and starts over: item 22 is a K again.
        item.name = letters.mid(i % letters.size(), 1);
        item.layerID = design.layers.front().id;
        item.content = kc::TextContent{item.name, QStringLiteral("Helvetica-Bold")};
        // Sizes, places and angles come from the index by multiplying and taking the remainder,
        // not from a random source, so each run lays out the same sheet. Sizes run from 20 to 44
        // mm; item 4 gets 20 + 28 % 25 = 23.
        const double size = 20 + (i * 7) % 25;
        item.width = size * 0.8;
        item.height = size;
        // Left and lower edges fall between 20 and 359 mm. Item 5 lands at 20 + 415 % 340 = 95
        // across and 20 + 655 % 340 = 335 up. Letters may overlap, which gives the packing
        // something to sort out.
        item.x = 20 + (i * 83) % 340;
        item.y = 20 + (i * 131) % 340;
        item.rotation = (i * 37) % 90;
        design.items.push_back(item);
    }
    model.setDocument(design);
}

// The bed seen from above: the work area and the outline of every item.
QWidget* bedPicture(const kc::AppModel& model)
{
    // Pixels per millimetre. With the 10 px margin on each side a 400 mm bed becomes a picture 660
    // px wide.
    const double scale = 1.6;
    const kc::MachineProfile& profile = model.profile();
    QPixmap picture(int(profile.workWidth * scale) + 20, int(profile.workHeight * scale) + 20);
    picture.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the bed's lower left corner and turns the y axis up, since the bed
    // counts upwards and pixels count downwards. On a 400 mm bed (0, 0) is then pixel (10, 650)
    // and (0, 400) is (10, 10). The translation has to come before the scaling, as it is given in
    // pixels.
    painter.translate(10, 10 + profile.workHeight * scale);
    painter.scale(scale, -scale);
    painter.fillRect(QRectF(0, 0, profile.workWidth, profile.workHeight), Qt::white);
    // Width 0 is Qt's cosmetic pen: the line stays one pixel wide and is not scaled along with the
    // millimetres.
    painter.setPen(QPen(QColor(0x20, 0x50, 0xa0), 0));
    painter.setBrush(QColor(0x20, 0x50, 0xa0, 60));
    for (const kc::JobItem& item : model.document().items) {
        // All outlines of an item go into one path. With the path's odd-even filling an inner
        // outline, such as the hole of an R, stays empty; drawn one by one the hole would be
        // filled as well.
        QPainterPath path;
        for (const kc::Polyline& outline : kc::GCodeGenerator::paths(item)) {
            // An outline without points has no front() to start from.
            if (outline.points.empty())
                continue;
            path.moveTo(outline.points.front().x, outline.points.front().y);
            for (const kc::Point2& p : outline.points)
                path.lineTo(p.x, p.y);
            if (outline.closed)
                path.closeSubpath();
        }
        painter.drawPath(path);
    }
    // The painter has to let go of the pixmap before the label takes it.
    painter.end();
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setWindowTitle(QStringLiteral("Bed"));
    // From here the list owns the label; the returned pointer is good until take() empties the
    // list.
    madeViews().emplace_back(label);
    label->move(0, 0);
    label->show();
    return label;
}

// The packing popover opened from its button in a small window of its own.
kc::PackPiecesView* openPackPopover(kc::AppModel& model)
{
    // The host window owns the button and is itself owned by madeViews(), so the caller gets a
    // popover it must not delete.
    auto* host = new QWidget;
    host->resize(420, 120);
    host->move(400, 200);
    madeViews().emplace_back(host);
    auto* button = new kc::PackPiecesButton(model, QStringLiteral("Pack the pieces…"), false, host);
    button->move(240, 40);
    host->show();
    button->click();
    // Read right after the click, and callers check it for null before they use it.
    return button->popover();
}

void waitForPacking(kc::PackPiecesView* view)
{
    // Gives up after a minute, so a packing that hangs yields a picture of the unfinished state
    // instead of stopping the whole run. Events are processed while waiting, because the finished
    // result reaches the view through the event loop. A null view returns at once.
    QDeadlineTimer deadline(60000);
    while (view && view->working() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QWidget* popoverWindow(KestrelcutApp&)
{
    // The popover is a window of its own and not a child of the main window, so it is sought among
    // the top-level ones. Asking for the popup flag as well as the packing view passes over an
    // ordinary window that happens to contain such a view.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowFlags().testFlag(Qt::Popup) && widget->findChild<kc::PackPiecesView*>())
            return widget;
    }
    return nullptr;
}

kc::PackPiecesView* packingState(KestrelcutApp& app, bool intoMaterial, int letters)
{
    // The preference and the letters are in place before the popover opens, so it comes up on them
    // and needs no refresh.
    app.model().defaults().setBool(QStringLiteral("packIntoMaterial"), intoMaterial);
    letterSheet(app.model(), letters);
    return openPackPopover(app.model());
}

void openMenu(MainWindow& window, const char* title)
{
    // Menu titles carry an & for the keyboard shortcut; it is taken out of a copy before
    // comparing, so "Laser" also finds "&Laser". A title that matches nothing opens nothing.
    for (QAction* action : window.menuBar()->actions()) {
        if (action->menu() && action->menu()->title().remove(QLatin1Char('&')) == QLatin1String(title))
            window.menuBar()->setActiveAction(action);
    }
}

kc::CanvasView& canvasOf(MainWindow& window)
{
    // Dereferenced without a check: the window must have its canvas, which take() sees to by
    // registering CanvasViews before the window is shown.
    return *window.findChild<kc::CanvasView*>();
}

// Shape outlines are given in a unit square, with x, y as the lower left corner on the bed and
// width and height stretching the square to millimetres. An outline point (0.5, 0.5) of an item at
// (30, 135) with 40 × 40 mm thus lies at (50, 155). The content is taken by value, so one circle
// or square can serve several items.
kc::JobItem item(const QUuid& layer, const QString& name, kc::ItemContent content, double x, double y, double width,
                 double height)
{
    kc::JobItem made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.layerID = layer;
    made.content = std::move(content);
    made.x = x;
    made.y = y;
    made.width = width;
    made.height = height;
    return made;
}

// A small coaster set on the 150 × 200 mm bed: engraved text and a rosette, cut circles and a
// square, a photo, a score line on a layer that is switched off; sheet 1 and sheet 2.
kc::Document demoDesign()
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    // A copy of the second default layer, which is used for cutting below. It needs its own id:
    // items find their layer by id, and with the copied one the fold line could not be told from
    // the cuts.
    kc::Layer score = design.layers[1];
    score.id = QUuid::createUuid();
    score.name = QStringLiteral("Score");
    score.enabled = false;
    design.layers.push_back(score);
    // The rest of this program relies on the same places in the default layers: 0 engraves, 1
    // cuts, 2 holds photos.
    const QUuid engrave = design.layers[0].id, cut = design.layers[1].id, photo = design.layers[2].id;

    const auto text = [](const char* words) { return kc::TextContent{QString::fromUtf8(words), QStringLiteral("Helvetica-Bold")}; };
    const auto circle = kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)};
    const auto square = kc::ShapeContent{kc::Shapes::rectangle(1, 1)};
    // Six circles of radius 0.22 whose centres lie 0.25 from the middle, 60 degrees apart. They
    // reach 0.47 from the middle, so the flower stays inside the unit square. Petal 0 has its
    // centre at (0.75, 0.5) and spans x from 0.53 to 0.97.
    std::vector<kc::Polyline> rosette;
    for (int petal = 0; petal < 6; ++petal) {
        kc::Polyline outline;
        outline.closed = true;
        for (int step = 0; step < 24; ++step) {
            // 24 steps of 15 degrees; the last point stops one step short of the first, and the
            // closed flag joins them.
            const double t = step * 2 * M_PI / 24;
            const double turn = petal * M_PI / 3;
            const double px = 0.5 + 0.25 * std::cos(turn) + 0.22 * std::cos(t);
            const double py = 0.5 + 0.25 * std::sin(turn) + 0.22 * std::sin(t);
            outline.points.push_back({px, py});
        }
        rosette.push_back(outline);
    }

    // The order of the items is part of what other states count on: 0 Coaster, 1 Rosette, 2
    // Kestrel, 3 Tile, 4 Logo, 5 Fold line, 6 Tag, 7 Tag text. Put new items at the end, or the
    // states that pick by index show something else.
    design.items.push_back(item(cut, QStringLiteral("Coaster"), circle, 15, 110, 70, 70));
    design.items.push_back(item(engrave, QStringLiteral("Rosette"), kc::ShapeContent{rosette}, 30, 135, 40, 40));
    design.items.push_back(item(engrave, QStringLiteral("Kestrel"), text("Kestrel"), 27, 117, 46, 11));
    design.items.push_back(item(cut, QStringLiteral("Tile"), square, 95, 120, 45, 45));
    QFile logo(kc::Artwork::logoPath);
    // The picture sits in the program's resources, which must be registered before the file is
    // opened. Making the QFile above merely stores the path.
    kc::Artwork::registerResources();
    logo.open(QIODevice::ReadOnly);
    design.items.push_back(item(photo, QStringLiteral("Logo"), kc::ImageContent{logo.readAll(), {}}, 97, 122, 41, 41));
    // An open line of two points at height 0. The item is 125 mm wide and 0.01 mm high, so it is
    // flat without having a height of zero.
    design.items.push_back(item(score.id, QStringLiteral("Fold line"), kc::ShapeContent{{kc::Polyline{{{0, 0}, {1, 0}}, false}}},
                                15, 95, 125, 0.01));
    design.items.push_back(item(cut, QStringLiteral("Tag"), square, 20, 20, 50, 30));
    design.items.push_back(item(engrave, QStringLiteral("Tag text"), text("Sheet 2"), 25, 29, 40, 10));
    // Items 0 to 5 go on sheet 1, the tag and its text on sheet 2.
    for (std::size_t index = 0; index < design.items.size(); ++index)
        design.items[index].sheet = index < 6 ? 1 : 2;
    return design;
}

// A shaded photo on the Photo layer (Stucki at 0.1 mm) of the 150 × 200 mm bed, as a user adds
// one; with previews on, the picture is taken once its preview is drawn.
void showPhoto(KestrelcutApp& app, bool previews)
{
    kc::AppModel& model = app.model();
    // Switched before the document is set, so the photo arrives with the wanted setting already in
    // force.
    model.setShowBurnPreview(previews);
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    kc::Artwork::registerResources();
    QFile photo(kc::Artwork::detailedPath);
    photo.open(QIODevice::ReadOnly);
    const QUuid layer = design.layers[2].id;
    design.items.push_back(item(layer, QStringLiteral("Kestrel photo"), kc::ImageContent{photo.readAll(), {}}, 25, 60,
                                100, 100));
    model.setDocument(design);
    // The preview arrives later through the event loop, so events are processed until there is
    // one, for 20 seconds at most. With previews off the loop ends before its first round.
    QDeadlineTimer deadline(20000);
    while (previews && model.burnPreviews().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A press on the canvas, moves through `path` without a release: the drag is on screen.
void holdDrag(kc::CanvasView& canvas, QPointF from, const std::vector<QPointF>& path)
{
    // The events go straight to the canvas, so the real pointer has no part in the picture. As in
    // Qt's own events, a move names no button that changed but still reports the left one as held;
    // without that the canvas would see a hover and not a drag.
    const auto send = [&canvas](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const QPointF& at : path)
        send(QEvent::MouseMove, at, Qt::LeftButton);
}

void showDesign(KestrelcutApp& app)
{
    app.model().setDocument(demoDesign());
}

// Opens a toolbar button's menu (and, when given, one of its submenus) without waiting in it.
void openToolbarMenu(MainWindow& window, kc::ToolbarPlace place, const char* submenu = nullptr)
{
    // A place may hold something other than a tool button, or a button without a menu; both leave
    // the window as it is.
    auto* button = qobject_cast<QToolButton*>(window.toolbar().item(place));
    if (!button || !button->menu())
        return;
    QMenu* menu = button->menu();
    // The Add menu is filled here by hand, because its size is measured and its submenu looked up
    // before it is on screen.
    if (place == kc::ToolbarPlace::addMenu)
        kc::MainToolbar::fillAddMenu(*menu, window);
    // A button at the trailing end opens its menu leftwards, as it would at the screen's edge.
    const bool trailing = button->mapTo(&window, QPoint(button->width(), 0)).x() > window.width() / 2;
    // For a button 40 px wide with a menu 200 px wide the offset is -160, which lines up their
    // right edges.
    const int left = trailing ? button->width() - menu->sizeHint().width() : 0;
    // popup() returns at once, where exec() would wait for a choice that nobody makes.
    menu->popup(button->mapToGlobal(QPoint(left, button->height())));
    if (!submenu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == QLatin1String(submenu)) {
            // The row is highlighted and its submenu opened beside it by hand, since there is no
            // pointer resting on it. In a menu that opened leftwards the submenu goes to the left
            // as well, moved by its own width.
            menu->setActiveAction(action);
            const QRect row = menu->actionGeometry(action);
            QMenu* inner = action->menu();
            const QPoint at = trailing ? row.topLeft() - QPoint(inner->sizeHint().width(), 0) : row.topRight();
            inner->popup(menu->mapToGlobal(at));
        }
    }
}

// A saved design to open onto a full bed, in a folder that lasts for the run.
QUrl savedPlan(const char* name)
{
    // Static, so the folder and the file in it are still there when the application opens the URL
    // after this function has returned. The folder is removed at the end of the program.
    static QTemporaryDir folder;
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    const QString path = folder.filePath(QString::fromUtf8(name));
    // The saved design has layers but no items; what makes the application ask is the design that
    // is on the bed already.
    kc::DocumentFile::save(design, path);
    return QUrl::fromLocalFile(path);
}

kc::TraceJob traceJob(const kc::AppModel& model, const QString& name, int secondsAgo)
{
    // The start is reckoned from the model's own clock, so that the time shown as elapsed agrees
    // with what the model takes for now.
    return kc::TraceJob{QUuid::createUuid(), name, model.clock().now() - std::chrono::seconds(secondsAgo)};
}

// The design with one of its items selected, by name.
void selectNamed(KestrelcutApp& app, const QString& name)
{
    // If several items share the name the last one ends up selected; if none has it the selection
    // stays as it was.
    for (const kc::JobItem& made : app.model().document().items) {
        if (made.name == name)
            app.model().setSelection(made.id);
    }
}

kc::DesignBar* designBar(MainWindow& window, bool floating)
{
    // A window can have more than one design bar. They are told apart by whether they float over
    // the canvas or are docked, and the caller says which it wants.
    for (kc::DesignBar* bar : window.findChildren<kc::DesignBar*>()) {
        if (bar->floating() == floating)
            return bar;
    }
    return nullptr;
}

// The rosette of the demo design point-edited, zoomed in on it, with `nodes` of its first petal
// picked (or `segment`).
void editRosette(KestrelcutApp& app, MainWindow& window, std::initializer_list<int> nodes,
                 std::optional<kc::SegmentRef> segment = std::nullopt)
{
    showDesign(app);
    // Selecting comes first, because point editing begins on the selected item; the nodes and the
    // segment are set once it has begun.
    selectNamed(app, QStringLiteral("Rosette"));
    kc::PointEditing(app.model()).beginPointEditing();
    kc::NodeRefs picked;
    for (const int node : nodes)
        picked.insert(kc::NodeRef(0, node));
    app.model().setSelectedNodes(picked);
    app.model().setSelectedSegment(segment);
    kc::CanvasView& canvas = canvasOf(window);
    // The zoom goes first: the view position of the rosette's middle, read next, depends on it.
    canvas.setZoom(3);
    // The rosette's middle (50, 155) in the middle of the canvas.
    const QPointF middle = canvas.mapping().viewPoint({50, 155});
    // Shifts the present pan by the distance from where the middle now is to where it should be.
    // In a canvas of 800 × 600 with the middle at (500, 200) the pan changes by (-100, 100).
    canvas.setPan(canvas.zoomPan().pan() + QPointF(canvas.width() / 2.0, canvas.height() / 2.0) - middle);
}

// The fit form opened from the zoom bar, after a fit to `side` × `side` material.
void fitPanelAfterFit(KestrelcutApp& app, MainWindow& window, double side)
{
    showDesign(app);
    // The two sides are stored before the panel opens, so the form and the fit work with the same
    // numbers.
    app.model().defaults().setDouble(QStringLiteral("materialW"), side);
    app.model().defaults().setDouble(QStringLiteral("materialH"), side);
    kc::ZoomBar& zoomBar = canvasOf(window).zoomBar();
    zoomBar.showFitPanel();
    // The panel exists from the moment it is shown, hence the check. The fit runs at once, so the
    // picture has the form together with its result.
    if (kc::FitToMaterialPanel* panel = zoomBar.fitPanel())
        panel->fit();
}

QWidget* fitPanelWindow(KestrelcutApp&)
{
    // The form opens as a window of its own, so the widget sought is itself top-level and not a
    // child of one.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<kc::FitToMaterialPanel*>(widget))
            return widget;
    }
    return nullptr;
}

// The detailed mascot picture as a 100 × 100 mm photo on the bed, selected.
void detailedPhotoOnBed(kc::AppModel& model)
{
    kc::Artwork::registerResources();
    QFile detailed(kc::Artwork::detailedPath);
    detailed.open(QIODevice::ReadOnly);
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    // At (25, 50) with sides of 100 mm the photo has its centre at (75, 100), the middle of a 150
    // × 200 mm bed.
    design.items.push_back(item(design.layers[2].id, QStringLiteral("Kestrel"),
                                kc::ImageContent{detailed.readAll(), {}}, 25, 50, 100, 100));
    model.setDocument(design);
}

// Declared ahead because the next function has to wait for the photo bar, while the definition
// stands near take().
void settle(QWindow* window);

// A 4000 × 3000 photo of the mascot before a light, shaded backdrop, added as File ▸ Add Photo
// adds one, selected, and its background removed with the photo bar's button (the built-in
// remover: no network is configured); the console says so.
void backgroundRemovedPhoto(KestrelcutApp& app, MainWindow& window)
{
    kc::AppModel& model = app.model();
    kc::Artwork::registerResources();
    // The photo is made here: a soft vertical gradient as the backdrop, with the mascot drawn 2200
    // px wide from (900, 400), which centres it on (2000, 1500).
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QLinearGradient backdrop(0, 0, 0, photo.height());
    backdrop.setColorAt(0, QColor(238, 236, 230));
    backdrop.setColorAt(1, QColor(214, 210, 200));
    QPainter painter(&photo);
    painter.fillRect(photo.rect(), backdrop);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(900, 400, 2200, 2200), QImage(kc::Artwork::detailedPath));
    // The painter must be done with the image before the image is saved.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encoded into memory, as the photo is added from the bytes of a file and not from a decoded
    // image.
    photo.save(&buffer, "JPEG", 90);
    kc::AddCommands(model).addPhoto(jpeg, QStringLiteral("Kestrel photo"));
    // The photo just added is the last item of the document.
    const QUuid id = model.document().items.back().id;
    kc::Selection(model).selectItems({id}, id);
    // The button belongs to a bar that appears with the selection; without this wait there would
    // be no visible button to find.
    settle(window.windowHandle());
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text() == QStringLiteral("Remove background")) {
            // The same words may stand on a button that is hidden at the moment. The first visible
            // one is clicked and the search ends, so that the removal is not started twice.
            button->click();
            break;
        }
    }
    // Waiting for the flag alone could end too early, before the work has begun or before its
    // result is in the document. The loop therefore also wants the new name ending in "(cut out)",
    // and gives up after a minute.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()
           && (model.removingBackground() || !model.document().items.back().name.endsWith(QStringLiteral("(cut out)"))))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A line of text and a 60 mm circle, both selected, with the text put on the circle.
void textOnCircle(kc::AppModel& model)
{
    kc::AddCommands(model).addText(QStringLiteral("KESTREL"), 20, 20);
    // Taken after the text was added, so the copy contains it. The text has to be item 0 below,
    // which holds as this runs on a design without items.
    kc::Document design = model.documentToEdit();
    // A 60 mm circle at (45, 70) has its centre at (75, 100), the middle of a 150 × 200 mm bed.
    kc::JobItem circle = item(design.layers[1].id, QStringLiteral("Circle"),
                              kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)}, 45, 70, 60, 60);
    design.items.push_back(circle);
    model.setDocument(design);
    // The command works on the selection, which must hold the text and the shape. Both are
    // selected by id, after the document that contains the circle has been set.
    kc::Selection(model).selectItems({design.items[0].id, circle.id});
    kc::TextOnShape(model).putTextOnShape();
}

// The Sheets section alone in a window of the sidebar's width.
QWidget* sheetsSectionWindow(KestrelcutApp& app)
{
    auto* host = new QWidget;
    host->setWindowTitle(QStringLiteral("Sheets"));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(new kc::SheetsSection(app.model(), host));
    column->addStretch();
    madeViews().emplace_back(host);
    host->move(0, 0);
    // heightForWidth() gives -1 for a layout whose height does not depend on its width; the larger
    // of the two numbers then is the ordinary size hint.
    host->resize(300, std::max(host->heightForWidth(300), host->sizeHint().height()));
    host->show();
    return host;
}

// A stacked sign of three sheets: a round base, a ring and a star on it, a plaque in front.
kc::Document stackedSign()
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    const QUuid cut = design.layers[1].id;
    // One closed outline, still without points; the loop adds them.
    std::vector<kc::Polyline> star{kc::Polyline{{}, true}};
    for (int corner = 0; corner < 10; ++corner) {
        // Ten corners, 36 degrees apart, starting at the top. Even ones lie 0.5 from the middle
        // and odd ones 0.22, so corner 0 is the tip at (0.5, 1) and corner 1 a notch at 126
        // degrees.
        const double angle = M_PI / 2 + corner * M_PI / 5;
        const double radius = corner % 2 == 0 ? 0.5 : 0.22;
        star[0].points.push_back({0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle)});
    }
    // Takes the item by value and hands it back with its sheet number, so that the list below can
    // be written in one go.
    const auto onSheet = [](kc::JobItem made, int sheet) {
        made.sheet = sheet;
        return made;
    };
    const auto circle = kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)};
    // Every piece has its centre at (75, 115), which stacks them neatly: the base 20 + 110 / 2,
    // the ring 35 + 80 / 2, the star 50 + 50 / 2, the plaque 55 + 40 / 2. The state that shows
    // stacking problems moves items 2 and 3 away from there, so their order matters.
    design.items.push_back(onSheet(item(cut, QStringLiteral("Base"), circle, 20, 60, 110, 110), 1));
    design.items.push_back(onSheet(item(cut, QStringLiteral("Ring"), circle, 35, 75, 80, 80), 2));
    design.items.push_back(onSheet(item(cut, QStringLiteral("Star"), kc::ShapeContent{star}, 50, 90, 50, 50), 2));
    design.items.push_back(
        onSheet(item(cut, QStringLiteral("Plaque"), kc::ShapeContent{kc::Shapes::rectangle(1, 1)}, 55, 105, 40, 20), 3));
    // The number of sheets is stored on its own beside the sheet numbers of the items, and has to
    // match the highest of them.
    design.sheetCount = 3;
    return design;
}

// A small landscape photo: sky, sun and two hills.
QByteArray landscapePhoto()
{
    QImage photo(400, 300, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(0x6a, 0xa8, 0xe0));
    sky.setColorAt(1, QColor(0xd8, 0xea, 0xf5));
    painter.fillRect(photo.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf4, 0xc4, 0x30));
    // The sun's place is used again in makeSheetsFromPhoto(), where a circle is laid round it;
    // move one and the other has to follow.
    painter.drawEllipse(QPointF(300, 80), 45, 45);
    painter.setBrush(QColor(0x4c, 0x8a, 0x3c));
    // The hills are ellipses with their centres below the 300 px picture, at 330 and 360, so just
    // their upper parts show. Their tops are at 330 - 140 = 190 and 360 - 130 = 230.
    painter.drawEllipse(QPointF(120, 330), 190, 140);
    painter.setBrush(QColor(0x2f, 0x6b, 0x2a));
    painter.drawEllipse(QPointF(330, 360), 170, 130);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    return bytes;
}

// The photo on the bed with a circle drawn round the sun and a pen outline round the left hill,
// all three selected, then made into sheets: the sun is sheet 2, the hill sheet 3.
void makeSheetsFromPhoto(kc::AppModel& model)
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    const QUuid cut = design.layers[1].id, photo = design.layers[2].id;
    // 400 × 300 px on 120 × 90 mm is 0.3 mm per pixel, with y turned over. The sun at pixel (300,
    // 80) therefore lies at 15 + 90 = 105 mm across and 40 + 220 * 0.3 = 106 mm up, the centre of
    // the 34 mm circle added next.
    design.items.push_back(item(photo, QStringLiteral("Landscape"), kc::ImageContent{landscapePhoto(), {}}, 15, 40, 120, 90));
    design.items.push_back(
        item(cut, QStringLiteral("Sun"), kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)}, 88, 89, 34, 34));
    // Drawn in the unit square with y upwards, like the other shapes. Its highest point (0.5, 1)
    // lands at (52.5, 85) on the bed, above the hill's top at about (51, 73).
    kc::Polyline hill{{{0, 0}, {0.1, 0.55}, {0.3, 0.9}, {0.5, 1}, {0.75, 0.85}, {0.95, 0.45}, {1, 0}}, true};
    design.items.push_back(item(cut, QStringLiteral("Hill"), kc::ShapeContent{{hill}}, 15, 40, 75, 45));
    model.setDocument(design);
    kc::Selection(model).selectItems({design.items[0].id, design.items[1].id, design.items[2].id});
    kc::StackedSheets(model).makeSheets();
}

// The material section's preset row on its own, under a stand-in for the material menu, on a
// 10 W laser whose design engraves, cuts and burns a photo.
kc::MyPresetButtons* presetRow(kc::AppModel& model, const std::optional<QString>& material, bool ownMaterial)
{
    // The three kinds of layer get clearly different values. They are set before the material is
    // saved, so the model already holds these powers and speeds at that moment.
    model.setLaserWatts(10);
    kc::Document design = model.documentToEdit();
    for (kc::Layer& layer : design.layers) {
        if (layer.mode == kc::LayerMode::fill) {
            layer.powerPercent = 37.9;
            layer.speed = 2400;
        } else if (layer.mode == kc::LayerMode::line) {
            layer.powerPercent = 90;
            layer.speed = 300;
            layer.passes = 3;
        } else {
            layer.powerPercent = 30;
            layer.speed = 2000;
            layer.lineInterval = 0.07;
        }
    }
    model.setDocument(design);
    // Saving reads the name out of the optional, so a caller that asks for an own material has to
    // give one. The state without a material passes false here.
    if (ownMaterial)
        kc::MyMaterials::saveMyMaterial(model, *material, false);
    model.setMaterial(material);

    auto* host = new QWidget;
    host->setWindowTitle(QStringLiteral("Material"));
    host->resize(300, 90);
    host->move(200, 200);
    madeViews().emplace_back(host);
    auto* column = new QVBoxLayout(host);
    auto* menu = new QComboBox(host);
    // This box is there for the look: it shows the name and is not connected to the model.
    menu->addItem(material.value_or(QStringLiteral("Choose a material")));
    column->addWidget(menu);
    auto* row = new kc::MyPresetButtons(model, host);
    column->addWidget(row);
    column->addStretch(1);
    host->show();
    // The host owns the row and madeViews() owns the host; that is also how shownPresetRow() finds
    // it again for the subject functions.
    return row;
}

kc::MyPresetButtons* shownPresetRow()
{
    // Searches the views made for this state, not the main window, which may have a preset row of
    // its own in the sidebar.
    for (const auto& view : madeViews()) {
        if (auto* row = view->findChild<kc::MyPresetButtons*>())
            return row;
    }
    return nullptr;
}

QWidget* presetRowWindow(KestrelcutApp&)
{
    kc::MyPresetButtons* row = shownPresetRow();
    // The window is the little host round the row. Without a row the answer is null, and take()
    // reports that there is nothing to take.
    return row ? row->window() : nullptr;
}

QWidget* presetPopoverWindow(KestrelcutApp&)
{
    kc::MyPresetButtons* row = shownPresetRow();
    // Null too when the row is there but its popover is not open.
    return row ? row->popup() : nullptr;
}

QWidget* presetConfirmationWindow(KestrelcutApp&)
{
    kc::MyPresetButtons* row = shownPresetRow();
    return row ? row->deleteConfirmation() : nullptr;
}


// --- Inspector ---

// The demo design with these of its items selected, the first of them the primary one.
void selectDemoItems(KestrelcutApp& app, std::initializer_list<std::size_t> indices)
{
    // The list must not be empty, since its first entry becomes the primary item. An index past
    // the end throws from at() and does not read beyond the items.
    showDesign(app);
    kc::AppModel& model = app.model();
    kc::ItemIDs ids;
    for (std::size_t index : indices)
        ids.insert(model.document().items.at(index).id);
    kc::Selection(model).selectItems(ids, model.document().items.at(*indices.begin()).id);
}

// The inspector alone in a window of its width, tall enough to show every section.
QWidget* inspectorWindow(KestrelcutApp& app)
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Inspector"));
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* inspector = new kc::InspectorView(app.model(), &app.menus(), window);
    column->addWidget(inspector);
    window->resize(320, 1000);
    window->move(0, 0);
    window->show();
    // The sections are filled at once here, because the next line measures them. The window is
    // then cut down to what they need plus 4 px, 1000 px at most.
    inspector->refreshNow();
    window->resize(320, std::min(1000, inspector->widget()->sizeHint().height() + 4));
    madeViews().emplace_back(window);
    return window;
}

void twoLineText(KestrelcutApp& app, MainWindow&)
{
    selectDemoItems(app, {2});
    std::optional<kc::JobItem> text = kc::Selection::selectedItem(app.model());
    // Changes a copy of the selected text, which setSelectedItem() then puts back into the
    // document. The optional can be dereferenced as item 2, a text, has just been selected.
    kc::TextItems::updateTextItem(*text, std::nullopt, QStringLiteral("Kestrel\nWorkshop"), QStringLiteral("Helvetica-Bold"));
    kc::Selection(app.model()).setSelectedItem(text);
}

void inspectedTextOnCircle(KestrelcutApp& app, MainWindow&)
{
    textOnCircle(app.model());
}

void editingPoints(KestrelcutApp& app, MainWindow&)
{
    selectDemoItems(app, {3});
    // Sets the edited item directly and does not go through PointEditing, as the inspector needs
    // nothing but the id.
    app.model().setEditingPointsID(app.model().document().items.at(3).id);
}

void pictureSelected(KestrelcutApp& app, MainWindow&)
{
    selectDemoItems(app, {4});
}

void wholeDesign(KestrelcutApp& app, MainWindow&)
{
    showDesign(app);
}

void threeItems(KestrelcutApp& app, MainWindow&)
{
    // The coaster, the tile and the tag: two items of sheet 1 and one of sheet 2.
    selectDemoItems(app, {0, 3, 6});
}

void textSelected(KestrelcutApp& app, MainWindow&)
{
    selectDemoItems(app, {2});
}

void oneWholeGroup(KestrelcutApp& app, MainWindow&)
{
    // The tag and the text on it are selected together, so the group covers the whole selection.
    selectDemoItems(app, {6, 7});
    kc::Groups(app.model()).groupSelection();
}


// --- Side panels ---

kc::SidebarView& sidebarOf(MainWindow& window)
{
    // Looks inside the pane for the sidebar and relies on finding it there; take() registers
    // PanelViews before it shows the window.
    return *window.slotPane(MainWindow::Slot::sidebar).findChild<kc::SidebarView*>();
}

kc::MachinePanel& machinePanelOf(MainWindow& window)
{
    return *window.slotPane(MainWindow::Slot::machinePanel).findChild<kc::MachinePanel*>();
}

void flushPanels(MainWindow& window)
{
    // The first round delivers what the model has just announced, the flushes bring the panels up
    // to date without waiting for their own timing, and the second round lays out the result.
    // Afterwards rows can be looked up and measured.
    QCoreApplication::processEvents();
    sidebarOf(window).refresher().flush();
    machinePanelOf(window).refresher().flush();
    QCoreApplication::processEvents();
}

// Slate chosen (it marks light) on a design with a cut, an engrave, a photo at a custom interval
// and a guide layer; the engrave row's advanced settings open.
void layeredSidebar(KestrelcutApp& app, MainWindow& window)
{
    kc::AppModel& model = app.model();
    showDesign(app);
    // A copy of the document is edited and set as a whole, so the panels see one change.
    kc::Document design = model.documentToEdit();
    kc::Layer guide;
    guide.id = QUuid::createUuid();
    guide.mode = kc::LayerMode::line;
    guide.name = QStringLiteral("Guide");
    guide.enabled = false;
    guide.speed = 3000;
    design.layers.push_back(guide);
    model.setDocument(design);
    kc::MaterialChoice(model).chooseMaterial(QStringLiteral("Slate"));
    // Read again, since choosing the material may have changed the layers; going on with the
    // earlier copy would undo that.
    design = model.document();
    for (kc::Layer& layer : design.layers) {
        if (layer.mode == kc::LayerMode::image)
            layer.lineInterval = 0.0847;
    }
    model.setDocument(design);
    model.setSelection(std::nullopt);
    // The rows are built by this flush. Without it rowFor() in the loop would have no row to give.
    flushPanels(window);
    for (const kc::Layer& layer : model.document().layers) {
        if (layer.mode == kc::LayerMode::fill)
            sidebarOf(window).rowFor(layer.id)->setShowAdvanced(true);
    }
    // A second time, to lay out the settings that have just been opened.
    flushPanels(window);
}

void objectListWithRename(KestrelcutApp& app, MainWindow& window)
{
    kc::AppModel& model = app.model();
    showDesign(app);
    kc::Document design = model.documentToEdit();
    const QUuid group = QUuid::createUuid();
    // The coaster, the rosette and the text become one group; the limits in this function keep it
    // working on a shorter design.
    for (std::size_t i = 0; i < design.items.size() && i < 3; ++i)
        design.items[i].groupID = group;
    design.setGroupName(QStringLiteral("Coaster set"), group);
    if (design.items.size() > 4)
        design.items[4].hidden = true;
    model.setDocument(design);
    // Selects the rosette, which lies inside the group, so the list shows a selected row below an
    // open group.
    model.setSelection(design.items.size() > 1 ? std::optional(design.items[1].id) : std::nullopt);
    flushPanels(window);
    kc::SidebarView& sidebar = sidebarOf(window);
    sidebar.objectList()->setOpen(group, true);
    // Opening the group changes the list of rows, so it is brought up to date before its last row
    // is asked for.
    flushPanels(window);
    const auto& rows = sidebar.objectList()->rows();
    sidebar.objectList()->startRename(rows.back());
    // Lets the name field come up before text is put into it. The new name is typed but not
    // confirmed, so the picture shows the field still open.
    QCoreApplication::processEvents();
    sidebar.objectList()->renameField()->setText(QStringLiteral("Hanging hook"));
    sidebar.ensureWidgetVisible(sidebar.objectList()->renameField());
}

void connectedMachine(KestrelcutApp& app, MainWindow& window, bool running)
{
    kc::AppModel& model = app.model();
    showDesign(app);
    // The states are set straight in the model; no port is opened and no machine answers.
    model.setConnectionState(kc::ConnectionState::connected());
    model.setZAxisMode(kc::ZAxisMode::on);
    kc::GrblStatus status;
    status.stateText = running ? QStringLiteral("Run") : QStringLiteral("Idle");
    status.machineX = 112.4;
    status.machineY = 40.5;
    model.setStatus(status);
    // Thirty moves from X10 to X39, each with its answer, fill the console so that it looks like
    // one in use.
    for (int i = 0; i < 30; ++i) {
        model.log(QStringLiteral("G1 X%1 Y40.5 S600").arg(10 + i), true);
        model.log(QStringLiteral("ok"));
    }
    if (running) {
        model.setIsBusy(true);
        // Started 100 seconds ago by the model's clock, and 3312 of 10000 is about a third done,
        // so the panel has both a time and a progress to show.
        model.setJobStarted(model.clock().now() - std::chrono::seconds(100));
        model.setJobState(kc::JobState::running(3312, 10000));
    }
    flushPanels(window);
}

QWidget* lpiPopoverWindow(KestrelcutApp&)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Compares the class name as text through Qt's meta-object, so the full name with its
        // namespaces has to match. If the class is renamed this finds nothing and the state fails.
        if (widget->isVisible() && widget->inherits("kc::PanelKit::Popover"))
            return widget;
    }
    return nullptr;
}

void importedSvg(KestrelcutApp& app, MainWindow& window)
{
    // Kept for the whole run, so the file is still there should something read it after the import
    // has been started.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("two-colours.svg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Size and view box agree, so one unit is one millimetre. The red rectangle has a stroke
        // without a fill and the two black shapes a fill without a stroke, which gives the import
        // two colours and two kinds of work to tell apart.
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='80mm' height='50mm' viewBox='0 0 80 50'>"
                   "<rect x='5' y='5' width='70' height='40' fill='none' stroke='#ff0000' stroke-width='0.2'/>"
                   "<circle cx='25' cy='25' r='12' fill='#000000'/>"
                   "<path d='M45 15 L70 15 L57 38 Z' fill='#000000'/></svg>");
        // Closed so that all bytes are on disk before the import opens the file by its path.
        file.close();
    }
    kc::SVGImport(app.model()).importSVG(path);
    flushPanels(window);
}

// --- The laser check ---

// Lets a dialog that was just asked for open and lay out.
void pumpBriefly()
{
    // Waits the full 400 ms whatever happens, as there is no single sign that a dialog has
    // finished its layout.
    QDeadlineTimer deadline(400);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The My laser sheet that is showing.
QWidget* myLaserSheet(KestrelcutApp&)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<kc::MyLaserSheet*>(widget))
            return widget;
    }
    return nullptr;
}

void openMyLaser(KestrelcutApp& app, bool adding)
{
    // Set before the sheet is shown, so it opens on the right page: the form when adding, the list
    // otherwise.
    app.model().laserCheck().setAdding(adding);
    app.model().setShowMyLaser(true);
}

// A laser that did not name itself, reporting a bed of `width` × `height` mm.
void connectUnknownLaser(kc::AppModel& model, const char* width, const char* height)
{
    // The keys are GRBL's setting numbers: 130 and 131 are the travel in X and Y, 30 the largest
    // spindle value. Profile and settings below get the same bed, so the two do not contradict
    // each other.
    model.setLaserSettings(kc::GrblSettings(QMap<QString, QString>{{"130", width}, {"131", height}, {"30", "1000"}}));
    kc::MachineProfile generic = kc::MachineProfile::genericGRBL();
    generic.workWidth = QString::fromLatin1(width).toDouble();
    generic.workHeight = QString::fromLatin1(height).toDouble();
    model.setProfile(generic);
    // Set before the connection state, so that nothing sees a connected laser that still counts as
    // recognised.
    model.setRecognised(false);
    model.setConnectionState(kc::ConnectionState::connected());
}

QByteArray cardPhotoSample()
{
    QImage image(480, 320, QImage::Format_RGB32);
    // A made-up test card: a dark strip on top, ten patches that grow lighter and a grey strip
    // below. Patch 9 starts at x = 400 with the colour (210, 155, 100).
    image.fill(QColor(0xd8, 0xb8, 0x8a));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 400, 60), QColor(0x4a, 0x34, 0x20));
    for (int i = 0; i < 10; ++i)
        painter.fillRect(QRect(40 + i * 40, 140, 30, 30), QColor(30 + i * 20, 20 + i * 15, 10 + i * 10));
    painter.fillRect(QRect(40, 210, 400, 60), QColor(0x80, 0x80, 0x80));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

void fillLaserCheck(kc::AppModel& model)
{
    // Fills the form through its state object. What the sheet shows comes from there, so callers
    // may do this before the sheet exists.
    kc::LaserCheckState& state = model.laserCheck();
    state.setFirmware(QStringLiteral("[VER:1.1h.20190825:]\n[OPT:V,15,128]"));
    state.setSettings({{"130", "410"}, {"131", "400"}, {"30", "1000"}, {"32", "1"}, {"22", "1"}});
    state.setBrand(QStringLiteral("Sculpfun"));
    state.setModelName(QStringLiteral("S9"));
    state.setWatts(QStringLiteral("5.5"));
    state.setCardLoaded(true);
    state.setBurnedCard(true);
    // The expected length is 27.3 and the length entered below is 27: close, but not equal, as a
    // measured value would be.
    state.setExpectedStrip(27.3);
    state.setLadder(QStringLiteral("66"));
    state.setStrip(QStringLiteral("27"));
    const QByteArray photo = cardPhotoSample();
    state.setPhoto(photo);
    // The preview is decoded from the same bytes, so the picture in the form and the photo that
    // would be sent agree.
    state.setPhotoPreview(QImage::fromData(photo));
    state.setName(QStringLiteral("Ada"));
    state.setEmail(QStringLiteral("ada@example.org"));
    state.setNotes(QStringLiteral("Bought in 2023, stock module."));
}

// Scrolls the showing sheet's body to its end.
void scrollSheetToEnd(KestrelcutApp& app)
{
    // The scroll bar's range is known only after the sheet has been laid out; before that its
    // maximum would be 0 and nothing would move.
    pumpBriefly();
    if (QWidget* sheet = myLaserSheet(app)) {
        if (auto* scroll = sheet->findChild<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
}

// The top-level dialog named `name`, for the states that show a sheet or an alert on its own.
std::function<QWidget*(KestrelcutApp&)> dialogNamed(const char* name)
{
    // The function keeps the pointer and not a copy of the text. The names therefore have to last
    // as long as the table of states, as string literals do.
    return [name](KestrelcutApp&) -> QWidget* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->objectName() == QLatin1String(name))
                return widget;
        return nullptr;
    };
}

// Connected to a machine that offers modules, homed, with the design on the bed.
void connectedWithDesign(KestrelcutApp& app)
{
    showDesign(app);
    kc::AppModel& model = app.model();
    model.setConnectionState(kc::ConnectionState::connected());
    model.setRecognised(true);
    model.setHomedThisSession(true);
    kc::GrblStatus idle;
    // State and text are set side by side: the one is what code compares, the other what is shown.
    idle.state = kc::GrblStatus::State::idle;
    idle.stateText = QStringLiteral("Idle");
    model.setStatus(idle);
}

// The kestrel photo alone on the bed and selected, as the photo tools see it; `change` adjusts
// the item and its layers first.
void selectedPhoto(KestrelcutApp& app, const std::function<void(kc::JobItem&, kc::Document&)>& change = {})
{
    kc::AppModel& model = app.model();
    model.setShowBurnPreview(false);
    detailedPhotoOnBed(model);
    kc::Document design = model.documentToEdit();
    // Gets the item by reference out of the same design, so a change may edit both. It must not
    // add items, since the list could move in memory and leave that reference dangling.
    if (change)
        change(design.items.front(), design);
    model.setDocument(design);
    // Selected last, once the changed document is in the model, and named as the primary item too.
    kc::Selection(model).selectItems({design.items.front().id}, design.items.front().id);
}

kc::Polyline unitCircle()
{
    // 64 points on a circle of radius 0.45 round (0.5, 0.5). Used as a photo's clip in unit
    // coordinates, it leaves 5 percent of the picture's width free at each side.
    kc::Polyline circle;
    for (int step = 0; step < 64; ++step) {
        const double angle = step * 2 * M_PI / 64;
        circle.points.push_back({0.5 + 0.45 * std::cos(angle), 0.5 + 0.45 * std::sin(angle)});
    }
    circle.closed = true;
    return circle;
}

QWidget* shownDialog(KestrelcutApp&)
{
    // Takes the first visible dialog it meets, so a state using it should have one dialog open.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QWidget* photoSectionWindow(KestrelcutApp& app)
{
    auto* host = new QWidget;
    host->setWindowTitle(QStringLiteral("Photo"));
    host->move(200, 200);
    madeViews().emplace_back(host);
    auto* column = new QVBoxLayout(host);
    column->addWidget(new kc::InspectorPhotoSection(app.model(), host));
    host->resize(300, host->sizeHint().height());
    host->show();
    // Gives the section 300 ms for its first painting, in addition to the wait that take() adds
    // for every subject.
    QDeadlineTimer painted(300);
    while (!painted.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return host;
}

// A splash over a window-sized stand-in, frozen `t` seconds in.
QWidget* splashAt(double t, double duration)
{
    auto* splash = new kc::EngraveSplash(duration, kc::Artwork::brandBackgroundColor(), kc::EngraveArt::shared());
    // Pins the animation to one moment; otherwise the picture would depend on how long the window
    // system takes to show the window. 0.3 of 2.0 seconds is 15 percent of the way, 2.0 of 2.0 the
    // end.
    splash->setElapsedOverride(t);
    splash->setWindowTitle(QStringLiteral("Kestrelcut"));
    splash->resize(MainWindow::defaultSize);
    splash->move(0, 0);
    madeViews().emplace_back(splash);
    splash->show();
    return splash;
}

QWidget* stillSplash()
{
    auto* splash = new kc::MacSplash;
    splash->setWindowTitle(QStringLiteral("Kestrelcut"));
    splash->resize(MainWindow::defaultSize);
    splash->move(0, 0);
    splash->setGlow(1);
    madeViews().emplace_back(splash);
    splash->show();
    splash->setGlow(1);
    return splash;
}

QWidget* shownSplash(KestrelcutApp&)
{
    // Both kinds of splash are kept among the made views, so the search needs neither a name nor
    // the list of windows.
    for (const auto& view : madeViews())
        if (qobject_cast<kc::EngraveSplash*>(view.get()) || qobject_cast<kc::MacSplash*>(view.get()))
            return view.get();
    return nullptr;
}

// The tour's card of `stop` on its control, as the window shows it.
void showTourCard(MainWindow& window, kc::TourStop stop)
{
    // take() does not register the start-up features, so the tour is attached to the window here.
    // That comes before the stop is set, so that there is something to react to it.
    kc::StartupFeatures::attachTour(window);
    window.model().setTourStop(stop);
}

QWidget* whatsNewSheet(KestrelcutApp&)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<kc::WhatsNewSheet*>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

const std::vector<ScreenshotState>& states()
{
    // Built on the first call and kept for the run. The pictures are taken in this order. An entry
    // holds the functions and does not run them, so making the table opens no window and touches
    // no model.
    static const std::vector<ScreenshotState> table{
        {"main-window-empty", MainWindow::defaultSize, {}},
        {"main-window-minimum", {}, {}},
        {"problem-alert", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             // The alert belongs to the main window's presentations and opens when the model gets
             // an error; the picture is taken of the window's area with the alert over it.
             app.model().setLastError(QStringLiteral(
                 "Rotary is on, so the laser can't home: the roller has no end switch. Turn Rotary off in the "
                 "Laser menu and plug the Y motor back in first."));
         }},
        {"start-card", MainWindow::defaultSize, {}},
        {"start-design-button", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) {
             if (auto* overlay = window.findChild<kc::StartOverlay*>())
                 overlay->setStarterClosed(true);
         }},
        {"banners-alarm-rotary-setup", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             // Three banners at once, so the picture shows how they stack: an alarm, the rotary
             // and the setup warnings. The second warning carries no command, the case in which
             // there is nothing to send as a remedy.
             showDesign(app);
             kc::AppModel& model = app.model();
             model.setConnectionState(kc::ConnectionState::connected());
             model.setRecognised(true);
             model.setRotaryOn(true);
             model.setAlarmMessage(QStringLiteral("ALARM:1 Hard limit triggered. Machine position is likely lost."));
             model.setSetupWarnings({{QStringLiteral("Laser mode is off ($32=0): the laser pauses at every corner "
                                                     "and burns dots."),
                                      QStringLiteral("$32=1")},
                                     {QStringLiteral("The work area is set to 0 mm in X ($130)."), std::nullopt}});
         }},
        {"banner-home", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             kc::MachineProfile profile = app.model().profile();
             // A machine that can home, is connected and has not homed yet in this session is what
             // brings the banner up; the homed flag is left as the fresh model has it.
             profile.supportsHoming = true;
             app.model().setProfile(profile);
             app.model().setConnectionState(kc::ConnectionState::connected());
             app.model().setRecognised(true);
         }},
        {"banner-connection-failed", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setConnectionState(kc::ConnectionState::failed(
                 QStringLiteral("Couldn't open /dev/ttyUSB0: permission denied. Add yourself to the dialout "
                                "group, log out and in again.")));
         }},
        {"alert-laser-on-faint-frame", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setConfirmLaserOn(kc::LaserOnRequest{QStringLiteral("Frame with a faint laser line"), {}, true});
         }},
        {"alert-laser-on-roller", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setConfirmLaserOn(
                 kc::LaserOnRequest{QStringLiteral("Check the roller is straight (faint laser line)"), {}, false});
         }},
        {"alert-disconnected", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setShowDisconnectedAlert(true);
         }},
        {"alert-not-connected", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setShowNotConnectedAlert(true);
         }},
        {"alert-clear-everything", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             // take() leaves out EditingCommands, so the confirmation is added here. It must be
             // there before clearDesign() asks for it.
             kc::EditingCommands::addClearConfirmation(window.presentations(), app.model());
             kc::ClearAndHistory(app.model()).clearDesign();
         }},
        {"alert-open-file-choice", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             // The demo design has to be on the bed first: the question is what to do with it when
             // another design is opened.
             kc::DesignFiles(app.model()).openFile(savedPlan("Coaster set.v2.laserjob"));
         }},
        {"toolbar-add-menu", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { openToolbarMenu(window, kc::ToolbarPlace::addMenu, "Art"); }},
        {"toolbar-frame-menu", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             app.model().setConnectionState(kc::ConnectionState::connected());
             openToolbarMenu(window, kc::ToolbarPlace::frame, "Faint line brightness");
         }},
        {"toolbar-delete-menu", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             openToolbarMenu(window, kc::ToolbarPlace::deleteMenu);
         }},
        {"trace-banner", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             const kc::AppModel& model = app.model();
             // Three traces of different ages, 75, 20 and 3 seconds, so the banner shows more than
             // one job and different times.
             app.model().setTraceJobs({traceJob(model, QStringLiteral("Sunflower photo"), 75),
                                       traceJob(model, QStringLiteral("Logo"), 20),
                                       traceJob(model, QStringLiteral("Fox"), 3)});
         }},
        {"laser-menu", MainWindow::defaultSize, [](KestrelcutApp&, MainWindow& window) { openMenu(window, "Laser"); }},
        {"canvas-empty-bed", MainWindow::defaultSize, {}},
        {"splash-burn-early", MainWindow::defaultSize, [](KestrelcutApp&, MainWindow&) { splashAt(0.3, 2.0); },
         shownSplash},
        {"splash-burn-done", MainWindow::defaultSize, [](KestrelcutApp&, MainWindow&) { splashAt(2.0, 2.0); },
         shownSplash},
        {"splash-reduce-motion", MainWindow::defaultSize, [](KestrelcutApp&, MainWindow&) { stillSplash(); },
         shownSplash},
        {"tour-stop-1-connect", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { showTourCard(window, kc::TourStop::connect); }},
        {"tour-stop-3-layers", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { showTourCard(window, kc::TourStop::layers); }},
        {"tour-stop-5-canvas", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { showTourCard(window, kc::TourStop::canvas); }},
        {"tour-stop-11-burn", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { showTourCard(window, kc::TourStop::burn); }},
        {"whats-new-146", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) {
             auto* sheet = new kc::WhatsNewSheet(kc::WhatsNew::current(146), {}, &window);
             // open() returns at once, so prepare can end and the picture be taken; exec() would
             // wait for the sheet to be closed.
             sheet->open();
         },
         whatsNewSheet},
        {"canvas-design", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setSheetFilter(1);
         }},
        {"canvas-photo-burn-preview", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { showPhoto(app, true); }},
        {"canvas-photo-burn-preview-zoom", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showPhoto(app, true);
             // The bed's centre lies on the photo: the dots at six times the fitted size.
             canvasOf(window).setZoom(6);
         }},
        {"canvas-photo-plain", MainWindow::defaultSize, [](KestrelcutApp& app, MainWindow&) { showPhoto(app, false); }},
        {"canvas-turned-selection", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::Document design = demoDesign();
             // The tile and the Logo share the centre (117.5, 142.5), so after the same turn the
             // Logo still sits squarely in its tile.
             design.items[3].rotation = 25;
             design.items[4].rotation = 25;
             app.model().setDocument(design);
             app.model().setSelection(design.items[3].id);
         }},
        {"canvas-multi-selection", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             const auto& items = app.model().document().items;
             // Picked from both layers, engraved and cut, which gives a selection frame round
             // items of different kinds.
             kc::Selection(app.model()).selectItems({items[0].id, items[2].id, items[3].id});
         }},
        {"canvas-zoom-300", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             kc::CanvasView& canvas = canvasOf(window);
             canvas.setZoom(3);
             canvas.setPan({300, 590});
         }},
        {"canvas-head-mark", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setConnectionState(kc::ConnectionState::connected());
             kc::GrblStatus status;
             // The mark needs a connected machine as well as a position; (50, 145) lies on the
             // rosette.
             status.machineX = 50;
             status.machineY = 145;
             app.model().setStatus(status);
         }},
        {"canvas-rotary", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             app.model().setRotaryOn(true);
             app.model().setRotaryLength(100);
             app.model().setRotaryDiameter(40);
             app.model().setConnectionState(kc::ConnectionState::connected());
             app.model().setStatus(kc::GrblStatus{});
         }},
        {"canvas-pen", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             app.model().setPenPoints(kc::PenPoints{{20, 60}, {45, 80}, {75, 70}, {100, 88}});
             kc::CanvasView& canvas = canvasOf(window);
             // The position is worked out on the bed and turned into canvas pixels by the mapping,
             // so the spot stays right if the window's size or the zoom changes.
             const QPointF hover = canvas.mapping().viewPoint({125, 72});
             // A move with no button held: the pointer hovers, so the pen's next stretch runs from
             // the last point towards it.
             QMouseEvent move(QEvent::MouseMove, hover, canvas.mapToGlobal(hover), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             QCoreApplication::sendEvent(&canvas, &move);
         }},
        {"canvas-turning", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             app.model().setSelection(app.model().document().items[3].id);
             kc::CanvasView& canvas = canvasOf(window);
             const kc::BedMapping map = canvas.mapping();
             const kc::SelectionFrame frame = *kc::SelectionFrame::of(app.model());
             QPointF knob;
             for (const kc::SelectionFrame::Handle& handle : frame.handles(map)) {
                 // The knob of the top right corner is the one the drag takes hold of.
                 if (handle.handle == kc::BoxHandle::topRight)
                     knob = *handle.knob;
             }
             const QPointF centre = map.viewPoint(frame.frame.center());
             std::vector<QPointF> path;
             for (int step = 1; step <= 8; ++step) {
                 // Eight steps of 4 degrees, 32 in all. The angle is negative and the view's y
                 // axis points down, so the turn goes anticlockwise on screen. Every point keeps
                 // the knob's distance from the centre, as a hand on the knob would.
                 const double angle = -step * 4.0 * M_PI / 180;
                 const QPointF arm = knob - centre;
                 path.push_back(centre + QPointF(arm.x() * std::cos(angle) - arm.y() * std::sin(angle),
                                                 arm.x() * std::sin(angle) + arm.y() * std::cos(angle)));
             }
             holdDrag(canvas, knob, path);
         }},
        {"design-strip-pen", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setDesignMode(true);
             app.model().setPenPoints(kc::PenPoints{{20, 60}, {45, 80}, {75, 70}});
         }},
        {"photo-bar-plain", MainWindow::defaultSize, [](KestrelcutApp& app, MainWindow&) { selectedPhoto(app); }},
        {"photo-bar-masked", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             selectedPhoto(app, [](kc::JobItem& photo, kc::Document&) {
                 // A clip on the photo itself, so the bar sees a photo that is masked already.
                 photo.clip = std::vector<kc::Polyline>{unitCircle()};
             });
         }},
        {"photo-bar-busy", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             selectedPhoto(app);
             // Just the flags of a removal in progress. No work runs behind them, so the message
             // stays put while the picture is taken.
             app.model().setRemovingBackground(true);
             app.model().setBackgroundStatus(QStringLiteral("Downloading the background remover… 42%"));
         }},
        {"photo-background-removed", MainWindow::defaultSize, backgroundRemovedPhoto},
        {"photo-bar-wide", QSize(1920, 1200), [](KestrelcutApp& app, MainWindow&) { selectedPhoto(app); }},
        {"photo-bar-docked", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             selectedPhoto(app);
             app.model().setDesignMode(true);
         }},
        // The smallest window with the canvas at its narrowest: the tools that do not fit are in the
        // More menu, shown open.
        {"photo-bar-smallest-more", QSize(),
         [](KestrelcutApp& app, MainWindow& window) {
             selectedPhoto(app);
             // Splitters share out the sizes in proportion and respect the smallest sizes of their
             // parts, so these numbers press the canvas to its narrowest and are not exact widths.
             if (auto* outer = window.findChild<QSplitter*>(QStringLiteral("outerSplit")))
                 outer->setSizes({360, 2000});
             if (auto* inner = window.findChild<QSplitter*>(QStringLiteral("innerSplit")))
                 inner->setSizes({100, 340});
             // Has the new layout done now. The bar moves its tools into the More menu during the
             // layout, and until then that button may still be hidden.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
             for (auto* bar : window.findChildren<kc::DesignBar*>())
                 if (bar->isVisible() && bar->currentRow().moreButton()->isVisible())
                     bar->currentRow().moreButton()->click();
         }},
        {"photo-adjust-threshold", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             selectedPhoto(app, [](kc::JobItem& photo, kc::Document& design) {
                 // The method belongs to the layer and not to the photo, so the photo's layer is
                 // looked up by id; the gamma is a setting of the photo itself.
                 for (kc::Layer& layer : design.layers)
                     if (layer.id == photo.layerID)
                         layer.dither = kc::DitherMethod::threshold;
                 std::get<kc::ImageContent>(photo.content).adjustments.gamma = 1.4;
             });
             // Several buttons may carry this object name, one for each bar; clicking the visible
             // one opens the panel where the picture shows it.
             for (auto* button : window.findChildren<QAbstractButton*>(QStringLiteral("adjust")))
                 if (button->isVisible())
                     button->click();
         }},
        {"crop-sheet-free", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             selectedPhoto(app);
             // Naming the photo to crop is what opens the sheet; the dialog is then found as the
             // subject.
             app.model().setCroppingPhotoID(app.model().document().items.front().id);
         },
         shownDialog},
        {"crop-sheet-square-mirrored-turned", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             selectedPhoto(app, [](kc::JobItem& photo, kc::Document&) {
                 // Mirrored, turned by 90 degrees and stretched to 150 × 100 mm, so the sheet has
                 // to cope with all three together.
                 photo.flipX = true;
                 photo.rotation = 90;
                 photo.width = 150;
             });
             app.model().setCroppingPhotoID(app.model().document().items.front().id);
             // The sheet may open a little later, and its picker is needed right here, so this
             // waits up to two seconds for it and goes on as soon as it is there.
             QDeadlineTimer opened(2000);
             while (!opened.hasExpired() && !shownDialog(app))
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
             if (QWidget* sheet = shownDialog(app))
                 if (auto* view = sheet->findChild<kc::CropPhotoView*>())
                     view->shapePicker()->setCurrentIndex(1);
         },
         shownDialog},
        {"photo-section-status", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             selectedPhoto(app);
             app.model().setRemovingBackground(true);
             app.model().setBackgroundStatus(QStringLiteral("Downloading the background remover (47 MB, once)…"));
         },
         photoSectionWindow},
        {"design-bar-hint", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             // Design mode with nothing selected, the case in which the bar has no tools to offer
             // and shows its hint.
             app.model().setDesignMode(true);
         }},
        {"design-bar-shape", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             selectNamed(app, QStringLiteral("Rosette"));
         }},
        {"point-edit-picked-nodes", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { editRosette(app, window, {1, 2, 3}); }},
        {"point-edit-segment", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { editRosette(app, window, {}, kc::SegmentRef(0, 1)); }},
        {"point-edit-rubber-band", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             // No nodes are picked beforehand, so what the band catches stands out.
             editRosette(app, window, {});
             kc::CanvasView& canvas = canvasOf(window);
             const kc::BedMapping map = canvas.mapping();
             // The rosette ends at y = 175, so the press at (32, 180) falls on the empty bed and
             // starts a band instead of moving a node. The last point (58, 158) lies inside the
             // flower.
             holdDrag(canvas, map.viewPoint({32, 180}), {map.viewPoint({40, 170}), map.viewPoint({58, 158})});
         }},
        {"point-bar-docked", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setDesignMode(true);
             // The tile is a plain rectangle with a single outline, so nodes 0 to 2 are three of
             // its corners. It has to be selected before point editing can begin on it.
             selectNamed(app, QStringLiteral("Tile"));
             kc::PointEditing(app.model()).beginPointEditing();
             app.model().setSelectedNodes({kc::NodeRef(0, 0), kc::NodeRef(0, 1), kc::NodeRef(0, 2)});
         }},
        {"design-bar-text", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             selectNamed(app, QStringLiteral("Kestrel"));
         }},
        {"design-bar-multi", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setDesignMode(true);
             const auto& items = app.model().document().items;
             kc::Selection(app.model()).selectItems({items[0].id, items[2].id, items[3].id});
         }},
        {"design-stencil-menu", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             app.model().setDesignMode(true);
             selectNamed(app, QStringLiteral("Kestrel"));
             // In design mode the docked bar is the one in use, hence false.
             kc::DesignBar* bar = designBar(window, false);
             auto* settings = bar ? bar->currentRow().findChild<kc::StencilSettings*>() : nullptr;
             // Without the stencil settings no menu opens and the picture shows the bar as it is;
             // the state does not count as failed.
             if (!settings)
                 return;
             QMenu& menu = settings->settingsMenu();
             menu.popup(settings->mapToGlobal(QPoint(0, settings->height())));
             QAction* widths = menu.actions().at(0);
             menu.setActiveAction(widths);
             // Opened by hand at the menu's right edge. popup() does not wait, so the menu and its
             // submenu are both on screen when this returns.
             widths->menu()->popup(menu.mapToGlobal(QPoint(menu.width(), 0)));
         }},
        {"fit-panel-fits", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { fitPanelAfterFit(app, window, 4); }, fitPanelWindow},
        {"fit-panel-limited", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { fitPanelAfterFit(app, window, 12); }, fitPanelWindow},
        {"open-dialog", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             // take() leaves out the file commands too. Their menu row must exist before it can be
             // triggered.
             kc::FileCommands::registerWith(app);
             app.menus().action(QString::fromLatin1(kc::MenuItems::open))->trigger();
         }},
        {"pack-popover-whole-bed", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { packingState(app, false, 12); },
         popoverWindow},
        {"pack-popover-my-material", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { packingState(app, true, 12); },
         popoverWindow},
        {"pack-popover-packing", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             // Enough letters that the run is still going when the picture is taken.
             kc::PackPiecesView* view = packingState(app, false, 4000);
             if (view)
                 view->pack();
         },
         popoverWindow},
        {"pack-popover-fitted", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::PackPiecesView* view = packingState(app, false, 12);
             if (view) {
                 view->pack();
                 // Waits for the result before the picture, in contrast to the state above, which
                 // wants to catch the run under way.
                 waitForPacking(view);
             }
         },
         popoverWindow},
        {"pack-popover-left-out", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             // Stored before the popover opens. The material is far too small for twelve letters,
             // which makes the packing report pieces it left out.
             app.model().defaults().setDouble(QStringLiteral("materialW"), 2);
             app.model().defaults().setDouble(QStringLiteral("materialH"), 2);
             kc::PackPiecesView* view = packingState(app, true, 12);
             if (view) {
                 view->pack();
                 waitForPacking(view);
             }
         },
         popoverWindow},
        {"pack-bed-before", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { letterSheet(app.model(), 40); },
         [](KestrelcutApp& app) { return bedPicture(app.model()); }},
        {"pack-bed-after", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             letterSheet(app.model(), 40);
             kc::PackPiecesView* view = openPackPopover(app.model());
             if (view) {
                 view->pack();
                 waitForPacking(view);
                 // Closes the popover. The bed is drawn afterwards from the model, so it shows the
                 // letters where the packing put them.
                 view->window()->close();
             }
         },
         [](KestrelcutApp& app) { return bedPicture(app.model()); }},
        // Designs made from designs: the bed after each command.
        {"designs-test-card-basswood", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::Artwork::registerResources();
             kc::MaterialChoice(app.model()).addTestCard(QStringLiteral("Basswood"));
         }},
        {"designs-test-card-slate", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::Artwork::registerResources();
             kc::MaterialChoice(app.model()).addTestCard(QStringLiteral("Slate"));
         }},
        {"designs-puzzle-12", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             detailedPhotoOnBed(app.model());
             kc::Puzzles(app.model()).makePuzzle(12);
         }},
        {"designs-text-on-circle", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { textOnCircle(app.model()); }},
        {"designs-text-taken-off", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             textOnCircle(app.model());
             // Puts the text on the circle and takes it off again, so the picture shows what is
             // left after the round trip and can be compared with the state before.
             kc::TextOnShape(app.model()).takeTextOffShape();
         }},
        {"designs-fit-to-material", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             kc::MaterialFit(app.model()).fitToMaterial(false, true, 100, 120, 4);
         }},
        {"designs-fill-the-bed", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::Document design;
             design.layers = kc::Document::defaultLayers();
             // A single 25 mm circle near the upper left corner, selected, since the copies are
             // made from the selection.
             design.items.push_back(item(design.layers[1].id, QStringLiteral("Tag"),
                                         kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)}, 5, 170, 25, 25));
             app.model().setDocument(design);
             app.model().setSelection(design.items[0].id);
             kc::Copies(app.model()).fillBed(4);
         }},
        {"designs-rotate-design-right", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             // A negative angle turns the design clockwise, to the right.
             kc::Copies(app.model()).rotateDesign(-90);
         }},
        {"edit-menu-rotate-design", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             // The rows for rotating are not among what take() registers; without this the Edit
             // menu would open without them.
             kc::RotationCommands::registerWith(app);
             showDesign(app);
             openMenu(window, "Edit");
         }},
        {"sheets-section-unstacked", MainWindow::defaultSize, {}, sheetsSectionWindow},
        {"sheets-section-sheet-2-shown", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             app.model().setDocument(stackedSign());
             app.model().setSheetFilter(2);
         },
         sheetsSectionWindow},
        {"sheets-section-issues", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::Document design = stackedSign();
             design.items[2].x = 140; // the star strays off the base
             design.items[3].y = 15;  // the plaque has nothing under it
             app.model().setDocument(design);
             // Asked for after the moved pieces are in the model, as the check looks at the
             // document that is set there.
             kc::StackedSheets(app.model()).checkSheets();
         },
         sheetsSectionWindow},
        {"sheets-bed-after-make-sheets", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { makeSheetsFromPhoto(app.model()); }},
        {"sheets-bed-sun-sheet-shown", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             makeSheetsFromPhoto(app.model());
             // Making the sheets works on a selection; it is cleared so that no frame lies over
             // the one sheet that is shown.
             app.model().setSelection(std::nullopt);
             app.model().setSheetFilter(2);
         }},
        {"preset-row", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { presetRow(app.model(), QStringLiteral("Slate"), false); },
         presetRowWindow},
        {"preset-row-with-delete", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { presetRow(app.model(), QStringLiteral("Walnut coasters"), true); },
         presetRowWindow},
        {"preset-popover-new-name", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::MyPresetButtons* row = presetRow(app.model(), std::nullopt, false);
             // The popover has to be open before its name field can be reached on the next line.
             row->openPopover();
             row->popover()->nameField()->setText(QStringLiteral("Walnut coasters"));
         },
         presetPopoverWindow},
        {"preset-popover-own-material", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             presetRow(app.model(), QStringLiteral("Walnut coasters"), true)->openPopover();
         },
         presetPopoverWindow},
        {"preset-popover-built-in-name", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::MyPresetButtons* row = presetRow(app.model(), QStringLiteral("Slate"), false);
             row->openPopover();
             // Types the name of a built-in material into the field, to show how the popover
             // answers to a name that is taken that way.
             row->popover()->nameField()->setText(QStringLiteral("Slate"));
         },
         presetPopoverWindow},
        {"preset-delete-confirmation", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             presetRow(app.model(), QStringLiteral("Walnut coasters"), true)->askToDelete();
         },
         presetConfirmationWindow},
        {"sidebar-layers", MainWindow::defaultSize, layeredSidebar},
        {"sidebar-lpi-popover", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             layeredSidebar(app, window);
             for (const kc::Layer& layer : app.model().document().layers) {
                 // The second condition opens the popover for the first photo layer and skips
                 // further ones, since one open popover is what the subject function looks for.
                 if (layer.mode == kc::LayerMode::image && !lpiPopoverWindow(app)) {
                     kc::LayerRow* row = sidebarOf(window).rowFor(layer.id);
                     sidebarOf(window).ensureWidgetVisible(row);
                     // Lets the scrolling take effect first, so the popover is placed beside the
                     // row's final position.
                     QCoreApplication::processEvents();
                     row->openCustomDetail();
                     row->customField()->setText(QStringLiteral("300"));
                     // setText() does not send textEdited, which Qt keeps for typing by the user.
                     // It is sent by hand so that the popover reacts to the 300 as it would to
                     // keystrokes.
                     emit row->customField()->textEdited(row->customField()->text());
                 }
             }
         },
         lpiPopoverWindow},
        {"sidebar-object-list", MainWindow::defaultSize, objectListWithRename},
        {"sidebar-svg-imported", MainWindow::defaultSize, importedSvg},
        {"inspector-two-line-text", {}, twoLineText, inspectorWindow},
        {"inspector-text-on-circle", {}, inspectedTextOnCircle, inspectorWindow},
        {"inspector-editing-points", {}, editingPoints, inspectorWindow},
        {"inspector-picture", {}, pictureSelected, inspectorWindow},
        {"inspector-whole-design", {}, wholeDesign, inspectorWindow},
        {"inspector-three-items", {}, threeItems, inspectorWindow},
        {"inspector-group", {}, oneWholeGroup, inspectorWindow},
        {"inspector-in-window", MainWindow::defaultSize, textSelected},
        {"machine-panel-disconnected", MainWindow::defaultSize, [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             app.model().log(QStringLiteral("No laser found. Plug it in and switch it on."));
             flushPanels(window);
         }},
        {"machine-panel-connected-z", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { connectedMachine(app, window, false); }},
        {"machine-panel-running", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { connectedMachine(app, window, true); }},
        {"machine-z-confirmation", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             connectedMachine(app, window, false);
             // The step of 10 is one the panel asks about before it moves, and that question is
             // the subject of the picture.
             machinePanelOf(window).focusControls()->chooseStep(10);
         }},
        {"my-laser-list-nothing-connected", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { openMyLaser(app, false); }, myLaserSheet},
        {"my-laser-list-unrecognised-lookalikes", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectUnknownLaser(app.model(), "800", "400");
             openMyLaser(app, false);
         },
         myLaserSheet},
        {"my-laser-list-sent-checks", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             // One check for each of the four outcomes: waiting, photo needed, approved and
             // declined. The declined one has a reason to show, and the one that needs a photo a
             // code.
             app.model().laserCheck().setSent(
                 {{"c4", "k4", "Sculpfun S9", std::nullopt, "waiting", std::nullopt, false},
                  {"c3", "k3", "Ortur Laser Master 3", QStringLiteral("H7Q2MX4P"), "needs_photo", std::nullopt, false},
                  {"c2", "k2", "Creality Falcon 2", std::nullopt, "approved", std::nullopt, true},
                  {"c1", "k1", "Longer Ray5", std::nullopt, "declined",
                   QStringLiteral("The photo was too blurry to read the ladder. Please send a new check."), false}});
             openMyLaser(app, false);
             // The sheet opens through the event loop, so it cannot be found before events have
             // been processed.
             pumpBriefly();
             if (QWidget* sheet = myLaserSheet(app)) {
                 auto* scroll = sheet->findChild<QScrollArea*>();
                 // The first sent check at the top, so that all four show.
                 if (auto* row = sheet->findChild<kc::SentCheckRow*>())
                     scroll->verticalScrollBar()->setValue(row->mapTo(scroll->widget(), QPoint()).y() - 12);
             }
         },
         myLaserSheet},
        {"my-laser-form-empty", MainWindow::defaultSize, [](KestrelcutApp& app, MainWindow&) { openMyLaser(app, true); },
         myLaserSheet},
        {"my-laser-form-filled", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             fillLaserCheck(app.model());
             openMyLaser(app, true);
         },
         myLaserSheet},
        {"my-laser-form-filled-end", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             fillLaserCheck(app.model());
             openMyLaser(app, true);
             scrollSheetToEnd(app);
         },
         myLaserSheet},
        {"my-laser-form-sending", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             fillLaserCheck(app.model());
             // Marks the check as on its way without sending it, so the form stays in that state
             // for the picture.
             app.model().laserCheck().setSending(true);
             openMyLaser(app, true);
             scrollSheetToEnd(app);
         },
         myLaserSheet},
        {"my-laser-form-errors", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::LaserCheckState& state = app.model().laserCheck();
             state.setReadError(QStringLiteral("Couldn’t read the laser’s settings: The laser didn’t answer in time."));
             // Two errors at once, one for reading the laser and one for sending, because they
             // appear at different places in the form; the state after the next one scrolls down
             // to the second.
             state.setSendError(kc::LaserCheckAPI::unreachableMessage);
             openMyLaser(app, true);
         },
         myLaserSheet},
        {"my-laser-form-errors-end", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::LaserCheckState& state = app.model().laserCheck();
             state.setReadError(QStringLiteral("Couldn’t read the laser’s settings: The laser didn’t answer in time."));
             state.setSendError(kc::LaserCheckAPI::unreachableMessage);
             openMyLaser(app, true);
             scrollSheetToEnd(app);
         },
         myLaserSheet},
        {"add-laser-banner", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             connectUnknownLaser(app.model(), "800", "400");
         }},
        {"add-laser-banner-pick-menu", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             connectUnknownLaser(app.model(), "800", "400");
             // The banner appears in answer to the connection, so it gets a moment before it is
             // looked for.
             pumpBriefly();
             if (auto* banner = window.findChild<kc::AddLaserBanner*>()) {
                 QToolButton* pick = banner->pickMenu();
                 pick->menu()->popup(pick->mapToGlobal(QPoint(0, pick->height())));
             }
         }},
        {"thank-you-alert", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().laserCheck().setThankYou(
                 QStringLiteral("Your Sculpfun S9 is now on Kestrelcut’s list. Thank you for helping everyone who owns one!"));
         }},
        {"pill-searching", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setConnectionState(kc::ConnectionState::searching());
         }},
        {"pill-connected-module", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { connectedWithDesign(app); }},
        {"pill-failed", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setConnectionState(kc::ConnectionState::failed(QStringLiteral("No laser found.")));
         }},
        {"pill-module-question", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             app.model().setAskLaserWatts(true);
         },
         dialogNamed("moduleQuestion")},
        {"run-buttons-running", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             // 412 of 1237 is a third of the job. The busy flag is set with it, as in the other
             // two states of the run buttons: the state says what is going on, the flag that
             // something is.
             app.model().setJobState(kc::JobState::running(412, 1237));
             app.model().setIsBusy(true);
         }},
        {"run-buttons-paused", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             app.model().setJobState(kc::JobState::paused());
             app.model().setIsBusy(true);
         }},
        {"run-buttons-framing", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             app.model().setJobState(kc::JobState::framing());
             app.model().setIsBusy(true);
         }},
        {"checklist-estimate", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             app.model().setShowStartChecklist(true);
             // The estimate is worked out after the sheet has opened, and its line stays hidden
             // until then. The loop ends as soon as the line shows; after five seconds the picture
             // is taken with or without it.
             QDeadlineTimer deadline(5000);
             while (!deadline.hasExpired()) {
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                 auto* sheet = dialogNamed("startChecklist")(app);
                 if (auto* line = sheet ? sheet->findChild<QLabel*>(QStringLiteral("estimateLine")) : nullptr;
                     line && !line->isHidden())
                     break;
             }
         },
         dialogNamed("startChecklist")},
        {"checklist-home-first", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             kc::MachineProfile profile = app.model().profile();
             profile.supportsHoming = true;
             app.model().setProfile(profile);
             // connectedWithDesign() marks the machine as homed, which has to be taken back here.
             // Together with a profile that can home, this brings up the request to home first.
             app.model().setHomedThisSession(false);
             app.model().setShowStartChecklist(true);
         },
         dialogNamed("startChecklist")},
        {"checklist-infrared", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             // The infrared module is chosen through the same value as the watts of the other
             // modules, so no separate switch is needed.
             app.model().setLaserWatts(kc::MachineProfile::infraredModule);
             app.model().setShowStartChecklist(true);
         },
         dialogNamed("startChecklist")},
        {"focus-guide-block", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::MachineProfile profile = app.model().profile();
             // A gap greater than zero leads to the guide with a block; the next state sets it to
             // 0 and gets the guide for focusing by hand.
             profile.focusGapMM = 2;
             app.model().setProfile(profile);
             app.model().setShowFocusGuide(true);
         },
         dialogNamed("focusGuide")},
        {"focus-guide-manual", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::MachineProfile profile = app.model().profile();
             profile.focusGapMM = 0;
             app.model().setProfile(profile);
             app.model().setShowFocusGuide(true);
         },
         dialogNamed("focusGuide")},
        {"focus-guide-infrared", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             app.model().setLaserWatts(kc::MachineProfile::infraredModule);
             app.model().setShowFocusGuide(true);
         },
         dialogNamed("focusGuide")},
        {"material-test-fill", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { window.setShowMaterialTest(true); },
         dialogNamed("materialTestSheet")},
        {"material-test-line", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             window.setShowMaterialTest(true);
             // The sheet is sought right after it was asked for, with no wait between. If it is
             // not up yet the cast gives null and the sheet stays on its first mode.
             if (auto* sheet = qobject_cast<kc::MaterialTestSheet*>(dialogNamed("materialTestSheet")(app)))
                 sheet->modeButton(kc::LayerMode::line)->click();
         },
         dialogNamed("materialTestSheet")},
        {"alert-infrared", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             // The value is the action to run on consent. An empty one is enough to bring up the
             // warning and does nothing if it is called.
             app.model().setConfirmInfrared([] {});
         },
         dialogNamed("infraredWarning")},
        {"aim-calibration-after-cross", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             kc::GrblStatus status = *app.model().status();
             // The numbers belong together: the mark at (100, 80) plus the offset (1.5, -0.8) is
             // the head's position (101.5, 79.2). Change one and the others have to follow. The
             // status can be dereferenced because connectedWithDesign() has set one.
             status.machineX = 101.5;
             status.machineY = 79.2;
             app.model().setStatus(status);
             app.model().setAimOffset({1.5, -0.8});
             app.model().setAimMarkAt(kc::Point2(100, 80));
             app.model().setShowAimCalibration(true);
         },
         dialogNamed("aimCalibrationSheet")},
        {"rotary-setup-too-tall", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             connectedWithDesign(app);
             kc::AppModel& model = app.model();
             model.setRotaryOn(true);
             // A roller of 25 mm is about 78.5 mm round, while the demo design reaches from y = 20
             // to 180 and so needs 160 mm. That is what makes it too tall.
             model.setRotaryDiameter(25);
             model.setShowRotarySetup(true);
         },
         dialogNamed("rotarySetupSheet")},
    };
    return table;
}

// Lets the window system catch up: the window mapped, laid out and painted, dialogs opened.
void settle(QWindow* window)
{
    QDeadlineTimer deadline(5000);
    // Ends as soon as the window is on screen. A null window has no sign to wait for and uses up
    // the five seconds.
    while (!deadline.hasExpired() && !(window && window->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Being exposed does not mean painted, so events run for another half second in any case.
    // Dialogs that were just asked for open in this time too.
    QDeadlineTimer painted(500);
    while (!painted.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool take(const ScreenshotState& state, const QDir& folder)
{
    // Declared before the application, which works on it, so that it is also destroyed after it.
    // Kept in memory, so one state leaves no preferences behind for the next.
    kc::SystemServices services = kc::SystemServices::inMemory();
    KestrelcutApp app(services, {QStringLiteral("--demo")});
    // The views register before the window is built, as in the application itself. The editing,
    // file and rotation commands are left out; the states that need them add them on their own.
    kc::CanvasViews::registerWith(app);
    kc::MainWindowViews::registerWith(app);
    kc::DesignViews::registerWith(app);
    kc::PointEditingViews::registerWith(app);
    kc::PanelViews::registerWith(app);
    kc::LaserCheckViews::registerWith(app);
    kc::MachinePanels::registerWith(app);
    kc::PhotoViews::registerWith(app);
    MainWindow& window = app.showWindow();
    window.move(0, 0);
    // A default QSize counts as empty, which is how the table asks for the smallest window.
    window.resize(state.size.isEmpty() ? window.minimumSize() : state.size);
    settle(window.windowHandle());
    if (state.prepare) {
        state.prepare(app, window);
        // Waits again, so that whatever prepare has set in motion is on screen before the subject
        // is looked for.
        settle(window.windowHandle());
    }

    QWidget* subject = state.subject ? state.subject(app) : &window;
    if (!subject) {
        std::fprintf(stderr, "%s: nothing to take\n", state.name);
        // Emptied on this way out as well: the views refer to the model of the application, which
        // goes at the end of this function.
        madeViews().clear();
        return false;
    }
    settle(subject->windowHandle());
    // With the window's frame, where it has one, in screen coordinates.
    const QRect area = subject->frameGeometry();
    // Window 0 stands for the whole screen, from which this area is cut. Dialogs and menus lying
    // over it are therefore in the picture, and whatever else covers it would be too.
    const QPixmap picture = subject->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // Not before the grab, since the subject is often one of these views; after this line it must
    // not be used any more.
    madeViews().clear();
    const QString path = folder.filePath(QString::fromLatin1(state.name) + QStringLiteral(".png"));
    if (!picture.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%d × %d)\n", qPrintable(path), area.width(), area.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    kc::applyApplicationIdentity();
    kc::Icons::installFallbackTheme();
    // The states open and close one window after another; closing the last one must not ask the
    // application to quit halfway through the table.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    // The first argument is the program's own name, so two are the least that include a folder.
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: kestrelcut-screenshots <folder> [name prefix…]\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(folder.path()));
        return 1;
    }
    bool allTaken = true;
    // Names after the folder pick the states whose names begin with one of them.
    const QStringList prefixes = arguments.mid(2);
    for (const ScreenshotState& state : states()) {
        const QString name = QString::fromLatin1(state.name);
        // Without prefixes every state is taken. With "pack-bed" it is pack-bed-before and
        // pack-bed-after.
        if (!prefixes.isEmpty() && std::none_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return name.startsWith(p); }))
            continue;
        // take() stands on the left so that it runs even after an earlier failure; the other way
        // round the first failure would end the picture-taking.
        allTaken = take(state, folder) && allTaken;
    }
    return allTaken ? 0 : 1;
}
