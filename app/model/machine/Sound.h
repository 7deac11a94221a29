#pragma once

namespace kc {

// Where the model's sounds come out. The application plays them through the desktop's audio;
// without one (tests, the screenshot program) nothing is heard. Called on the UI thread; must
// return at once.
class Sound {
public:
    virtual ~Sound() = default;

    // "Kestrel Cut!", once, when a burn has finished.
    virtual void playFinishShout() = 0;
};

} // namespace kc
