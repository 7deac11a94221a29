/*
 * Pins the text form of the four burn choices, which must convert there and back exactly, and the
 * order in which they are listed.
 */
#include "app/model/editing/BurnAs.h"

#include <QSet>

#include <gtest/gtest.h>

namespace kc {
namespace {

TEST(BurnAs, RawValuesAreExactAndInTheInspectorsOrder)
{
    const std::array<QString, 4> raws{"Fill", "Outline", "Cut", "Guide"};
    for (std::size_t i = 0; i < raws.size(); ++i) {
        const BurnAs burnAs = BurnAsValues::allCases[i];
        EXPECT_EQ(BurnAsValues::rawValue(burnAs), raws[i]);
        EXPECT_EQ(BurnAsValues::fromRawValue(raws[i]), burnAs) << raws[i].toStdString();
    }
    // A set drops duplicates, so a size of 4 means four different cases, with no fifth one that
    // the loop above would miss.
    EXPECT_EQ(QSet<BurnAs>(BurnAsValues::allCases.begin(), BurnAsValues::allCases.end()).size(), 4);
}

TEST(BurnAs, OtherTextMakesNoCase)
{
    for (const QString raw : {"guide", "GUIDE", "Guide ", " Fill", "", "Line", "fill"})
        EXPECT_EQ(BurnAsValues::fromRawValue(raw), std::nullopt) << '"' << raw.toStdString() << '"';
}

} // namespace
} // namespace kc
