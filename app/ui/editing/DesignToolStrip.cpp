/*
 * Builds a column of tool buttons that change the model when pressed and mirror it in return. A
 * press does not mark its own button: the model announces the change, and refresh then asks each
 * entry's rule whether it is current. The tools come from a fixed set plus a shared list that is
 * read once, in the constructor, so additions to that list must be made before a strip is created.
 */
#include "app/ui/editing/DesignToolStrip.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/DesignTools.h"
#include "app/model/editing/PenDrawing.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/shell/Icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace kc {

namespace {

using Field = AppModel::Field;

constexpr int symbolSide = 18;
constexpr double frameRadius = 6;
constexpr int entrySpacing = 4;
constexpr int columnPadding = 8;
constexpr int dividerWidth = 28;

// The state left when neither of the other two modes is on, so Select is current by default.
bool selecting(const AppModel& model)
{
    return !model.penPoints() && !model.editingPointsID();
}

bool drawing(const AppModel& model)
{
    // Asks only whether a drawing is under way, not what it contains.
    return model.penPoints().has_value();
}

// The horizontal line between the ways of working and the adders.
class StripDivider final : public QWidget {
public:
    explicit StripDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(dividerWidth, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), CanvasStyle::tertiary(palette())); }
};

} // namespace

DesignToolStrip::ToolButton::ToolButton(const QString& symbol, const QString& name, const QString& help,
                                        QWidget* parent)
    : QAbstractButton(parent)
{
    setIcon(Icons::named(symbol));
    setAccessibleName(name);
    // The key that tool() searches for and currentTool() returns. Names should differ, since the
    // search stops at the first match.
    setObjectName(name);
    setToolTip(help);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
}

void DesignToolStrip::ToolButton::setCurrent(bool current)
{
    // Refresh runs at every document change, and this keeps unchanged buttons from repainting.
    if (current == current_)
        return;
    current_ = current;
    update();
}

void DesignToolStrip::ToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = CanvasStyle::accent(palette());
    // The current tool keeps its accent frame while it is pressed; the fainter frame is for the
    // others.
    if (current_) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()), frameRadius, frameRadius);
        painter.fillPath(frame, CanvasStyle::faded(accent, 0.25));
    } else if (isDown()) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()), frameRadius, frameRadius);
        painter.fillPath(frame, CanvasStyle::faded(palette().color(QPalette::WindowText), 0.08));
    }
    QColor colour = current_ ? accent : palette().color(QPalette::WindowText);
    // Comes last so that a disabled tool is greyed even when it is current.
    if (!isEnabled())
        colour = palette().color(QPalette::Disabled, QPalette::WindowText);
    const QPixmap picture = BarButton::tinted(icon(), symbolSide, colour, devicePixelRatioF());
    painter.drawPixmap(QRect((width() - symbolSide) / 2, (height() - symbolSide) / 2, symbolSide, symbolSide), picture);
}

std::vector<DesignToolStrip::ExtraTool>& DesignToolStrip::extraTools()
{
    // Created at first use, so code that registers tools during static initialisation finds it
    // ready whatever the order of the source files.
    static std::vector<ExtraTool> tools;
    return tools;
}

