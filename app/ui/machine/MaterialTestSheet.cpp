/*
 * Lets the user set up a grid of test squares and puts it on the canvas. The controls write into
 * settings_ and then call refresh(), which works out from settings_ alone which rows show and what
 * the texts say. Create test passes settings_.test() to StarterDesigns; Cancel drops the settings.
 * Both call done_, which attach() uses to lower the window's flag for this sheet.
 */
#include "app/ui/machine/MaterialTestSheet.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "app/model/core/AppModel.h"
#include "app/model/designs/StarterDesigns.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/machine/NumberField.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/PresentationHost.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <cmath>

namespace kc {

namespace {


// A segmented picker: exclusive checkable buttons side by side.
QButtonGroup* segments(QHBoxLayout& row, const QStringList& titles, int checked, QWidget* owner)
{
    // The owner deletes the group; the buttons belong to the widget their layout ends up in.
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    row.setSpacing(0);
    for (qsizetype index = 0; index < titles.size(); ++index) {
        auto* button = new QPushButton(titles[index]);
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default, so a focused segment would take the Enter key
        // from Create test.
        button->setAutoDefault(false);
        button->setChecked(index == checked);
        // The id is the position in titles. The click handlers and modeButton() and detailButton()
        // depend on these numbers.
        group->addButton(button, int(index));
        row.addWidget(button);
    }
    return group;
}

QSpinBox* stepper(int from, int to, int value)
{
    auto* box = new QSpinBox;
    box->setRange(from, to);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" steps"));
    return box;
}

// "%.3g" as the C locale writes it.
QString threeSignificant(double value)
{
    std::array<char, 64> buffer{};
    // Three significant digits without trailing zeros, and a point as the decimal sign whatever
    // the user's locale: 25.4 / 300 gives 0.0847.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 3);
    if (error != std::errc{})
        return NumberText::toQString(NumberText::shortest(value));
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

// The grid's size in whole millimetres (a fraction is cut off).
QString wholeMillimetres(double value)
{
    // 83.9 shows as 83. A value that checkedTruncate can't give as an integer shows as 0.
    return QString::number(checkedTruncate<qint64>(value).value_or(0));
}

} // namespace

