/*
 * Builds the release notes dialog: a header with logo and close button, a scrolling list of notes,
 * and one button to confirm. Everything is laid out and measured once in the constructor, from the
 * items passed in. NotesArea lets the list grow with its rows up to a limit, which relies on the
 * row heights fixed there. The ways of closing meet in QDialog's finished signal, which runs the
 * caller's callback.
 */
#include "app/ui/startup/WhatsNewSheet.h"

#include "app/ui/shell/Artwork.h"
#include "app/ui/shell/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kc {
namespace {

const QColor orange = QColor::fromRgb(0xff9500);

// A symbol drawn in one colour.
QPixmap tinted(const QIcon& icon, int size, const QColor& colour, qreal ratio)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    // A painter cannot draw on a null pixmap, so a missing icon is handed back as it is.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's transparency and replaces its colour. The rectangle is in device
    // pixels while the painter counts logical ones, so at a ratio of 2 the fill overshoots and is
    // clipped, still covering the whole icon.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

// Grows with its rows up to the limit, then scrolls.
class NotesArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The 48 is the sheet's left and right margins of 24. The scroll bar's width is taken off even
    // when no bar shows, so the height is not underestimated once one appears.
    QSize sizeHint() const override
    {
        // Wrapped rows are as tall as the sheet's width makes them.
        const int width = WhatsNewSheet::sheetWidth - 48 - verticalScrollBar()->sizeHint().width();
        const QWidget* rows = widget();
        const int content = !rows ? 0 : rows->hasHeightForWidth() ? rows->heightForWidth(width) : rows->sizeHint().height();
        return {QScrollArea::sizeHint().width(), std::min(WhatsNewSheet::maximumListHeight, content + 2)};
    }
};

} // namespace

WhatsNewSheet::WhatsNewSheet(const std::vector<WhatsNew::Item>& items, std::function<void()> done, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("whatsNewSheet"));
    setWindowTitle(QStringLiteral("What's new in Kestrelcut"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* logo = new QLabel(this);
    const QImage picture = Artwork::logo();
    if (!picture.isNull()) {
        // The logo is scaled in device pixels: at a ratio of 2 it fits 80 x 80 and is drawn as 40
        // x 40, which keeps it sharp.
        const qreal ratio = devicePixelRatioF();
        QPixmap scaled = QPixmap::fromImage(
            picture.scaled(QSize(40, 40) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        scaled.setDevicePixelRatio(ratio);
        logo->setPixmap(scaled);
    }
    // Fixed even without a picture, so the title keeps its place.
    logo->setFixedSize(40, 40);
    logo->setAlignment(Qt::AlignCenter);
    header->addWidget(logo);
    auto* title = new QLabel(QStringLiteral("What's new in Kestrelcut"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setAutoRaise(true);
    close_->setIcon(QIcon(tinted(Icons::named(u"xmark.circle.fill"), 22, palette().color(QPalette::PlaceholderText),
                                 devicePixelRatioF())));
    close_->setIconSize(QSize(22, 22));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close"));
    // Keeps keyboard focus off the close button and leaves it to the confirming button.
    close_->setFocusPolicy(Qt::NoFocus);
    header->addWidget(close_);
    column->addLayout(header);

    list_ = new NotesArea(this);
    list_->setObjectName(QStringLiteral("notes"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rows = new QWidget(list_);
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(16);
    // What remains beside the icon: the two margins, the icon's 22, the row's spacing of 8, the
    // scroll bar and 4 to spare. A sheet 480 wide with a bar of 14 would leave 384. The 22 and 8
    // must match the values set on each row below.
    const int textWidth =
        sheetWidth - 2 * 24 - 22 - 8 - list_->verticalScrollBar()->sizeHint().width() - 4;
    for (const WhatsNew::Item& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* icon = new QLabel(rows);
        icon->setPixmap(tinted(Icons::named(item.icon), 18, orange, devicePixelRatioF()));
        icon->setFixedWidth(22);
        icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QLabel(item.text, rows);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // As tall as its wrapped lines at the width the sheet leaves it, never cut.
        text->setFixedWidth(textWidth);
        // Measured after wrapping is switched on, or the extra lines would not count. The height
        // is fixed for the font in use now and is not measured again.
        text->setFixedHeight(text->heightForWidth(textWidth));
        row->addWidget(text, 1);
        rowsColumn->addLayout(row);
    }
    // Takes up spare height, so a few short notes stay at the top instead of spreading out.
    rowsColumn->addStretch(1);
    // The scroll area takes ownership of the rows. Their layout must be in place before this call.
    list_->setWidget(rows);
    // Repeats the limit from NotesArea::sizeHint(), which is only a wish; this one stops the
    // layout stretching the list further.
    list_->setMaximumHeight(maximumListHeight);
    column->addWidget(list_);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    gotIt_ = new QPushButton(QStringLiteral("Got it"), this);
    gotIt_->setObjectName(QStringLiteral("gotIt"));
    // Return confirms the sheet, helped by the focus set at the end.
    gotIt_->setDefault(true);
    gotIt_->setAutoDefault(true);
    QPalette tint = gotIt_->palette();
    tint.setColor(QPalette::Button, orange);
    tint.setColor(QPalette::ButtonText, Qt::white);
    gotIt_->setPalette(tint);
    bottom->addWidget(gotIt_);
    column->addLayout(bottom);

    // Got it, the close button and Escape all end the sheet; `done` runs once, however it ends.
    connect(gotIt_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);
    // The callback is moved into the handler, so the parameter must not be used after this. It may
    // be empty, and calling an empty std::function would throw, hence the test. The signal is sent
    // from within the dialog, so the sheet still exists while the callback runs.
    connect(this, &QDialog::finished, this, [done = std::move(done)](int) {
        if (done)
            done();
    });
    gotIt_->setFocus();
}

} // namespace kc
