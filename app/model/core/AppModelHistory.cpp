#include "app/model/core/AppModel.h"

#include "app/model/core/ShapeFollowing.h"

namespace kc {

void AppModel::documentAssigned(SharedDesign::Replaced previous, bool differs)
{
    const std::uint64_t replacedRevision = designRevision_;
    // Undo and redo bring back the revision of the design they restore.
    if (differs && !applyingUndo_)
        setDesignRevision(++revisionsMade_);
    if (followingShapes_) {
        designChanges_.joined();
        return; // our own write-back below: already recorded and already laid out
    }
    recordUndoSnapshot(std::move(previous), differs, replacedRevision);
    // A replaced design the history did not take is kept for the next edit's copy.
    if (previous.owned)
        document_.recycle(std::move(*previous.owned));
    if (std::optional<Document> laidOut = ShapeFollowing::followShapes(document())) {
        setFollowingShapes(true);
        setDocument(std::move(*laidOut));
        setFollowingShapes(false);
    }
}

void AppModel::recordUndoSnapshot(SharedDesign::Replaced&& replaced, bool differs, std::uint64_t replacedRevision)
{
    if (applyingUndo_) {
        designChanges_.forget();
        return;
    }
    if (!differs)
        return;
    const Clock::TimePoint now = clock_.now();
    // No record yet stands for the distant past, which is always long enough ago.
    if (!lastUndoRecord_ || now - *lastUndoRecord_ > undoMergeWindow) {
        const DesignSnapshot* neighbour = undoStack_.empty() ? nullptr : &undoStack_.back();
        const DesignChanges::Places* changed = neighbour ? designChanges_.since(neighbour->serial()) : nullptr;
        // A design still shared (a save writing it) is kept whole rather than taken apart.
        DesignSnapshot snapshot = (replaced.owned ? DesignSnapshot::of(std::move(*replaced.owned), neighbour, changed)
                                                  : DesignSnapshot::of(std::move(replaced.shared), neighbour, changed))
                                      .withRevision(replacedRevision);
        designChanges_.recorded(snapshot.serial());
        if (undoStack_.size() >= historyLimit)
            undoStack_.pop_front();
        undoStack_.push_back(std::move(snapshot));
        redoStack_.clear();
    } else {
        designChanges_.joined();
    }
    lastUndoRecord_ = now;
}

void AppModel::undo()
{
    swapUndoStacks(undoStack_, redoStack_);
}

void AppModel::redo()
{
    swapUndoStacks(redoStack_, undoStack_);
}

void AppModel::swapUndoStacks(DesignHistoryStack& source, DesignHistoryStack& target)
{
    if (source.empty())
        return;
    const Batch batch(*this);
    const DesignSnapshot restored = std::move(source.back());
    source.pop_back();
    setApplyingUndo(true);
    target.push_back(DesignSnapshot::of(document(), &restored).withRevision(designRevision_));
    setDocument(restored.document());
    setDesignRevision(restored.revision());
    setApplyingUndo(false);
    setLastUndoRecord(std::nullopt);
}

} // namespace kc
