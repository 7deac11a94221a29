#pragma once

#include "app/model/core/AppModel.h"
#include "app/ui/panels/PanelKit.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace kc {

class CenterOnLaserButton;
class FontFamilyPicker;
class PackPiecesButton;
class TextContentEditor;

// A titled block of the inspector's form. Sections are built once for a content and brought
// up to date in place by `refresh`.
class InspectorSection : public QWidget {
    Q_OBJECT

public:
    InspectorSection(const QString& title, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QVBoxLayout* body() const { return body_; }
    void setTitle(const QString& title);

private:
    QLabel* title_;
    QVBoxLayout* body_;
};

// A labelled row of a section.
QWidget* formRow(const QString& label, QWidget* content, QWidget* parent);
// The label above a content as wide as the section (segmented choices).
QWidget* stackedRow(const QString& label, QWidget* content, QWidget* parent);
// A switch whose long title wraps onto as many lines as it needs.
QCheckBox* wrappingSwitch(const QString& title, QWidget* parent, QLayout* into);

// Puts one field into the design's current item with that id and writes it back through the
// model's selected-item setter. A queued refresh can leave the shown copy older than the design;
// writing only the one field keeps the rest of the item as it is now.
void writeItemField(AppModel& model, const QUuid& id, const std::function<void(JobItem&)>& change);

// Shows a number unless the user has typed into the field since it last took a value: a field
// that keeps the focus after Return (or through an undo) still follows the design, or leaving it
// would write its old number back.
void showNumber(PanelKit::NumberField* field, double value);

// A style toggle of the text controls: prominent when on.
class StyleButton : public QToolButton {
    Q_OBJECT

public:
    StyleButton(const QString& label, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }

private:
    bool on_ = false;
};

// "Object": name, the text controls of a text item, point editing, "Burn as" and the layer.
class ObjectSection : public InspectorSection {
    Q_OBJECT

public:
    ObjectSection(AppModel& model, const JobItem& item, QWidget* parent = nullptr);
    void refresh(const JobItem& item);
    // Sends typed words still waiting (the section is going away).
    void flush();

    QLineEdit* nameField() const { return name_; }
    TextContentEditor* textEditor() const { return editor_; }
    FontFamilyPicker* fontPicker() const { return font_; }
    StyleButton* styleButton(int index) const { return styles_[index]; }
    PanelKit::Segmented* linesPicker() const { return lines_; }
    QLabel* curveLabel() const { return curveLabel_; }
    QPushButton* straightButton() const { return straight_; }
    QSlider* curveSlider() const { return curve_; }
    PanelKit::Segmented* alongPicker() const { return along_; }
    PanelKit::Segmented* sidePicker() const { return side_; }
    QPushButton* takeOffButton() const { return takeOff_; }
    QPushButton* weldButton() const { return weld_; }
    QPushButton* pointsButton() const { return points_; }
    QLabel* pointsCaption() const { return pointsCaption_; }
    PanelKit::Segmented* burnAsPicker() const { return burnAs_; }
    QComboBox* layerMenu() const { return layer_; }

private:
    void styleEdit(const std::function<void(TextStyle&)>& change);
    void fontEdit(const QString& fontName);

    AppModel& model_;
    JobItem item_;
    QLineEdit* name_;
    QWidget* textBox_ = nullptr;
    TextContentEditor* editor_ = nullptr;
    FontFamilyPicker* font_ = nullptr;
    StyleButton* styles_[5] = {};
    std::optional<QString> boldFace_, italicFace_;
    QWidget* straightRows_ = nullptr;
    QWidget* linesRow_ = nullptr;
    PanelKit::Segmented* lines_ = nullptr;
    QLabel* curveLabel_ = nullptr;
    QPushButton* straight_ = nullptr;
    QSlider* curve_ = nullptr;
    QWidget* pathRows_ = nullptr;
    PanelKit::Segmented* along_ = nullptr;
    PanelKit::Segmented* side_ = nullptr;
    QLabel* alongHelp_ = nullptr;
    QPushButton* takeOff_ = nullptr;
    QPushButton* weld_ = nullptr;
    QWidget* pointsArea_ = nullptr;
    QPushButton* points_ = nullptr;
    QLabel* pointsCaption_ = nullptr;
    bool editingPoints_ = false;
    QWidget* burnAsRow_ = nullptr;
    PanelKit::Segmented* burnAs_ = nullptr;
    QComboBox* layer_ = nullptr;
};

// "Size": width and height of the selection, in inches or mm, and one item's round corners.
class SizeSection : public InspectorSection {
    Q_OBJECT

public:
    explicit SizeSection(AppModel& model, QWidget* parent = nullptr);
    void refresh();

