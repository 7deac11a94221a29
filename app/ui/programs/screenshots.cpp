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
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextOnShape.h"
#include "app/model/editing/StackedSheets.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/shell/EmptyCanvas.h"
#include "app/ui/shell/PresentationHost.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/canvas/ZoomBar.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/editing/DesignViews.h"
#include "app/ui/editing/FitToMaterialPanel.h"
#include "app/ui/editing/StencilControls.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/editing/PackPiecesButton.h"
#include "app/ui/editing/PackPiecesView.h"
#include "app/ui/editing/RotationCommands.h"
#include "app/ui/editing/SheetsSection.h"
#include "app/model/lasers/MyMaterials.h"
#include "app/ui/lasers/MyPresetButtons.h"
#include "app/ui/lasers/SaveMyPresetPopover.h"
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
#include "app/model/startup/WhatsNew.h"
#include "app/ui/startup/EngraveSplash.h"
#include "app/ui/startup/StartupFeatures.h"
#include "app/ui/startup/TourPopover.h"
#include "app/ui/startup/WhatsNewSheet.h"
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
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
    const char* name;
    QSize size; // empty: the smallest the window allows
    std::function<void(KestrelcutApp&, MainWindow&)> prepare;
    std::function<QWidget*(KestrelcutApp&)> subject = {};
};

// Views made for one state, gone before the next.
std::vector<std::unique_ptr<QWidget>>& madeViews()
{
    static std::vector<std::unique_ptr<QWidget>> views;
    return views;
}

