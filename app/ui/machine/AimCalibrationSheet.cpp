#include "app/ui/machine/AimCalibrationSheet.h"

#include "LaserCore/base/NumberText.h"
#include "app/model/core/AppModel.h"
#include "app/model/machine/AimCalibration.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/PresentationHost.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kc {

namespace {

using Field = AppModel::Field;

constexpr double jogFeed = 1500;



// A symbol and a text in one colour.
QWidget* marked(QStringView symbol, const QString& text, const QColor& colour)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(Icons::named(symbol).pixmap(16, 16));
    line->addWidget(icon);
    QLabel* words = MachineColours::plainLabel(text, false);
    words->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    line->addWidget(words);
    line->addStretch(1);
    return row;
}

QString oneDecimal(double value)
{
    return NumberText::toQString(NumberText::exactly(value, 1));
}

} // namespace

AimCalibrationSheet::AimCalibrationSheet(AppModel& model, std::function<void()> done, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , close_(std::move(done))
{
    setObjectName(QStringLiteral("aimCalibrationSheet"));
    setWindowTitle(QStringLiteral("Line up the beam"));
    setWindowModality(Qt::WindowModal);

    QVBoxLayout* column = MachineColours::sheetColumn(*this, 520, 14);

    auto* titleRow = new QHBoxLayout;
    QLabel* title = MachineColours::plainLabel(QStringLiteral("Line up the beam"), false);
    MachineColours::title(*title, 1.4);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* close = new QPushButton(Icons::named(u"xmark.circle.fill"), QString());
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    close->setAutoDefault(false);
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("Close without changing anything"));
    connect(close, &QPushButton::clicked, this, &AimCalibrationSheet::cancelSheet);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    QLabel* intro = MachineColours::plainLabel(QStringLiteral(
        "The beam rarely comes out exactly where you'd aim the head by eye, so a design centred by eye can burn a few "
        "millimetres off. Do this once and Center design here puts the burn where you aim."));
    MachineColours::secondary(*intro);
    column->addWidget(intro);

    notReady_ = marked(u"exclamationmark.triangle", QStringLiteral("Connect the laser and press Home first."),
                       MachineColours::orange());
    notReady_->setObjectName(QStringLiteral("notReadyLabel"));
    column->addWidget(notReady_);

    auto* first = new QGroupBox;
    auto* firstColumn = new QVBoxLayout(first);
    firstColumn->setSpacing(8);
    firstColumn->addWidget(
        MachineColours::semiboldLabel(QStringLiteral("1. Put a scrap of wood or cardboard under the head. Safety glasses on.")));
    burn_ = new QPushButton(Icons::named(u"plus.viewfinder"), QStringLiteral("Burn a small cross"));
    burn_->setObjectName(QStringLiteral("burnCrossButton"));
    burn_->setAutoDefault(false);
    MachineColours::tint(*burn_, MachineColours::orange());
    connect(burn_, &QPushButton::clicked, this, &AimCalibrationSheet::askToBurn);
    firstColumn->addWidget(burn_, 0, Qt::AlignLeft);
    mark_ = marked(u"checkmark.circle.fill", QStringLiteral("Cross burned."), MachineColours::green());
    mark_->setObjectName(QStringLiteral("markLabel"));
    firstColumn->addWidget(mark_);
    column->addWidget(first);

    auto* second = new QGroupBox;
    auto* secondColumn = new QVBoxLayout(second);
    secondColumn->setSpacing(8);
    secondColumn->addWidget(MachineColours::semiboldLabel(QStringLiteral(
        "2. Move the head until it looks centred over the cross, the way you'd line it up over a slate.")));
    auto* padRow = new QHBoxLayout;
    padRow->setSpacing(18);
    auto* pad = new QVBoxLayout;
    pad->setSpacing(4);
    const auto jogButton = [this](QStringView symbol, const QString& name, double dx, double dy) {
        auto* button = new QPushButton(Icons::named(symbol), QString());
        button->setObjectName(name);
        button->setFixedSize(28, 28);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, dx, dy] { model_.machine().jog(dx * step_, dy * step_, jogFeed); });
        jogs_.append(button);
        return button;
    };
    pad->addWidget(jogButton(u"chevron.up", QStringLiteral("jogUp"), 0, 1), 0, Qt::AlignHCenter);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(4);
    middle->addWidget(jogButton(u"chevron.left", QStringLiteral("jogLeft"), -1, 0));
    middle->addSpacing(36);
    middle->addWidget(jogButton(u"chevron.right", QStringLiteral("jogRight"), 1, 0));
    pad->addLayout(middle);
    pad->addWidget(jogButton(u"chevron.down", QStringLiteral("jogDown"), 0, -1), 0, Qt::AlignHCenter);
    padRow->addLayout(pad);

    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(MachineColours::plainLabel(QStringLiteral("Step"), false));
    auto* stepButtons = new QHBoxLayout;
    stepButtons->setSpacing(0);
    auto* stepGroup = new QButtonGroup(this);
    const QList<std::pair<QString, double>> choices{
        {QStringLiteral("0.5 mm"), 0.5}, {QStringLiteral("1 mm"), 1.0}, {QStringLiteral("5 mm"), 5.0}};
    for (const auto& [name, value] : choices) {
        auto* button = new QPushButton(name);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setChecked(value == step_);
        stepGroup->addButton(button);
        stepButtons->addWidget(button);
        steps_.append(button);
        connect(button, &QPushButton::clicked, this, [this, value = value] { step_ = value; });
    }
    stepRow->addLayout(stepButtons);
    auto* stepBox = new QWidget;
    stepBox->setLayout(stepRow);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepBox->setFixedWidth(220);
    side->addWidget(stepBox);
    moved_ = MachineColours::plainLabel(QString());
    moved_->setObjectName(QStringLiteral("movedLabel"));
    MachineColours::scaled(*moved_, 0.85);
    MachineColours::secondary(*moved_);
    side->addWidget(moved_);
    side->addStretch(1);
    padRow->addLayout(side, 1);
    secondColumn->addLayout(padRow);
    save_ = new QPushButton(QStringLiteral("That's where I aim"));
    save_->setObjectName(QStringLiteral("saveAimButton"));
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { AimCalibration(model_).saveAimOffset(); });
    secondColumn->addWidget(save_, 0, Qt::AlignLeft);
    column->addWidget(second);

    offset_ = MachineColours::plainLabel(QString());
    offset_->setObjectName(QStringLiteral("offsetLabel"));
    MachineColours::scaled(*offset_, 0.92);
    column->addWidget(offset_);

    auto* bottom = new QHBoxLayout;
    reset_ = new QPushButton(QStringLiteral("Reset (no correction)"));
    reset_->setObjectName(QStringLiteral("resetAimButton"));
    reset_->setAutoDefault(false);
    connect(reset_, &QPushButton::clicked, this, [this] { AimCalibration(model_).resetAimOffset(); });
    bottom->addWidget(reset_);
    bottom->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &AimCalibrationSheet::cancelSheet);
    bottom->addWidget(cancel_);
    done_ = new QPushButton(QStringLiteral("Done"));
    done_->setObjectName(QStringLiteral("doneButton"));
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, [this] {
        close_();
        accept();
    });
    bottom->addWidget(done_);
    column->addLayout(bottom);

    // Escape and the window's close do what Cancel does.
    connect(this, &QDialog::rejected, this, [this] { model_.setAimMarkAt(std::nullopt); });

    refresh();
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (field == Field::connectionState || field == Field::homedThisSession || field == Field::isBusy
            || field == Field::aimMarkAt || field == Field::aimOffset || field == Field::status)
            refresh();
    });
}

