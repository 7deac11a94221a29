#pragma once

// The least work a photo job can take on this machine, as a yardstick for the real one: decode
// the picture, resample it to the burn grid, Stucki-dither it with integer errors and write the
// same kind of raster lines with integer formatting into one buffer in memory. No emitter, no
// checks, no time estimate, no line index.

#include <QByteArray>

#include <cstddef>

namespace PhotoReference {

struct Result {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    char middle = 0; // a byte of the text, so that writing it cannot be left out
};

// A picture item `side` mm square at (x, y) mm, rows `interval` apart, burned at S value
// `power` and `feed` mm/min with `overscan` mm of run-in and run-out, bidirectional.
Result run(const QByteArray& picture, double x, double y, double side, double interval, int power, int feed,
           double overscan);

} // namespace PhotoReference
