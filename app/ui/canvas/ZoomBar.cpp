/*
 * Builds the small bar of zoom, snap and fit controls that lies over the canvas. Zoom lives in the
 * canvas and the snap settings in Defaults; the bar keeps no copy of either, so clicks write to
 * those two and refresh() reads them back into the buttons. Code that changes zoom or snap
 * elsewhere has to call refresh() for the bar to show it. The fit button also follows the model's
 * document directly, and its form and the step menu are made only when asked for.
 */
#include "app/ui/canvas/ZoomBar.h"

#include "app/model/canvas/CanvasSettings.h"
#include "app/model/core/Defaults.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/editing/FitToMaterialPanel.h"
#include "app/ui/shell/Icons.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace kc {

namespace {

constexpr int controlSpacing = 2;
constexpr int inset = 6;
constexpr int dividerHeight = 16;
constexpr int percentWidth = 40;

// The thin upright line between the snap toggle and the zoom controls.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(1, dividerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is looked up at each paint, so a changed palette needs no further handling.
        QPainter(this).fillRect(rect(), CanvasStyle::tertiary(palette()));
    }
};

} // namespace

ZoomBar::ZoomBar(CanvasView& canvas, Defaults& defaults)
    : QWidget(&canvas)
    , canvas_(canvas)
    , defaults_(defaults)
{
    setObjectName(QStringLiteral("zoomBar"));
    // Lets the canvas show through around the rounded background that paintEvent draws.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(controlSpacing);

    fit_ = button(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Fit to material"));
    fit_->setObjectName(QStringLiteral("fitToMaterialButton"));
    fit_->setToolTip(QStringLiteral("Fit the whole design to your material (e.g. a 4-inch coaster)"));
    connect(fit_, &QToolButton::clicked, this, &ZoomBar::showFitPanel);
    // Keeps the button's state right between calls of refresh(): with no items there is nothing to
    // fit.
    connect(&canvas_.model(), &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::document)
            fit_->setEnabled(!canvas_.model().document().items.empty());
    });
    row->addWidget(fit_);

    snap_ = button(QStringLiteral("grid"), QStringLiteral("Snap to grid"));
    snap_->setObjectName(QStringLiteral("snapToggle"));
    snap_->setCheckable(true);
    snap_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    snap_->setFont(CanvasStyle::captionFont(font()));
    // Without this policy a right click would not send customContextMenuRequested, and the step
    // menu would not open.
    snap_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Writes only a value that differs from the stored one, so a toggle that merely repeats the
    // setting does not touch Defaults.
    connect(snap_, &QToolButton::toggled, this, [this](bool on) {
        if (on != CanvasSettings::snap(defaults_))
            CanvasSettings::setSnap(defaults_, on);
    });
    connect(snap_, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { showStepMenu(snap_->mapToGlobal(at)); });
    row->addWidget(snap_);

    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);

    zoomOut_ = button(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out"));
    zoomOut_->setObjectName(QStringLiteral("zoomOut"));
    // Zoom changes by a factor, not by a fixed amount; zooming in multiplies by the same factor
    // that is divided by here.
    connect(zoomOut_, &QToolButton::clicked, this, [this] { canvas_.setZoom(canvas_.zoomPan().zoom() / ZoomPan::zoomStep); });
    row->addWidget(zoomOut_);

    percent_ = new QToolButton(this);
    percent_->setObjectName(QStringLiteral("zoomPercent"));
    percent_->setAutoRaise(true);
    percent_->setMinimumWidth(percentWidth);
    percent_->setToolTip(QStringLiteral("Fit the whole bed"));
    // Zoom 1 is the one at which the whole bed fits.
    connect(percent_, &QToolButton::clicked, this, [this] { canvas_.setZoom(1); });
    row->addWidget(percent_);

    zoomIn_ = button(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"));
    zoomIn_->setObjectName(QStringLiteral("zoomIn"));
    connect(zoomIn_, &QToolButton::clicked, this, [this] { canvas_.setZoom(canvas_.zoomPan().zoom() * ZoomPan::zoomStep); });
    row->addWidget(zoomIn_);

    // Comes last because it uses the snap, fit and percentage buttons, which must exist by then.
    refresh();
}

void ZoomBar::showFitPanel()
{
    // The form is kept after its first showing and used again; as a child of the bar it is deleted
    // with it.
    if (!fitPanel_)
        fitPanel_ = new FitToMaterialPanel(canvas_.model(), this);
    fitPanel_->popUp(*fit_, Qt::TopEdge);
}

QToolButton* ZoomBar::button(const QString& symbol, const QString& name)
{
    auto* made = new QToolButton(this);
    made->setAutoRaise(true);
    made->setIcon(Icons::named(symbol));
    made->setAccessibleName(name);
    return made;
}

void ZoomBar::refresh()
{
    const QString step = CanvasSettings::stepLabel(CanvasSettings::snapStep(defaults_));
    // setChecked would otherwise send toggled and run the handler that writes to Defaults, though
    // here the value has just come from there.
    const QSignalBlocker quiet(snap_);
    snap_->setChecked(CanvasSettings::snap(defaults_));
    snap_->setText(step);
    snap_->setToolTip(QStringLiteral("Snap to ") + step
                      + QStringLiteral(" while dragging: edges land on the grid. Right-click to change the step; "
                                       "hold Alt to drag freely."));
    fit_->setEnabled(!canvas_.model().document().items.empty());
    percent_->setText(QString::number(canvas_.zoomPan().zoomPercent()) + QLatin1Char('%'));
    // The step label and the percentage change in width, so the bar is sized again to fit them.
    adjustSize();
}

QMenu* ZoomBar::stepMenu()
{
    // The menu of the previous call is destroyed here, so a pointer returned earlier must not be
    // used after a new call. On the first call the pointer is null and the delete does nothing.
    delete stepMenu_;
    stepMenu_ = new QMenu(this);
    stepMenu_->setObjectName(QStringLiteral("snapStepMenu"));
    stepMenu_->addSection(QStringLiteral("Snap step"));
    auto* group = new QActionGroup(stepMenu_);
    group->setExclusive(true);
    const CanvasSettings::StepChoice* chosen = CanvasSettings::chosenStep(CanvasSettings::snapStep(defaults_));
    for (const CanvasSettings::StepChoice& choice : CanvasSettings::stepChoices()) {
        QAction* action = stepMenu_->addAction(choice.label);
        action->setCheckable(true);
        // Compares addresses and not values, so chosenStep has to point into the same list that
        // stepChoices returns. If it returns null, no entry is ticked.
        action->setChecked(&choice == chosen);
        group->addAction(action);
        // The value is copied into the handler, which runs long after the loop variable is gone.
        // The refresh then brings the new step into the toggle's label and tooltip.
        connect(action, &QAction::triggered, this, [this, value = choice.value] {
            CanvasSettings::setSnapStep(defaults_, value);
            refresh();
        });
    }
    return stepMenu_;
}

void ZoomBar::showStepMenu(QPoint at)
{
    // popup returns at once, unlike exec, so the menu has to live on in the member after this
    // function ends.
    stepMenu()->popup(at);
}

void ZoomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that a line one pixel wide along the edge falls on whole pixels:
    // a width of 100 runs from 0.5 to 99.5.
    CanvasStyle::drawMaterial(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CanvasStyle::barRadius, palette());
}

} // namespace kc
