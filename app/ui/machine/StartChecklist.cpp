#include "app/ui/machine/StartChecklist.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/WorkerThreads.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/AppPreferences.h"
#include "app/model/core/FormatDuration.h"
#include "app/model/core/Tasks.h"
#include "app/model/editing/SheetFilter.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/LaserMenu.h"
#include "app/ui/shell/PresentationHost.h"

#include <QCheckBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kc {

namespace {

using Field = AppModel::Field;

constexpr int itemCount = 5;

QString gapText(double gap)
{
    // The shortest form that reads back as the same number: 5 and 2.5.
    return NumberText::toQString(NumberText::shortest(gap));
}

} // namespace

StartChecklist::StartChecklist(AppModel& model, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , ticks_(itemCount, false)
{
    setObjectName(QStringLiteral("startChecklist"));
    setWindowTitle(QStringLiteral("Before you burn"));
    setWindowModality(Qt::WindowModal);

    QVBoxLayout* column = MachineColours::sheetColumn(*this, 480, 12);

    auto* title = new QLabel(QStringLiteral("Before you burn"));
    title->setTextFormat(Qt::PlainText);
    MachineColours::title(*title, 1.4);
    column->addWidget(title);

    homeBox_ = new QWidget;
    homeBox_->setObjectName(QStringLiteral("homeFirstBox"));
    homeBox_->setAttribute(Qt::WA_StyledBackground);
    homeBox_->setStyleSheet(QStringLiteral("#homeFirstBox { background-color: rgba(245, 138, 0, 31); border-radius: 10px; }"));
    auto* homeRow = new QHBoxLayout(homeBox_);
    homeRow->setContentsMargins(10, 10, 10, 10);
    homeRow->setSpacing(10);
    auto* house = new QLabel;
    house->setPixmap(Icons::named(u"house.circle.fill").pixmap(28, 28));
    homeRow->addWidget(house, 0, Qt::AlignTop);
    auto* homeText = new QVBoxLayout;
    homeText->setSpacing(6);
    auto* headline = new QLabel(QStringLiteral("The laser needs to Home first"));
    headline->setTextFormat(Qt::PlainText);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    homeText->addWidget(headline);
    auto* explanation = new QLabel(QStringLiteral(
        "It has to find its front-left corner after it's switched on or reconnected, so the burn lands where you "
        "placed it. The laser stays off. You can tick the list now: the button below homes it and then starts."));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    MachineColours::scaled(*explanation, 0.92);
    MachineColours::secondary(*explanation);
    homeText->addWidget(explanation);
    home_ = new QPushButton(QStringLiteral("Home now"));
    home_->setObjectName(QStringLiteral("homeNowButton"));
    home_->setAutoDefault(false);
    connect(home_, &QPushButton::clicked, this, [this] { LaserMenu::home(model_); });
    homeText->addWidget(home_, 0, Qt::AlignLeft);
    homeRow->addLayout(homeText, 1);
    column->addWidget(homeBox_);

    for (int index = 0; index < itemCount; ++index) {
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("checkItem%1").arg(index + 1));
        row->setCheckable(true);
        row->setFlat(true);
        row->setAutoDefault(false);
        row->setIconSize(QSize(20, 20));
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(row, &QPushButton::clicked, this, [this, index] {
            ticks_[index] = !ticks_[index];
            refresh();
        });
        rows_.append(row);
        column->addWidget(row);
    }

    checkAll_ = new QPushButton;
    checkAll_->setObjectName(QStringLiteral("checkAllButton"));
    checkAll_->setFlat(true);
    checkAll_->setAutoDefault(false);
    checkAll_->setCursor(Qt::PointingHandCursor);
    checkAll_->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; text-align: left; }"));
    connect(checkAll_, &QPushButton::clicked, this, [this] {
        const bool all = !ticks_.contains(false);
        ticks_.fill(!all);
        refresh();
    });
    column->addWidget(checkAll_, 0, Qt::AlignLeft);

    estimate_ = new QLabel;
    estimate_->setObjectName(QStringLiteral("estimateLine"));
    estimate_->setTextFormat(Qt::PlainText);
    MachineColours::secondary(*estimate_);
    estimate_->hide();
    column->addWidget(estimate_);

    skip_ = new QCheckBox(QStringLiteral("Don't show this checklist again (the Laser menu turns it back on)"));
    skip_->setObjectName(QStringLiteral("skipChecklistBox"));
    MachineColours::scaled(*skip_, 0.92);
    MachineColours::secondary(*skip_);
    skip_->setChecked(AppPreferences::skipBurnChecklist(model_.defaults()));
    // Written at once: it holds even when the sheet is then cancelled.
    connect(skip_, &QCheckBox::toggled, this,
            [this](bool on) { AppPreferences::setSkipBurnChecklist(model_.defaults(), on); });
    column->addWidget(skip_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        model_.setShowStartChecklist(false);
        reject();
    });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    start_ = new QPushButton;
    start_->setObjectName(QStringLiteral("startButton"));
    start_->setDefault(true);
    MachineColours::tint(*start_, MachineColours::red());
    connect(start_, &QPushButton::clicked, this, [this] {
        if (!start_->isEnabled())
            return;
        AppModel& model = model_;
        model.setShowStartChecklist(false);
        accept();
        model.tasks().startCommand(model.machine().startBurnHomingFirst());
    });
    buttons->addWidget(start_);
    column->addLayout(buttons);

    refresh();
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (field == Field::homing || field == Field::homedThisSession || field == Field::connectionState
            || field == Field::rotaryOn || field == Field::profile || field == Field::laserWatts)
            refresh();
    });
    startEstimate();
}

