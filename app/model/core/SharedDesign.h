#pragma once

#include "LaserCore/document/Document.h"

#include <memory>
#include <optional>

namespace kc {

// The design as the model stores it: one value that a worker can share and read while the user
// goes on editing (a save writes the design as it was when it was asked for). Sharing it costs no
// copy, however many items it holds.
//
// A design that is shared never changes: the next design is stored beside it, and the replaced
// one stays as it was for as long as anything holds it. While nothing shares it, the next design
// takes its place, as a plain value would, so a reference to the stored design sees the next one.
//
// Used on the UI thread; the shares it hands out may be released on any thread.
class SharedDesign {
public:
    // What storing a design replaced.
    struct Replaced {
        std::optional<Document> owned;          // the design itself, when nothing shared it
        std::shared_ptr<const Document> shared; // else the design as those sharing it see it

        const Document& design() const { return owned ? *owned : *shared; }
    };

    SharedDesign() : design_(std::make_shared<Document>()) {}
    SharedDesign(const SharedDesign&) = delete;
    SharedDesign& operator=(const SharedDesign&) = delete;

    // Stores a design, dropping the one it replaces.
    SharedDesign& operator=(Document design)
    {
        replace(std::move(design));
        return *this;
    }

    const Document& operator*() const { return *design_; }
    const Document* operator->() const { return design_.get(); }
    operator const Document&() const { return *design_; } // NOLINT: read as the field's value

    // The design as it is now, unchanged for as long as the pointer is held.
    std::shared_ptr<const Document> share() const { return design_; }

    // Stores `next`; gives back the design it replaced.
    Replaced replace(Document next);

    // A copy of the design to edit and store again. Its items are copied into the memory the
    // items of the last design handed to `recycle` took, when there is one: a fresh copy of a
    // design of many items touches every page of new memory, and an edit that stores the design
    // at each move of the pointer would otherwise do that each time.
    Document copy();
    // Drops a replaced design that nothing else holds, keeping the memory of its items (not the
    // items themselves, nor anything they share) for the next `copy`.
    void recycle(Document&& dropped);

private:
    std::shared_ptr<Document> design_; // never null
    std::vector<JobItem> spareItems_;  // empty; its capacity is what `copy` reuses
};

} // namespace kc
