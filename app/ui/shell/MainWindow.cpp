#include "app/ui/shell/MainWindow.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/UnsavedWork.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainToolbar.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/PresentationHost.h"
#include "app/ui/shell/ProblemAlert.h"
#include "app/ui/shell/TextFields.h"
#include "app/ui/shell/WindowPresentations.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace kc {

namespace {

using Slot = MainWindow::Slot;

// Widths of the side panes: minimum, ideal (the first width), maximum.
struct PaneWidths {
    int minimum;
    int ideal;
    int maximum;
};
constexpr PaneWidths sidebarWidths{280, 300, 360};
constexpr PaneWidths inspectorWidths{260, 280, 340};
constexpr int canvasAreaMinimumWidth = 500;
// The machine panel's height while no panel fills it.
constexpr int emptyMachinePanelHeight = 220;

QPointer<MainWindow>& openWindow()
{
    static QPointer<MainWindow> window;
    return window;
}

// The canvas area takes files dropped on it and hands them, one at a time and in order, to the
// application's file opener. Without an opener the drop is refused from the start.
class DropArea final : public QWidget {
public:
    DropArea(KestrelcutApp& app, QWidget* parent)
        : QWidget(parent)
        , app_(app)
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (app_.opensFiles() && event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QList<QUrl> urls = event->mimeData()->urls();
        if (!app_.opensFiles() || urls.isEmpty())
            return;
        event->acceptProposedAction();
        app_.openFiles(urls);
    }

private:
    KestrelcutApp& app_;
};

QWidget* emptyLayoutHolder(QWidget* parent, const QString& name)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

const char* slotName(Slot slot)
{
    switch (slot) {
    case Slot::sidebar: return "sidebar";
    case Slot::banners: return "banners";
    case Slot::designBar: return "designBar";
    case Slot::toolStrip: return "toolStrip";
    case Slot::canvas: return "canvas";
    case Slot::floatingDesignBar: return "floatingDesignBar";
    case Slot::traceProgress: return "traceProgress";
    case Slot::startOverlay: return "startOverlay";
    case Slot::inspector: return "inspector";
    case Slot::machinePanel: return "machinePanel";
    case Slot::splash: return "splash";
    }
    return "";
}

// Overlays stay out of the way (hidden) until a view fills them.
bool isOverlay(Slot slot)
{
    return slot == Slot::floatingDesignBar || slot == Slot::traceProgress || slot == Slot::startOverlay
        || slot == Slot::splash;
}

// An overlay's pane shows exactly while its view does, so that an overlay with nothing to show
// (no trace running, a full bed) leaves no empty pane over the canvas to catch the mouse.
class OverlayFollower final : public QObject {
public:
    OverlayFollower(QWidget& pane, QObject* parent)
        : QObject(parent)
        , pane_(&pane)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (pane_ && event->type() == QEvent::ShowToParent)
            pane_->show();
        else if (pane_ && event->type() == QEvent::HideToParent)
            pane_->hide();
        return false;
    }

private:
    QPointer<QWidget> pane_;
};

} // namespace