DesignToolStrip::DesignToolStrip(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("designToolStrip"));
    setFixedWidth(stripWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, columnPadding, 0, columnPadding);
    column->setSpacing(entrySpacing);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    const auto place = [column](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };

    // Leaves both modes: point editing is ended in any case, a pen drawing only if there is one.
    place(add(QStringLiteral("cursorarrow"), QStringLiteral("Select"),
              QStringLiteral("Select: click things to move, resize and turn them"), &selecting, [this] {
                  model_.setEditingPointsID(std::nullopt);
                  if (model_.penPoints())
                      PenDrawing(model_).endPenDrawing();
              }));
    for (const ExtraTool& extra : extraTools()) {
        // The press function is copied into the button's handler, so later changes to the shared
        // list do not affect a strip already built.
        ToolButton* button = add(extra.symbol, extra.name, extra.help, extra.current,
                                 [this, press = extra.press] { press(model_); });
        // Relies on add having just appended this tool's entry; nothing may be added in between.
        entries_.back().enabled = extra.enabled;
        place(button);
    }
    place(add(QStringLiteral("pencil.tip"), QStringLiteral("Pen"), QStringLiteral("Pen: click to draw lines and curves"),
              &drawing, [this] { pressPen(); }));
    place(new StripDivider(this));
    // The adders pass an empty rule: they act once and are not a mode, so they are never marked as
    // current.
    place(add(QStringLiteral("rectangle"), QStringLiteral("Rectangle"), QStringLiteral("Add a rectangle"), {},
              [this] { AddCommands(model_).addShape(QStringLiteral("rectangle")); }));
    place(add(QStringLiteral("circle"), QStringLiteral("Circle"), QStringLiteral("Add a circle"), {},
              [this] { AddCommands(model_).addShape(QStringLiteral("ellipse")); }));
    place(add(QStringLiteral("textformat"), QStringLiteral("Text"), QStringLiteral("Add text"), {},
              [this] { AddCommands(model_).addText(QStringLiteral("Text"), 10, 10); }));
    column->addStretch(1);

    connect(&model_, &AppModel::changed, this, [this](Field field) {
        // The built-in rules read only the first two fields; the other three are there for the
        // rules of the extra tools. A rule that depends on any further field would not be asked
        // again when that field changes.
        if (field == Field::penPoints || field == Field::editingPointsID || field == Field::selection
            || field == Field::extraSelection || field == Field::document)
            refresh();
    });
    // The signal tells of changes only, so the first state has to be read here.
    refresh();
}

// Creates and records the button but leaves placing it in the column to the caller. The press
// function must not be empty, while an empty current rule is allowed.
DesignToolStrip::ToolButton* DesignToolStrip::add(const QString& symbol, const QString& name, const QString& help,
                                                  std::function<bool(const AppModel&)> current,
                                                  std::function<void()> press)
{
    auto* button = new ToolButton(symbol, name, help, this);
    connect(button, &QAbstractButton::clicked, this, [press = std::move(press)] { press(); });
    entries_.push_back(Entry{button, std::move(current), {}});
    return button;
}

// Works as a switch: a second press ends the drawing that the first one began, and leaves the
// focus where it is.
void DesignToolStrip::pressPen()
{
    if (model_.penPoints()) {
        PenDrawing(model_).endPenDrawing();
        return;
    }
    DesignTools::startPenDrawing(model_);
    // After the press: a text field that is being edited gives up the keys, which go to the
    // canvas (Return and Escape finish and cancel the drawing there).
    QTimer::singleShot(0, this, [this] {
        // Looks only in the strip's own window. With no visible canvas there, the focused widget
        // just loses the focus, so that typing no longer goes into it.
        if (auto* canvas = window()->findChild<CanvasView*>(); canvas && canvas->isVisible()) {
            canvas->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    });
}

DesignToolStrip::ToolButton* DesignToolStrip::tool(const QString& name) const
{
    for (const Entry& entry : entries_) {
        if (entry.button->objectName() == name)
            return entry.button;
    }
    return nullptr;
}

// Reads the marks set by the last refresh, not the model. If several tools are marked, the first
// in the column wins, so an extra tool comes before Pen; with none marked the result is empty.
QString DesignToolStrip::currentTool() const
{
    for (const Entry& entry : entries_) {
        if (entry.button->current())
            return entry.button->objectName();
    }
    return {};
}

void DesignToolStrip::refresh()
{
    for (const Entry& entry : entries_) {
        entry.button->setCurrent(entry.current && entry.current(model_));
        // A tool without an enabled rule is left as it is, which for the built-in tools means
        // enabled.
        if (entry.enabled)
            entry.button->setEnabled(entry.enabled(model_));
    }
}

void DesignToolStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A factor of 104 divides the brightness by 1.04, for example from 208 to 200, which sets the
    // strip off slightly from the window around it.
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(104));
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), CanvasStyle::tertiary(palette()));
}

} // namespace kc
