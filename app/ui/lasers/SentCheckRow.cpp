#include "app/ui/lasers/SentCheckRow.h"

#include "app/model/lasers/CardPhoto.h"
#include "app/model/lasers/WebService.h"
#include "app/ui/lasers/LaserCheckStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kc {

using LaserCheckStyle::Tone;

namespace {

constexpr int qrSide = 110;
constexpr int qrMargin = 6;

QPixmap qrPicture(const QImage& code)
{
    const int side = qrSide + 2 * qrMargin;
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    painter.setClipPath(rounded);
    painter.fillRect(picture.rect(), Qt::white);
    // A QR code must stay sharp: nearest-neighbour scaling only.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPoint(qrMargin, qrMargin),
                      code.scaled(qrSide, qrSide, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return picture;
}

} // namespace

PhotoCodeView::PhotoCodeView(const QString& code, const Defaults& defaults, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    const QString page = CardPhoto::photoPageAddress(code, defaults);
    const std::optional<QImage> image = page.isEmpty() ? std::nullopt : CardPhoto::photoCodeQRImage(page);
    if (image) {
        qr_ = new QLabel(this);
        qr_->setTextFormat(Qt::PlainText);
        qr_->setPixmap(qrPicture(*image));
        row->addWidget(qr_, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(LaserCheckStyle::label(QStringLiteral("Send the photo from your phone: scan this, or go to ")
                                                 + pageWithoutScheme(defaults) + QStringLiteral(" and enter"),
                                             Tone::secondary, this));
    QLabel* typed = LaserCheckStyle::label(grouped(code), Tone::normal, this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 1.25);
    mono.setBold(true);
    typed->setFont(mono);
    typed->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(typed);
    column->addStretch(1);
    row->addLayout(column, 1);
}

QString PhotoCodeView::grouped(const QString& code)
{
    return code.left(4) + u'-' + code.mid(4);
}

QString PhotoCodeView::pageWithoutScheme(const Defaults& defaults)
{
    const std::optional<QUrl> page = WebService::endpoint(QStringLiteral("photo"), defaults);
    if (!page)
        return QStringLiteral("/photo");
    return page->toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo).mid(2);
}

SentCheckRow::SentCheckRow(const SentLaserCheck& sent, const Defaults& defaults, QWidget* parent)
    : QGroupBox(parent), defaults_(defaults)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    title_ = LaserCheckStyle::label({}, Tone::normal, this);
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    title_->setFont(semibold);
    header->addWidget(title_, 1);
    id_ = LaserCheckStyle::label({}, Tone::secondary, this);
    id_->setWordWrap(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(LaserCheckStyle::caption(font()).pointSizeF());
    id_->setFont(mono);
    id_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(id_);
    column->addLayout(header);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusSymbol_ = LaserCheckStyle::symbol(QStringLiteral("clock"), this);
    statusRow->addWidget(statusSymbol_, 0, Qt::AlignTop);
    status_ = LaserCheckStyle::label({}, Tone::secondary, this);
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);
    note_ = LaserCheckStyle::label({}, Tone::secondary, this);
    column->addWidget(note_);
    column_ = this;
    setSent(sent);
}

QString SentCheckRow::statusText(const QString& status)
{
    if (status == QStringLiteral("approved"))
        return QStringLiteral("Added to the list. Thank you!");
    if (status == QStringLiteral("declined"))
        return QStringLiteral("We couldn’t add it from this check.");
    if (status == QStringLiteral("needs_photo"))
        return QStringLiteral("Waiting for your photo");
    return QStringLiteral("Sent. We check every one by hand, usually within a few days.");
}

void SentCheckRow::setSent(const SentLaserCheck& sent)
{
    const bool codeChanged = sent.photoCode != sent_.photoCode || sent.status != sent_.status || !photoCode_;
    sent_ = sent;
    title_->setText(QStringLiteral("Your ") + sent.laser + QStringLiteral(" check"));
    id_->setText(sent.id);

    QString symbol = QStringLiteral("clock");
    Tone tone = Tone::secondary;
    if (sent.status == QStringLiteral("approved")) {
        symbol = QStringLiteral("checkmark.seal.fill");
        tone = Tone::green;
    } else if (sent.status == QStringLiteral("declined")) {
        symbol = QStringLiteral("xmark.circle");
        tone = Tone::orange;
    } else if (sent.status == QStringLiteral("needs_photo")) {
        symbol = QStringLiteral("camera");
        tone = Tone::orange;
    }
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(0.6);
    if (tone == Tone::green)
        tint = LaserCheckStyle::green();
    else if (tone == Tone::orange)
        tint = LaserCheckStyle::orange();
    LaserCheckStyle::setSymbol(statusSymbol_, symbol, 16, tint);
    status_->setText(statusText(sent.status));
    LaserCheckStyle::setTone(status_, tone);

    const bool showsNote = sent.status == QStringLiteral("declined") && sent.note && !sent.note->isEmpty();
    note_->setText(showsNote ? *sent.note : QString());
    note_->setVisible(showsNote);

    const bool showsCode = sent.status == QStringLiteral("needs_photo") && sent.photoCode;
    if (codeChanged || !showsCode) {
        if (photoCode_) {
            photoCode_->hide();
            photoCode_->deleteLater();
        }
        if (showsCode) {
            photoCode_ = new PhotoCodeView(*sent.photoCode, defaults_, this);
            static_cast<QVBoxLayout*>(layout())->addWidget(photoCode_);
        }
    }
}

} // namespace kc
