#pragma once

#include "app/model/core/AppModel.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kc {

class BoxAroundButton;
class CopiesSection;
class InspectorSection;
class MenuRegistry;
class SizeSection;

// What the inspector shows for two or more selected items: the selection or the group, copies,
// size, text on a shape, line-up, the box around them and delete.
class MultiSelectionInspector : public QWidget {
    Q_OBJECT

public:
    // `menus` gives the shortcuts the help texts name; without it the usual ones are named.
    explicit MultiSelectionInspector(AppModel& model, const MenuRegistry* menus = nullptr, QWidget* parent = nullptr);
    void refresh();

    InspectorSection* selectionSection() const { return selection_; }
    QLineEdit* nameField() const { return name_; }
    QLabel* caption() const { return caption_; }
    QPushButton* groupButton() const { return group_; }
    QPushButton* ungroupButton() const { return ungroup_; }
    QPushButton* centerButton() const { return center_; }
    InspectorSection* textSection() const { return text_; }
    QPushButton* putOnShapeButton() const { return putOnShape_; }
    QToolButton* lineUpButton(int index) const { return lineUp_[index]; }
    QWidget* spacingRow() const { return spacing_; }
    QToolButton* spacingButton(int index) const { return spaceButtons_[index]; }
    QLabel* lineUpCaption() const { return lineUpCaption_; }
    QPushButton* deleteButton() const { return delete_; }
    CopiesSection* copies() const { return copies_; }
    SizeSection* size() const { return size_; }
    BoxAroundButton* box() const { return box_; }

private:
    AppModel& model_;
    InspectorSection* selection_;
    QLineEdit* name_;
    QLabel* caption_;
    QPushButton* group_;
    QPushButton* ungroup_;
    QPushButton* center_;
    CopiesSection* copies_;
    SizeSection* size_;
    InspectorSection* text_;
    QPushButton* putOnShape_;
    QToolButton* lineUp_[6] = {};
    QWidget* spacing_;
    QToolButton* spaceButtons_[2] = {};
    QLabel* lineUpCaption_;
    BoxAroundButton* box_;
    QPushButton* delete_;
    std::optional<QUuid> group_ID_;
};

} // namespace kc
