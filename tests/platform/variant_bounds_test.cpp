// Arrays at the ends of the integer range: every bounds pair is built, indexed at both ends
// and walked without overflow; pairs that count no elements or too many are refused.
#include <gtest/gtest.h>

#include <climits>

#include "platform/variant/variant.h"

using vel::Variant;

TEST(VariantBounds, ArraysAtTheEndsOfTheIntegerRangeAreBuiltIndexedAndWalked) {
    struct Case {
        int low, high;
        int64_t count;
    };
    const Case cases[] = {
        {INT_MIN, INT_MIN, 1},     {INT_MIN, INT_MIN + 2, 3}, {INT_MAX, INT_MAX, 1}, {INT_MAX - 2, INT_MAX, 3},
        {INT_MAX, INT_MAX - 1, 0}, {INT_MIN + 1, INT_MIN, 0}, {-1, 1, 3},           {0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        Variant a = Variant::Array(c.low, c.high);
        EXPECT_EQ(a.LowBound(), c.low);
        EXPECT_EQ(a.HighBound(), c.high);
        EXPECT_EQ(static_cast<int64_t>(a.ArrayData().items.size()), c.count);
        int64_t walked = 0;
        for (int64_t i = a.LowBound(); i <= a.HighBound(); ++i) a[i] = Variant(static_cast<int>(walked++));
        EXPECT_EQ(walked, c.count);
        if (c.count > 0) {
            EXPECT_EQ(a[a.HighBound()].ToInt(), c.count - 1);
        }
        EXPECT_THROW(a[a.HighBound() + 1], vel::Exception);
        EXPECT_THROW(a[a.LowBound() - 1], vel::Exception);
        a.Redim(c.high);
        EXPECT_EQ(a.HighBound(), c.high);
    }
    Variant two = Variant::Array2(INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX);
    two.At(INT_MIN + 1, INT_MAX) = Variant(7);
    EXPECT_EQ(two.ArrayData().items.back().ToInt(), 7);
    EXPECT_THROW(two.At(INT_MIN, int64_t(INT_MAX) + 1), vel::Exception);

    EXPECT_THROW(Variant::Array(INT_MAX, INT_MAX - 2), vel::Exception) << "fewer than no elements";
    EXPECT_THROW(Variant::Array(INT_MIN + 2, INT_MIN), vel::Exception);
    EXPECT_THROW(Variant::Array2(0, -1, 5, 3), vel::Exception);
}

// Texts, objects and arrays sit behind one pointer: a variant stays small, and copies and
// moves keep values apart.
TEST(VariantBounds, CopiesAndMovesOfCompactVariantsStayIndependent) {
    EXPECT_LE(sizeof(Variant), 16u);
    Variant text("abc"), wide(u"宽"), empty{std::string()}, list = Variant::Of({Variant("x"), Variant(2)});
    Variant copy = list;
    copy[0] = Variant("y");
    EXPECT_EQ(list[0].ToString(), "x");
    Variant moved = std::move(text);
    EXPECT_EQ(moved.Bytes(), "abc");
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(empty.Bytes(), "");
    EXPECT_EQ(empty, Variant(""));
    EXPECT_EQ(wide.Wide(), u"宽");
    moved = wide;
    EXPECT_EQ(moved, wide);
    moved = moved;
    EXPECT_EQ(moved.Wide(), u"宽");
}
