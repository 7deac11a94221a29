// Painting a widget as the window would, into an image, for the panel benchmarks.
#pragma once

#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace kc::bench {

inline void paint(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

} // namespace kc::bench