// A sheet of letters scattered over a 400 × 400 mm bed, each a text item of its own.
void letterSheet(kc::AppModel& model, int count)
{
    kc::MachineProfile profile = model.profile();
    profile.workWidth = 400;
    profile.workHeight = 400;
    model.setProfile(profile);
    kc::Document design = model.document();
    const QString letters = QStringLiteral("KESTRELCUTPACKSLETTERS");
    for (int i = 0; i < count; ++i) {
        kc::JobItem item;
        item.id = QUuid::createUuid();
        item.name = letters.mid(i % letters.size(), 1);
        item.layerID = design.layers.front().id;
        item.content = kc::TextContent{item.name, QStringLiteral("Helvetica-Bold")};
        const double size = 20 + (i * 7) % 25;
        item.width = size * 0.8;
        item.height = size;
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
    const double scale = 1.6;
    const kc::MachineProfile& profile = model.profile();
    QPixmap picture(int(profile.workWidth * scale) + 20, int(profile.workHeight * scale) + 20);
    picture.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(10, 10 + profile.workHeight * scale);
    painter.scale(scale, -scale);
    painter.fillRect(QRectF(0, 0, profile.workWidth, profile.workHeight), Qt::white);
    painter.setPen(QPen(QColor(0x20, 0x50, 0xa0), 0));
    painter.setBrush(QColor(0x20, 0x50, 0xa0, 60));
    for (const kc::JobItem& item : model.document().items) {
        QPainterPath path;
        for (const kc::Polyline& outline : kc::GCodeGenerator::paths(item)) {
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
    painter.end();
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setWindowTitle(QStringLiteral("Bed"));
    madeViews().emplace_back(label);
    label->move(0, 0);
    label->show();
    return label;
}

// The packing popover opened from its button in a small window of its own.
kc::PackPiecesView* openPackPopover(kc::AppModel& model)
{
    auto* host = new QWidget;
    host->resize(420, 120);
    host->move(400, 200);
    madeViews().emplace_back(host);
    auto* button = new kc::PackPiecesButton(model, QStringLiteral("Pack the pieces…"), false, host);
    button->move(240, 40);
    host->show();
    button->click();
    return button->popover();
}

void waitForPacking(kc::PackPiecesView* view)
{
    QDeadlineTimer deadline(60000);
    while (view && view->working() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

QWidget* popoverWindow(KestrelcutApp&)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowFlags().testFlag(Qt::Popup) && widget->findChild<kc::PackPiecesView*>())
            return widget;
    }
    return nullptr;
}

kc::PackPiecesView* packingState(KestrelcutApp& app, bool intoMaterial, int letters)
{
    app.model().defaults().setBool(QStringLiteral("packIntoMaterial"), intoMaterial);
    letterSheet(app.model(), letters);
    return openPackPopover(app.model());
}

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

// A shaded photo on the Photo layer (Stucki at 0.1 mm) of the 150 × 200 mm bed, as a user adds
// one; with previews on, the picture is taken once its preview is drawn.
void showPhoto(KestrelcutApp& app, bool previews)
{
    kc::AppModel& model = app.model();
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
    QDeadlineTimer deadline(20000);
    while (previews && model.burnPreviews().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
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

// Opens a toolbar button's menu (and, when given, one of its submenus) without waiting in it.
void openToolbarMenu(MainWindow& window, kc::ToolbarPlace place, const char* submenu = nullptr)
{
    auto* button = qobject_cast<QToolButton*>(window.toolbar().item(place));
    if (!button || !button->menu())
        return;
    QMenu* menu = button->menu();
    if (place == kc::ToolbarPlace::addMenu)
        kc::MainToolbar::fillAddMenu(*menu, window);
    // A button at the trailing end opens its menu leftwards, as it would at the screen's edge.
    const bool trailing = button->mapTo(&window, QPoint(button->width(), 0)).x() > window.width() / 2;
    const int left = trailing ? button->width() - menu->sizeHint().width() : 0;
    menu->popup(button->mapToGlobal(QPoint(left, button->height())));
    if (!submenu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == QLatin1String(submenu)) {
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
    static QTemporaryDir folder;
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    const QString path = folder.filePath(QString::fromUtf8(name));
    kc::DocumentFile::save(design, path);
    return QUrl::fromLocalFile(path);
}

kc::TraceJob traceJob(const kc::AppModel& model, const QString& name, int secondsAgo)
{
    return kc::TraceJob{QUuid::createUuid(), name, model.clock().now() - std::chrono::seconds(secondsAgo)};
}

// The design with one of its items selected, by name.
void selectNamed(KestrelcutApp& app, const QString& name)
{
    for (const kc::JobItem& made : app.model().document().items) {
        if (made.name == name)
            app.model().setSelection(made.id);
    }
}

kc::DesignBar* designBar(MainWindow& window, bool floating)
{
    for (kc::DesignBar* bar : window.findChildren<kc::DesignBar*>()) {
        if (bar->floating() == floating)
            return bar;
    }
    return nullptr;
}

// The fit form opened from the zoom bar, after a fit to `side` × `side` material.
void fitPanelAfterFit(KestrelcutApp& app, MainWindow& window, double side)
{
    showDesign(app);
    app.model().defaults().setDouble(QStringLiteral("materialW"), side);
    app.model().defaults().setDouble(QStringLiteral("materialH"), side);
    kc::ZoomBar& zoomBar = canvasOf(window).zoomBar();
    zoomBar.showFitPanel();
    if (kc::FitToMaterialPanel* panel = zoomBar.fitPanel())
        panel->fit();
}

QWidget* fitPanelWindow(KestrelcutApp&)
{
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
    design.items.push_back(item(design.layers[2].id, QStringLiteral("Kestrel"),
                                kc::ImageContent{detailed.readAll(), {}}, 25, 50, 100, 100));
    model.setDocument(design);
}

// A line of text and a 60 mm circle, both selected, with the text put on the circle.
void textOnCircle(kc::AppModel& model)
{
    kc::AddCommands(model).addText(QStringLiteral("KESTREL"), 20, 20);
    kc::Document design = model.document();
    kc::JobItem circle = item(design.layers[1].id, QStringLiteral("Circle"),
                              kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)}, 45, 70, 60, 60);
    design.items.push_back(circle);
    model.setDocument(design);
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
    std::vector<kc::Polyline> star{kc::Polyline{{}, true}};
    for (int corner = 0; corner < 10; ++corner) {
        const double angle = M_PI / 2 + corner * M_PI / 5;
        const double radius = corner % 2 == 0 ? 0.5 : 0.22;
        star[0].points.push_back({0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle)});
    }
    const auto onSheet = [](kc::JobItem made, int sheet) {
        made.sheet = sheet;
        return made;
    };
    const auto circle = kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)};
    design.items.push_back(onSheet(item(cut, QStringLiteral("Base"), circle, 20, 60, 110, 110), 1));
    design.items.push_back(onSheet(item(cut, QStringLiteral("Ring"), circle, 35, 75, 80, 80), 2));
    design.items.push_back(onSheet(item(cut, QStringLiteral("Star"), kc::ShapeContent{star}, 50, 90, 50, 50), 2));
    design.items.push_back(
        onSheet(item(cut, QStringLiteral("Plaque"), kc::ShapeContent{kc::Shapes::rectangle(1, 1)}, 55, 105, 40, 20), 3));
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
    painter.drawEllipse(QPointF(300, 80), 45, 45);
    painter.setBrush(QColor(0x4c, 0x8a, 0x3c));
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
    design.items.push_back(item(photo, QStringLiteral("Landscape"), kc::ImageContent{landscapePhoto(), {}}, 15, 40, 120, 90));
    design.items.push_back(
        item(cut, QStringLiteral("Sun"), kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)}, 88, 89, 34, 34));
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
    model.setLaserWatts(10);
    kc::Document design = model.document();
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
    menu->addItem(material.value_or(QStringLiteral("Choose a material")));
    column->addWidget(menu);
    auto* row = new kc::MyPresetButtons(model, host);
    column->addWidget(row);
    column->addStretch(1);
    host->show();
    return row;
}

kc::MyPresetButtons* shownPresetRow()
{
    for (const auto& view : madeViews()) {
        if (auto* row = view->findChild<kc::MyPresetButtons*>())
            return row;
    }
    return nullptr;
}

