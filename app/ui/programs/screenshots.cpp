// Renders named states of the window to PNG files, for people to look at. Run under a virtual
// X server (`make screenshots`): each state gets a fresh application on preferences that start
// empty, and the picture is taken from the screen, so dialogs over the window are in it.
#include "LaserCore/document/Shapes.h"
#include "app/model/canvas/SelectionFrame.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/shell/ApplicationIdentity.h"
#include "app/ui/shell/Artwork.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/SystemServices.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using kc::KestrelcutApp;
using kc::MainWindow;

// One picture: its file name, the window's size and what is set up before it is taken.
struct ScreenshotState {
    const char* name;
    QSize size; // empty: the smallest the window allows
    std::function<void(KestrelcutApp&, MainWindow&)> prepare;
};

void openMenu(MainWindow& window, const char* title)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (action->menu() && action->menu()->title().remove(QLatin1Char('&')) == QLatin1String(title))
            window.menuBar()->setActiveAction(action);
    }
}

kc::CanvasView& canvasOf(MainWindow& window)
{
    return *window.findChild<kc::CanvasView*>();
}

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
    kc::Layer score = design.layers[1];
    score.id = QUuid::createUuid();
    score.name = QStringLiteral("Score");
    score.enabled = false;
    design.layers.push_back(score);
    const QUuid engrave = design.layers[0].id, cut = design.layers[1].id, photo = design.layers[2].id;

    const auto text = [](const char* words) { return kc::TextContent{QString::fromUtf8(words), QStringLiteral("Helvetica-Bold")}; };
    const auto circle = kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)};
    const auto square = kc::ShapeContent{kc::Shapes::rectangle(1, 1)};
    std::vector<kc::Polyline> rosette;
    for (int petal = 0; petal < 6; ++petal) {
        kc::Polyline outline;
        outline.closed = true;
        for (int step = 0; step < 24; ++step) {
            const double t = step * 2 * M_PI / 24;
            const double turn = petal * M_PI / 3;
            const double px = 0.5 + 0.25 * std::cos(turn) + 0.22 * std::cos(t);
            const double py = 0.5 + 0.25 * std::sin(turn) + 0.22 * std::sin(t);
            outline.points.push_back({px, py});
        }
        rosette.push_back(outline);
    }

    design.items.push_back(item(cut, QStringLiteral("Coaster"), circle, 15, 110, 70, 70));
    design.items.push_back(item(engrave, QStringLiteral("Rosette"), kc::ShapeContent{rosette}, 30, 135, 40, 40));
    design.items.push_back(item(engrave, QStringLiteral("Kestrel"), text("Kestrel"), 27, 117, 46, 11));
    design.items.push_back(item(cut, QStringLiteral("Tile"), square, 95, 120, 45, 45));
    QFile logo(kc::Artwork::logoPath);
    kc::Artwork::registerResources();
    logo.open(QIODevice::ReadOnly);
    design.items.push_back(item(photo, QStringLiteral("Logo"), kc::ImageContent{logo.readAll(), {}}, 97, 122, 41, 41));
    design.items.push_back(item(score.id, QStringLiteral("Fold line"), kc::ShapeContent{{kc::Polyline{{{0, 0}, {1, 0}}, false}}},
                                15, 95, 125, 0.01));
    design.items.push_back(item(cut, QStringLiteral("Tag"), square, 20, 20, 50, 30));
    design.items.push_back(item(engrave, QStringLiteral("Tag text"), text("Sheet 2"), 25, 29, 40, 10));
    for (std::size_t index = 0; index < design.items.size(); ++index)
        design.items[index].sheet = index < 6 ? 1 : 2;
    return design;
}

// A press on the canvas, moves through `path` without a release: the drag is on screen.
void holdDrag(kc::CanvasView& canvas, QPointF from, const std::vector<QPointF>& path)
{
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

const std::vector<ScreenshotState>& states()
{
    static const std::vector<ScreenshotState> table{
        {"main-window-empty", MainWindow::defaultSize, {}},
        {"main-window-minimum", {}, {}},
        {"problem-alert", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             app.model().setLastError(QStringLiteral(
                 "Rotary is on, so the laser can't home: the roller has no end switch. Turn Rotary off in the "
                 "Laser menu and plug the Y motor back in first."));
         }},
        {"laser-menu", MainWindow::defaultSize, [](KestrelcutApp&, MainWindow& window) { openMenu(window, "Laser"); }},
        {"canvas-empty-bed", MainWindow::defaultSize, {}},
        {"canvas-design", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setSheetFilter(1);
         }},
        {"canvas-turned-selection", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::Document design = demoDesign();
             design.items[3].rotation = 25;
             design.items[4].rotation = 25;
             app.model().setDocument(design);
             app.model().setSelection(design.items[3].id);
         }},
        {"canvas-multi-selection", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             const auto& items = app.model().document().items;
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
             status.machineX = 50;
             status.machineY = 145;
             app.model().setStatus(status);
         }},
        {"canvas-pen", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
             showDesign(app);
             app.model().setPenPoints(kc::PenPoints{{20, 60}, {45, 80}, {75, 70}, {100, 88}});
             kc::CanvasView& canvas = canvasOf(window);
             const QPointF hover = canvas.mapping().viewPoint({125, 72});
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
                 if (handle.handle == kc::BoxHandle::topRight)
                     knob = *handle.knob;
             }
             const QPointF centre = map.viewPoint(frame.frame.center());
             std::vector<QPointF> path;
             for (int step = 1; step <= 8; ++step) {
                 const double angle = -step * 4.0 * M_PI / 180;
                 const QPointF arm = knob - centre;
                 path.push_back(centre + QPointF(arm.x() * std::cos(angle) - arm.y() * std::sin(angle),
                                                 arm.x() * std::sin(angle) + arm.y() * std::cos(angle)));
             }
             holdDrag(canvas, knob, path);
         }},
    };
    return table;
}

// Lets the window system catch up: the window mapped, laid out and painted, dialogs opened.
void settle(QWindow* window)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && !(window && window->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QDeadlineTimer painted(500);
    while (!painted.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool take(const ScreenshotState& state, const QDir& folder)
{
    kc::SystemServices services = kc::SystemServices::inMemory();
    KestrelcutApp app(services, {QStringLiteral("--demo")});
    kc::CanvasViews::registerWith(app);
    MainWindow& window = app.showWindow();
    window.move(0, 0);
    window.resize(state.size.isEmpty() ? window.minimumSize() : state.size);
    settle(window.windowHandle());
    if (state.prepare) {
        state.prepare(app, window);
        settle(window.windowHandle());
    }

    const QRect area = window.frameGeometry();
    const QPixmap picture = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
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
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: kestrelcut-screenshots <folder>\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(folder.path()));
        return 1;
    }
    bool allTaken = true;
    for (const ScreenshotState& state : states())
        allTaken = take(state, folder) && allTaken;
    return allTaken ? 0 : 1;
}
