#include "PhotoReference.h"

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace PhotoReference {

namespace {

long long toThousandths(double value)
{
    const double scaled = value * 1000;
    return static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

char* writeThousandths(char* out, long long count)
{
    if (count < 0) {
        *out++ = '-';
        count = -count;
    }
    out = std::to_chars(out, out + 24, count / 1000).ptr;
    const int fraction = static_cast<int>(count % 1000);
    if (fraction != 0) {
        out[0] = '.';
        out[1] = static_cast<char>('0' + fraction / 100);
        out[2] = static_cast<char>('0' + fraction / 10 % 10);
        out[3] = static_cast<char>('0' + fraction % 10);
        int length = 4;
        while (out[length - 1] == '0')
            --length;
        out += length;
    }
    return out;
}

char* writeWord(char* out, char letter, long long thousandths)
{
    *out++ = letter;
    return writeThousandths(out, thousandths);
}

char* writeInteger(char* out, const char* word, int value)
{
    while (*word)
        *out++ = *word++;
    return std::to_chars(out, out + 12, value).ptr;
}

// Stucki over three rows of integer errors, serpentine, in place.
void stucki(std::vector<std::uint8_t>& pixels, int width, int height)
{
    const int stride = width + 4;
    std::vector<int> window(static_cast<std::size_t>(stride) * 3);
    auto row = [&](int y) { return window.data() + (y % 3) * stride + 2; };
    auto load = [&](int y) {
        if (y < height) {
            int* r = row(y);
            const std::uint8_t* p = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x)
                r[x] = p[x];
        }
    };
    load(0);
    load(1);
    for (int y = 0; y < height; ++y) {
        load(y + 2);
        int* r0 = row(y);
        int* r1 = row(y + 1);
        int* r2 = row(y + 2);
        std::uint8_t* out = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        const int d = y % 2 == 0 ? 1 : -1;
        for (int step = 0; step < width; ++step) {
            const int x = d > 0 ? step : width - 1 - step;
            const int old = r0[x];
            const bool white = old >= 128;
            out[x] = white ? 255 : 0;
            const int error = old - (white ? 255 : 0);
            const int e8 = error * 8 / 42, e4 = error * 4 / 42, e2 = error * 2 / 42, e1 = error / 42;
            r0[x + d] += e8;
            r0[x + 2 * d] += e4;
            r1[x - 2 * d] += e2;
            r1[x - d] += e4;
            r1[x] += e8;
            r1[x + d] += e4;
            r1[x + 2 * d] += e2;
            r2[x - 2 * d] += e1;
            r2[x - d] += e2;
            r2[x] += e4;
            r2[x + d] += e2;
            r2[x + 2 * d] += e1;
        }
    }
}

} // namespace

Result run(const QByteArray& picture, double x, double y, double side, double interval, int power, int feed,
           double overscan)
{
    const QImage decoded = QImage::fromData(picture).convertToFormat(QImage::Format_RGB32);
    const int sourceWidth = decoded.width();
    const int sourceHeight = decoded.height();
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(sourceWidth) * sourceHeight);
    for (int row = 0; row < sourceHeight; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(decoded.constScanLine(row));
        std::uint8_t* target = gray.data() + static_cast<std::ptrdiff_t>(row) * sourceWidth;
        for (int column = 0; column < sourceWidth; ++column) {
            const std::uint32_t p = line[column];
            target[column] = static_cast<std::uint8_t>(((p >> 16 & 255) * 299 + (p >> 8 & 255) * 587 + (p & 255) * 114 + 500) / 1000);
        }
    }

    const int width = static_cast<int>(std::lround(side / interval));
    const int height = width;
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(width) * height);
    const cv::Mat source(sourceHeight, sourceWidth, CV_8UC1, gray.data());
    cv::Mat target(height, width, CV_8UC1, grid.data());
    cv::resize(source, target, target.size(), 0, 0, cv::INTER_LINEAR);
    gray = {};

    stucki(grid, width, height);

    // Every row's edges print the same, so their thousandths are worked out once.
    const double cell = side / width;
    std::vector<long long> forward(static_cast<std::size_t>(width) + 1), backward(forward.size());
    for (int k = 0; k <= width; ++k) {
        forward[k] = toThousandths(x + k * cell);
        backward[k] = toThousandths(x + side - k * cell);
    }
    const long long run = toThousandths(overscan);

    // Room for the worst case, of which only what is written is ever touched.
    const std::size_t room = static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 4) * 24;
    const std::unique_ptr<char[]> text(new char[room]);
    char* out = text.get();
    std::size_t lines = 0;
    bool leftToRight = true;
    bool feedWritten = false;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* pixels = grid.data() + static_cast<std::ptrdiff_t>(r) * width;
        int first = 0;
        while (first < width && pixels[first] == 255)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (pixels[last] == 255)
            --last;
        const long long row = toThousandths(y + side - (r + 0.5) * interval);
        const long long* edge = leftToRight ? forward.data() : backward.data();
        const long long d = leftToRight ? 1 : -1;
        int k = leftToRight ? first : width - 1 - last;
        const int stop = leftToRight ? last : width - 1 - first;
        auto pixel = [&](int i) { return leftToRight ? pixels[i] : pixels[width - 1 - i]; };

        std::memcpy(out, "G0 X", 4);
        out = writeThousandths(out + 4, edge[k] - d * run);
        std::memcpy(out, " Y", 2);
        out = writeThousandths(out + 2, row);
        *out++ = '\n';
        std::memcpy(out, "G1 X", 4);
        out = writeThousandths(out + 4, edge[k]);
        out = writeInteger(out, " S", 0);
        if (!feedWritten) {
            out = writeInteger(out, " F", feed);
            feedWritten = true;
        }
        *out++ = '\n';
        lines += 2;
        while (k <= stop) {
            int next = k + 1;
            while (next <= stop && pixel(next) == pixel(k))
                ++next;
            out = writeWord(out, 'X', edge[next]);
            out = writeInteger(out, " S", pixel(k) == 255 ? 0 : power);
            *out++ = '\n';
            ++lines;
            k = next;
        }
        out = writeWord(out, 'X', edge[stop + 1] + d * run);
        out = writeInteger(out, " S", 0);
        *out++ = '\n';
        ++lines;
        leftToRight = !leftToRight;
    }
    const std::size_t bytes = static_cast<std::size_t>(out - text.get());
    return Result{bytes, lines, bytes > 0 ? text[bytes / 2] : '\0'};
}

} // namespace PhotoReference