StartChecklist::~StartChecklist() = default;

QStringList StartChecklist::items(const AppModel& model)
{
    if (model.machine().isInfraredModule())
        return {QStringLiteral("I'm wearing glasses rated for 1064 nm (infrared)"),
                QStringLiteral("The focus is set with the module's focusing rod, and the rod is swung back up"),
                QStringLiteral("I ran Frame and the outline is on my material"),
                QStringLiteral("It's not PVC, vinyl or galvanized metal"),
                QStringLiteral("I'll stay with the laser until it finishes")};
    const double gap = model.profile().focusGapMM;
    const QString focus = gap > 0 ? QStringLiteral("The focus is set (") + gapText(gap) + QStringLiteral(" mm gap)")
                                  : QStringLiteral("The focus is set the way your laser's manual says");
    return {QStringLiteral("I'm wearing the laser safety glasses"), focus,
            QStringLiteral("I ran Frame and the outline is on my material"),
            QStringLiteral("It's not PVC, vinyl or anything shiny/reflective"),
            QStringLiteral("I'll stay with the laser until it finishes")};
}

std::optional<QString> StartChecklist::estimate(const GCodeGenerator& generator, const Document& design)
{
    try {
        return formatDuration(generator.generate(design).estimatedSeconds);
    } catch (...) {
        // Nothing to burn, or a design the generator refuses: the line stays hidden.
        return std::nullopt;
    }
}

QString StartChecklist::estimateText() const
{
    return estimate_->isHidden() ? QString() : estimate_->text();
}

void StartChecklist::startEstimate()
{
    // A photo design takes long to generate: on the worker threads, on copies, so the sheet stays
    // live.
    // The watcher belongs to the sheet, so a result for a closed sheet is dropped with it.
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const std::optional<QString> text = watcher->result();
        watcher->deleteLater();
        if (!text)
            return;
        estimate_->setText(QStringLiteral("Estimated time: ") + *text);
        estimate_->show();
        emit estimated();
    });
    watcher->setFuture(WorkerThreads::run(
        [generator = model_.machine().makeGenerator(), design = sheetFilteredDocument(model_)] {
            return estimate(generator, design);
        }));
}

void StartChecklist::refresh()
{
    const QStringList texts = items(model_);
    for (int index = 0; index < itemCount; ++index) {
        QPushButton* row = rows_[index];
        const bool ticked = ticks_[index];
        row->setText(texts[index]);
        row->setChecked(ticked);
        row->setIcon(Icons::named(ticked ? u"checkmark.square.fill" : u"square"));
        row->setStyleSheet(ticked ? QStringLiteral("QPushButton { background-color: rgba(245, 138, 0, 31); border: none;"
                                                   " border-radius: 8px; padding: 6px 8px; text-align: left; }")
                                  : QStringLiteral("QPushButton { background: transparent; border: none;"
                                                   " border-radius: 8px; padding: 6px 8px; text-align: left; }"));
    }
    const bool all = !ticks_.contains(false);
    checkAll_->setText(all ? QStringLiteral("Clear all") : QStringLiteral("Check all"));

    const bool homingFirst = model_.machine().needsHomingFirst();
    const bool homing = model_.homing();
    homeBox_->setVisible(homingFirst);
    home_->setText(homing ? QStringLiteral("Homing…") : QStringLiteral("Home now"));
    home_->setEnabled(!homing);
    start_->setText(homingFirst ? QStringLiteral("Home && start burning") : QStringLiteral("Start burning"));
    start_->setEnabled(all && !homing);
    start_->setToolTip(all ? QString() : QStringLiteral("Tick every item first"));
}

void StartChecklist::attach(PresentationHost& host, AppModel& model)
{
    host.add(PresentationHost::whileSet(model, Field::showStartChecklist, &AppModel::showStartChecklist,
                                        &AppModel::setShowStartChecklist,
                                        [&model](QWidget* window) { return new StartChecklist(model, window); }));
}

} // namespace kc
