#pragma once

#include <QComboBox>

namespace kc {

class AppModel;
class FontFaces;

// The "Font" menu: every installed family, each drawn in a face of its own, showing the family
// of the text's font; a choice gives the text a face of that family that keeps its bold and
// italic where the family has one.
class FontFamilyPicker : public QComboBox {
    Q_OBJECT

public:
    FontFamilyPicker(AppModel& model, const QString& font, QWidget* parent = nullptr);
    FontFamilyPicker(AppModel& model, const QString& font, const FontFaces& faces, QWidget* parent = nullptr);

    void setFontName(const QString& font);
    // The face a chosen family gives the current font.
    QString faceFor(const QString& family) const;
    void choose(const QString& family);

private:
    AppModel& model_;
    const FontFaces& faces_;
    QString font_;
};

} // namespace kc