MaterialTestSheet::MaterialTestSheet(AppModel& model, std::function<void()> done, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , done_(std::move(done))
{
    setObjectName(QStringLiteral("materialTestSheet"));
    setWindowTitle(QStringLiteral("Material test grid"));
    setWindowModality(Qt::WindowModal);

    QVBoxLayout* column = MachineColours::sheetColumn(*this, 520, 14);

    QLabel* title = MachineColours::plainLabel(QStringLiteral("Material test grid"), false);
    MachineColours::title(*title, 1.4);
    column->addWidget(title);
    QLabel* intro = MachineColours::plainLabel(QStringLiteral("Burns small squares at different power and speed, with labels. Burn it on a "
                                         "scrap of the material, pick the square you like, and use those numbers."), false);
    intro->setWordWrap(true);
    MachineColours::secondary(*intro);
    column->addWidget(intro);

    auto* modeRow = new QHBoxLayout;
    auto* burnAs = MachineColours::plainLabel(QStringLiteral("Burn as"), false);
    auto* modeButtons = new QHBoxLayout;
    // The order fixes the ids: 0 fill, 1 line, 2 image. The checked index is a constant and isn't
    // read from settings_, so it must match the default mode there; the same goes for the Detail
    // picker.
    modes_ = segments(*modeButtons,
                      {QStringLiteral("Engrave (fill)"), QStringLiteral("Cut / score (line)"),
                       QStringLiteral("Photo (shading)")},
                      0, this);
    modeRow->addWidget(burnAs);
    modeRow->addSpacing(8);
    modeRow->addLayout(modeButtons);
    modeRow->addStretch(1);
    column->addLayout(modeRow);
    // idClicked comes from clicks, not from setChecked(), so checking a segment in code doesn't
    // change settings_.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
        settings_.mode = id == 1 ? LayerMode::line : id == 2 ? LayerMode::image : LayerMode::fill;
        refresh();
    });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Makes the number fields with one shared check, MaterialTestSettings::acceptable. Only the
    // custom lines-per-inch field may be left empty.
    const auto field = [](std::optional<double> value, int width, bool mayBeEmpty) {
        auto* made = new NumberField(value, &MaterialTestSettings::acceptable, mayBeEmpty);
        made->setFixedWidth(width);
        return made;
    };
    powerLow_ = field(settings_.powerLow, 50, false);
    powerLow_->setObjectName(QStringLiteral("powerLow"));
    powerHigh_ = field(settings_.powerHigh, 50, false);
    powerHigh_->setObjectName(QStringLiteral("powerHigh"));
    // With 2 to 8 power steps and 2 to 6 speed steps, the largest choice is 8 by 6, or 48
    // combinations.
    powerSteps_ = stepper(2, 8, settings_.powerSteps);
    powerSteps_->setObjectName(QStringLiteral("powerSteps"));
    grid->addWidget(MachineColours::plainLabel(QStringLiteral("Power %"), false), 0, 0);
    grid->addWidget(powerLow_, 0, 1);
    grid->addWidget(MachineColours::plainLabel(QStringLiteral("to"), false), 0, 2);
    grid->addWidget(powerHigh_, 0, 3);
    grid->addWidget(powerSteps_, 0, 4);

    speedLow_ = field(settings_.speedLow, 60, false);
    speedLow_->setObjectName(QStringLiteral("speedLow"));
    speedHigh_ = field(settings_.speedHigh, 60, false);
    speedHigh_->setObjectName(QStringLiteral("speedHigh"));
    speedSteps_ = stepper(2, 6, settings_.speedSteps);
    speedSteps_->setObjectName(QStringLiteral("speedSteps"));
    grid->addWidget(MachineColours::plainLabel(QStringLiteral("Speed mm/min"), false), 1, 0);
    grid->addWidget(speedLow_, 1, 1);
    grid->addWidget(MachineColours::plainLabel(QStringLiteral("to"), false), 1, 2);
    grid->addWidget(speedHigh_, 1, 3);
    grid->addWidget(speedSteps_, 1, 4);

    detailRow_ = new QWidget;
    detailRow_->setObjectName(QStringLiteral("detailRow"));
    auto* detailButtons = new QHBoxLayout(detailRow_);
    detailButtons->setContentsMargins(0, 0, 0, 0);
    details_ = segments(*detailButtons, {QStringLiteral("Fast"), QStringLiteral("Normal"), QStringLiteral("Fine")}, 1,
                        this);
    detailRow_->setFixedWidth(220);
    auto* detailLabel = MachineColours::plainLabel(QStringLiteral("Detail"), false);
    grid->addWidget(detailLabel, 2, 0);
    grid->addWidget(detailRow_, 2, 1, 1, 4, Qt::AlignLeft);
    connect(details_, &QButtonGroup::idClicked, this, [this](int id) {
        settings_.detail = id == 0 ? Layer::Detail::fast : id == 2 ? Layer::Detail::fine : Layer::Detail::normal;
        refresh();
    });

    customRow_ = new QWidget;
    customRow_->setObjectName(QStringLiteral("customRow"));
    auto* customLine = new QHBoxLayout(customRow_);
    customLine->setContentsMargins(0, 0, 0, 0);
    customLine->setSpacing(10);
    custom_ = field(std::nullopt, 60, true);
    custom_->setObjectName(QStringLiteral("customLPI"));
    custom_->setPlaceholderText(QStringLiteral("lines/inch"));
    customLine->addWidget(custom_);
    customLine->addWidget(MachineColours::plainLabel(QStringLiteral("lines per inch"), false));
    hint_ = MachineColours::plainLabel(QString(), false);
    hint_->setObjectName(QStringLiteral("customHint"));
    MachineColours::scaled(*hint_, 0.85);
    MachineColours::secondary(*hint_);
    customLine->addWidget(hint_);
    customLine->addStretch(1);
    auto* customLabel = MachineColours::plainLabel(QStringLiteral("Custom"), false);
    grid->addWidget(customLabel, 3, 0);
    grid->addWidget(customRow_, 3, 1, 1, 4);
    // Column 5 holds no widget. It takes the spare width, which keeps the fields together at the
    // left.
    grid->setColumnStretch(5, 1);
    column->addLayout(grid);
    // The labels go and come with their rows.
    detailRow_->setProperty("label", QVariant::fromValue<QObject*>(detailLabel));
    customRow_->setProperty("label", QVariant::fromValue<QObject*>(customLabel));

    // The pointer to member lets one lambda serve all four limits. An empty value leaves the last
    // number in settings_, so the size line can still be worked out while a field is being edited.
    const auto follow = [this](NumberField* made, double MaterialTestSettings::*member) {
        connect(made, &NumberField::changed, this, [this, member](std::optional<double> value) {
            if (value)
                settings_.*member = *value;
            refresh();
        });
    };
    follow(powerLow_, &MaterialTestSettings::powerLow);
    follow(powerHigh_, &MaterialTestSettings::powerHigh);
    follow(speedLow_, &MaterialTestSettings::speedLow);
    follow(speedHigh_, &MaterialTestSettings::speedHigh);
    // Unlike the four limits, an empty value is stored here, because empty has a meaning: use the
    // Detail choice.
    connect(custom_, &NumberField::changed, this, [this](std::optional<double> value) {
        settings_.customLPI = value;
        refresh();
    });
    connect(powerSteps_, &QSpinBox::valueChanged, this, [this](int count) {
        settings_.powerSteps = count;
        refresh();
    });
    connect(speedSteps_, &QSpinBox::valueChanged, this, [this](int count) {
        settings_.speedSteps = count;
        refresh();
    });

    size_ = MachineColours::plainLabel(QString(), false);
    size_->setObjectName(QStringLiteral("sizeLine"));
    size_->setWordWrap(true);
    MachineColours::scaled(*size_, 0.92);
    MachineColours::secondary(*size_);
    column->addWidget(size_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    // done_() lowers the flag that asks for this sheet, and reject() then closes it. settings_
    // goes away with the dialog and the canvas isn't touched.
    connect(cancel, &QPushButton::clicked, this, [this] {
        done_();
        reject();
    });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* create = new QPushButton(QStringLiteral("Create test"));
    create->setObjectName(QStringLiteral("createButton"));
    create->setDefault(true);
    connect(create, &QPushButton::clicked, this, [this] {
        // The test is taken from settings_ as it stands, not read from the fields again, so a
        // control whose handler didn't write there would have no effect.
        StarterDesigns(model_).addMaterialTest(settings_.test());
        done_();
        accept();
    });
    buttons->addWidget(create);
    column->addLayout(buttons);

    // The hint and size labels were made empty, and this gives them their first text. It has to
    // come last, since refresh() uses widgets from all parts of the constructor.
    refresh();
}

