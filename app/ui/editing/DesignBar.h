#pragma once

#include "app/model/editing/DesignTools.h"

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;

namespace kc {

class AppModel;
class BarRow;

// The one-line bar of options that fit what the user is doing: the pen drawing's, the point
// editor's, those for one selected item or for several, or a hint. Docked, it stands above the
// work area with square corners and a line along its bottom; floating, it lies over the canvas
// as a rounded, shadowed panel. A row wider than the bar is fitted to it (BarRow::fitTo); what
// still does not fit scrolls sideways.
//
// Every content is built once and follows the model from then on; the bar has no state.
class DesignBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 34;

    // Contents that later features put into every bar made after they are set.
    struct Parts {
        // The point editor's row.
        std::function<void(BarRow& row, AppModel& model)> pointBar;
        // The single-item bar's first controls for a shape or text item, before the others
        // (point editing's Edit points).
        std::function<void(BarRow& row, AppModel& model, bool text)> itemEditing;
        // The single-item bar's first group for a picture (the photo tools).
        std::function<void(BarRow& row, AppModel& model)> pictureTools;
        // The multi-selection bar's first group, shown while `shown` holds (Mask to shape).
        std::function<void(BarRow& row, AppModel& model)> selectionMask;
    };
    static Parts& parts();

    // `model` must outlive the bar.
    DesignBar(AppModel& model, bool floating, QWidget* parent = nullptr);

    bool floating() const { return floating_; }
    DesignTools::BarVariant variant() const { return variant_; }
    // The content on show.
    BarRow& currentRow() const;
    BarRow& row(DesignTools::BarVariant variant) const;
    // For the single-item bar: the row for the kind of the selected item.
    enum class ItemKind { shape, text, picture };
    BarRow& itemRow(ItemKind kind) const;

    QSize sizeHint() const override;

    // Shows the content that fits the model and its enabled states.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowWidth() const;
    BarRow* addRow();
    void buildPenBar(BarRow& row);
    void buildItemBar(BarRow& row, ItemKind kind);
    void buildMultiSelectionBar(BarRow& row);
    void addTurnsAndLayer(BarRow& row);
    static bool reads(int field);

    AppModel& model_;
    bool floating_;
    DesignTools::BarVariant variant_ = DesignTools::BarVariant::hint;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    BarRow* pen_ = nullptr;
    BarRow* points_ = nullptr;
    BarRow* multi_ = nullptr;
    BarRow* shape_ = nullptr;
    BarRow* text_ = nullptr;
    BarRow* picture_ = nullptr;
    BarRow* hint_ = nullptr;
    BarRow* shown_ = nullptr;
    bool due_ = false; // a field it shows changed in the batch being announced
};

} // namespace kc