MainWindow::MainWindow(KestrelcutApp& app)
    : app_(app)
    , model_(app.model())
{
    setObjectName(QStringLiteral("main"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A screen too small for the whole content shows part of it with scroll bars, rather than
    // a window whose edge lies off the screen.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("contentScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    content_ = buildContent();
    content_->setMinimumSize(minimumContentSize);
    scroller->setWidget(content_);
    setCentralWidget(scroller);
    fillMenus();
    connect(&app_.menus(), &MenuRegistry::rowsChanged, this, &MainWindow::fillMenus);

    toolbar_ = new MainToolbar(*this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    fitToScreen();

    showDesignName();
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        using Field = AppModel::Field;
        if (field == Field::fileURL || field == Field::designRevision || field == Field::savedRevision
            || field == Field::document)
            showDesignName();
    });

    presentations_ = new PresentationHost(model_, *this);
    attachPresentations();
    fillSlots();
}

void MainWindow::attachPresentations()
{
    const auto attach = [this](WindowSheet sheet) {
        if (const auto* attacher = app_.sheet(sheet))
            (*attacher)(*this);
    };
    // In this order, so that of two dialogs raised together the later one is in front (the
    // "Problem" alert stays in front of them all).
    attach(WindowSheet::startChecklist);
    attach(WindowSheet::cropPhoto);
    attach(WindowSheet::materialTest);
    WindowPresentations::addLaserOnConfirmation(*presentations_, model_);
    attach(WindowSheet::infraredWarning);
    attach(WindowSheet::myLaserHooks);
    attach(WindowSheet::rotarySetup);
    attach(WindowSheet::aimCalibration);
    attach(WindowSheet::focusGuide);
    addProblemAlert(*presentations_, model_);
    WindowPresentations::addOpenFileChoice(*presentations_, model_);
    WindowPresentations::addConnectionAlerts(*presentations_, model_);
}

void MainWindow::setTourAnchor(TourStop stop, QWidget* control)
{
    tourAnchors_.insert(stop, control);
}

QWidget* MainWindow::tourAnchor(TourStop stop) const
{
    return tourAnchors_.value(stop);
}

void MainWindow::setShowMaterialTest(bool show)
{
    if (show == showMaterialTest_)
        return;
    showMaterialTest_ = show;
    emit showMaterialTestChanged(show);
    presentations_->refresh();
}

MainWindow::~MainWindow() = default;

namespace {

// The frame the desktop puts around a window, as far as it is known by now.
QMargins frameOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

} // namespace

void MainWindow::fitToScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    fittedFrame_ = frameOf(*this);
    const QSize room = available.size()
        - QSize(fittedFrame_.left() + fittedFrame_.right(), fittedFrame_.top() + fittedFrame_.bottom());

    const int chrome = menuBar()->sizeHint().height() + (toolbar_ ? toolbar_->sizeHint().height() : 0);
    const QSize whole(minimumContentSize.width(), minimumContentSize.height() + chrome);
    setMinimumSize(whole.boundedTo(room));
    resize(defaultSize.boundedTo(room).expandedTo(minimumSize()));

    const QRect placed = frameGeometry();
    if (!available.contains(placed)) {
        const int x = std::clamp(placed.x(), available.left(), std::max(available.left(), available.right() + 1 - placed.width()));
        const int y = std::clamp(placed.y(), available.top(), std::max(available.top(), available.bottom() + 1 - placed.height()));
        move(x, y);
    }
}

// On X11 the window manager frames the window only after it is shown, so the fit at the first
// show counted no frame, and the frame (a title bar above, a border below) pushes the window's
// bottom edge off the screen. The window fits itself again, frame included, when it first sees
// its frame. From then on its size and place are the user's.
void MainWindow::fitToFrame()
{
    if (fittedToFrame_ || !isVisible() || windowState() != Qt::WindowNoState)
        return;
    const QMargins frame = frameOf(*this);
    if (frame.isNull())
        return;
    fittedToFrame_ = true;
    if (QWindow* handle = windowHandle())
        handle->removeEventFilter(this);
    if (frame != fittedFrame_)
        fitToScreen();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The frame's arrival comes with no event of its own: it is read again whenever the window
    // is moved, resized or exposed.
    if (watched == windowHandle()
        && (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, &MainWindow::fitToFrame, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showDesignName()
{
    // Qt reads "[*]" in a title as the place of the changed mark; a file's own stays as it is.
    QString name = UnsavedWork::designName(model_);
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + QStringLiteral("[*] — Kestrelcut"));
    setWindowModified(UnsavedWork::showsChanged(model_));
}

MainWindow* MainWindow::current()
{
    MainWindow* window = openWindow();
    return window && window->isVisible() ? window : nullptr;
}

QWidget* MainWindow::pane(Slot slot, QWidget* parent)
{
    QWidget* holder = emptyLayoutHolder(parent, QString::fromLatin1(slotName(slot)));
    slots_.insert(slot, holder);
    if (isOverlay(slot))
        holder->hide();
    return holder;
}

QWidget* MainWindow::buildContent()
{
    auto* content = new QWidget(this);
    auto* stack = new QGridLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);

    auto* split = new QSplitter(Qt::Horizontal, content);
    split->setObjectName(QStringLiteral("outerSplit"));
    split->setChildrenCollapsible(false);

    QWidget* sidebar = pane(Slot::sidebar, split);
    sidebar->setMinimumWidth(sidebarWidths.minimum);
    sidebar->setMaximumWidth(sidebarWidths.maximum);
    split->addWidget(sidebar);

    auto* right = new QWidget(split);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pane(Slot::banners, right));
    column->addWidget(pane(Slot::designBar, right));

    auto* work = new QSplitter(Qt::Horizontal, right);
    work->setObjectName(QStringLiteral("innerSplit"));
    work->setChildrenCollapsible(false);
    work->addWidget(buildCanvasArea());
    QWidget* inspector = pane(Slot::inspector, work);
    inspector->setMinimumWidth(inspectorWidths.minimum);
    inspector->setMaximumWidth(inspectorWidths.maximum);
    work->addWidget(inspector);
    work->setStretchFactor(0, 1);
    work->setStretchFactor(1, 0);
    work->setSizes({defaultSize.width(), inspectorWidths.ideal});
    column->addWidget(work, 1);

    auto* divider = new QFrame(right);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    QWidget* machinePanel = pane(Slot::machinePanel, right);
    machinePanel->setMinimumHeight(emptyMachinePanelHeight);
    column->addWidget(machinePanel);

    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({sidebarWidths.ideal, defaultSize.width()});

    stack->addWidget(split, 0, 0);
    stack->addWidget(pane(Slot::splash, content), 0, 0);
    return content;
}

