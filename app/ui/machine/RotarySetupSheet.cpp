#include "app/ui/machine/RotarySetupSheet.h"

#include "LaserCore/base/NumberText.h"
#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/machine/NumberField.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/PresentationHost.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kc {

namespace {

using Field = AppModel::Field;

constexpr double rollerCheckDistance = 150;



QString whole(double value)
{
    return NumberText::toQString(NumberText::exactly(value, 0));
}

QVBoxLayout* box(QVBoxLayout& column, const QString& title)
{
    auto* group = new QGroupBox;
    auto* inside = new QVBoxLayout(group);
    inside->setSpacing(8);
    inside->addWidget(MachineColours::semiboldLabel(title));
    column.addWidget(group);
    return inside;
}

} // namespace

RotarySetupSheet::RotarySetupSheet(AppModel& model, std::function<void()> done, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , done_(std::move(done))
{
    setObjectName(QStringLiteral("rotarySetupSheet"));
    setWindowTitle(QStringLiteral("Rotary (roller)"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(520, 720);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    QLabel* title = MachineColours::plainLabel(QStringLiteral("Rotary (roller)"), false);
    MachineColours::title(*title, 1.4);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* close = new QPushButton(Icons::named(u"xmark.circle.fill"), QString());
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    close->setAutoDefault(false);
    close->setIconSize(QSize(22, 22));
    connect(close, &QPushButton::clicked, this, [this] {
        done_();
        accept();
    });
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    QLabel* intro = MachineColours::plainLabel(QStringLiteral(
        "Burn round things like cups, tumblers and rolling pins. The roller plugs in where the laser's Y motor was, so "
        "the laser moves left and right while the item turns."));
    MachineColours::secondary(*intro);
    column->addWidget(intro);

    switch_ = new QCheckBox(QStringLiteral("The roller is plugged in"));
    switch_->setObjectName(QStringLiteral("rotarySwitch"));
    QFont switchFont = switch_->font();
    switchFont.setWeight(QFont::DemiBold);
    switch_->setFont(switchFont);
    connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != model_.rotaryOn())
            model_.setRotaryOn(on);
    });
    column->addWidget(switch_);

    QVBoxLayout* setting = box(*column, QStringLiteral("Setting it up"));
    const QStringList steps{
        QStringLiteral("Before you swap anything, jog the laser head to where the top of the item will sit. Once the "
                       "roller is in, the head can only move left and right."),
        QStringLiteral("Switch the laser off. Unplug the Y motor's cable and plug it into the roller's cable. Plug in "
                       "the roller's power and switch it on."),
        QStringLiteral("Lay the item on the rollers so it's level, and the roller runs straight under the laser's bar."),
        QStringLiteral("Switch the laser on, connect, and focus on the top of the item, right under the head."),
        QStringLiteral("Don't press Home while the roller is in. The roller has no end switch.")};
    for (qsizetype index = 0; index < steps.size(); ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel* number = MachineColours::semiboldLabel(QString::number(index + 1) + QLatin1Char('.'));
        number->setWordWrap(false);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(MachineColours::plainLabel(steps[index]), 1);
        setting->addLayout(row);
    }

    QVBoxLayout* size = box(*column, QStringLiteral("How big is it?"));
    const auto sizeRow = [&](const QString& name, double value, const char* objectName, bool withAround) {
        auto* row = new QHBoxLayout;
        QLabel* title = MachineColours::plainLabel(name, false);
        // Both fields line up under each other.
        title->setMinimumWidth(title->fontMetrics().horizontalAdvance(QStringLiteral("Diameter")));
        row->addWidget(title);
        auto* field = new NumberField(value, [](double typed) { return std::isfinite(typed); }, false);
        field->setObjectName(QString::fromLatin1(objectName));
        field->setPlaceholderText(QStringLiteral("mm"));
        field->setFixedWidth(70);
        field->setMaxDecimals(1);
        row->addWidget(field);
        row->addWidget(MachineColours::plainLabel(QStringLiteral("mm"), false));
        row->addStretch(1);
        if (withAround) {
            around_ = MachineColours::plainLabel(QString(), false);
            around_->setObjectName(QStringLiteral("aroundLabel"));
            MachineColours::secondary(*around_);
            row->addWidget(around_);
        }
        size->addLayout(row);
        return field;
    };
    diameter_ = sizeRow(QStringLiteral("Diameter"), model_.rotaryDiameter(), "diameterField", true);
    length_ = sizeRow(QStringLiteral("Length"), model_.rotaryLength(), "lengthField", false);
    connect(diameter_, &NumberField::changed, this, [this](std::optional<double> value) {
        if (value)
            model_.setRotaryDiameter(*value);
    });
    connect(length_, &NumberField::changed, this, [this](std::optional<double> value) {
        if (value)
            model_.setRotaryLength(*value);
    });
    QLabel* measure = MachineColours::plainLabel(QStringLiteral(
        "Measure straight across the widest point where you'll burn. More exact: wrap a strip of paper around it, "
        "measure the strip, and divide by 3.14."));
    MachineColours::scaled(*measure, 0.92);
    MachineColours::secondary(*measure);
    size->addWidget(measure);
    tooTall_ = new QWidget;
    tooTall_->setObjectName(QStringLiteral("tooTallLabel"));
    auto* tallRow = new QHBoxLayout(tooTall_);
    tallRow->setContentsMargins(0, 0, 0, 0);
    tallRow->setSpacing(6);
    auto* warning = new QLabel;
    warning->setPixmap(Icons::named(u"exclamationmark.triangle").pixmap(16, 16));
    tallRow->addWidget(warning, 0, Qt::AlignTop);
    tooTallText_ = MachineColours::plainLabel(QString());
    tooTallText_->setStyleSheet(QStringLiteral("color: %1;").arg(MachineColours::orange().name()));
    tallRow->addWidget(tooTallText_, 1);
    size->addWidget(tooTall_);

    QVBoxLayout* where = box(*column, QStringLiteral("Where it burns"));
    where->addWidget(MachineColours::plainLabel(QStringLiteral(
        "The bed shows the item's surface unrolled: its length across, once around up and down. Park the laser head "
        "over the middle of the item, then place your designs on that surface. They burn where they sit: higher up "
        "turns the item further. Frame first to see it.\n\nThe laser won't go left of or below where it was switched "
        "on. If a design needs more room, Kestrelcut tells you how far to jog first.")));

    QVBoxLayout* straight = box(*column, QStringLiteral("Is the roller straight?"));
    straight->addWidget(MachineColours::plainLabel(QStringLiteral(
        "Park the head over the edge of the roller's frame. The faint laser runs 15 cm to the right along it and back. "
        "If the dot stays on the edge the whole way, the roller is straight. If it drifts off, nudge that end and run "
        "it again.")));
    check_ = new QPushButton(Icons::named(u"ruler"), QStringLiteral("Check the roller is straight"));
    check_->setObjectName(QStringLiteral("checkRollerButton"));
    check_->setAutoDefault(false);
    connect(check_, &QPushButton::clicked, this, [this] {
        // The sheet closes first; the check (and its questions) follow once it has gone.
        QPointer<AppModel> model(&model_);
        done_();
        accept();
        QTimer::singleShot(checkDelayMs, model, [model] {
            if (model)
                model->machine().checkRollerStraight(rollerCheckDistance);
        });
    });
    straight->addWidget(check_, 0, Qt::AlignLeft);

    QLabel* after = MachineColours::plainLabel(QStringLiteral(
        "Done with the roller? Turn this off, switch the laser off, plug the Y motor back in, and Home."));
    MachineColours::scaled(*after, 0.92);
    MachineColours::secondary(*after);
    column->addWidget(after);
    column->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* doneButton = new QPushButton(QStringLiteral("Done"));
    doneButton->setObjectName(QStringLiteral("doneButton"));
    doneButton->setDefault(true);
    connect(doneButton, &QPushButton::clicked, this, [this] {
        done_();
        accept();
    });
    bottom->addWidget(doneButton);
    column->addLayout(bottom);

    refresh();
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (field == Field::rotaryOn || field == Field::rotaryDiameter || field == Field::rotaryLength
            || field == Field::document || field == Field::connectionState || field == Field::isBusy
            || field == Field::laserHold)
            refresh();
    });
}

