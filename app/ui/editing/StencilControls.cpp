/*
 * Adds a Stencil button and a settings menu beside it to a design bar row. The settings button
 * holds no copy of the settings: choosing an entry writes the model, the model announces the
 * changed field, and the refresh that follows rebuilds the title and the check marks from the
 * model. A change made elsewhere therefore shows up by the same path.
 */
#include "app/ui/editing/StencilControls.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/ui/editing/DesignBarParts.h"

#include <QActionGroup>
#include <QMenu>

#include <array>

namespace kc {

namespace {

// Millimetres. The check mark is set by exact comparison, so a stored width outside this list,
// such as 1.2, leaves every width entry unchecked while the title still shows it.
constexpr std::array<double, 9> widthChoices{0.5, 0.8, 1, 1.5, 2, 2.5, 3, 4, 5};

struct PerHoleChoice {
    int bridges;
    const char* title;
};
constexpr std::array<PerHoleChoice, 2> perHoleChoices{{{1, "1 (top or bottom)"}, {2, "2 (top and bottom)"}}};

} // namespace

StencilSettings::StencilSettings(AppModel& model, QWidget* parent)
    : QToolButton(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("stencilSettings"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Stencil bridges: how wide, and how many for each middle"));
    setFocusPolicy(Qt::NoFocus);

    menu_ = new QMenu(this);
    QMenu* widths = menu_->addMenu(QStringLiteral("Bridge Width"));
    widths->setObjectName(QStringLiteral("bridgeWidth"));
    auto* widthGroup = new QActionGroup(widths);
    for (const double width : widthChoices) {
        QAction* choice = widths->addAction(formatMillimetres(width));
        choice->setCheckable(true);
        choice->setData(width);
        widthGroup->addAction(choice);
        // QAction emits triggered for a user's choice but not for setChecked, so the check marks
        // that refresh sets do not write back to the model.
        connect(choice, &QAction::triggered, this, [this, width] { model_.setStencilWidth(width); });
    }
    QMenu* perHole = menu_->addMenu(QStringLiteral("Bridges per Middle"));
    perHole->setObjectName(QStringLiteral("bridgesPerMiddle"));
    auto* perHoleGroup = new QActionGroup(perHole);
    for (const PerHoleChoice& option : perHoleChoices) {
        QAction* choice = perHole->addAction(QString::fromUtf8(option.title));
        choice->setCheckable(true);
        choice->setData(option.bridges);
        perHoleGroup->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, bridges = option.bridges] { model_.setStencilPerHole(bridges); });
    }
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &StencilSettings::refresh);
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::stencilWidth || field == AppModel::Field::stencilPerHole)
            refresh();
    });
    refresh();
}

QString StencilSettings::title(const AppModel& model)
{
    return formatMillimetres(model.stencilWidth()) + QStringLiteral(" × ") + QString::number(model.stencilPerHole());
}

void StencilSettings::refresh()
{
    setText(title(model_));
    for (QAction* submenu : menu_->actions()) {
        for (QAction* choice : submenu->menu()->actions()) {
            // The object name given in the constructor tells the two submenus apart, so both
            // places must use the same string. Each top-level entry must have a submenu, since
            // menu() is used directly. With 1.5 mm and 2 bridges, the 1.5 entry and the 2 entry
            // end up checked.
            const bool width = submenu->menu()->objectName() == QLatin1String("bridgeWidth");
            choice->setChecked(width ? choice->data().toDouble() == model_.stencilWidth()
                                     : choice->data().toInt() == model_.stencilPerHole());
        }
    }
}

void addStencilControls(BarRow& row, AppModel& model)
{
    // The click handler keeps a reference to the model, so the model must outlive the row.
    row.addButton(QStringLiteral("Stencil"), QStringLiteral("rectangle.dashed"),
                  QStringLiteral("Make it a stencil: the middles of letters like O, A, B and 8 get bridges so they "
                                 "stay put when it's cut out"),
                  &ShapeOperations::canStencil, [&model] { ShapeOperations(model).stencilSelection(); });
    row.addWidget(new StencilSettings(model, &row));
}

} // namespace kc
