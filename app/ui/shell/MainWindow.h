#pragma once

#include "app/model/startup/TourStop.h"

#include <QMap>
#include <QMargins>
#include <QMainWindow>
#include <QPointer>
#include <QSize>

namespace kc {

class AppModel;
class KestrelcutApp;
class MainToolbar;
class PresentationHost;

// The application's only window ("main"): the sidebar on the left; on the right, top to bottom,
// the banners, the docked design bar, the canvas area beside the inspector, and the machine
// panel. Each view has a slot; the feature that builds a view fills its slot in every window
// (`KestrelcutApp::setView`), and until then the slot is an empty pane of the right size.
//
// The window is destroyed when it is closed; the model stays with the application, and a
// window opened again is a new one on the same model.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    enum class Slot {
        sidebar,           // left pane, 280…360 wide
        banners,           // stacked above everything on the right; as tall as its banners
        designBar,         // docked below the banners
        toolStrip,         // left edge of the canvas area
        canvas,            // the bed
        floatingDesignBar, // over the canvas, at its top edge
        traceProgress,     // over the canvas, at its bottom edge
        startOverlay,      // over the canvas area, centred
        inspector,         // right of the canvas area, 260…340 wide
        machinePanel,      // below the canvas area
        splash,            // over the whole content
    };

    // The window's first size, where the screen has room for it.
    static constexpr QSize defaultSize{1440, 900};
    // The content (everything below the toolbar) never gets smaller than this; a window that
    // the screen holds only smaller scrolls it.
    static constexpr QSize minimumContentSize{1100, 720};

    explicit MainWindow(KestrelcutApp& app);
    ~MainWindow() override;

    // The window that is open and visible, if any.
    static MainWindow* current();

    KestrelcutApp& app() const { return app_; }
    AppModel& model() const { return model_; }
    PresentationHost& presentations() const { return *presentations_; }
    // The pane that holds a slot's view.
    QWidget& slotPane(Slot slot) const { return *slots_.value(slot); }
    MainToolbar& toolbar() const { return *toolbar_; }
    // Everything below the toolbar, inside the scroll area that holds it.
    QWidget& content() const { return *content_; }

    // The control a guided-tour stop's card hangs from in this window; none while no view has
    // registered one (or it is gone).
    void setTourAnchor(TourStop stop, QWidget* control);
    QWidget* tourAnchor(TourStop stop) const;

    // Window state, lost with the window: the material-test sheet is asked for.
    bool showMaterialTest() const { return showMaterialTest_; }
    void setShowMaterialTest(bool show);

signals:
    // The window's content came on screen for the first time.
    void contentShown();
    void showMaterialTestChanged(bool show);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildContent();
    QWidget* buildCanvasArea();
    QWidget* pane(Slot slot, QWidget* parent);
    void fillSlots();
    void fillMenus();
    void attachPresentations();
    void fitToScreen();
    void fitToFrame();
    void showDesignName();

    KestrelcutApp& app_;
    AppModel& model_;
    PresentationHost* presentations_ = nullptr;
    MainToolbar* toolbar_ = nullptr;
    QWidget* content_ = nullptr;
    QMap<TourStop, QPointer<QWidget>> tourAnchors_;
    bool showMaterialTest_ = false;
    QMap<Slot, QWidget*> slots_;
    bool shown_ = false;
    // The frame the desktop put around the window when it was last fitted to the screen, and
    // whether that was the desktop's real frame (the window is then done fitting itself).
    QMargins fittedFrame_;
    bool fittedToFrame_ = false;
};

} // namespace kc
