#pragma once

#include <QRgb>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

namespace kc {

// Qt's smooth shrink of an opaque 32-bit picture (QImage::scaled with Qt::SmoothTransformation,
// smaller in both directions), worked out row by row as the source rows arrive, so that neither
// the whole source nor the whole result has to be held: each target pixel is the same weighted
// average of source pixels, rounded the same way, as Qt's.
class SmoothShrink {
public:
    // Called for every target row, top to bottom, with its `width` pixels.
    using RowWriter = std::function<void(int row, const QRgb* pixels)>;

    // Nothing unless `target` is smaller than `source` in both directions (Qt shrinks other
    // sizes another way).
    static std::optional<SmoothShrink> between(QSize source, QSize target);

    // Takes the next source row (`source.width()` pixels) and writes every target row it
    // completes.
    void add(const QRgb* pixels, const RowWriter& writer);

private:
    SmoothShrink(QSize source, QSize target);

    QSize source_;
    QSize target_;
    // Per target column and row: the first source column (row), and the weights of the first
    // and of each further source column (row) packed as (further << 16) | first.
    std::vector<int> firstColumn_;
    std::vector<int> columnWeights_;
    std::vector<int> firstRow_;
    std::vector<int> rowWeights_;
    std::vector<int> lastRow_; // the last source row each target row reads
    // The latest source rows, as many as one target row reads at most, by row number modulo
    // their count.
    std::vector<QRgb> window_;
    int windowRows_ = 0;
    int rowsIn_ = 0;
    int rowsOut_ = 0;
    std::vector<QRgb> out_;
};

} // namespace kc
