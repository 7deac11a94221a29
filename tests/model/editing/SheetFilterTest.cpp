/*
 * Checks that sheetFilteredDocument() picks out the items of one sheet in their order and leaves
 * the rest of the document as it was.
 */
#include "app/model/editing/SheetFilter.h"
#include "tests/model/core/Designs.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

TEST(SheetFilter, OnlyTheShownSheetsItemsAreFramedAndBurned)
{
    Document design = test::squares(5);
    // The item at position 2 lies on no sheet: it is kept without a filter and dropped by any
    // sheet number.
    const std::optional<int> sheets[] = {2, 1, std::nullopt, 2, 3};
    for (std::size_t index = 0; index < design.items.size(); ++index)
        design.items[index].sheet = sheets[index];
    design.sheetCount = 3;
    design.usesYourSettings = true;
    design.groupNames = std::map<QString, QString>{{QStringLiteral("G"), QStringLiteral("Group")}};

    struct Case {
        std::optional<int> filter;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {std::nullopt, {0, 1, 2, 3, 4}},
        {2, {0, 3}},
        {1, {1}},
        {4, {}},
    };
    for (const Case& item : cases) {
        // A failure under trace 0 belongs to the case without a filter.
        SCOPED_TRACE(item.filter.value_or(0));
        const Document filtered = sheetFilteredDocument(design, item.filter);
        Document expected = design;
        expected.items.clear();
        for (const std::size_t index : item.kept)
            expected.items.push_back(design.items[index]);
        EXPECT_EQ(filtered, expected);
    }
}

} // namespace
} // namespace kc
