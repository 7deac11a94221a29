#include "app/model/photo/PhotoEdits.h"
#include "app/model/photo/TraceJob.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

const QByteArray original("original");
const QByteArray cutout("cutout");
const QByteArray enhancedPlain("enhanced from original");
const QByteArray enhancedCutout("enhanced from cutout");

TEST(PhotoEdits, StartsFromThePictureWithNoVariant)
{
    const PhotoEdits edits = PhotoEdits::startingFrom(original, "Dog");
    EXPECT_EQ(edits.original, original);
    EXPECT_EQ(edits.baseName, "Dog");
    EXPECT_EQ(edits.cutout, std::nullopt);
    EXPECT_FALSE(edits.backgroundRemoved);
    EXPECT_FALSE(edits.laserReady);
    EXPECT_TRUE(edits.enhanced.empty());
    EXPECT_EQ(edits.shownPicture(), original);
    EXPECT_EQ(edits.shownName(), "Dog");
}

TEST(PhotoEdits, SwitchesChooseThePictureAndTheName)
{
    PhotoEdits computed = PhotoEdits::startingFrom(original, "Dog");
    computed.cutout = cutout;
    computed.enhanced = {{false, enhancedPlain}, {true, enhancedCutout}};

    struct Case {
        bool backgroundRemoved;
        bool laserReady;
        QByteArray picture;
        QString name;
    };
    const Case cases[] = {
        {false, false, original, "Dog"},
        {true, false, cutout, "Dog (cut out)"},
        {false, true, enhancedPlain, "Dog (laser-ready)"},
        {true, true, enhancedCutout, "Dog (cut out) (laser-ready)"},
    };
    for (const Case& c : cases) {
        PhotoEdits edits = computed;
        edits.backgroundRemoved = c.backgroundRemoved;
        edits.laserReady = c.laserReady;
        EXPECT_EQ(edits.shownPicture(), c.picture) << c.name.toStdString();
        EXPECT_EQ(edits.shownName(), c.name);
    }
}

TEST(PhotoEdits, AMissingVariantShowsNothingYet)
{
    PhotoEdits edits = PhotoEdits::startingFrom(original, "Dog");
    edits.backgroundRemoved = true;
    EXPECT_EQ(edits.shownPicture(), std::nullopt) << "the cut-out is not computed";

    edits.cutout = cutout;
    edits.enhanced = {{false, enhancedPlain}};
    edits.laserReady = true;
    EXPECT_EQ(edits.shownPicture(), std::nullopt)
        << "a variant made from the unedited picture never stands in for one made from the cut-out";
}

TEST(PhotoEdits, SwitchingLaserReadyOffKeepsBothVariants)
{
    // Laser-ready on, then background removal on, then laser-ready off, each variant computed
    // when it is first needed.
    PhotoEdits edits = PhotoEdits::startingFrom(original, "Dog");
    edits.laserReady = true;
    edits.enhanced[false] = enhancedPlain;
    edits.backgroundRemoved = true;
    edits.cutout = cutout;
    edits.enhanced[true] = enhancedCutout;
    edits.laserReady = false;

    EXPECT_EQ(edits.enhanced, (std::map<bool, QByteArray>{{false, enhancedPlain}, {true, enhancedCutout}}));
    EXPECT_EQ(edits.shownPicture(), cutout);
    EXPECT_EQ(edits.shownName(), "Dog (cut out)");
}

TEST(TraceJob, EqualOnlyWhenEveryFieldIs)
{
    const Clock::TimePoint start = Clock::TimePoint(std::chrono::hours(1000));
    const TraceJob job{QUuid::createUuid(), "Dog", start};

    EXPECT_EQ(job, (TraceJob{job.id, "Dog", start}));
    EXPECT_NE(job, (TraceJob{QUuid::createUuid(), "Dog", start + std::chrono::seconds(1)}))
        << "two traces of the same name started at different times";
    EXPECT_NE(job, (TraceJob{job.id, "Dog", start + std::chrono::milliseconds(1)}));
    EXPECT_NE(job, (TraceJob{job.id, "Cat", start}));
}

} // namespace
} // namespace kc
