#pragma once

// The least work the photo job can take on this machine, as a yardstick for the real one. It
// writes the very same text as the program: libjpeg-turbo decodes the JPEG straight into rows of
// RGB turned into gray levels (no 32-bit picture), the same bilinear resampling stretches it to
// the burn grid, the same Stucki arithmetic dithers it, and the raster lines are formatted with
// hand-written integer code into a small block that is handed to `sink` whenever it fills, so
// the whole text is never held. No emitter, no checks, no time estimate, no line index.

#include <QByteArray>

#include <cstddef>
#include <string_view>

namespace PhotoReference {

// Where the text goes, one block at a time.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const char* bytes, std::size_t count) = 0;
};

// A picture item `side` mm square at (x, y) mm, rows `interval` apart, burned bidirectionally at
// S value `power` and `feed` mm/min with `overscan` mm of run-in and run-out, on a bed
// `workWidth` mm wide. `opening` and `closing` are the job's fixed lines before and after the
// rows, each line followed by a line feed.
struct Job {
    double x = 0;
    double y = 0;
    double side = 0;
    double interval = 0;
    int power = 0;
    int feed = 0;
    double overscan = 0;
    double workWidth = 0;
    std::string_view opening;
    std::string_view closing;
};

struct Result {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    bool decoded = false; // false when the JPEG could not be read
};

Result run(const QByteArray& jpeg, const Job& job, Sink& sink);

} // namespace PhotoReference
