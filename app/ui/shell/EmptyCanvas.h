#pragma once

#include "LaserCore/designs/StarterProjects.h"
#include "app/ui/shell/Artwork.h"

#include <QToolButton>
#include <QWidget>

#include <functional>

class QMenu;
class QPushButton;

namespace kc {

class AppModel;
class KestrelcutApp;
class MainWindow;

// Adds the shaded mascot picture as a photo named "Kestrelcut (detailed)"; nothing, and no
// message, when the picture at `path` is missing or cannot be read.
void addDetailedMascot(AppModel& model, const QString& path = Artwork::detailedPath);

// One entry per starter project on offer, in catalogue order, titled by `title` and running
// `chosen`; shared by the start card and the toolbar's Add menu, which title them differently.
void projectMenuItems(QMenu& menu, const std::function<QString(const StarterProjects::Project&)>& title,
                      const std::function<void(const StarterProjects::Project&)>& chosen);

// One 110 × 110 tile of the start card: an icon square whose gradient runs from a warm orange to
// the desktop's accent colour, and the title below it. A tile with a menu opens it on a click.
class StartTile final : public QToolButton {
    Q_OBJECT

public:
    static constexpr int side = 110;

    StartTile(const QString& title, QStringView symbol, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// The start-a-design card: the ways to begin a design on an empty bed. Every choice is one model
// operation or one of the three actions the window supplies; none closes the card.
class EmptyCanvas final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> importFile;
        std::function<void()> materialTest; // none: the link is left out
        std::function<void()> tour;         // none: the link is left out
        std::function<void()> close;
    };

    EmptyCanvas(AppModel& model, Actions actions, QWidget* parent = nullptr);

    // The tiles' menus as they are now, for tests and screenshots.
    QMenu* artMenu() const { return art_; }
    QMenu* testCardMenu() const { return testCards_; }
    QMenu* projectsMenu() const { return projects_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillTestCards();
    void fillProjects();

    AppModel& model_;
    Actions actions_;
    QMenu* art_ = nullptr;
    QMenu* testCards_ = nullptr;
    QMenu* projects_ = nullptr;
    QToolButton* close_ = nullptr;
};

// What stands over the middle of the bed while the design is empty: the card, or, once the user
// closed it, the "Start a design" button that brings it back. Nothing while the design holds an
// item or a pen stroke is being drawn. A closed card comes back the next time the design empties.
//
// Closing and reopening cross-fade in 0.2 s, easing out. The state changes at once: what goes is
// a picture fading above the window that the mouse passes through, and what comes is live from
// the first moment, so the fade never holds up a click. Without animation (the desktop asks for
// less motion) the two simply swap.
class StartOverlay final : public QWidget {
    Q_OBJECT

public:
    static constexpr int fadeMilliseconds = 200;

    explicit StartOverlay(MainWindow& window);

    bool starterClosed() const { return starterClosed_; }
    void setStarterClosed(bool closed);
    void setAnimated(bool animated) { animated_ = animated; }
    EmptyCanvas* card() const { return card_; }
    QPushButton* reopenButton() const { return reopen_; }

    // Fills the window's start overlay in every window. Before the first window.
    static void registerWith(KestrelcutApp& app);

private:
    void follow();
    void finishFades();
    void fadeIn(QWidget& arriving);
    void fadeOut(const QPixmap& picture, const QRect& where);

    AppModel& model_;
    QWidget* cardHolder_ = nullptr; // carries the fade; the card itself carries its shadow
    EmptyCanvas* card_ = nullptr;
    QPushButton* reopen_ = nullptr;
    bool starterClosed_ = false;
    bool wasEmpty_ = true;
    bool animated_ = true;
};

} // namespace kc
