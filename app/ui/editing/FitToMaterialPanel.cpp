#include "app/ui/editing/FitToMaterialPanel.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/MaterialFit.h"
#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/shell/Icons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

using Field = AppModel::Field;

const QString inchesKey = QStringLiteral("materialInches");
const QString widthKey = QStringLiteral("materialW");
const QString heightKey = QStringLiteral("materialH");
const QString showMaterialKey = QStringLiteral("fitShowMaterial");

constexpr double millimetresPerInch = 25.4;
constexpr double defaultSide = 4.0;
constexpr int formWidth = 320;
constexpr int formPadding = 16;
constexpr int rowSpacing = 12;
constexpr int fieldWidth = 60;
constexpr int unitPickerWidth = 90;
constexpr int resultIconSide = 16;
constexpr int resultSpacing = 6;

// Rounded to one decimal, halves away from zero.
double oneDecimal(double value)
{
    return std::round(value * 10) / 10;
}

// Two joined buttons, one of which is always on.
struct Segments {
    QWidget* picker;
    QToolButton* first;
    QToolButton* second;
};

Segments segmented(QWidget* parent, const QString& first, const QString& second)
{
    auto* picker = new QWidget(parent);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    const auto segment = [&](const QString& title) {
        auto* button = new QToolButton(picker);
        button->setText(title);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        row->addWidget(button);
        return button;
    };
    QToolButton* a = segment(first);
    QToolButton* b = segment(second);
    return {picker, a, b};
}

QString plainNumber(double value)
{
    return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

FitToMaterialPanel::FitToMaterialPanel(AppModel& model, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , model_(model)
{
    setObjectName(QStringLiteral("fitToMaterial"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(formWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(formPadding, formPadding, formPadding, formPadding);
    stack->setSpacing(rowSpacing);
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new QLabel(QStringLiteral("Fit to my material"), this);
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() + 1);
    title->setFont(headline);
    stack->addWidget(title);

    const Segments scope = segmented(this, QStringLiteral("Selected"), QStringLiteral("Whole design"));
    scope_ = scope.picker;
    scope_->setObjectName(QStringLiteral("fitScope"));
    selected_ = scope.first;
    whole_ = scope.second;
    selected_->setChecked(true);
    connect(selected_, &QAbstractButton::toggled, this, [this](bool on) {
        onlySelected_ = on;
        refresh();
    });
    stack->addWidget(scope_);

    auto* sizeRow = new QHBoxLayout;
    sizeLabel_ = new QLabel(this);
    sizeValue_ = new QLabel(this);
    sizeValue_->setObjectName(QStringLiteral("fitCurrentSize"));
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(sizeValue_->font().pointSizeF());
    sizeValue_->setFont(digits);
    sizeRow->addWidget(sizeLabel_);
    sizeRow->addStretch(1);
    sizeRow->addWidget(sizeValue_);
    stack->addLayout(sizeRow);

    auto* materialRow = new QHBoxLayout;
    width_ = numberField(QStringLiteral("Width"));
    height_ = numberField(QStringLiteral("Height"));
    materialRow->addWidget(width_, 0, Qt::AlignVCenter);
    materialRow->addWidget(new QLabel(QStringLiteral("×"), this), 0, Qt::AlignVCenter);
    materialRow->addWidget(height_, 0, Qt::AlignVCenter);
    const Segments unit = segmented(this, QStringLiteral("in"), QStringLiteral("mm"));
    unit.picker->setObjectName(QStringLiteral("fitUnit"));
    unit.picker->setFixedWidth(unitPickerWidth);
    inchesSegment_ = unit.first;
    millimetresSegment_ = unit.second;
    connect(inchesSegment_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != inches())
            setInches(on);
    });
    materialRow->addWidget(unit.picker, 0, Qt::AlignVCenter);
    materialRow->addStretch(1);
    stack->addLayout(materialRow);
    connect(width_, &QLineEdit::textEdited, this, [this] { fieldEdited(*width_, widthKey); });
    connect(height_, &QLineEdit::textEdited, this, [this] { fieldEdited(*height_, heightKey); });
    connect(width_, &QLineEdit::editingFinished, this, [this] { showValue(*width_, materialWidth()); });
    connect(height_, &QLineEdit::editingFinished, this, [this] { showValue(*height_, materialHeight()); });

    fit_ = new QPushButton(Icons::named(QStringLiteral("arrow.up.left.and.arrow.down.right")), QStringLiteral("Fit"), this);
    fit_->setObjectName(QStringLiteral("fitButton"));
    fit_->setDefault(true);
    fit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(fit_, &QPushButton::clicked, this, &FitToMaterialPanel::fit);
    stack->addWidget(fit_);

    showMaterial_ = new QCheckBox(QStringLiteral("Show the material as a guide"), this);
    showMaterial_->setToolTip(QStringLiteral("Adds an outline the size of your material on the Guide layer. It never "
                                             "burns: arrange your pieces inside it."));
    connect(showMaterial_, &QCheckBox::toggled, this,
            [this](bool on) { model_.defaults().setBool(showMaterialKey, on); });
    stack->addWidget(showMaterial_);

    result_ = new QWidget(this);
    auto* resultRow = new QHBoxLayout(result_);
    resultRow->setContentsMargins(0, 0, 0, 0);
    resultRow->setSpacing(resultSpacing);
    resultIcon_ = new QLabel(result_);
    resultIcon_->setAlignment(Qt::AlignTop);
    resultText_ = new QLabel(result_);
    resultText_->setObjectName(QStringLiteral("fitResult"));
    resultText_->setWordWrap(true);
    resultRow->addWidget(resultIcon_, 0, Qt::AlignTop);
    resultRow->addWidget(resultText_, 1);
    stack->addWidget(result_);

    auto* note = new QLabel(QStringLiteral("Width is left to right, height is front to back. Keeps everything in "
                                           "proportion. For an exact size, select it and type it under Size. Then jog "
                                           "over the middle of the material, click Center design here, and Frame."),
                            this);
    note->setWordWrap(true);
    note->setFont(CanvasStyle::captionFont(note->font()));
    QPalette faded = note->palette();
    faded.setColor(QPalette::WindowText, CanvasStyle::secondary(palette()));
    note->setPalette(faded);
    note->setFixedWidth(formWidth - 2 * formPadding);
    resultText_->setFixedWidth(formWidth - 2 * formPadding - resultIconSide - resultSpacing);
    stack->addWidget(note);

    connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (isVisible() && (field == Field::document || field == Field::selection || field == Field::extraSelection))
            refresh();
    });
    refresh();
}

