/*
 * Turns a JPEG into raster G-code in stages. decodeGray fills a gray buffer, OpenCV scales it to
 * one pixel per burn cell, stucki reduces that grid in place to 0 (burn) or 255 (leave), and run
 * walks its rows and writes one move per stretch of equal pixels. State remembers the words
 * already in force, so that a line carries just what changes, and Writer collects the lines into
 * blocks for the sink. Positions are compared as whole thousandths, the precision that is printed.
 */
#include "PhotoReference.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace PhotoReference {

namespace {

// A libjpeg error ends the decode through a jump back into decodeGray.
struct ErrorManager {
    // Has to stay the first member: libjpeg hands back a pointer to this base, and escapeOnError
    // casts it to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. The jump
// makes setjmp in decodeGray return 1 instead.
void escapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void ignoreMessage(j_common_ptr) {}

// The picture as gray levels, (299 R + 587 G + 114 B + 500) / 1000 of every decoded pixel, a
// few rows at a time.
bool decodeGray(const QByteArray& jpeg, std::vector<std::uint8_t>& gray, int& width, int& height)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = escapeOnError;
    errors.base.output_message = ignoreMessage;
    // Armed before the first libjpeg call that can fail. Because info starts zeroed, destroying it
    // here works even when its creation did not finish.
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Has to be set between reading the header and starting the decompression. Gray and YCbCr
    // pictures then both arrive as three bytes per pixel, which the loop below relies on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    gray.resize(static_cast<std::size_t>(width) * height);
    constexpr int batch = 16;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * 3 * batch);
    JSAMPROW rows[batch];
    for (int i = 0; i < batch; ++i)
        rows[i] = rgb.data() + static_cast<std::ptrdiff_t>(i) * width * 3;
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline. The read may return fewer rows
        // than asked for, so the loop goes by count and not by batch.
        const int first = static_cast<int>(info.output_scanline);
        const int count = static_cast<int>(jpeg_read_scanlines(&info, rows, batch));
        for (int i = 0; i < count; ++i) {
            const unsigned char* p = rows[i];
            std::uint8_t* out = gray.data() + static_cast<std::ptrdiff_t>(first + i) * width;
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Stucki over a window of three rows of doubles, serpentine, decisions written in place. Every
// share is weight × (error ÷ 42), added in the kernel's order.
void stucki(std::vector<std::uint8_t>& pixels, int width, int height)
{
    // Two spare cells on each side take the error that falls beyond the row's ends, so the kernel
    // needs no edge checks. Row y lives in slot y % 3.
    const int stride = width + 4;
    std::vector<double> window(static_cast<std::size_t>(stride) * 3);
    auto row = [&](int y) { return window.data() + (y % 3) * stride + 2; };
    auto load = [&](int y) {
        if (y < height) {
            double* r = row(y);
            const std::uint8_t* p = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x)
                r[x] = p[x];
        }
    };
    load(0);
    load(1);
    for (int y = 0; y < height; ++y) {
        // Reuses the slot of row y - 1, which is finished. It must happen before row y spreads its
        // error, or the load would overwrite those shares. Past the last row nothing is loaded,
        // and what is added there is not read.
        load(y + 2);
        double* r0 = row(y);
        double* r1 = row(y + 1);
        double* r2 = row(y + 2);
        std::uint8_t* out = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        // Even rows run rightwards and odd rows leftwards; d mirrors the kernel along with the
        // direction.
        const int d = y % 2 == 0 ? 1 : -1;
        for (int step = 0; step < width; ++step) {
            const int x = d > 0 ? step : width - 1 - step;
            const double old = r0[x];
            const bool white = old >= 128;
            out[x] = white ? 255 : 0;
            // The weights below add up to 42, so the whole error is passed on. A value of 100
            // turns black and leaves an error of 100; the next pixel gets 8 × 100 / 42, about
            // 19.05.
            const double unit = (old - (white ? 255.0 : 0.0)) / 42;
            r1[x - 2 * d] += 2 * unit;
            r1[x - d] += 4 * unit;
            r1[x] += 8 * unit;
            r1[x + d] += 4 * unit;
            r1[x + 2 * d] += 2 * unit;
            r2[x - 2 * d] += 1 * unit;
            r2[x - d] += 2 * unit;
            r2[x] += 4 * unit;
            r2[x + d] += 2 * unit;
            r2[x + 2 * d] += 1 * unit;
            r0[x + d] += 8 * unit;
            r0[x + 2 * d] += 4 * unit;
        }
    }
}

// Thousandths of a millimetre as the G-code prints them: nearest, halves away from zero.
long long toThousandths(double value)
{
    // The cast cuts towards zero, so the fraction keeps the sign of the value: 0.0625 gives 62.5
    // and becomes 63, -0.0625 becomes -63.
    const double scaled = value * 1000;
    long long whole = static_cast<long long>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

char* writeUnsigned(char* out, unsigned long long value)
{
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse. Testing at the end lets 0 still
    // produce one digit. No terminator is written; the caller continues at the returned pointer.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// A count of thousandths as a number: no decimal point when whole, otherwise up to three
// decimals without trailing zeros.
char* writeThousandths(char* out, long long count)
{
    // The sign is written separately because -500 / 1000 is 0 and would lose it: -500 prints as
    // -0.5, and -12050 as -12.05.
    if (count < 0) {
        *out++ = '-';
        count = -count;
    }
    out = writeUnsigned(out, static_cast<unsigned long long>(count / 1000));
    const int fraction = static_cast<int>(count % 1000);
    if (fraction != 0) {
        out[0] = '.';
        out[1] = static_cast<char>('0' + fraction / 100);
        out[2] = static_cast<char>('0' + fraction / 10 % 10);
        out[3] = static_cast<char>('0' + fraction % 10);
        int length = 4;
        // Stops at the latest on a non-zero digit, since the fraction is not 0.
        while (out[length - 1] == '0')
            --length;
        out += length;
    }
    return out;
}

// The text block: filled line by line, handed on whenever fewer than a line's worth of bytes
// are left.
class Writer {
public:
    explicit Writer(Sink& sink) : sink_(sink), block_(blockSize) {}
    // Hands on what is still in the block, so the sink must outlive the writer.
    ~Writer() { flush(); }

    // Gives room for one line of at most lineRoom bytes, line feed included. The caller writes
    // there and passes the end to ended(), which alone makes the line count; a flush in between
    // would make the pointer stale.
    char* line()
    {
        if (blockSize - used_ < lineRoom)
            flush();
        return block_.data() + used_;
    }
    void ended(char* end)
    {
        used_ = static_cast<std::size_t>(end - block_.data());
        ++lines_;
    }
    void text(std::string_view lines)
    {
        for (const char c : lines)
            lines_ += c == '\n';
        // The pending lines go first to keep the order of the text. The given text then bypasses
        // the block, so it may be longer than one.
        flush();
        sink_.write(lines.data(), lines.size());
        bytes_ += lines.size();
    }
    void flush()
    {
        if (used_ == 0)
            return;
        sink_.write(block_.data(), used_);
        bytes_ += used_;
        used_ = 0;
    }
    // Includes the bytes still waiting in the block, so the total is right before the last flush.
    std::size_t bytes() const { return bytes_ + used_; }
    std::size_t lines() const { return lines_; }

private:
    static constexpr std::size_t blockSize = 256 * 1024;
    static constexpr std::size_t lineRoom = 128;

    Sink& sink_;
    std::vector<char> block_;
    std::size_t used_ = 0;
    std::size_t bytes_ = 0;
    std::size_t lines_ = 0;
};

// What the controller has been told so far: where the head is (in printed thousandths), the
// motion, power and feed in force.
struct State {
    long long x = 0;
    long long y = 0;
    bool linear = false;
    // Differs from every S value used, so the first cut states its power even when that is 0.
    int power = -1; // none in force
    bool feedSent = false;
};

} // namespace

Result run(const QByteArray& jpeg, const Job& job, Sink& sink)
{
    std::vector<std::uint8_t> gray;
    int sourceWidth = 0;
    int sourceHeight = 0;
    // Returns before a Writer exists, so after a failed decode the sink has received nothing.
    if (!decodeGray(jpeg, gray, sourceWidth, sourceHeight))
        return {};

    // Rounded to whole cells: 300 mm at 0.07 mm is 4285.7, so 4286.
    const int width = static_cast<int>(std::lround(job.side / job.interval));
    const int height = width;
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(width) * height);
    {
        const cv::Mat source(sourceHeight, sourceWidth, CV_8UC1, gray.data());
        // Wraps the grid without copying. The size and type already match what resize needs, so it
        // writes straight into this memory.
        cv::Mat target(height, width, CV_8UC1, grid.data());
        cv::resize(source, target, target.size(), 0, 0,
                   width <= sourceWidth && height <= sourceHeight ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    gray = {};
    stucki(grid, width, height);

    // Every row stops at the same places, so their thousandths are worked out once per direction.
    const double cell = job.side / width;
    std::vector<double> rightwards(static_cast<std::size_t>(width) + 1), leftwards(rightwards.size());
    std::vector<long long> rightCounts(rightwards.size()), leftCounts(rightwards.size());
    // Stops are cell edges, one more than there are cells. Index k counts in the direction of
    // travel: with x = 50 and side = 300, stop 0 is 50 going right and 350 going left.
    for (int k = 0; k <= width; ++k) {
        rightwards[k] = job.x + k * cell;
        leftwards[k] = (job.x + job.side) + k * -cell;
        rightCounts[k] = toThousandths(rightwards[k]);
        leftCounts[k] = toThousandths(leftwards[k]);
    }
    const auto withinTravel = [&](double value) { return value < 0 ? 0.0 : value > job.workWidth ? job.workWidth : value; };

    Writer out(sink);
    out.text(job.opening);
    State state;
    bool leftToRight = true;
    // A move along the row to `count` thousandths (the row's Y already in force) at `power`.
    const auto cutAlong = [&](long long count, int power) {
        // The words start two bytes in, which leaves room for G1 in front. Right after a G0 the
        // line reads like "G1 X50 S0 F6000"; once G1 is in force the leading space is dropped too,
        // giving "X50.07 S600".
        char* const line = out.line();
        char* begin = line + 2;
        char* end = begin;
        if (count != state.x) {
            *end++ = ' ';
            *end++ = 'X';
            end = writeThousandths(end, count);
        }
        if (!state.linear) {
            begin = line;
            begin[0] = 'G';
            begin[1] = '1';
        } else if (end != begin) {
            ++begin;
        }
        if (state.power != power) {
            *end++ = ' ';
            *end++ = 'S';
            end = writeUnsigned(end, static_cast<unsigned>(power));
            state.power = power;
        }
        if (!state.feedSent) {
            *end++ = ' ';
            *end++ = 'F';
            end = writeUnsigned(end, static_cast<unsigned>(job.feed));
            state.feedSent = true;
        }
        *end++ = '\n';
        // Closes the gap of one or two bytes at the front; source and target overlap, so memcpy
        // would not do.
        if (begin != line)
            std::memmove(line, begin, static_cast<std::size_t>(end - begin));
        out.ended(line + (end - begin));
        state.linear = true;
        state.x = count;
    };

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width));
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* row = grid.data() + static_cast<std::ptrdiff_t>(r) * width;
        int first = 0;
        while (first < width && row[first] == 255)
            ++first;
        // A row with nothing to burn is skipped without turning the direction, so the next burned
        // row still starts from the side where the head was left.
        if (first == width)
            continue;
        int last = width - 1;
        // Needs no bound, as it meets the burned pixel at first at the latest.
        while (row[last] == 255)
            --last;
        const std::vector<double>& stops = leftToRight ? rightwards : leftwards;
        const std::vector<long long>& counts = leftToRight ? rightCounts : leftCounts;
        const double direction = leftToRight ? 1.0 : -1.0;
        if (leftToRight) {
            std::memcpy(pixels.data(), row, static_cast<std::size_t>(width));
        } else {
            // Mirrors the row so that the code below can count upwards in either direction. With a
            // width of 10, first 2 and last 5 become 4 and 7; last is read before it is replaced.
            for (int c = 0; c < width; ++c)
                pixels[c] = row[width - 1 - c];
            const int reversedFirst = width - 1 - last;
            last = width - 1 - first;
            first = reversedFirst;
        }
        // Row 0 is the top of the picture and Y falls from there, each row burning through its
        // middle: with y = 50, side = 300 and 0.07 mm rows, row 0 lies at 349.965.
        const double y = job.y + job.side - (r + 0.5) * job.interval;
        const long long rowCount = toThousandths(y);

        // The travel to the run-in, then the run-in itself at S0.
        const long long runIn = toThousandths(withinTravel(stops[first] - direction * job.overscan));
        if (runIn != state.x || rowCount != state.y) {
            char* end = out.line();
            *end++ = 'G';
            *end++ = '0';
            if (runIn != state.x) {
                *end++ = ' ';
                *end++ = 'X';
                end = writeThousandths(end, runIn);
            }
            if (rowCount != state.y) {
                *end++ = ' ';
                *end++ = 'Y';
                end = writeThousandths(end, rowCount);
            }
            *end++ = '\n';
            out.ended(end);
            state.x = runIn;
            state.y = rowCount;
            // G0 has replaced G1 as the motion in force, so the next cut has to name G1 again.
            state.linear = false;
        }
        cutAlong(counts[first], 0);
        int k = first;
        // Each stretch of equal pixels becomes one move to its far edge. Burn, burn, leave, burn
        // from k = 2 gives moves to stops 4, 5 and 6 at full, zero and full power.
        while (k <= last) {
            int next = k + 1;
            while (next <= last && pixels[next] == pixels[k])
                ++next;
            cutAlong(counts[next], pixels[k] == 255 ? 0 : job.power);
            k = next;
        }
        // The last stretch is a burned one, so this run-out is what sets the power back to 0.
        cutAlong(toThousandths(withinTravel(stops[last + 1] + direction * job.overscan)), 0);
        leftToRight = !leftToRight;
    }
    out.text(job.closing);
    return Result{out.bytes(), out.lines(), true};
}

} // namespace PhotoReference
