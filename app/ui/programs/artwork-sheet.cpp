// Renders the application's artwork and its symbols to PNG for people to look at:
//   kestrelcut-artwork-sheet OUTPUT_FOLDER
// writes artwork.png (application icon, Logo, mascot, detailed picture, brand colour) and
// symbols.png (every symbol the views name, theme icons and our own drawings side by side).
#include "app/ui/shell/Artwork.h"
#include "app/ui/shell/Icons.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>

namespace {

using namespace kc;

// Background of both sheets. The text colour below is set by caption() and again for the symbol
// names, so a light paper here needs a dark ink there.
const QColor paper(0xf6, 0xf4, 0xf0);
const QColor ink(0x24, 0x22, 0x20);
// Colour of the names on the symbol sheet that have no theme name; the heading on that sheet
// explains it to the reader as orange.
const QColor ownMark(0xe0, 0x6c, 0x1f);

// Fills the area with 8 px squares counted from its top left corner, so the pattern starts the
// same way wherever the area lies. Squares at the right and bottom edges may reach past an area
// that is no multiple of 8; the clip cuts them off, and save/restore keeps that clip from the
// drawing that follows.
void drawChecker(QPainter& painter, const QRectF& area)
{
    painter.save();
    painter.setClipRect(area);
    const int cell = 8;
    for (int y = int(area.top()); y < area.bottom(); y += cell) {
        for (int x = int(area.left()); x < area.right(); x += cell) {
            // Column and row number are added and an odd sum is dark: 16 px right and 8 px down is
            // 2 + 1 = 3, a dark square, and its right neighbour gives 4, a light one.
            const bool dark = ((x - int(area.left())) / cell + (y - int(area.top())) / cell) % 2;
            painter.fillRect(QRectF(x, y, cell, cell), dark ? QColor(0xd8, 0xd8, 0xd8) : QColor(0xf2, 0xf2, 0xf2));
        }
    }
    painter.restore();
}

void caption(QPainter& painter, const QRectF& area, const QString& text)
{
    painter.setPen(ink);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

// The picture scaled to fit `area`, proportions kept, centred.
QRectF fitted(const QSizeF& size, const QRectF& area)
{
    // A 100 × 50 picture in a 256 × 256 area becomes 256 × 128 and then starts 64 px below the
    // top. Smaller pictures are enlarged too.
    const QSizeF scaled = size.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
}

QImage artworkSheet()
{
    QImage sheet(1600, 980, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(paper);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);

    // Application icon at the sizes the desktop uses.
    const QIcon icon = Artwork::applicationIcon();
    // x is the running left edge of the row. The icons take 544 px and their six gaps 216 px, so
    // it ends at 800 and the checker board for the Logo starts at 810.
    int x = 40;
    for (const int size : {256, 128, 64, 48, 32, 16}) {
        // The top moves down by what the icon lacks to 256, so every icon stands on the same line
        // at y = 296, just above the captions at 306.
        const QRect place(x, 40 + (256 - size), size, size);
        painter.drawPixmap(place, icon.pixmap(QSize(size, size), sheet.devicePixelRatio()));
        // The caption is 20 px wider than the icon on both sides; under the 16 px icon the words
        // would otherwise have a 16 px column to wrap in.
        caption(painter, QRectF(x - 20, 306, size + 40, 40), QStringLiteral("%1 px").arg(size));
        x += size + 36;
    }
    caption(painter, QRectF(40, 330, 256, 40), QStringLiteral("application icon"));

    // Logo: transparent around it, on a checker board and on the brand colour.
    const QImage logo = Artwork::logo();
    const QRectF onChecker(x + 10, 40, 256, 256);
    drawChecker(painter, onChecker);
    painter.drawImage(fitted(logo.size(), onChecker), logo);
    caption(painter, QRectF(onChecker.left(), 306, 256, 40), QStringLiteral("Logo"));
    const QRectF onBrand(onChecker.right() + 30, 40, 256, 256);
    painter.fillRect(onBrand, Artwork::brandBackgroundColor());
    // Inset by 40 px so that the brand colour shows as a border round the Logo even where the
    // picture fills its area.
    painter.drawImage(fitted(logo.size(), onBrand.adjusted(40, 40, -40, -40)), logo);
    caption(painter, QRectF(onBrand.left(), 306, 256, 40),
            QStringLiteral("Logo on BrandBackground %1").arg(Artwork::brandBackgroundColor().name()));

    // Mascot, as drawn and as the single-colour outlines a laser burns.
    QSvgRenderer mascot(Artwork::mascotPath);
    const QRectF mascotArea(40, 390, 520, 520);
    painter.fillRect(mascotArea, Qt::white);
    mascot.render(&painter, fitted(mascot.defaultSize(), mascotArea.adjusted(10, 10, -10, -10)));
    caption(painter, QRectF(mascotArea.left(), mascotArea.bottom() + 12, mascotArea.width(), 40),
            QStringLiteral("KestrelcutMascot.svg"));

    // The outlines get an image of their own that starts transparent. The recolouring below goes
    // by the alpha already there, and on the opaque sheet it would fill the whole rectangle.
    QImage burned(520, 520, QImage::Format_ARGB32_Premultiplied);
    burned.fill(Qt::transparent);
    {
        // This painter lives in an inner block so that it has finished with the image before the
        // image is drawn onto the sheet.
        QPainter outlines(&burned);
        outlines.setRenderHint(QPainter::Antialiasing);
        mascot.render(&outlines, fitted(mascot.defaultSize(), QRectF(10, 10, 500, 500)));
        // SourceIn keeps the alpha of what is drawn and replaces its colour, so the fill over the
        // whole image turns just the mascot's strokes brown, with their soft edges intact.
        outlines.setCompositionMode(QPainter::CompositionMode_SourceIn);
        outlines.fillRect(burned.rect(), QColor(0x4a, 0x2c, 0x16));
    }
    const QRectF burnedArea(590, 390, 520, 520);
    painter.fillRect(burnedArea, QColor(0xe9, 0xd2, 0xa8));
    painter.drawImage(burnedArea.topLeft(), burned);
    caption(painter, QRectF(burnedArea.left(), burnedArea.bottom() + 12, burnedArea.width(), 40),
            QStringLiteral("the mascot's outlines burned in one colour"));

    const QImage detailed(Artwork::detailedPath);
    const QRectF detailedArea(1140, 390, 420, 520);
    painter.fillRect(detailedArea, Qt::white);
    painter.drawImage(fitted(detailed.size(), detailedArea.adjusted(10, 10, -10, -10)), detailed);
    caption(painter, QRectF(detailedArea.left(), detailedArea.bottom() + 12, detailedArea.width(), 40),
            QStringLiteral("KestrelcutDetailed.png (%1 × %2)").arg(detailed.width()).arg(detailed.height()));
    return sheet;
}

QImage symbolSheet()
{
    const auto symbols = Icons::symbols();
    const int columns = 6;
    const QSize cell(260, 64);
    // Rounded up so that a last, partly filled row gets its space: 13 symbols in 6 columns need 3
    // rows.
    const int rows = int(std::ceil(double(symbols.size()) / columns));
    QImage sheet(columns * cell.width() + 40, rows * cell.height() + 110, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(paper);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(20, 14, sheet.width() - 40, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 symbols on the theme \"%2\" (fallback \"%3\"). Orange names: our own drawings.")
                         .arg(symbols.size())
                         .arg(QIcon::themeName(), QIcon::fallbackThemeName()));
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const Icons::Symbol& symbol = symbols[i];
        // Symbols run left to right, then down: number 7 is in column 1 of row 1 and has its
        // origin at (280, 124).
        const QPoint origin(20 + int(i % columns) * cell.width(), 60 + int(i / columns) * cell.height());
        const QIcon icon = Icons::named(symbol.name);
        // The 32 px and the 16 px icon start 8 px and 16 px down, which puts both centres 24 px
        // below the origin.
        painter.drawPixmap(QRect(origin + QPoint(0, 8), QSize(32, 32)), icon.pixmap(32));
        painter.drawPixmap(QRect(origin + QPoint(40, 16), QSize(16, 16)), icon.pixmap(16));
        // An empty theme name marks a symbol that no icon theme supplies; it is labelled as ours
        // and coloured to match.
        const bool own = symbol.themeName.isEmpty();
        painter.setPen(own ? ownMark : ink);
        const QString label = symbol.name.toString() + QLatin1Char('\n')
            + (own ? QStringLiteral("(ours)") : symbol.themeName.toString());
        // The two lines are shortened one by one to 188 px, in the middle, so that a long symbol
        // name does not cost the theme name below it its room.
        const QFontMetrics metrics(font);
        painter.drawText(QRect(origin + QPoint(64, 4), QSize(cell.width() - 70, cell.height() - 8)),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label.section(u'\n', 0, 0), Qt::ElideMiddle, cell.width() - 72)
                             + QLatin1Char('\n')
                             + metrics.elidedText(label.section(u'\n', 1), Qt::ElideMiddle, cell.width() - 72));
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    // Pixmaps, fonts and icons need the application object, so it comes before any drawing.
    QApplication application(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: kestrelcut-artwork-sheet OUTPUT_FOLDER\n";
        // A wrong number of arguments ends with 64, a folder or picture that cannot be written
        // with 1, so a calling script can tell the two apart.
        return 64;
    }
    Icons::installFallbackTheme();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Makes the folder with its missing parents, and succeeds as well when it is there already.
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    // The second sheet is drawn only once the first has been saved, so a failure at artwork.png
    // leaves symbols.png unwritten.
    const bool saved = artworkSheet().save(folder.filePath(QStringLiteral("artwork.png")))
        && symbolSheet().save(folder.filePath(QStringLiteral("symbols.png")));
    return saved ? 0 : 1;
}