QLineEdit* FitToMaterialPanel::numberField(const QString& name)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(name == QLatin1String("Width") ? QStringLiteral("materialWidth")
                                                        : QStringLiteral("materialHeight"));
    field->setAccessibleName(name);
    field->setPlaceholderText(name);
    field->setFixedWidth(fieldWidth);
    field->setAlignment(Qt::AlignRight);
    return field;
}

bool FitToMaterialPanel::inches() const
{
    return model_.defaults().boolObject(inchesKey).value_or(true);
}

double FitToMaterialPanel::materialWidth() const
{
    return model_.defaults().numberObject(widthKey).value_or(defaultSide);
}

double FitToMaterialPanel::materialHeight() const
{
    return model_.defaults().numberObject(heightKey).value_or(defaultSide);
}

bool FitToMaterialPanel::showMaterial() const
{
    return model_.defaults().boolObject(showMaterialKey).value_or(true);
}

void FitToMaterialPanel::setInches(bool inches)
{
    Defaults& defaults = model_.defaults();
    // The same material in the other unit.
    const double factor = inches ? 1 / millimetresPerInch : millimetresPerInch;
    const double width = oneDecimal(materialWidth() * factor);
    const double height = oneDecimal(materialHeight() * factor);
    defaults.setBool(inchesKey, inches);
    defaults.setDouble(widthKey, width);
    defaults.setDouble(heightKey, height);
    refresh();
}

void FitToMaterialPanel::fieldEdited(QLineEdit& field, const QString& key)
{
    bool ok = false;
    const double value = QLocale().toDouble(field.text(), &ok);
    // The locale reads "inf" and "nan" as numbers; a material of either cannot be drawn or saved.
    if (!ok || !std::isfinite(value))
        return;
    model_.defaults().setDouble(key, value);
    fit_->setEnabled(materialWidth() > 0 && materialHeight() > 0);
}

void FitToMaterialPanel::showValue(QLineEdit& field, double value)
{
    // Up to two decimals, none when the value is whole.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    field.setText(locale.toString(std::round(value * 100) / 100, 'f', QLocale::FloatingPointShortest));
}

QString FitToMaterialPanel::lengthText(double millimetres, bool inches)
{
    if (inches)
        return QString::asprintf("%.1f", millimetres / millimetresPerInch);
    return QString::number(static_cast<long long>(std::round(millimetres)));
}

bool FitToMaterialPanel::fittingSelection() const
{
    const auto selectedCount = Selection::selectedCount(model_);
    const auto itemCount = model_.document().items.size();
    const bool scopeShown = selectedCount > 0 && std::size_t(selectedCount) < itemCount;
    return scopeShown && onlySelected_;
}

