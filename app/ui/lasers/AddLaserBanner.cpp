/*
 * Asks which laser is connected and offers three answers: pick a model from a menu, add the laser
 * through a laser check, or hide the banner. Each answer is written to the model; the banner does
 * not show or hide itself. The banner's sentence and the menu's first section both come from the
 * model's look-alike profiles, the sentence being rebuilt when the laser's settings, connection or
 * recognition change and the menu each time it opens.
 */
#include "app/ui/lasers/AddLaserBanner.h"

#include "app/model/core/AppModel.h"
#include "app/model/lasers/BuiltInLasers.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/lasers/LaserCheckWorkflow.h"
#include "app/model/machine/LaserChoice.h"
#include "app/ui/lasers/LaserCheckStyle.h"
#include "app/ui/shell/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace kc {

namespace {

// Both string types hold UTF-16, so the code units are copied as they are and the cast only
// bridges two names for a 16-bit unit. The length is passed in code units, not characters.
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// QString copies the buffer here, so the result stays valid after the ICU string is gone.
QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QAction* header(QMenu& menu, const QString& title)
{
    QAction* action = menu.addAction(title);
    action->setEnabled(false);
    QFont font = action->font();
    font.setBold(true);
    action->setFont(font);
    return action;
}

} // namespace

// Menu

PickLaserMenu::PickLaserMenu(AppModel& model, QWidget* parent) : QToolButton(parent), model_(model)
{
    setText(QStringLiteral("Pick my laser"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill(*menu, model_); });
    setMenu(menu);
}

void PickLaserMenu::fill(QMenu& menu, AppModel& model)
{
    fill(menu, model, BuiltInLasers::builtInLaserList());
}

void PickLaserMenu::fill(QMenu& menu, AppModel& model, const std::vector<MachineProfile>& list)
{
    // The same menu is filled again at each opening, so the old entries must go first or they
    // would pile up.
    menu.clear();
    // The entries' handlers are tied to the menu's lifetime, not the model's. The weak pointer
    // turns a choice made after the model is gone into no action.
    QPointer<AppModel> weak(&model);
    auto item = [&](const MachineProfile& profile) {
        // The id is copied because the profile is a reference into a list that may end with this
        // call, while the handler runs later.
        const QString id = profile.id;
        menu.addAction(profile.displayName, &menu, [weak, id] {
            if (weak)
                weak->setChosenLaserID(id);
        });
    };
    const std::vector<MachineProfile> lookalikes = LaserChoice::lookalikeProfiles(model);
    if (!lookalikes.empty()) {
        header(menu, QStringLiteral("Looks like yours"));
        for (const MachineProfile& profile : lookalikes)
            item(profile);
    }
    // Look-alikes are not taken out of the brand groups, so a laser can be listed twice; both
    // entries store the same id.
    for (const BuiltInLasers::BrandGroup& group : BuiltInLasers::brandGroups(list)) {
        if (!menu.isEmpty())
            menu.addSeparator();
        header(menu, group.brand);
        for (const MachineProfile& profile : group.profiles)
            item(profile);
    }
}

// Banner

AddLaserBanner::AddLaserBanner(AppModel& model, LaserCheckWorkflow& workflow, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setAutoFillBackground(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    QLabel* sparkles = LaserCheckStyle::symbol(QStringLiteral("sparkles"), this, 16, LaserCheckStyle::orange());
    row->addWidget(sparkles);
    text_ = LaserCheckStyle::label({}, LaserCheckStyle::Tone::normal, this);
    row->addWidget(text_, 1);
    pick_ = new PickLaserMenu(model_, this);
    row->addWidget(pick_);
    add_ = new QPushButton(QStringLiteral("Add my laser"), this);
    row->addWidget(add_);
    hide_ = new QToolButton(this);
    hide_->setAutoRaise(true);
    hide_->setIcon(Icons::named(u"xmark"));
    hide_->setToolTip(QStringLiteral("Hide this for now."));
    hide_->setAccessibleName(QStringLiteral("Hide this for now."));
    row->addWidget(hide_);

    LaserCheckWorkflow* flow = &workflow;
    // The handler keeps a pointer to the workflow, so the workflow must outlive the banner.
    // Settings that were read earlier are kept: a new reading starts only when there are none.
    connect(add_, &QPushButton::clicked, this, [this, flow] {
        LaserCheckState& state = model_.laserCheck();
        state.setAdding(true);
        model_.setShowMyLaser(true);
        if (state.settings().isEmpty())
            flow->readLaserForCheck();
    });
    connect(hide_, &QToolButton::clicked, this, [this] { model_.setHideAddLaserBanner(true); });
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::laserSettings || field == AppModel::Field::connectionState
            || field == AppModel::Field::recognised)
            refresh();
    });
    refresh();
}

QString AddLaserBanner::alternatives(const QStringList& names, const QLocale& locale)
{
    // No names give an empty string and a single name is returned as it is, so ICU sees two names
    // or more. If ICU fails, at creation or while formatting, the names are joined with commas
    // instead.
    if (names.size() <= 1)
        return names.join(QString());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(icuLocale, ULISTFMT_TYPE_OR, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !formatter)
        return names.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> items;
    for (const QString& name : names)
        items.push_back(toIcu(name));
    icu::UnicodeString joined;
    formatter->format(items.data(), int32_t(items.size()), joined, status);
    if (U_FAILURE(status))
        return names.join(QStringLiteral(", "));
    return fromIcu(joined);
}

QString AddLaserBanner::text(const QStringList& lookalikes, const QLocale& locale)
{
    // Without look-alikes the bed sentence drops out and the question is followed directly by the
    // advice. With X and Y in English, the middle reads "Its bed matches the X or Y."
    QString bed;
    if (!lookalikes.isEmpty())
        bed = QStringLiteral(" Its bed matches the ") + alternatives(lookalikes, locale) + QStringLiteral(".");
    return QStringLiteral("Which laser is this?") + bed
        + QStringLiteral(" Pick its model, or add it in about 10 minutes so it works its best") + QStringLiteral(".");
}

void AddLaserBanner::refresh()
{
    QStringList names;
    for (const MachineProfile& profile : LaserChoice::lookalikeProfiles(model_))
        names.append(profile.displayName);
    text_->setText(text(names));
}

void AddLaserBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = LaserCheckStyle::orange();
    // At 12 percent opacity the orange tints the row and lets the window's own background show
    // through.
    fill.setAlphaF(0.12);
    painter.fillRect(rect(), fill);
}

} // namespace kc