    PanelKit::Segmented* unitsPicker() const { return units_; }
    PanelKit::NumberField* widthField() const { return width_; }
    PanelKit::NumberField* heightField() const { return height_; }
    PanelKit::NumberField* cornersField() const { return corners_; }
    QWidget* cornersRow() const { return cornersRow_; }
    QCheckBox* keepSwitch() const { return keep_; }

private:
    bool inches() const;
    bool keep() const;

    AppModel& model_;
    PanelKit::Segmented* units_;
    PanelKit::NumberField* width_;
    PanelKit::NumberField* height_;
    PanelKit::NumberField* corners_;
    QLabel* unitLabels_[3] = {};
    QWidget* cornersRow_;
    QCheckBox* keep_;
};

// "Add a box around it" with the box's corner radius.
class BoxAroundButton : public QWidget {
    Q_OBJECT

public:
    BoxAroundButton(AppModel& model, double margin, QWidget* parent = nullptr);
    void setMargin(double margin);
    void refresh();

    QPushButton* button() const { return button_; }
    PanelKit::NumberField* cornersField() const { return corners_; }

private:
    AppModel& model_;
    double margin_;
    QPushButton* button_;
    PanelKit::NumberField* corners_;
};

// "Cut outline" of one item: the cut line that follows its shape and the box around it.
class CutOutlineSection : public InspectorSection {
    Q_OBJECT

public:
    // `distance` is the inspector's own, kept while the selection changes.
    CutOutlineSection(AppModel& model, double& distance, QWidget* parent = nullptr);
    void refresh();

    PanelKit::NumberField* distanceField() const { return distanceField_; }
    QCheckBox* holesSwitch() const { return holes_; }
    QPushButton* cutLineButton() const { return cutLine_; }
    BoxAroundButton* boxButton() const { return box_; }

private:
    AppModel& model_;
    double& distance_;
    PanelKit::NumberField* distanceField_;
    QCheckBox* holes_;
    QPushButton* cutLine_;
    BoxAroundButton* box_;
};

// "Copies": duplicate, grid, fill the bed, and packing by shape.
class CopiesSection : public InspectorSection {
    Q_OBJECT

public:
    explicit CopiesSection(AppModel& model, QWidget* parent = nullptr);
    void refresh();

    QSpinBox* columnsStepper() const { return columns_; }
    QSpinBox* rowsStepper() const { return rows_; }
    PanelKit::NumberField* gapField() const { return gap_; }
    QPushButton* duplicateButton() const { return duplicate_; }
    QPushButton* gridButton() const { return grid_; }
    QPushButton* fillButton() const { return fill_; }
    PackPiecesButton* packButton() const { return pack_; }
    QLabel* packNote() const { return note_; }

private:
    std::optional<std::size_t> pieceCount();

    AppModel& model_;
    QSpinBox* columns_;
    QSpinBox* rows_;
    PanelKit::NumberField* gap_;
    QPushButton* duplicate_;
    QPushButton* grid_;
    QPushButton* fill_;
    QVBoxLayout* packRow_;
    PackPiecesButton* pack_ = nullptr;
    std::optional<bool> packForOne_;
    QLabel* note_;
    // The piece count for the design and selection it was counted for: a drag refreshes at
    // every move, and counting overlaps of thousands of items each time would stall it.
    quint64 countedGeneration_ = 0;
    std::optional<QUuid> countedPrimary_;
    ItemIDs countedExtra_;
    std::optional<std::size_t> counted_; // nothing when too costly to count
    bool countTaken_ = false;
    quint64 generation_ = 1;
};

} // namespace kc