void FitToMaterialPanel::fit()
{
    if (!(materialWidth() > 0 && materialHeight() > 0))
        return;
    const bool inInches = inches();
    const double factor = inInches ? millimetresPerInch : 1;
    limited_ = MaterialFit(model_).fitToMaterial(fittingSelection(), showMaterial(), materialWidth() * factor,
                                                 materialHeight() * factor, border);
    const QString unit = inInches ? QStringLiteral("in") : QStringLiteral("mm");
    if (model_.fitTurnedMaterial()) {
        fittedTo_ = plainNumber(materialHeight()) + QStringLiteral(" × ") + plainNumber(materialWidth()) + QLatin1Char(' ')
            + unit + QStringLiteral(" (turned the other way round)");
    } else {
        fittedTo_ = plainNumber(materialWidth()) + QStringLiteral(" × ") + plainNumber(materialHeight())
            + QLatin1Char(' ') + unit;
    }
    refresh();
    // The result line makes the form taller: it grows away from the control, never over it.
    if (isVisible())
        place();
}

void FitToMaterialPanel::refresh()
{
    const bool inInches = inches();
    const auto selectedCount = Selection::selectedCount(model_);
    const auto itemCount = model_.document().items.size();
    const bool scopeShown = selectedCount > 0 && std::size_t(selectedCount) < itemCount;
    scope_->setVisible(scopeShown);
    {
        const QSignalBlocker quietSelected(selected_);
        selected_->setChecked(onlySelected_);
        whole_->setChecked(!onlySelected_);
    }
    const bool selection = fittingSelection();
    sizeLabel_->setText(selection ? QStringLiteral("Selected now") : QStringLiteral("Design now"));
    const std::optional<Rect> bounds = selection ? Selection::selectionBounds(model_) : designBounds(model_);
    const double width = bounds ? bounds->width : 0;
    const double height = bounds ? bounds->height : 0;
    const QString unitSuffix = inInches ? QStringLiteral(" in") : QStringLiteral(" mm");
    sizeValue_->setText(lengthText(width, inInches) + QStringLiteral(" × ") + lengthText(height, inInches) + unitSuffix);

    {
        const QSignalBlocker quietInches(inchesSegment_);
        const QSignalBlocker quietMillimetres(millimetresSegment_);
        inchesSegment_->setChecked(inInches);
        millimetresSegment_->setChecked(!inInches);
    }
    if (!width_->hasFocus())
        showValue(*width_, materialWidth());
    if (!height_->hasFocus())
        showValue(*height_, materialHeight());
    fit_->setEnabled(materialWidth() > 0 && materialHeight() > 0);
    {
        const QSignalBlocker quiet(showMaterial_);
        showMaterial_->setChecked(showMaterial());
    }

    result_->setVisible(fittedTo_.has_value());
    if (fittedTo_) {
        const MachineProfile& profile = model_.profile();
        const QString symbol =
            limited_ ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
        // The triangle takes the warning's orange; the check mark keeps its own colours, which a
        // tint would fill over.
        const QIcon icon = Icons::named(symbol);
        resultIcon_->setPixmap(limited_
                                   ? BarButton::tinted(icon, resultIconSide, CanvasStyle::orange(), devicePixelRatioF())
                                   : icon.pixmap(QSize(resultIconSide, resultIconSide), devicePixelRatioF()));
        if (limited_) {
            resultText_->setText(QStringLiteral("As big as your laser can burn (%1 × %2%3). Centre it on your %4 piece.")
                                     .arg(lengthText(profile.workWidth, inInches), lengthText(profile.workHeight, inInches),
                                          unitSuffix, *fittedTo_));
        } else {
            resultText_->setText(QStringLiteral("Fits your %1 material, with a %2 border")
                                     .arg(*fittedTo_, inInches ? QStringLiteral("⅛ in") : QStringLiteral("4 mm")));
        }
    }
}

void FitToMaterialPanel::popUp(QWidget& anchor, Qt::Edge edge)
{
    anchor_ = &anchor;
    edge_ = edge;
    refresh();
    place();
    show();
    raise();
}

void FitToMaterialPanel::place()
{
    adjustSize();
    if (!anchor_)
        return;
    const QPoint corner = anchor_->mapToGlobal(QPoint(0, 0));
    int x = corner.x() + anchor_->width() / 2 - width() / 2;
    int y = edge_ == Qt::TopEdge ? corner.y() - height() - 4 : corner.y() + anchor_->height() + 4;
    if (const QScreen* screen = anchor_->screen()) {
        const QRect room = screen->availableGeometry();
        x = std::clamp(x, room.left(), std::max(room.left(), room.right() - width()));
        y = std::clamp(y, room.top(), std::max(room.top(), room.bottom() - height()));
    }
    move(x, y);
}

void FitToMaterialPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    refresh();
}

void FitToMaterialPanel::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && fit_->isEnabled()) {
        fit();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace kc
