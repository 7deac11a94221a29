#pragma once

#include "LaserCore/base/UserError.h"

namespace kc::ISNetBackground {

// Why the downloaded background remover gave no cut-out; what() is the user's sentence.
class Failure : public UserError {
public:
    enum class Kind { download, damaged, unreadable, render };

    explicit Failure(Kind kind);
    Kind kind() const { return kind_; }

    bool operator==(const Failure& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace kc::ISNetBackground
