/*
 * Builds the start card and decides when it, or the button that stands in for it, shows over the
 * bed. StartOverlay listens to the model, and follow() derives visibility from the item list, the
 * pen points and the closed flag. Clicks on the card go either to model commands or to the Actions
 * callbacks that the overlay fills in. Tiles do not hide the card: once the model holds an item,
 * its change signal leads to follow(). The fades are laid over a state that has already switched,
 * so cutting one short changes nothing but looks.
 */
#include "app/ui/shell/EmptyCanvas.h"

#include "app/model/core/AppModel.h"
#include "app/model/designs/MaterialChoice.h"
#include "app/model/designs/StarterDesigns.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/DesignFiles.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainToolbar.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/startup/EngraveSplash.h"

#include <QAction>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kc {

namespace {

using Field = AppModel::Field;

// Logical pixels. Five tiles of 110 with four gaps of 12 take 598, and two margins of 32 make the
// card at least 662 wide.
constexpr int cardMargin = 32;
constexpr int cardSpacing = 18;
constexpr int cardRadius = 20;
constexpr int tileSpacing = 12;
constexpr int tileRadius = 16;
constexpr int iconSide = 54;
constexpr int iconRadius = 14;
constexpr int symbolSize = 24;
constexpr int logoWidth = 120;
constexpr int closeSide = 26;
constexpr int closeInset = 12;

const QString closeHelp = QStringLiteral(
    "Close and look at the empty canvas. Add things any time with + Add in the toolbar.");

// finishFades() finds fades by this object name, so an animation made without it would not be cut
// short.
const char fadeName[] = "startOverlayFade";

// What the overlay showed a moment ago, fading away above the window; clicks go through it to
// whatever lies below.
class FadingPicture final : public QWidget {
public:
    FadingPicture(QPixmap picture, QWidget* parent)
        : QWidget(parent)
        , picture_(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        // The picture carries its own device pixel ratio, so drawing it at the origin covers the
        // same logical area it was taken from.
        painter.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

// 0.2 s from `from` to `to`, easing out (fast at first, settling gently).
QVariantAnimation* fading(QObject* owner, double from, double to)
{
    // The owner bounds the animation's life: if it is destroyed in mid-fade, the animation goes
    // with it.
    auto* animation = new QVariantAnimation(owner);
    animation->setObjectName(QString::fromLatin1(fadeName));
    animation->setDuration(StartOverlay::fadeMilliseconds);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // The curve starts at an implied (0, 0). The last point has to be (1, 1), or the fade would
    // not end at its full value.
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(easeOut);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

// A symbol drawn in one colour, whatever colours its theme icon has.
QPixmap tinted(QStringView symbol, int size, const QColor& color, qreal ratio)
{
    QPixmap picture = Icons::named(symbol).pixmap(QSize(size, size), ratio);
    // A null pixmap cannot be painted on. The caller then draws nothing and the tile keeps its
    // plain icon square.
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    // SourceIn keeps the icon's alpha and takes only the new colour, multiplying the two alphas:
    // an edge pixel of 0.5 under a colour of 0.85 ends at about 0.43.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), color);
    return picture;
}

// Taken from the palette, so that quiet text and the close cross follow the desktop's theme.
QColor secondary(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

// The round close button at the card's corner.
class CloseButton final : public QToolButton {
public:
    explicit CloseButton(QWidget* parent)
        : QToolButton(parent)
    {
        setObjectName(QStringLiteral("startCardClose"));
        setFixedSize(closeSide, closeSide);
        setToolTip(closeHelp);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // A thin layer of the text colour darkens a light theme and lightens a dark one, so no
        // separate colours are needed.
        fill.setAlphaF(underMouse() ? 0.14 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        QPen cross(secondary(palette()), 2.0, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(cross);
        // The centre of a 26-pixel button is 13 in QRectF but 12 in the integer QRect, which would
        // put the cross off centre.
        const QPointF centre = QRectF(rect()).center();
        const qreal arm = 4.5;
        painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
        painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    }
};

// A real button that looks like a link, so it can still be clicked and reached from the keyboard.
// Only this button's copy of the palette is changed.
QPushButton* linkButton(const QString& title, QWidget* parent)
{
    auto* link = new QPushButton(title, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QPalette palette = link->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    link->setPalette(palette);
    return link;
}

} // namespace

void addDetailedMascot(AppModel& model, const QString& path)
{
    // The default path points into the compiled-in resources, which can be opened only once they
    // are registered.
    Artwork::registerResources();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return;
    AddCommands(model).addPhoto(bytes, QStringLiteral("Kestrelcut (detailed)"));
}

void projectMenuItems(QMenu& menu, const std::function<QString(const StarterProjects::Project&)>& title,
                      const std::function<void(const StarterProjects::Project&)>& chosen)
{
    for (const StarterProjects::Project& project : StarterProjects::available()) {
        QAction* entry = menu.addAction(title(project));
        entry->setData(project.id);
        // The entry keeps a copy of the callback but only a reference to the project, so the list
        // from available() must outlive the menu's entries.
        QObject::connect(entry, &QAction::triggered, &menu, [chosen, &project] { chosen(project); });
    }
}

StartTile::StartTile(const QString& title, QStringView symbol, QWidget* parent)
    : QToolButton(parent)
    , symbol_(symbol.toString())
{
    setText(title);
    setAccessibleName(title);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Matters only for a tile with a menu; one without still emits clicked() as usual.
    setPopupMode(QToolButton::InstantPopup);
}

void StartTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    QColor back = colours.color(QPalette::Base);
    // Pressed is tested first, because a pressed tile is usually under the mouse as well. A white
    // base drops from 255 to about 228 when pressed and 243 on hover.
    if (isDown())
        back = back.darker(112);
    else if (underMouse())
        back = back.darker(105);
    painter.setPen(QPen(colours.color(QPalette::Mid), 0.5));
    painter.setBrush(back);
    // The half-pixel inset keeps the outline inside the widget, where its outer edge is not cut
    // off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);

    QFont titleFont = font();
    titleFont.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(titleFont);
    const int gap = 10;
    const int block = iconSide + gap + metrics.height();
    const int top = (height() - block) / 2;
    const QRectF icon((width() - iconSide) / 2.0, top, iconSide, iconSide);
    QLinearGradient gradient(icon.topLeft(), icon.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.7f, 0.36f));
    gradient.setColorAt(1, colours.color(QPalette::Highlight));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(icon, iconRadius, iconRadius);
    // Rendered at the screen's ratio so that it stays sharp, while the position below is worked
    // out in logical pixels.
    const QPixmap symbol = tinted(symbol_, symbolSize, QColor::fromRgbF(0, 0, 0, 0.85f), devicePixelRatioF());
    painter.drawPixmap(QPointF(icon.center().x() - symbolSize / 2.0, icon.center().y() - symbolSize / 2.0), symbol);

    painter.setFont(titleFont);
    painter.setPen(colours.color(QPalette::ButtonText));
    const QRect titleArea(0, top + iconSide + gap, width(), metrics.height());
    // A long title is cut to 110 - 8 = 102 pixels, which leaves 4 free on either side.
    painter.drawText(titleArea, Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(text(), Qt::ElideRight, width() - 8));
}

EmptyCanvas::EmptyCanvas(AppModel& model, Actions actions, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("startCard"));
    setAttribute(Qt::WA_TranslucentBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    column->setSpacing(cardSpacing);
    column->setAlignment(Qt::AlignHCenter);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("startCardLogo"));
    const QImage mark = Artwork::logo();
    // Without a readable logo the label stays empty and the rest of the card is built as usual.
    if (!mark.isNull()) {
        const qreal ratio = devicePixelRatioF();
        // Scaled in device pixels and then marked with the ratio: at 1.5 the picture is 180 pixels
        // wide and still fills 120 logical ones.
        QPixmap scaled = QPixmap::fromImage(
            mark.scaledToWidth(qRound(logoWidth * ratio), Qt::SmoothTransformation));
        scaled.setDevicePixelRatio(ratio);
        logo->setPixmap(scaled);
    }
    column->addWidget(logo, 0, Qt::AlignHCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Start a design"), this);
    title->setObjectName(QStringLiteral("startCardTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = new QLabel(QStringLiteral("Drop a photo, SVG or saved design here, or pick one below."), this);
    QPalette muted = subtitle->palette();
    muted.setColor(QPalette::WindowText, secondary(muted));
    subtitle->setPalette(muted);
    titles->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addLayout(titles);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(tileSpacing);
    auto* text = new StartTile(QStringLiteral("Text"), u"textformat", this);
    text->setObjectName(QStringLiteral("textTile"));
    connect(text, &QToolButton::clicked, this,
            [this] { AddCommands(model_).addText(QStringLiteral("Text"), 10, 10); });
    auto* file = new StartTile(QStringLiteral("Photo or file"), u"photo.on.rectangle.angled", this);
    file->setObjectName(QStringLiteral("fileTile"));
    connect(file, &QToolButton::clicked, this, [this] {
        // importFile and close may be empty. Their buttons are made regardless, so the test
        // happens at the click.
        if (actions_.importFile)
            actions_.importFile();
    });
    auto* art = new StartTile(QStringLiteral("Art"), u"star.square.on.square.fill", this);
    art->setObjectName(QStringLiteral("artTile"));
    art_ = new QMenu(art);
    art_->setObjectName(QStringLiteral("startArtMenu"));
    // Filled once, by the toolbar's own function; only the test card menu is rebuilt when it
    // opens.
    MainToolbar::fillArtMenu(*art_, model_);
    art->setMenu(art_);
    auto* testCard = new StartTile(QStringLiteral("Test card"), u"rectangle.grid.1x2", this);
    testCard->setObjectName(QStringLiteral("testCardTile"));
    testCards_ = new QMenu(testCard);
    testCards_->setObjectName(QStringLiteral("startTestCardMenu"));
    // The material names change with the laser and the user's own materials.
    connect(testCards_, &QMenu::aboutToShow, this, &EmptyCanvas::fillTestCards);
    // Filled now as well, so that testCardMenu() has its entries before the menu has been opened.
    fillTestCards();
    testCard->setMenu(testCards_);
    auto* projects = new StartTile(QStringLiteral("Projects"), u"puzzlepiece.extension.fill", this);
    projects->setObjectName(QStringLiteral("projectsTile"));
    projects_ = new QMenu(projects);
    projects_->setObjectName(QStringLiteral("startProjectsMenu"));
    fillProjects();
    projects->setMenu(projects_);
    for (QWidget* tile : {static_cast<QWidget*>(text), static_cast<QWidget*>(file), static_cast<QWidget*>(art),
                          static_cast<QWidget*>(testCard), static_cast<QWidget*>(projects)})
        tiles->addWidget(tile);
    column->addLayout(tiles);

    // Decided once, while the card is built. The link exists only if the callback does, so the
    // lambda can call it without a test.
    if (actions_.materialTest) {
        QPushButton* grid = linkButton(QStringLiteral("New material? Burn a power × speed grid"), this);
        grid->setObjectName(QStringLiteral("materialTestLink"));
        connect(grid, &QPushButton::clicked, this, [this] { actions_.materialTest(); });
        column->addWidget(grid, 0, Qt::AlignHCenter);
    }
    if (actions_.tour) {
        QPushButton* tour = linkButton(QStringLiteral("New to Kestrelcut? Take the 1-minute tour"), this);
        tour->setObjectName(QStringLiteral("tourLink"));
        connect(tour, &QPushButton::clicked, this, [this] { actions_.tour(); });
        column->addWidget(tour, 0, Qt::AlignHCenter);
    }

    auto* close = new CloseButton(this);
    // Must be set before the card is first resized, because resizeEvent() uses it untested. The
    // button is in no layout; that method places it.
    close_ = close;
    connect(close, &QToolButton::clicked, this, [this] {
        if (actions_.close)
            actions_.close();
    });
    close->raise();
    // Escape closes the card wherever the focus is in the window; only while the card shows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (actions_.close)
            actions_.close();
    });

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20);
    // With blur 20 and offset 8 the shadow reaches 20 sideways, 12 up and 28 down. The holder
    // margins in StartOverlay (24, 16 and 32) leave room for that, so change them together.
    shadow->setOffset(0, 8);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.2f));
    // A widget can hold one graphics effect. The shadow takes the card's, which is why the fade
    // works on the holder around it.
    setGraphicsEffect(shadow);
    // The card stays at the size its contents ask for, however large the window is.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EmptyCanvas::fillTestCards()
{
    // Deletes the old entries together with their connections, so repeated openings do not pile
    // them up.
    testCards_->clear();
    testCards_->addSection(QStringLiteral("Test card for…"));
    for (const QString& material : StarterDesigns::materialNames(model_)) {
        QAction* card = testCards_->addAction(material);
        // The name is copied into the lambda, so the entry does not depend on the list this loop
        // runs over.
        connect(card, &QAction::triggered, this, [this, material] { MaterialChoice(model_).addTestCard(material); });
    }
}

void EmptyCanvas::fillProjects()
{
    projectMenuItems(
        *projects_,
        [](const StarterProjects::Project& project) {
            // A project "Coaster" made of "Birch" is listed as "Coaster (Birch)".
            return project.name + QStringLiteral(" (") + project.material + QLatin1Char(')');
        },
        [this](const StarterProjects::Project& project) { StarterDesigns(model_).openStarterProject(project); });
}

void EmptyCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the button 12 pixels from the top and right edges: on a card 662 wide its left edge is
    // at 662 - 12 - 26 = 624.
    close_->move(width() - closeInset - closeSide, closeInset);
}

void EmptyCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    // Only the rounded shape is filled, so the bed shows through outside the corners.
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
}

StartOverlay::StartOverlay(MainWindow& window)
    : QWidget(&window)
    , model_(window.model())
{
    setObjectName(QStringLiteral("startOverlay"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    KestrelcutApp& app = window.app();
    // Turns null when the window is destroyed, which the callback below tests before using it.
    QPointer<MainWindow> owner(&window);
    EmptyCanvas::Actions actions;
    actions.importFile = [this, &app] { DesignFiles(model_).chooseAndOpenFile(app.fileDialogs()); };
    // Asked once, so the sheet has to be registered before this window's overlay is made;
    // otherwise the card has no grid link. The same goes for the tour action below.
    if (app.hasSheet(WindowSheet::materialTest)) {
        actions.materialTest = [owner] {
            if (owner)
                owner->setShowMaterialTest(true);
        };
    }
    // The same as Help ▸ Show Tour, once the tour is there.
    if (QAction* showTour = app.menus().action(QString::fromLatin1(MenuItems::showTour)))
        actions.tour = [showTour] { showTour->trigger(); };
    actions.close = [this] { setStarterClosed(true); };
    cardHolder_ = new QWidget(this);
    cardHolder_->setObjectName(QStringLiteral("startCardHolder"));
    auto* holder = new QVBoxLayout(cardHolder_);
    // Room for the card's shadow, which a parent clips.
    holder->setContentsMargins(24, 16, 24, 32);
    card_ = new EmptyCanvas(model_, std::move(actions), cardHolder_);
    holder->addWidget(card_);
    column->addWidget(cardHolder_, 0, Qt::AlignCenter);
    reopen_ = new QPushButton(Icons::named(u"plus.circle.fill"), QStringLiteral("Start a design"), this);
    reopen_->setObjectName(QStringLiteral("startDesignButton"));
    connect(reopen_, &QPushButton::clicked, this, [this] { setStarterClosed(false); });
    column->addWidget(reopen_, 0, Qt::AlignCenter);

    // The starting point for follow(), which compares against it to notice the step from empty to
    // not empty.
    wasEmpty_ = model_.document().items.empty();
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        // follow() reads nothing but these two from the model, so changes to other fields can be
        // passed over.
        if (field == Field::document || field == Field::penPoints)
            follow();
    });
    follow();
    // Once more after the window has put the overlay in its place, which hides it.
    QMetaObject::invokeMethod(this, &StartOverlay::follow, Qt::QueuedConnection);
}

// The order matters: picture the old state, switch, then start the fades. After follow() the
// leaving widget is hidden and could no longer be pictured.
void StartOverlay::setStarterClosed(bool closed)
{
    QWidget* leaving = closed ? cardHolder_ : static_cast<QWidget*>(reopen_);
    // Without animation, with an unchanged value or while nothing is visible there is no fade, but
    // the flag is still set and follow() still runs.
    const bool fade = animated_ && closed != starterClosed_ && isVisible() && leaving->isVisible();
    QPixmap picture;
    QRect where;
    if (fade) {
        // A fade still running ends here, so the picture shows what stands now.
        finishFades();
        // Only what the overlay draws: its background would cover the bed.
        picture = QPixmap(size() * devicePixelRatioF());
        // An overlay of 800 × 600 at ratio 2 gets a picture of 1600 × 1200 pixels; with the ratio
        // set, render() still draws in logical coordinates.
        picture.setDevicePixelRatio(devicePixelRatioF());
        // A new pixmap's pixels are undefined, so they are cleared before the children are drawn.
        picture.fill(Qt::transparent);
        render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        where = QRect(mapTo(window(), QPoint(0, 0)), size());
    }
    starterClosed_ = closed;
    follow();
    if (!fade)
        return;
    // The rectangle is in window coordinates, because the fading picture is a child of the window
    // and not of the overlay.
    fadeOut(picture, where);
    QWidget* arriving = closed ? static_cast<QWidget*>(reopen_) : cardHolder_;
    if (arriving->isVisible())
        fadeIn(*arriving);
}

void StartOverlay::finishFades()
{
    // The search goes through the window's whole tree, since fade-ins belong to the overlay and
    // fade-outs to their pictures.
    const QList<QVariantAnimation*> running =
        window()->findChildren<QVariantAnimation*>(QString::fromLatin1(fadeName));
    for (QVariantAnimation* animation : running) {
        // Jumping to the end stops the animation, which emits finished() and so runs the clean-up
        // of fadeIn() or fadeOut(). Those already stopped are only waiting for deletion. Deletion
        // is deferred, so the pointers in the list stay valid during the loop.
        if (animation->state() != QAbstractAnimation::Stopped)
            animation->setCurrentTime(animation->duration());
    }
}

void StartOverlay::fadeIn(QWidget& arriving)
{
    auto* effect = new QGraphicsOpacityEffect(&arriving);
    // Set before the first repaint, so the widget does not flash at full strength ahead of the
    // animation.
    effect->setOpacity(0);
    arriving.setGraphicsEffect(effect);
    // Not a child of the effect, which goes when the animation ends, inside its own signal.
    QVariantAnimation* animation = fading(this, 0, 1);
    // With the effect as the context object, the connection ends when the effect is destroyed, and
    // the lambda's plain pointer is not used after that.
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    QPointer<QWidget> target(&arriving);
    // setGraphicsEffect() deletes the effect it replaces. If another has taken its place by the
    // end, this pointer is null and the newcomer is left alone.
    QPointer<QGraphicsOpacityEffect> added(effect);
    connect(animation, &QVariantAnimation::finished, this, [target, added] {
        // An effect left in place would draw the widget through a picture for good.
        if (target && added && target->graphicsEffect() == added)
            target->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void StartOverlay::fadeOut(const QPixmap& picture, const QRect& where)
{
    // Parented to the window, so the picture stays visible even if follow() hides the overlay in
    // mid-fade.
    auto* ghost = new FadingPicture(picture, window());
    ghost->setObjectName(QStringLiteral("startOverlayFading"));
    ghost->setGeometry(where);
    ghost->show();
    ghost->raise();
    QVariantAnimation* animation = fading(ghost, 1, 0);
    connect(animation, &QVariantAnimation::valueChanged, ghost,
            [ghost](const QVariant& value) { ghost->setOpacity(value.toDouble()); });
    // Deferred, because this runs inside a signal of the animation, which is itself a child of the
    // picture.
    connect(animation, &QVariantAnimation::finished, ghost, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Sets the visibility of the overlay and both its parts from the current state alone, so extra
// calls do no harm.
void StartOverlay::follow()
{
    const bool empty = model_.document().items.empty();
    // A closed card comes back the next time the design is empty again.
    if (wasEmpty_ && !empty)
        starterClosed_ = false;
    wasEmpty_ = empty;
    // A stroke in progress hides the overlay but leaves starterClosed_ as it is, so a closed card
    // is still closed if the stroke ends without adding an item.
    const bool open = empty && !model_.penPoints().has_value();
    // With no items, no stroke and a closed card, the holder is hidden while the button and the
    // overlay show. With one item all three are hidden.
    cardHolder_->setVisible(open && !starterClosed_);
    reopen_->setVisible(open && starterClosed_);
    setVisible(open);
}

void StartOverlay::registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::startOverlay, [](MainWindow& window) {
        // Read once, when the first window is made.
        static const bool reduceMotion = desktopReducesMotion();
        // The constructor makes the window the parent, so the window deletes the overlay and the
        // returned pointer carries no ownership.
        auto* overlay = new StartOverlay(window);
        // Setting this after construction is early enough: the constructor calls only follow(),
        // which switches without a fade.
        overlay->setAnimated(!reduceMotion);
        return overlay;
    });
}

} // namespace kc
