/*
 * Shows the running traces on a small card and keeps its time moving. The constructor, a change of
 * the model's trace jobs and the timer all lead to refresh, which reads the jobs again, sets both
 * lines and starts the timer for one more tick, or stops it and hides the card when no job is
 * left. The labels keep their full text and shorten it only while painting, so a change of width
 * needs no new text.
 */
#include "app/ui/photo/TraceProgress.h"

#include "app/model/core/AppModel.h"
#include "app/model/photo/PictureTracing.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace kc {

namespace {

using Field = AppModel::Field;

constexpr int cornerRadius = 10;
const QString keepWorking =
    QStringLiteral(" · You can keep working. Big, busy pictures can take a few minutes.");

} // namespace

OneLineLabel::OneLineLabel(int widest, QWidget* parent)
    : QLabel(parent)
    , widest_(widest)
{
    // Picture names are shown as written, even if they contain something that looks like markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// refresh sets the title again on every tick though it rarely changes; equal text returns before
// it costs a new layout. The tool tip keeps the whole text readable where the line is cut.
void OneLineLabel::setFullText(const QString& text)
{
    if (text == full_)
        return;
    full_ = text;
    setText(text);
    setToolTip(text);
    updateGeometry();
}

QString OneLineLabel::shownText() const
{
    return fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
}

// Capped at the widest line: with a cap of 360, text 200 wide asks for 202 and text 500 wide for
// 360.
QSize OneLineLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {std::min(metrics.horizontalAdvance(full_) + 2, widest_), metrics.height()};
}

// Zero width lets the layout squeeze the line and leave the rest to the ellipsis. QLabel's own
// minimum would hold the card as wide as the text.
QSize OneLineLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void OneLineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

TraceProgress::TraceProgress(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("traceProgress"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    title_ = new OneLineLabel(widestLine, this);
    title_->setObjectName(QStringLiteral("traceTitle"));
    QFont titleFont = title_->font();
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    lines->addWidget(title_);
    status_ = new OneLineLabel(widestLine, this);
    status_->setObjectName(QStringLiteral("traceStatus"));
    QFont caption = status_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    status_->setFont(caption);
    QPalette muted = status_->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    status_->setPalette(muted);
    lines->addWidget(status_);
    bar_ = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator with no percentage.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setMaximumWidth(widestLine);
    bar_->setMaximumHeight(6);
    lines->addWidget(bar_);
    row->addLayout(lines, 1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("traceCancel"));
    cancel_->setToolTip(QStringLiteral("Stop waiting for this trace. Nothing is added to the bed."));
    connect(cancel_, &QPushButton::clicked, this, &TraceProgress::cancelFirst);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.33f));
    setGraphicsEffect(shadow);

    // Fires once per start, because each refresh works out its own wait.
    tick_.setSingleShot(true);
    // A coarse timer may fire some 5% early, which is before the second has turned, and the old
    // time would show again.
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &TraceProgress::refresh);
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (field == Field::traceJobs)
            refresh();
    });
    refresh();
}

// 75 gives "1:15", 3661 gives "61:01" and -3 gives "0:00".
QString TraceProgress::elapsedText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Three jobs give "(and 2 more)". The check for an empty list must come before front().
QString TraceProgress::title(const TraceJobs& jobs)
{
    if (jobs.empty())
        return {};
    QString text = QStringLiteral("Tracing ") + jobs.front().name + QStringLiteral("…");
    if (jobs.size() > 1)
        text += QStringLiteral(" (and %1 more)").arg(qulonglong(jobs.size() - 1));
    return text;
}

namespace {

// Milliseconds from the first job's start to now; negative for a start still to come.
qint64 sinceStart(const AppModel& model)
{
    const TraceJobs& jobs = model.traceJobs();
    if (jobs.empty())
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(model.clock().now() - jobs.front().started).count();
}

} // namespace

qint64 TraceProgress::elapsedSeconds() const
{
    // Whole seconds, the fraction cut off; a start in the future counts as now.
    return std::max<qint64>(sinceStart(model_), 0) / 1000;
}

void TraceProgress::refresh()
{
    const TraceJobs& jobs = model_.traceJobs();
    if (jobs.empty()) {
        tick_.stop();
        // Without a parent the card would be a window of its own, so its visibility is then left
        // to whoever made it.
        if (parentWidget())
            hide();
        return;
    }
    title_->setFullText(title(jobs));
    status_->setFullText(elapsedText(elapsedSeconds()) + keepWorking);
    if (parentWidget())
        show();
    scheduleTick();
}

void TraceProgress::scheduleTick()
{
    // The next whole second counted from the first job's start.
    const qint64 since = sinceStart(model_);
    // At 2300 ms the wait is 700, at exactly 3000 a full 1000. A start 250 ms ahead waits those
    // 250.
    const qint64 wait = since < 0 ? -since : 1000 - since % 1000;
    // The upper limit matters for a start far ahead: 5000 ms away is looked at again after 1000.
    // It also keeps the value within int.
    tick_.start(int(std::clamp<qint64>(wait, 1, 1000)));
}

// Cancels the job named in the title. The list is read at the click, as it may have emptied since
// the last refresh.
void TraceProgress::cancelFirst()
{
    const TraceJobs& jobs = model_.traceJobs();
    if (!jobs.empty())
        PictureTracing(model_).cancelTrace(jobs.front().id);
}

void TraceProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge(0xf5, 0x8a, 0x00);
    edge.setAlphaF(0.6);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(palette().color(QPalette::Window));
    // Half a pixel inwards, the one pixel outline falls wholly inside the widget and is not
    // clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

// Each window gets a card with that window as parent, which refresh needs in order to show and
// hide it.
void TraceProgress::registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::traceProgress,
                [](MainWindow& window) { return new TraceProgress(window.model(), &window); });
}

} // namespace kc
