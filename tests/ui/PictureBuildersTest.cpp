// The picture builders' choices as tables worked out by hand from the rules: the layout
// preview's picture per state, the reading of option-picture clauses, the state icons, the
// finishing keys per paper class, the value-picture rows and the colour sample's ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pic_ColourSample.h"
#include "pic_Finishing.h"
#include "pic_Layout.h"
#include "pic_OptionPictures.h"
#include "pic_StateIcon.h"
#include "pic_ValuePicture.h"

namespace {

// One row of the layout table. The LONG fields are the inputs that the loop below copies into a
// LayoutPreviewState. A row either names a picture with code 0, or has id 0 with code 5 or 6 to
// say why there is none.
struct LayoutCase {
    const char* name;
    LONG type, pages, order, borders, orientation, side, paper, option1285, a, b, c;
    DWORD id;
    int code;
};

}  // namespace

// Most ids follow from a row number: eight pages in order 4 is row 15, so 5410 + 15 * 4 = 5470,
// and landscape adds 2 for 5472. Row 26 breaks the run, as its first id is 5514 and the others end
// at 5549, so row 27 starts at 5550. For type 2 the options form the row as A * 4 + B * 2 + C,
// with B and C counted as set or not: 1, 5, 1 gives row 7, and 5614 + 28 + 2 = 5644.
TEST(PictureBuildersTest, TheLayoutPreviewPicksOnePicturePerState)
{
    // Groups of four: +2 landscape, +1 the side (437 = 2 portrait, 1 landscape, or 3).
    const LayoutCase cases[] = {
        {"one page, portrait", 0, 1, 0, 0, 1, 0, 514, 0, 0, 0, 0, 5410, 0},
        {"one page, portrait, side 2", 0, 1, 0, 0, 1, 2, 514, 0, 0, 0, 0, 5411, 0},
        {"one page, portrait, side 1 is no side", 0, 1, 0, 0, 1, 1, 514, 0, 0, 0, 0, 5410, 0},
        {"one page, landscape", 0, 1, 0, 0, 2, 0, 514, 0, 0, 0, 0, 5412, 0},
        {"one page, landscape, side 1", 0, 1, 0, 0, 2, 1, 514, 0, 0, 0, 0, 5413, 0},
        {"one page, side 3 in either", 0, 1, 0, 1, 2, 3, 514, 0, 0, 0, 0, 5413, 0},
        {"two pages, order 1", 0, 2, 1, 0, 1, 0, 514, 0, 0, 0, 0, 5414, 0},
        {"two pages, order 1, borders", 0, 2, 1, 1, 1, 0, 514, 0, 0, 0, 0, 5418, 0},
        {"two pages, order 2", 0, 2, 2, 0, 1, 0, 514, 0, 0, 0, 0, 5422, 0},
        {"two pages, order 3: none", 0, 2, 3, 0, 1, 0, 514, 0, 0, 0, 0, 0, 5},
        {"three pages: none", 0, 3, 3, 0, 1, 0, 514, 0, 0, 0, 0, 0, 5},
        {"four pages, order 3", 0, 4, 3, 0, 1, 0, 514, 0, 0, 0, 0, 5430, 0},
        {"four pages, order 6, borders: row 12", 0, 4, 6, 1, 1, 0, 514, 0, 0, 0, 0, 5458, 0},
        {"eight pages, order 4: row 15", 0, 8, 4, 0, 2, 0, 514, 0, 0, 0, 0, 5472, 0},
        {"row 26 starts at 5514", 0, 16, 5, 1, 1, 0, 514, 0, 0, 0, 0, 5514, 0},
        {"row 26's second id is 5547", 0, 16, 5, 1, 1, 2, 514, 0, 0, 0, 0, 5547, 0},
        {"row 26's last id is 5549", 0, 16, 5, 1, 2, 1, 514, 0, 0, 0, 0, 5549, 0},
        {"row 27 follows at 5550", 0, 16, 6, 0, 1, 0, 514, 0, 0, 0, 0, 5550, 0},
        {"row 35 runs 5582 to 5585", 0, 32, 6, 0, 2, 3, 514, 0, 0, 0, 0, 5585, 0},
        {"32 pages, order 2: none", 0, 32, 2, 0, 1, 0, 514, 0, 0, 0, 0, 0, 5},
        {"type 1, paper 514", 1, 1, 0, 0, 1, 0, 514, 0, 0, 0, 0, 5590, 0},
        {"type 1, paper 771, option", 1, 1, 0, 0, 1, 0, 771, 1, 0, 0, 0, 5602, 0},
        {"type 1, paper 1028, landscape, side", 1, 1, 0, 0, 2, 1, 1028, 0, 0, 0, 0, 5609, 0},
        {"type 1, another paper: none", 1, 1, 0, 0, 1, 0, 515, 0, 0, 0, 0, 0, 5},
        {"type 2, all off", 2, 1, 0, 0, 1, 0, 514, 0, 0, 0, 0, 5614, 0},
        {"type 2, A 1, B set, C set: row 7", 2, 1, 0, 0, 2, 0, 514, 0, 1, 5, 1, 5644, 0},
        {"type 2, B alone: row 2", 2, 1, 0, 0, 1, 0, 514, 0, 0, 1, 0, 5622, 0},
        {"type 2, A 2: none", 2, 1, 0, 0, 1, 0, 514, 0, 2, 0, 0, 0, 5},
        {"type 3: another layout type", 3, 1, 0, 0, 1, 0, 514, 0, 0, 0, 0, 0, 6},
    };
    for (const LayoutCase& c : cases) {
        // Starts from a zeroed state for each case, so nothing carries over from the case before.
        LayoutPreviewState s{};
        s.layoutType = c.type;
        s.pagesPerSheet = c.pages;
        s.order = c.order;
        s.borders = c.borders;
        s.orientation = c.orientation;
        s.side437 = c.side;
        s.paperCode = c.paper;
        s.option1285 = c.option1285;
        s.optionA = c.a;
        s.optionB = c.b;
        s.optionC = c.c;
        // No row expects -1, so a call that leaves the code unwritten fails the comparison below.
        int code = -1;
        EXPECT_EQ(pic_LayoutPictureId(s, &code), c.id) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

namespace {

// One list of conditions with its expected result. held and joins run in parallel, one entry per
// condition, and the last entry of joins is 0 because nothing follows it.
struct ClauseCase {
    const char* name;
    std::vector<int> held;   // per condition: 1 held, 0 not, -1 unreadable
    std::vector<BYTE> joins;
    // 1 when the picture is drawn, 0 when it is not, -1 when an unreadable condition stopped the
    // reading.
    int selected;
    std::string read;  // the conditions tested, in order
};

// What testOf gets through its untyped data pointer. c is borrowed from the table of cases, and
// read grows by one digit per tested condition.
struct Reading {
    const ClauseCase* c;
    std::string read;
};

// Stands in for the real condition test: it answers from the table and records the index. The
// record is what proves that a condition was skipped and not merely ignored. An index is written
// as one digit, so a case can have at most ten conditions.
int testOf(void* data, int index)
{
    auto* r = static_cast<Reading*>(data);
    r->read += static_cast<char>('0' + index);
    return r->c->held[static_cast<size_t>(index)];
}

}  // namespace

// A skipped condition still contributes its own connective. With held 1, -1, 1 and joins 2, 1, 0,
// condition 0 holds, so its alternative 1 is passed over; the join of condition 1 is an "and", so
// condition 2 must hold as well, which leaves the trace "02". With 0, 1, 1 and joins 1, 3, 0, the
// failed first clause is skipped up to its 3 and reading resumes at condition 2, again "02".
TEST(PictureBuildersTest, OptionPictureConditionsAreReadInClauses)
{
    // Connectives: 3 and 4 end a clause, 2 makes the next an alternative, others join (and).
    const ClauseCase cases[] = {
        {"no conditions: always drawn", {}, {}, 1, ""},
        {"one true condition, last of the list", {1}, {0}, 1, "0"},
        {"one false condition", {0}, {0}, 0, "0"},
        {"true and true", {1, 1}, {1, 0}, 1, "01"},
        {"true and false", {1, 0}, {1, 0}, 0, "01"},
        {"false and (never read) true: both must hold", {0, 1}, {1, 0}, 0, "0"},
        {"false and true end; next clause true", {0, 1, 1}, {1, 3, 0}, 1, "02"},
        {"false and true end; next clause false", {0, 1, 0}, {1, 4, 0}, 0, "02"},
        {"true ends its clause", {1, 0}, {3, 0}, 1, "0"},
        {"false or true", {0, 1}, {2, 0}, 1, "01"},
        {"false or false", {0, 0}, {2, 0}, 0, "01"},
        {"true or (skipped) unreadable", {1, -1}, {2, 0}, 1, "0"},
        {"true or (skipped) x ending the clause", {1, -1, 0}, {2, 3, 0}, 1, "0"},
        {"true or x, x joined to a third that holds", {1, -1, 1}, {2, 1, 0}, 1, "02"},
        {"true or x or y, then a third that fails", {1, -1, -1, 0}, {2, 2, 1, 0}, 0, "03"},
        {"false or false ending; next clause true", {0, 0, 1}, {2, 3, 0}, 1, "012"},
        {"an unreadable condition stops the reading", {1, -1}, {1, 0}, -1, "01"},
        {"two clauses, the second holds on an alternative", {0, 1, 0, 1}, {3, 1, 2, 0}, 1, "0123"},
    };
    for (const ClauseCase& c : cases) {
        Reading r{&c, ""};
        // The number of joins is the number of conditions. For the empty list it is 0, and the
        // expected empty trace shows that testOf is not called then.
        EXPECT_EQ(pic_ReadClauses(int(c.joins.size()), c.joins.data(), testOf, &r), c.selected) << c.name;
        EXPECT_EQ(r.read, c.read) << c.name;
    }
}

// Position 1 on control 1199 gives 359 for side 1 but 999 for side 2, so the side selects a second
// set of icons. Positions 9 and -1 lie outside the table and give -1, as does a control that has
// no state icons, here 1186. For 1508 and 1531 the pair a, b decides instead.
TEST(PictureBuildersTest, StateIconsFollowTheShiftPositionTheSideAndTheBookletItems)
{
    // a and b are the two booklet values. They are 0 in the rows for 1199 and 1205, just as shift
    // and side are 0 in the rows for 1508 and 1531.
    struct Case {
        LONG control, shift, side, a, b, icon;
    };
    const Case cases[] = {
        {1199, 3, 0, 0, 0, 359},  {1199, 3, 3, 0, 0, 999},  {1199, 1, 2, 0, 0, 999},  {1199, 1, 1, 0, 0, 359},
        {1199, 0, 3, 0, 0, 363},  {1199, 7, 0, 0, 0, 360},  {1199, 8, 2, 0, 0, 996},  {1199, 6, 3, 0, 0, 998},
        {1205, 1, 1, 0, 0, 369},  {1205, 1, 2, 0, 0, 364},  {1205, 4, 3, 0, 0, 372},  {1205, 5, 0, 0, 0, 367},
        {1205, 2, 1, 0, 0, 370},  {1199, 9, 0, 0, 0, -1},   {1199, -1, 0, 0, 0, -1},
        {1508, 0, 0, 1, 1, 803},  {1531, 0, 0, 1, 1, 802},  {1508, 0, 0, 1, 0, 804},  {1531, 0, 0, 1, 0, 808},
        {1508, 0, 0, 0, 2, 805},  {1531, 0, 0, 0, 2, 801},  {1508, 0, 0, 0, 0, 806},  {1531, 0, 0, 0, 0, 807},
        {1186, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pic_StateIconId(c.control, c.shift, c.side, c.a, c.b), c.icon)
            << c.control << " shift " << c.shift << " side " << c.side << " booklet " << c.a << "," << c.b;
}

// Keys 0, 3 and 4 share the prefix large * 2 + f6. For paper 12, large and portrait, that is 3:
// key 0 is 3, key 3 is 3 * 3 + 2 = 11 with item 342 at 2, and key 4 is 3 * 4 + 3 = 15. Item 1329
// adds 4 to key 0.
TEST(PictureBuildersTest, TheFinishingKeysFollowThePaperClass)
{
    // paper, orientation, 328, 342, 343, 437, 1329, 445 -> class, large, k0..k4. Worked out:
    // large portrait: f6 1, f10 0, f8 = (328 != 1); small: f6 = f8 = landscape, f10 = (328 != 1).
    struct Case {
        LONG paper, orientation, i328, i342, i343, i437, i1329, i445;
        // 0x7FFF stands for no class here, and in the keys for a key that does not apply.
        LONG paperClass, large;
        LONG k[5];
    };
    const Case cases[] = {
        // A4-like (9: class 0 small), portrait, nothing set: f6 0 f8 0 f10 = (328 != 1) = 1.
        {9, 1, 0, 0, 0, 0, 0, 0, 0, 0, {0, 4, 0x7FFF, 0, 0}},
        // 8: class 0 large, portrait: f6 1, f10 0, f8 (328 = 1 -> 0); k1 = ((0*2+1)*2+0)*2+0)*4 = 16.
        {8, 1, 1, 0, 0, 0, 0, 0, 0, 1, {3, 16, 0x7FFF, 9, 12}},
        // 1: class 2 small, landscape: f6 1 f8 1, f10 (328 = 2) 1, 437 = 2, staple 1.
        // k1 = ((((0+2)*2+0)*2+1)*2+1)*4+2 = 78; k3 = (0+1)*3+1 = 4.
        {1, 2, 2, 1, 0, 2, 0, 0, 2, 0, {1, 78, 0x7FFF, 4, 4}},
        // 3: class 2 large, landscape (f6 0, f10 1), 1329 set (f0 1), punch with 445 = 2 (f16 2).
        // k0 = 4+2 = 6; k1 = ((((4+2)*2+1)*2+0)*2+1)*4+0 = 212; k2 = 0; k4 = 2*4+2 = 10.
        {3, 2, 1, 0, 1, 0, 1, 2, 2, 1, {6, 212, 0, 6, 10}},
        // 12: class 1 large, portrait, 437 = 3: k1 = ((((0+1)*2+1)*2+1)*2+0)*4+3 = 59.
        {12, 1, 0, 2, 1, 3, 0, 1, 1, 1, {3, 59, 0x7FFF, 11, 15}},
        // 13: class 1 small, portrait, 328 = 1: all derived 0; k1 = (1*2*2*2)*4 = 32.
        {13, 1, 1, 0, 0, 0, 0, 0, 1, 0, {0, 32, 0x7FFF, 0, 0}},
        // 257 and 282: class 3 large; 258 and 283: class 3 small.
        {257, 1, 1, 0, 0, 0, 0, 0, 3, 1, {3, 112, 0x7FFF, 9, 12}},
        {282, 1, 1, 0, 0, 0, 0, 0, 3, 1, {3, 112, 0x7FFF, 9, 12}},
        {258, 2, 1, 0, 0, 0, 0, 0, 3, 0, {1, 104, 0x7FFF, 3, 4}},
        {283, 2, 1, 0, 0, 0, 0, 0, 3, 0, {1, 104, 0x7FFF, 3, 4}},
        // Any other paper: no class (k1 0x7FFF), large.
        {5, 1, 1, 0, 0, 0, 0, 0, 0x7FFF, 1, {3, 0x7FFF, 0x7FFF, 9, 12}},
    };
    for (const Case& c : cases) {
        FinishingState s{};
        s.paper = c.paper;
        s.orientation = c.orientation;
        s.item328 = c.i328;
        s.item342 = c.i342;
        s.item343 = c.i343;
        s.item437 = c.i437;
        s.item1329 = c.i1329;
        s.item445 = c.i445;
        pic_DeriveFinishingKeys(&s);
        // f[1] and f[2] hold the derived class and the large flag, which the keys are then built
        // from.
        EXPECT_EQ(s.f[1], c.paperClass) << "paper " << c.paper;
        EXPECT_EQ(s.f[2], c.large) << "paper " << c.paper;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(s.keys[k], c.k[k]) << "paper " << c.paper << " key " << k;
    }
    // The rows the keys pick: the paper always, staples and holes only when set.
    FinishingState s{};
    // Paper 3 in landscape with holes but no staple, since item 342 stays 0. Two rows are
    // therefore expected: 5706 for the paper and 5721 for the holes.
    s.paper = 3;
    s.orientation = 2;
    s.item1329 = 1;
    s.item343 = 1;
    s.item445 = 2;
    pic_DeriveFinishingKeys(&s);
    FinishingRow rows[8];
    // Stops the test on another count, because rows is not initialised and the lines below read
    // its first two entries.
    ASSERT_EQ(pic_FinishingRows(s, rows), 2);
    EXPECT_EQ(rows[0].bitmapId, 5706u);
    EXPECT_EQ(rows[1].bitmapId, 5721u);
}

TEST(PictureBuildersTest, ValuePictureRowsMapValuesAndOrientation)
{
    // Each row is a value and its picture id. The id 0 is the answer for a value without a row.
    const PictureMapRow rows[] = {{0, 5314}, {1, 5315}, {2, 5316}};
    EXPECT_EQ(pic_FindPictureId(rows, 3, 1), 5315u);
    EXPECT_EQ(pic_FindPictureId(rows, 3, 3), 0u);
    // The null table comes with a count of 3, so the pointer has to be checked before the count is
    // used.
    EXPECT_EQ(pic_FindPictureId(nullptr, 3, 0), 0u);
    // Each row is a value, its portrait id and its landscape id.
    const OrientedPictureRow oriented[] = {{1, 5358, 5646}, {2, 5359, 5360}, {3, 5361, 5362}};
    EXPECT_EQ(pic_FindOrientedPictureId(oriented, 3, 2, 1), 5359u) << "3838 with DDM 16 = 2, portrait";
    EXPECT_EQ(pic_FindOrientedPictureId(oriented, 3, 2, 2), 5360u) << "landscape";
    EXPECT_EQ(pic_FindOrientedPictureId(oriented, 3, 2, 0), 5360u) << "anything but 1 is landscape";
    EXPECT_EQ(pic_FindOrientedPictureId(oriented, 3, 4, 1), 0u);
}

TEST(PictureBuildersTest, TheColourSampleRangesAndTheirAdjustment)
{
    ColourSampleRange r[3];
    // The three ranges meet without a gap or an overlap: 96, 16 and 14 entries make up the 126
    // entries from 2 to 127. The single range of the other mode, tested below, covers the same
    // entries.
    ASSERT_EQ(pic_ColourSampleRanges(1, r), 3);
    EXPECT_EQ(r[0].first, 2);
    EXPECT_EQ(r[0].last, 97);
    EXPECT_EQ(r[0].objectType, 2);
    EXPECT_EQ(r[1].first, 98);
    EXPECT_EQ(r[1].last, 113);
    EXPECT_EQ(r[1].objectType, 0);
    EXPECT_EQ(r[2].first, 114);
    EXPECT_EQ(r[2].last, 127);
    EXPECT_EQ(r[2].objectType, 1);
    ASSERT_EQ(pic_ColourSampleRanges(0, r), 1);
    EXPECT_EQ(r[0].first, 2);
    EXPECT_EQ(r[0].last, 127);
    EXPECT_EQ(r[0].objectType, 3);

    // Eight entries with the range 2 to 5 leave two untouched entries on either side, so a range
    // that is off by one shows up.
    RGBQUAD source[8], table[8];
    for (int i = 0; i < 8; ++i)
        source[i] = RGBQUAD{BYTE(30 * i), BYTE(200 - 20 * i), BYTE(10 + 31 * i), 0};
    // Gives the entries outside the range a known value, which the later comparisons rely on.
    std::memcpy(table, source, sizeof table);
    // All zero in colour: the entries are the resource's own.
    pic_AdjustSampleColours(source, table, 2, 5, 0, 0, 0, 2);
    EXPECT_EQ(std::memcmp(table, source, sizeof table), 0);
    // Colour mode 1: grey by ((R + B) x 85 + G x 86) >> 8, even with nothing to adjust; entries
    // outside the range stay.
    pic_AdjustSampleColours(source, table, 2, 5, 0, 40, 0, 1);
    for (int i = 0; i < 8; ++i) {
        const RGBQUAD& s = source[i];
        // The weights 85, 85 and 86 add up to 256, so the shift by 8 divides by their sum and
        // white stays 255. Entry 2 has blue 60, green 160 and red 72: 132 * 85 + 160 * 86 = 24980,
        // which gives 97.
        const BYTE g = BYTE(((s.rgbRed + s.rgbBlue) * 85 + s.rgbGreen * 86) >> 8);
        const RGBQUAD want = i >= 2 && i <= 5 ? RGBQUAD{g, g, g, 0} : s;
        EXPECT_EQ(std::memcmp(&table[i], &want, 4), 0) << i;
    }
    // Brightness lifts every entry of the range.
    std::memcpy(table, source, sizeof table);
    pic_AdjustSampleColours(source, table, 2, 5, 50, 0, 0, 2);
    // Compares sums and not exact values, so the test fixes the direction of the change and not
    // its curve. The channels here lie between 60 and 165, which leaves them room to rise.
    for (int i = 2; i <= 5; ++i)
        EXPECT_GT(table[i].rgbRed + table[i].rgbGreen + table[i].rgbBlue,
                  source[i].rgbRed + source[i].rgbGreen + source[i].rgbBlue) << i;
}
