#pragma once

#include "app/model/core/AppModel.h"
#include "app/ui/panels/PanelKit.h"

#include <QHash>
#include <QScrollArea>
#include <QUuid>

#include <optional>

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QAction;

namespace kc {

class LayerRow;
class MyPresetButtons;
class ObjectList;
class SheetsSection;

// The window's left column: the material, one row per burn layer, the stacked sheets while they
// are in use and the list of the design's objects. It keeps no state of its own beyond what its
// rows keep; everything is read from the model on each refresh and changed through the model.
//
// Layer rows are built as they come into view: the first `firstRows` at once, then a batch at a
// turn of the event loop while the room kept for the rest shows in the viewport. A design of many
// layers opens without building a row for each (every row is some hundred widgets).
class SidebarView : public QScrollArea {
    Q_OBJECT

public:
    static inline const QString materialHelp =
        QStringLiteral("Sets power and speed for every layer. Slate burns photos as a negative so they look right.");

    // `model` must outlive the sidebar.
    explicit SidebarView(AppModel& model, QWidget* parent = nullptr);
    ~SidebarView() override;

    void refresh();
    PanelKit::Refresh& refresher() const { return *refresh_; }

    // The parts, for the guided tour's cards, tests and pictures.
    QComboBox* materialPicker() const { return picker_; }
    QLabel* marksLightNote() const { return marksLight_; }
    QWidget* layersHeader() const { return layersHeader_; }
    QToolButton* addLayerButton() const { return addLayer_; }
    QAction* guideEntry() const { return guideEntry_; }
    LayerRow* rowFor(const QUuid& layer) const { return rows_.value(layer); }
    int rowCount() const { return int(rows_.size()); }
    QWidget* rowFrame(const QUuid& layer) const;
    SheetsSection* sheetsSection() const { return sheets_; }
    QLabel* hint() const { return hint_; }
    ObjectList* objectList() const { return objects_; }
    MyPresetButtons* presetButtons() const { return presets_; }
    // The layer row's menu (not shown): "Delete layer".
    QMenu* layerMenu(const QUuid& layer);

    static constexpr int firstRows = 24;
    static constexpr int rowsPerTurn = 12;
    // Layers whose rows are built (the first of the design's order); the rest wait their turn.
    int builtRows() const { return shownRows_; }

    // The sheets section's presence rule.
    static bool showsSheets(bool sheetsEnabled, const std::optional<int>& sheetCount);

private:
    void rebuildPicker();
    void refreshRows();
    // Builds the next batch of rows when the room kept for them shows (see above).
    void buildRowsInView();
    void scheduleRowsInView();
    void placeUnbuiltRoom(int unbuilt);
    void presetChosen(const QUuid& layer, const MaterialPreset& preset);

    AppModel& model_;
    PanelKit::Refresh* refresh_;
    QComboBox* picker_;
    QStringList pickerValues_; // the value of every entry ("" for "Choose…", none for the divider)
    QStringList pickerIdentity_;
    QLabel* marksLight_;
    MyPresetButtons* presets_;
    QWidget* layersHeader_;
    QToolButton* addLayer_;
    QAction* guideEntry_;
    QVBoxLayout* rowsColumn_;
    QWidget* unbuiltRoom_;
    int shownRows_ = firstRows;
    bool rowsScheduled_ = false;
    QHash<QUuid, LayerRow*> rows_;
    QHash<QUuid, QWidget*> frames_;
    SheetsSection* sheets_;
    QLabel* hint_;
    ObjectList* objects_;
};

} // namespace kc
