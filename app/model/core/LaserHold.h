#pragma once

namespace kc {

// Whether the controller holds its motion, by its last status report, and why. A held controller
// runs no line until it is resumed ("~"), so nothing but the status request and the real-time bytes
// the user asks for is written to it: a line written now would run, unasked, on the resume.
enum class LaserHold {
    none,
    paused, // "Hold": a feed hold, the machine's own pause button, or an "M0" it reached
    door,   // "Door": its safety door was opened (open still, or closed and waiting for "~")
};

} // namespace kc
