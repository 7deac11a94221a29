/*
 * Lists the font families of a FontFaces in a combo box and turns a pick into a new face for the
 * selected text. A pick goes from the activated signal to choose, which gets a face from faceFor
 * and hands the changed item back through Selection. In the other direction setFontName shows a
 * font's family and remembers the font, which faceFor needs as its starting point. Picker and list
 * both hold the faces by reference, so that object must outlive them.
 */
#include "app/ui/panels/FontFamilyPicker.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/model/panels/FontFaces.h"
#include "LaserCore/document/FontResolver.h"

#include <QAbstractListModel>
#include <QSignalBlocker>

namespace kc {

namespace {

// The family names; each row's own face is looked up when the row is first drawn.
class FamilyList : public QAbstractListModel {
public:
    FamilyList(const FontFaces& faces, QObject* parent) : QAbstractListModel(parent), faces_(faces), names_(faces.families()) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(names_.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= names_.size())
            return {};
        const QString& family = names_.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return family;
        if (role == Qt::FontRole) {
            const QString face = FontChoice::defaultFaceName(faces_, FontChoice::faceNameCache(), family);
            QFont font = FontResolver::font(FontResolver::resolve(face), 13);
            // The point size set here replaces the 13 asked of the resolver.
            font.setPointSize(10);
            return font;
        }
        return {};
    }

private:
    const FontFaces& faces_;
    QStringList names_;
};

} // namespace

FontFamilyPicker::FontFamilyPicker(AppModel& model, const QString& font, QWidget* parent)
    : FontFamilyPicker(model, font, FontFaces::installed(), parent)
{
}

FontFamilyPicker::FontFamilyPicker(AppModel& model, const QString& font, const FontFaces& faces, QWidget* parent)
    : QComboBox(parent), model_(model), faces_(faces)
{
    setAccessibleName(QStringLiteral("Font"));
    setModel(new FamilyList(faces, this));
    setMaxVisibleItems(20);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setFontName(font);
    // Qt emits activated for a user's pick but not for setCurrentIndex, so showing a font cannot
    // rewrite the text.
    connect(this, &QComboBox::activated, this, [this](int index) { choose(itemText(index)); });
}

void FontFamilyPicker::setFontName(const QString& font)
{
    font_ = font;
    const QString family = FontChoice::familyName(faces_, font);
    const QSignalBlocker blocker(this);
    const int index = findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A family missing from the list gives index -1, which clears the choice and lets the
    // placeholder show its name.
    setCurrentIndex(index);
    if (index < 0)
        setPlaceholderText(family);
}

QString FontFamilyPicker::faceFor(const QString& family) const
{
    return FontChoice::fontName(faces_, FontChoice::faceNameCache(), family, font_);
}

void FontFamilyPicker::choose(const QString& family)
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    const auto* content = std::get_if<TextContent>(&item->content);
    if (!content)
        return;
    const QString text = content->text;
    // The style argument stays empty because a pick changes just the face.
    TextItems::updateTextItem(*item, std::nullopt, text, faceFor(family));
    Selection(model_).setSelectedItem(item);
}

} // namespace kc