QWidget* presetRowWindow(KestrelcutApp&)
{
    kc::MyPresetButtons* row = shownPresetRow();
    return row ? row->window() : nullptr;
}

QWidget* presetPopoverWindow(KestrelcutApp&)
{
    kc::MyPresetButtons* row = shownPresetRow();
    return row ? row->popup() : nullptr;
}

QWidget* presetConfirmationWindow(KestrelcutApp&)
{
    kc::MyPresetButtons* row = shownPresetRow();
    return row ? row->deleteConfirmation() : nullptr;
}

// A splash over a window-sized stand-in, frozen `t` seconds in.
QWidget* splashAt(double t, double duration)
{
    auto* splash = new kc::EngraveSplash(duration, kc::Artwork::brandBackgroundColor(), kc::EngraveArt::shared());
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
    for (const auto& view : madeViews())
        if (qobject_cast<kc::EngraveSplash*>(view.get()) || qobject_cast<kc::MacSplash*>(view.get()))
            return view.get();
    return nullptr;
}

// The tour's card of `stop` on its control, as the window shows it.
void showTourCard(MainWindow& window, kc::TourStop stop)
{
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
    static const std::vector<ScreenshotState> table{
        {"main-window-empty", MainWindow::defaultSize, {}},
        {"main-window-minimum", {}, {}},
        {"problem-alert", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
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
             kc::EditingCommands::addClearConfirmation(window.presentations(), app.model());
             kc::ClearAndHistory(app.model()).clearDesign();
         }},
        {"alert-open-file-choice", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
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
        {"tour-stop-5-canvas", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { showTourCard(window, kc::TourStop::canvas); }},
        {"tour-stop-11-burn", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) { showTourCard(window, kc::TourStop::burn); }},
        {"whats-new-146", MainWindow::defaultSize,
         [](KestrelcutApp&, MainWindow& window) {
             auto* sheet = new kc::WhatsNewSheet(kc::WhatsNew::current(146), {}, &window);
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
        {"design-strip-pen", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setDesignMode(true);
             app.model().setPenPoints(kc::PenPoints{{20, 60}, {45, 80}, {75, 70}});
         }},
        {"design-bar-hint", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             app.model().setDesignMode(true);
         }},
        {"design-bar-shape", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             selectNamed(app, QStringLiteral("Rosette"));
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
             kc::DesignBar* bar = designBar(window, false);
             auto* settings = bar ? bar->currentRow().findChild<kc::StencilSettings*>() : nullptr;
             if (!settings)
                 return;
             QMenu& menu = settings->settingsMenu();
             menu.popup(settings->mapToGlobal(QPoint(0, settings->height())));
             QAction* widths = menu.actions().at(0);
             menu.setActiveAction(widths);
             widths->menu()->popup(menu.mapToGlobal(QPoint(menu.width(), 0)));
         }},
        {"fit-panel-fits", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { fitPanelAfterFit(app, window, 4); }, fitPanelWindow},
        {"fit-panel-limited", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) { fitPanelAfterFit(app, window, 12); }, fitPanelWindow},
        {"open-dialog", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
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
                 waitForPacking(view);
             }
         },
         popoverWindow},
        {"pack-popover-left-out", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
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
             design.items.push_back(item(design.layers[1].id, QStringLiteral("Tag"),
                                         kc::ShapeContent{kc::Shapes::ellipse(1, 1, 96)}, 5, 170, 25, 25));
             app.model().setDocument(design);
             app.model().setSelection(design.items[0].id);
             kc::Copies(app.model()).fillBed(4);
         }},
        {"designs-rotate-design-right", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             showDesign(app);
             kc::Copies(app.model()).rotateDesign(-90);
         }},
        {"edit-menu-rotate-design", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow& window) {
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
             kc::StackedSheets(app.model()).checkSheets();
         },
         sheetsSectionWindow},
        {"sheets-bed-after-make-sheets", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) { makeSheetsFromPhoto(app.model()); }},
        {"sheets-bed-sun-sheet-shown", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             makeSheetsFromPhoto(app.model());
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
             row->popover()->nameField()->setText(QStringLiteral("Slate"));
         },
         presetPopoverWindow},
        {"preset-delete-confirmation", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             presetRow(app.model(), QStringLiteral("Walnut coasters"), true)->askToDelete();
         },
         presetConfirmationWindow},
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
    kc::MainWindowViews::registerWith(app);
    kc::DesignViews::registerWith(app);
    MainWindow& window = app.showWindow();
    window.move(0, 0);
    window.resize(state.size.isEmpty() ? window.minimumSize() : state.size);
    settle(window.windowHandle());
    if (state.prepare) {
        state.prepare(app, window);
        settle(window.windowHandle());
    }

    QWidget* subject = state.subject ? state.subject(app) : &window;
    if (!subject) {
        std::fprintf(stderr, "%s: nothing to take\n", state.name);
        madeViews().clear();
        return false;
    }
    settle(subject->windowHandle());
    const QRect area = subject->frameGeometry();
    const QPixmap picture = subject->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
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