QWidget* MainWindow::buildCanvasArea()
{
    auto* area = new DropArea(app_, this);
    area->setObjectName(QStringLiteral("canvasArea"));
    area->setMinimumWidth(canvasAreaMinimumWidth);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);

    auto* strip = new QWidget(area);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(pane(Slot::toolStrip, strip));
    QWidget* canvas = pane(Slot::canvas, strip);
    canvas->setAutoFillBackground(true);
    canvas->setBackgroundRole(QPalette::Base);
    row->addWidget(canvas, 1);
    stack->addWidget(strip, 0, 0);

    QWidget* floating = pane(Slot::floatingDesignBar, area);
    floating->layout()->setContentsMargins(8, 8, 8, 8);
    stack->addWidget(floating, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    QWidget* trace = pane(Slot::traceProgress, area);
    trace->layout()->setContentsMargins(12, 12, 12, 12);
    stack->addWidget(trace, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    stack->addWidget(pane(Slot::startOverlay, area), 0, 0, Qt::AlignCenter);
    return area;
}

void MainWindow::fillSlots()
{
    for (auto slot = slots_.cbegin(); slot != slots_.cend(); ++slot) {
        const auto* make = app_.view(slot.key());
        if (!make)
            continue;
        QWidget* holder = slot.value();
        QWidget* view = (*make)(*this);
        if (!view)
            continue;
        view->setParent(holder);
        holder->layout()->addWidget(view);
        if (slot.key() == Slot::machinePanel)
            holder->setMinimumHeight(0);
        if (isOverlay(slot.key())) {
            // A view hidden before it came here (no splash with "--demo", no start card over a
            // design) sent its hiding before the follower listened: its pane starts hidden too.
            holder->setVisible(!view->isHidden());
            holder->raise();
            view->installEventFilter(new OverlayFollower(*holder, view));
        } else {
            holder->show();
        }
    }
}

void MainWindow::fillMenus()
{
    app_.menus().fillMenuBar(*menuBar());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    openWindow() = this;
    if (shown_)
        return;
    shown_ = true;
    // Now that the window is on its screen, with its frame where the desktop tells it before
    // showing; where it adds the frame later, the window fits itself again then.
    fitToScreen();
    if (QWindow* handle = windowHandle(); handle && !fittedToFrame_)
        handle->installEventFilter(this);
    // After the window is on screen, so that a dialog opens over a window that is there.
    QMetaObject::invokeMethod(
        this,
        [this] {
            presentations_->start();
            emit contentShown();
        },
        Qt::QueuedConnection);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Delete and Backspace reach the window only when the widget with the focus left them
    // alone; a text field that has them is still passed over, whatever it did with them.
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QAction* deleteCommand = app_.menus().action(QString::fromLatin1(MenuItems::deleteSelection));
    if (deleteKey && plain && deleteCommand && deleteCommand->isEnabled() && !isTextField(focusWidget())) {
        deleteCommand->trigger();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace kc
