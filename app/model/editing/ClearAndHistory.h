#pragma once

#include <QString>

namespace kc {

class AppModel;

// The commands that throw work away and bring it back: New Design, deleting the selection, and
// stepping through the design's history. Clearing and deleting are ordinary, undoable changes.
class ClearAndHistory {
public:
    // The console line after a design with items was cleared.
    static const QString clearedMessage;

    // `model` must outlive this object.
    explicit ClearAndHistory(AppModel& model);

    // With items on the bed, asks the window to confirm (`askClear`); an empty bed is cleared at
    // once.
    void clearDesign();

    // A new design on the default layers, set for the chosen material; no selection, no file.
    void clearNow();

    // Removes every selected item in one change and selects nothing.
    void deleteSelection();

    // One step back or forward; nothing when there is none. The selection and the file stay.
    void undo();
    void redo();

    static bool canUndo(const AppModel& model);
    static bool canRedo(const AppModel& model);

private:
    AppModel& model_;
};

} // namespace kc