QAbstractButton* MaterialTestSheet::modeButton(LayerMode mode) const
{
    // The reverse of the mapping in the mode picker's click handler; the two have to change
    // together. A mode other than line or image gives the fill button.
    return modes_->button(mode == LayerMode::line ? 1 : mode == LayerMode::image ? 2 : 0);
}

QAbstractButton* MaterialTestSheet::detailButton(Layer::Detail detail) const
{
    // The reverse of the Detail picker's click handler, with Normal as the fallback on both sides.
    return details_->button(detail == Layer::Detail::fast ? 0 : detail == Layer::Detail::fine ? 2 : 1);
}

QString MaterialTestSheet::sizeText(const MaterialTest& test)
{
    const QSizeF size = test.size();
    return QStringLiteral("Needs about ") + wholeMillimetres(size.width()) + QStringLiteral(" × ")
           + wholeMillimetres(size.height()) + QStringLiteral(" mm. This replaces what's on the canvas.");
}

QString MaterialTestSheet::hintText(std::optional<double> lpi)
{
    // No value and an unusable value differ: an empty field explains what empty means, while zero
    // or less gives no hint and never reaches the division below.
    if (!lpi)
        return QStringLiteral("Leave empty to use Detail");
    if (*lpi <= 0)
        return {};
    // An inch is 25.4 mm, so 254 lines per inch reads "= 0.1 mm apart".
    return QStringLiteral("= ") + threeSignificant(25.4 / *lpi)
           + QStringLiteral(" mm apart");
}

void MaterialTestSheet::refresh()
{
    // Detail and lines per inch only concern modes that shade an area, so both rows are hidden for
    // lines. Their values stay in settings_ and show again when the mode changes back.
    const bool engraves = settings_.mode != LayerMode::line;
    for (QWidget* row : {detailRow_, customRow_}) {
        row->setVisible(engraves);
        // The label sits in another grid cell and isn't a child of its row, so hiding the row
        // wouldn't hide it. The constructor stored it as a property, and the cast gives null if
        // there is none.
        if (auto* label = qobject_cast<QWidget*>(row->property("label").value<QObject*>()))
            label->setVisible(engraves);
    }
    // A custom value takes the place of Detail, so the picker is greyed out. Its choice is kept
    // and can be used again once the field is emptied.
    detailRow_->setEnabled(!settings_.customLPI.has_value());
    hint_->setText(hintText(settings_.customLPI));
    size_->setText(sizeText(settings_.test()));
}

void MaterialTestSheet::attach(MainWindow& window)
{
    // The functions below are stored and run later, so they hold a guarded pointer that turns null
    // if the window is destroyed.
    QPointer<MainWindow> owner(&window);
    PresentationHost::Presentation sheet;
    // The flag belongs to the window and not to the model, so the model argument goes unused and
    // two windows can differ.
    sheet.raised = [owner](const AppModel&) { return owner && owner->showMaterialTest(); };
    sheet.make = [owner](QWidget* parent) {
        return new MaterialTestSheet(owner->model(), [owner] {
            if (owner)
                owner->setShowMaterialTest(false);
        }, parent);
    };
    // This and the sheet's done callback clear the same flag. Whichever runs second just sets it
    // to false again.
    sheet.lower = [owner] {
        if (owner)
            owner->setShowMaterialTest(false);
    };
    window.presentations().add(std::move(sheet));
}

} // namespace kc
