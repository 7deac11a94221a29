#pragma once

#include "app/model/core/AppModel.h"
#include "app/ui/panels/PanelKit.h"

#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kc {

class CenterOnLaserButton;
class CopiesSection;
class CutOutlineSection;
class InspectorSection;
class MenuRegistry;
class MultiSelectionInspector;
class ObjectSection;
class PackPiecesButton;
class SizeSection;

// The right-hand panel that edits whatever is selected: the multi-selection inspector for two
// or more items, the sections of one item, or a hint with the whole design's turns.
class InspectorView : public QScrollArea {
    Q_OBJECT

public:
    // The photo tools shown for a picture, between "Cut outline" and "Delete". The widget is
    // made for the item's id and lives while that item is the one shown.
    using PhotoSection = std::function<QWidget*(AppModel& model, const QUuid& itemID, QWidget* parent)>;
    static void setPhotoSection(PhotoSection make);

    explicit InspectorView(AppModel& model, const MenuRegistry* menus = nullptr, QWidget* parent = nullptr);
    ~InspectorView() override;

    // Runs a pending refresh now.
    void refreshNow();

    enum class Content { none, single, multi };
    Content content() const { return choice_.content; }

    // The shown parts (null when absent).
    QLabel* hint() const;
    InspectorSection* wholeDesign() const;
    PackPiecesButton* designPackButton() const;
    ObjectSection* objectSection() const;
    InspectorSection* arrangeSection() const;
    SizeSection* sizeSection() const;
    PanelKit::NumberField* angleField() const;
    PanelKit::NumberField* xField() const;
    PanelKit::NumberField* yField() const;
    QPushButton* ungroupButton() const;
    CopiesSection* copiesSection() const;
    CutOutlineSection* cutOutlineSection() const;
    QWidget* photoSection() const;
    QPushButton* deleteButton() const;
    MultiSelectionInspector* multi() const;
    QWidget* body() const { return body_; }
    double outlineDistance() const { return outlineDistance_; }

private:
    struct Choice {
        Content content = Content::none;
        QUuid id;
        int kind = -1;
        bool hasItems = false;
        bool operator==(const Choice&) const = default;
    };

    void refresh();
    void build(const Choice& choice, const std::optional<JobItem>& item);
    void buildSingle(const JobItem& item);
    void buildNone();
    void reconcile(const std::optional<JobItem>& item);
    void clearContent();

    AppModel& model_;
    const MenuRegistry* menus_;
    PanelKit::Refresh* refresh_;
    double outlineDistance_ = 2.0;
    Choice choice_;
    bool built_ = false;
    QWidget* body_ = nullptr;

    QPointer<QLabel> hint_;
    QPointer<InspectorSection> wholeDesign_;
    QPointer<PackPiecesButton> designPack_;
    QPointer<ObjectSection> object_;
    QPointer<InspectorSection> arrange_;
    QPointer<SizeSection> size_;
    QPointer<PanelKit::NumberField> angle_, x_, y_;
    QPointer<CenterOnLaserButton> laser_;
    QPointer<QPushButton> ungroup_;
    QPointer<CopiesSection> copies_;
    QPointer<CutOutlineSection> cutOutline_;
    QPointer<QWidget> photo_;
    QPointer<QPushButton> delete_;
    QPointer<MultiSelectionInspector> multi_;
};

} // namespace kc
