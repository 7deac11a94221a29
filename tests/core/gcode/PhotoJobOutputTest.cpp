#include "benchmarks/PhotoJob.h"

#include "LaserCore/gcode/GCodeGenerator.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace kc;

// The photo benchmark's job (a 300 mm photo at 0.07 mm, Stucki, 12 million lines) keeps the
// exact text, estimate and bounds it had before its writing was made faster: a digest of the
// whole text, since no golden file of 156 MB belongs in the tree.
TEST(PhotoJobOutput, IsByteForByteTheJobItWasBefore)
{
    const GeneratedJob job = GCodeGenerator(PhotoJob::bigBed()).generate(PhotoJob::photoDocument(PhotoJob::photo()));
    EXPECT_EQ(job.lines.size(), 12276556u);
    EXPECT_EQ(job.lines.byteCount(), 156121561u);
    EXPECT_EQ(QCryptographicHash::hash(job.lines.text(), QCryptographicHash::Sha256).toHex(),
              QByteArray("5c5ff8236a1aedbddd1292a95c57683fc5da7e16c366bdfd467fd07be79e3e50"));
    EXPECT_EQ(job.estimatedSeconds, 13075.230748532957);
    EXPECT_EQ(job.bounds, Rect(50, 49.979999999999961, 300, 300.02000000000004));

    // Lines read by number and by walking agree with the text, across the index's blocks.
    std::size_t index = 0;
    for (const std::string_view line : job.lines) {
        if (index % 99991 == 0 || index + 3 > job.lines.size()) {
            ASSERT_EQ(job.lines[index], line) << "line " << index;
        }
        ++index;
    }
    EXPECT_EQ(index, job.lines.size());
}
