// The small routines of the value core: type sizes, link codes and rules, quad reordering.
#include <gtest/gtest.h>

#include "DMA_ValueCore.h"

// dma_GetTypeSize returns 1 for a type it knows and 0 otherwise, the reverse of the link routines
// below, which return 0 on success. Types 0, 7 and anything above 10 are refused.
TEST(DmaTypeSizeTest, KnowsTheCoreTypesAndRefusesTheOthers)
{
    struct Case {
        WORD type;
        int known;
        DWORD size;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, 1, 4}, {2, 1, 2}, {3, 1, 2}, {4, 1, 4},   {5, 1, 4},       {6, 1, 8},
        {7, 0, 0}, {8, 1, 1}, {9, 1, 8}, {10, 1, 4}, {11, 0, 0}, {0xFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        // The start value shows whether the call wrote the size: for a refused type it must still
        // be 0xDEAD.
        DWORD size = 0xDEAD;
        EXPECT_EQ(dma_GetTypeSize(0, c.type, &size), c.known) << c.type;
        EXPECT_EQ(size, c.known ? c.size : 0xDEADu) << c.type;
    }
}

TEST(DmaLinkTest, PageOrderValuesMapToTheirCodes)
{
    // The list is indexed by the value itself: value 7 gives code 4. Different values may share a
    // code, as 1 and 3 both give 3, so the mapping cannot be turned back.
    const WORD codes[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
    for (WORD v = 0; v < 9; ++v) {
        WORD code = 0xFFFF;
        EXPECT_EQ(dma_MapLinkedCode(v, &code), 0) << v;
        EXPECT_EQ(code, codes[v]) << v;
    }
    for (WORD v : {WORD(9), WORD(100), WORD(0xFFFF)}) {
        // From 9 on the status is 1, and the caller's code must keep what it held before the call.
        WORD code = 0x1234;
        EXPECT_EQ(dma_MapLinkedCode(v, &code), 1) << v;
        EXPECT_EQ(code, 0x1234);
    }
}

TEST(DmaLinkTest, RuleListMatchesKeyAndLayoutKindUpToItsEndRow)
{
    // Each rule holds a key, a layout kind and two results. Mode 1 takes the second result; modes
    // 0 and 2 take the first: key 5 with layout 1 gives 11 in mode 1 and 10 in mode 0.
    const DmaLinkRule rules[] = {
        {5, 1, 10, 11}, {5, 2, 20, 21}, {6, 3, 30, 31}, {6, 1, 40, 41}, {7, 2, 50, 51}, {0, 99, 0, 0},
        {8, 1, 60, 61},  // behind the end row: never tried
    };
    struct Case {
        WORD mode;
        WORD k0, k1;
        WORD status;
        WORD result;
    };
    const Case cases[] = {
        {1, 5, 1, 0, 11},  {0, 5, 4, 0, 10},  {2, 5, 16, 0, 10},  // kind 1 takes 1, 4, 16
        {1, 5, 2, 0, 21},  {1, 5, 8, 0, 21},  {0, 5, 32, 0, 20},  // kind 2 takes 2, 8, 32
        {1, 5, 3, 1, 0},   {1, 5, 0, 1, 0},   {1, 5, 64, 1, 0},   // neither kind
        {1, 6, 1, 1, 0},   // key 6 meets kind 3 first: the search ends there
        {1, 7, 8, 0, 51},  {1, 9, 1, 1, 0},   {1, 8, 1, 1, 0},    // no key 9; key 8 lies behind the end
    };
    for (const Case& c : cases) {
        WORD result = 0;
        DmaLinkKey key = {c.k0, c.k1};
        EXPECT_EQ(dma_MatchLinkRule(c.mode, rules, &key, &result), c.status) << c.k0 << " " << c.k1;
        // The result is compared only after a match, since a search without one promises nothing
        // about it.
        if (c.status == 0) {
            EXPECT_EQ(result, c.result) << c.k0 << " " << c.k1;
        }
    }
    // The key of this row equals the one searched for, yet the search fails: kind 99 marks the
    // end, whatever key stands beside it. A null list fails in the same way.
    const DmaLinkRule onlyEnd[] = {{1, 99, 0, 0}};
    DmaLinkKey key = {1, 1};
    WORD result = 0;
    EXPECT_EQ(dma_MatchLinkRule(1, onlyEnd, &key, &result), 1);
    EXPECT_EQ(dma_MatchLinkRule(1, nullptr, &key, &result), 1);
}

TEST(DmaLinkTest, PositionCodesFollowTheRowAndTheLayoutClass)
{
    // Orientation 1 with layout 1 is "same", orientation 1 with layout 2 is "cross".
    struct Case {
        WORD id;
        WORD value;
        WORD same;
        WORD cross;
    };
    // Codes worked out by hand: the value's row, then its same or cross result row's code.
    const Case cases[] = {
        {320, 0, 0x0000, 0x0000},  {320, 3, 0x0101, 0x0303},  {320, 5, 0x0404, 0x0101},
        {320, 7, 0x0202, 0x0404},  {320, 1, 0x0303, 0x0202},  {320, 4, 0x0103, 0x0103},
        {320, 2, 0x0103, 0x0203},  {320, 6, 0x0204, 0x0204},  {320, 8, 0x0203, 0x0204},
        {320, 9, 0x0606, 0x0606},  {320, 10, 0x0707, 0x0707}, {320, 11, 0x0808, 0x0808},
        {341, 0, 0x0000, 0x0000},  {341, 2, 0x0101, 0x0303},  {341, 3, 0x0404, 0x0101},
        {341, 4, 0x0202, 0x0404},  {341, 1, 0x0303, 0x0202},  {341, 5, 0x0606, 0x0606},
        {341, 0xFFFF, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        WORD code = 0;
        // The two records differ only in their layout, so a difference between the codes comes
        // from the layout class alone. Item 320 with value 3 gives 0x0101 as same and 0x0303 as
        // cross, while value 9 gives 0x0606 for both.
        DmaLinkRecord same = {1, 1, c.value};
        EXPECT_EQ(dma_DeriveLinkedValue(c.id, &same, &code), 0) << c.id << " " << c.value;
        EXPECT_EQ(code, c.same) << c.id << " " << c.value << " same";
        DmaLinkRecord cross = {1, 2, c.value};
        EXPECT_EQ(dma_DeriveLinkedValue(c.id, &cross, &code), 0) << c.id << " " << c.value;
        EXPECT_EQ(code, c.cross) << c.id << " " << c.value << " cross";
    }
}

TEST(DmaLinkTest, LayoutClassesCoverBothOrientations)
{
    // Value 3 of 320 (row 1): same gives 0x0101, cross 0x0303.
    struct Case {
        WORD orientation, layout;
        WORD status, code;
    };
    // Layouts 1, 4 and 16 are same for orientation 1 and cross for orientation 2; layouts 2, 8 and
    // 32 are the other way round. A layout outside these six, or an orientation other than 1 or 2,
    // is refused with status 1.
    const Case cases[] = {
        {1, 1, 0, 0x0101}, {1, 4, 0, 0x0101}, {1, 16, 0, 0x0101}, {1, 2, 0, 0x0303},
        {1, 8, 0, 0x0303}, {1, 32, 0, 0x0303}, {2, 2, 0, 0x0101}, {2, 8, 0, 0x0101},
        {2, 32, 0, 0x0101}, {2, 1, 0, 0x0303}, {2, 4, 0, 0x0303}, {2, 16, 0, 0x0303},
        {1, 3, 1, 0},      {0, 1, 1, 0},      {3, 2, 1, 0},      {2, 0, 1, 0},
    };
    for (const Case& c : cases) {
        WORD code = 0;
        DmaLinkRecord record = {c.orientation, c.layout, 3};
        EXPECT_EQ(dma_DeriveLinkedValue(320, &record, &code), c.status) << c.orientation << " " << c.layout;
        if (c.status == 0) {
            EXPECT_EQ(code, c.code) << c.orientation << " " << c.layout;
        }
    }
}

TEST(DmaLinkTest, RowsWithoutClassIgnoreTheLayoutAndUnknownValuesFail)
{
    WORD code = 0;
    for (WORD value : {WORD(0), WORD(9), WORD(10), WORD(11)}) {
        // Orientation 7 with layout 3 belongs to no class and would fail for a value such as 3.
        // These values succeed because their code is the same for either class, so the class is
        // not needed.
        DmaLinkRecord record = {7, 3, value};
        EXPECT_EQ(dma_DeriveLinkedValue(320, &record, &code), 0) << value;
    }
    DmaLinkRecord record = {7, 3, 5};  // row 9 of 341
    EXPECT_EQ(dma_DeriveLinkedValue(341, &record, &code), 0);
    EXPECT_EQ(code, 0x0606);
    // 341 has no rows for 6 to 11 other than 5 and 0xFFFF.
    for (WORD value : {WORD(6), WORD(7), WORD(8), WORD(9), WORD(10), WORD(11), WORD(12)}) {
        DmaLinkRecord r = {1, 1, value};
        EXPECT_EQ(dma_DeriveLinkedValue(341, &r, &code), 1) << value;
    }
    DmaLinkRecord r = {1, 1, 12};
    EXPECT_EQ(dma_DeriveLinkedValue(320, &r, &code), 1);
    // The record itself is good, as it works for item 320. The failure comes from the ids 267 and
    // 326, which have no position rows.
    DmaLinkRecord ok = {1, 1, 3};
    EXPECT_EQ(dma_DeriveLinkedValue(267, &ok, &code), 1);
    EXPECT_EQ(dma_DeriveLinkedValue(326, &ok, &code), 1);
    EXPECT_EQ(dma_DeriveLinkedValue(320, nullptr, &code), 1);
}

TEST(DmaSwapQuadTest, MovesFourValuesByOrientationAndDirection)
{
    struct Case {
        LONG direction, orientation;
        DmaQuad a, b;  // after the call
    };
    const DmaQuad a0 = {{1, 2, 3, 4}};
    const DmaQuad b0 = {{5, 6, 7, 8}};
    // Direction 1 fills a from b and direction 2 fills b from a; the source stays as it was.
    // Orientation 1 exchanges the last two values, {5, 6, 7, 8} to {5, 6, 8, 7}, and orientation 2
    // exchanges the halves, giving {7, 8, 5, 6}. Each reordering undoes itself, so going there and
    // back with one orientation restores the values.
    const Case cases[] = {
        {1, 1, {{5, 6, 8, 7}}, b0},
        {2, 1, a0, {{1, 2, 4, 3}}},
        {1, 2, {{7, 8, 5, 6}}, b0},
        {2, 2, a0, {{3, 4, 1, 2}}},
    };
    for (const Case& c : cases) {
        DmaQuad a = a0, b = b0;
        EXPECT_EQ(dma_SwapQuadByOrientation(c.direction, c.orientation, &a, &b), 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(a.v[i], c.a.v[i]) << c.direction << " " << c.orientation << " a" << i;
            EXPECT_EQ(b.v[i], c.b.v[i]) << c.direction << " " << c.orientation << " b" << i;
        }
    }
    // In each pair the direction, the orientation or both lie outside 1 and 2. The call returns -5
    // and must leave both quads untouched.
    const LONG bad[][2] = {{0, 1}, {3, 1}, {1, 0}, {2, 3}, {-1, 2}, {0, 0}};
    for (const auto& d : bad) {
        DmaQuad a = a0, b = b0;
        EXPECT_EQ(dma_SwapQuadByOrientation(d[0], d[1], &a, &b), -5);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(a.v[i], a0.v[i]);
            EXPECT_EQ(b.v[i], b0.v[i]);
        }
    }
    DmaQuad a = a0;
    EXPECT_EQ(dma_SwapQuadByOrientation(1, 1, &a, nullptr), -5);
}