QString RotarySetupSheet::aroundText(double diameter)
{
    return QStringLiteral("Once around: ") + whole(std::numbers::pi * std::max(diameter, 0.0)) + QStringLiteral(" mm");
}

QString RotarySetupSheet::tooTallText(double height, double oneTurn)
{
    return QStringLiteral("Your design is ") + whole(height) + QStringLiteral(" mm tall: taller than once around (")
           + whole(oneTurn) + QStringLiteral(" mm), so it would burn over itself.");
}

void RotarySetupSheet::refresh()
{
    switch_->setChecked(model_.rotaryOn());
    if (!diameter_->hasFocus())
        diameter_->setValue(model_.rotaryDiameter());
    if (!length_->hasFocus())
        length_->setValue(model_.rotaryLength());
    around_->setText(aroundText(model_.rotaryDiameter()));
    const std::optional<MachineControl::TooTall> tall = model_.machine().rotaryTooTall();
    tooTall_->setVisible(tall.has_value());
    if (tall)
        tooTallText_->setText(tooTallText(tall->height, tall->oneTurn));
    check_->setEnabled(model_.connectionState().isConnected() && !model_.isBusy() && model_.rotaryOn()
                       && model_.laserHold() == LaserHold::none);
}

void RotarySetupSheet::attach(PresentationHost& host, AppModel& model)
{
    host.add(PresentationHost::whileSet(
        model, Field::showRotarySetup, &AppModel::showRotarySetup, &AppModel::setShowRotarySetup,
        [&model](QWidget* window) {
            return new RotarySetupSheet(model, [&model] { model.setShowRotarySetup(false); }, window);
        }));
}

} // namespace kc
