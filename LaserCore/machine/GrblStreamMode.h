#pragma once

namespace kc {

// How a job's lines go to the controller.
struct GrblStreamMode {
    enum class Kind {
        // One line in flight; a line the controller read garbled is resent up to `retries` times.
        lineByLine,
        // Character counting: as many lines in flight as fit in the controller's receive buffer.
        buffered,
    };

    Kind kind = Kind::buffered;
    int retries = 0; // lineByLine only; below 0 counts as 0

    static GrblStreamMode lineByLine(int retries) { return {Kind::lineByLine, retries}; }
    static GrblStreamMode buffered() { return {Kind::buffered, 0}; }

    bool operator==(const GrblStreamMode&) const = default;
};

} // namespace kc