QAbstractButton* AimCalibrationSheet::stepButton(double step) const
{
    const int index = step == 0.5 ? 0 : step == 5.0 ? 2 : 1;
    return steps_.value(index);
}

void AimCalibrationSheet::refresh()
{
    const bool connected = model_.connectionState().isConnected();
    const bool ready = connected && model_.homedThisSession();
    const bool idle = !model_.isBusy();
    // A held laser (paused, or stopped by its door) is sent no line until it is resumed.
    const bool takesLines = idle && model_.laserHold() == LaserHold::none;
    const std::optional<Point2>& mark = model_.aimMarkAt();
    notReady_->setVisible(!ready);
    burn_->setEnabled(ready && takesLines);
    mark_->setVisible(mark.has_value());
    for (QPushButton* jog : jogs_)
        jog->setEnabled(connected && takesLines);
    save_->setEnabled(mark.has_value() && idle);
    const std::optional<GrblStatus>& status = model_.status();
    if (mark && status) {
        moved_->setText(QStringLiteral("Moved ") + oneDecimal(status->machineX - mark->x)
                        + QStringLiteral(" mm left/right, ") + oneDecimal(status->machineY - mark->y)
                        + QStringLiteral(" mm back/front from the cross"));
        moved_->show();
    } else {
        moved_->hide();
    }
    offset_->setText(AimCalibration(model_).aimOffsetText());
}

void AimCalibrationSheet::askToBurn()
{
    if (confirmation_)
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("aimBurnConfirmation"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowModality(Qt::WindowModal);
    MachineColours::question(
        *box, QStringLiteral("Burn the aiming cross"),
        QStringLiteral("This turns the laser on at low power. The dot is the real laser beam, not a guide light: put "
                       "your safety glasses on, and never look at it without them."));
    QPushButton* go = box->addButton(QStringLiteral("Glasses on, go"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
    box->setDefaultButton(go);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, go](QAbstractButton* clicked) {
        if (clicked == go)
            AimCalibration(model_).burnAimingCross();
    });
    confirmation_ = box;
    box->open();
}

void AimCalibrationSheet::cancelSheet()
{
    model_.setAimMarkAt(std::nullopt);
    close_();
    reject();
}

void AimCalibrationSheet::attach(PresentationHost& host, AppModel& model)
{
    host.add(PresentationHost::whileSet(
        model, Field::showAimCalibration, &AppModel::showAimCalibration, &AppModel::setShowAimCalibration,
        [&model](QWidget* window) {
            return new AimCalibrationSheet(model, [&model] { model.setShowAimCalibration(false); }, window);
        }));
}

} // namespace kc
