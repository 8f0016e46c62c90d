/*
 * Checks which earlier pixels a strict match stage picks for a position in a row, how long the
 * match is and which code it reports. A table of hand-drawn row pairs goes through two stages
 * built from the same parameters, one for DUZI2 and one for OVRA2, whose candidates can be given a
 * different order. A run configures the stage, passes the reference row through it as a current
 * row, starts the row under test, advances to x and then asks for an image span and a match. A
 * second test covers image spans and a configure call that must fail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EdgeSink/SIF_LevelTables.h"
#include "EdgeSink2/Codec2/ES2_StrictMatch.h"
#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "Library/Decomposer/EdgeSink/EsTestRow.h"

namespace {

constexpr EsComponentSpec descriptor = {1, 0, 1, 0, 32, 3, 1, 1};
constexpr EsPixelFormat gray = {1, 1, 0, 0};
// The three values differ from each other and from the fill value 0, so a drawn pixel cannot match
// a blank row or the blank margin by accident.
constexpr uint8_t A = 0x41;
constexpr uint8_t B = 0x42;
constexpr uint8_t C = 0x43;
constexpr int32_t width = 16;

struct RowPair {
    EsTestRow current{width, 1, 40};
    EsTestRow reference{width, 1, 40};
};

// The expectations for one position: a length of 0 means no candidate matched and the pixel is a
// literal, in which case neither code is looked at.
struct Case {
    const char* what;
    int32_t planeFlag; // 1: distance 8; 0: distance 1
    std::function<void(RowPair&)> draw;
    int32_t x;
    int32_t length;
    int32_t duzi2Code;
    int32_t ovra2Code;
    // Entry k is the place of candidate k in the OVRA2 order. With the default order, place and
    // candidate number are the same; only the case on equal lengths changes it.
    int32_t places[5] = {0, 1, 2, 3, 4};
};

// Reference rows that stay blank are one run of the fill value (0, class 0).
void blank(EsTestRow& row)
{
    row.colour(0, width - 1, {0});
}

// Hand-built row pairs for the cases of the stage's rules; x is reached by Advance.
const Case cases[] = {
    {"a colour run like the one above matches it and goes on into the next equal pair", 1,
     [](RowPair& p) {
         // Above matches 0 to 9 in A and then 10 to 15 in B, so the match crosses a run boundary
         // and reaches 16.
         p.current.colour(0, 9, {A});
         p.current.colour(10, 15, {B});
         p.reference.colour(0, 9, {A});
         p.reference.colour(10, 15, {B});
     },
     0, 16, 1, 1},
    {"an image run below a colour run of its value is no match", 1,
     [](RowPair& p) {
         p.current.image(0, 15, {A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A});
         p.reference.colour(0, 15, {A});
     },
     0, 0, 0, 0},
    {"the left neighbour stops at the end of its run", 1,
     [](RowPair& p) {
         // Both runs hold A, yet the match from x = 2 ends with the first run: 12 - 2 = 10 pixels.
         // The blank row above offers no rival.
         p.current.colour(0, 11, {A});
         p.current.colour(12, 15, {A});
         blank(p.reference);
     },
     2, 10, 0, 0},
    {"distance 8 looks 8 to the left in the same row", 1,
     [](RowPair& p) {
         // From x = 10, eight to the left is the B run at 2 and 3. Pixel 12 is C while pixel 4 is
         // A, so the match stops after 2.
         p.current.colour(0, 1, {C});
         p.current.colour(2, 3, {B});
         p.current.colour(4, 9, {A});
         p.current.colour(10, 11, {B});
         p.current.colour(12, 15, {C});
         p.reference.colour(0, 15, {C});
     },
     10, 2, 4, 4},
    {"distance 1 looks two to the right above", 0,
     [](RowPair& p) {
         // From x = 2, the A run at 2 to 9 lies two pixels left of the A run at 4 to 11 above,
         // which gives 8 equal pixels. The left neighbour is B and the pixel above is C, so
         // neither competes.
         p.current.colour(0, 1, {B});
         p.current.colour(2, 9, {A});
         p.current.colour(10, 15, {B});
         p.reference.colour(0, 3, {C});
         p.reference.colour(4, 11, {A});
         p.reference.colour(12, 15, {C});
     },
     2, 8, 4, 4},
    {"class 2 tries only the left neighbour and the pixel above", 1,
     [](RowPair& p) {
         // The pixel above x = 0 is C and the left one is the margin. Above-right would match at
         // once, so a length of 0 shows that it was not tried.
         p.current.colour(0, 15, {A}, 2);
         p.reference.colour(0, 0, {C}, 2);
         p.reference.colour(1, 15, {A}, 2);
     },
     0, 0, 0, 0},
    {"equal lengths above and above-right: the earlier candidate, or the smaller place", 1,
     [](RowPair& p) {
         // Above gives pixels 0 to 8, as pixel 9 is B under A. Above-right also gives 9, as pixel
         // 9 then meets the C at 10. DUZI2 keeps above, code 1; in OVRA2 above-right is candidate
         // 3, moved to place 0, which beats above at place 2.
         p.current.colour(0, 8, {A});
         p.current.colour(9, 15, {B});
         p.reference.colour(0, 9, {A});
         p.reference.colour(10, 15, {C});
     },
     0, 9, 1, 0, {1, 2, 3, 0, 4}},
    {"a run repeating the row above is a match above without looking", 1,
     [](RowPair& p) {
         // The row above is blank and so differs from these pixels. Only the attribute flag can
         // yield the expected match, which runs from x = 3 to the end of the run: 16 - 3 = 13.
         p.current.image(0, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 2).attr |=
             ES_RUN_SAME_AS_ABOVE;
         blank(p.reference);
     },
     3, 13, 1, 1},
    {"the last pixel matches one pixel at most", 1,
     [](RowPair& p) {
         // Left and above both match here with a length of 1, and the left neighbour, first in the
         // order, wins with code 0.
         p.current.colour(0, 15, {A});
         p.reference.colour(0, 15, {A});
     },
     15, 1, 0, 0},
};

TEST(Es2StrictMatchTest, MatchesFollowTheCandidateRules)
{
    EsTestHost host;
    // Both sets go to the factory; the plane flag given to Configure chooses between them, 1 for
    // the first with distance 8 and 0 for the second with distance 1.
    const Es2PlaneParams params[2] = {{1, 8, {31, 31, 3, 31}, INT32_MIN}, {1, 1, {31, 31, 3, 31}, INT32_MIN}};
    for (const Case& c : cases) {
        for (bool ovra2 : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (ovra2 ? " (OVRA2)" : " (DUZI2)"));
            // The list is indexed by place and points at candidate numbers, so it and c.places
            // describe the same order from opposite sides.
            int32_t ids[5] = {0, 1, 2, 3, 4};
            int32_t* list[5] = {};
            for (int32_t k = 0; k < 5; ++k)
                list[c.places[k]] = &ids[k];
            Es2StrictMatch* s =
                ovra2 ? ES2_CreateOVRA2StrictMatch(list, c.places, &gray, &params[0], &gray, &params[1], &descriptor,
                                                   SIF_GetLevelTable2(), host.context())
                      : ES2_CreateDUZI2StrictMatch(&gray, &params[0], &gray, &params[1], &descriptor,
                                                   SIF_GetLevelTable2(), host.context());
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->Configure(s, width, 1, c.planeFlag, 0), 0);
            RowPair rows;
            c.draw(rows);
            // The reference row was a current row once: it has its margins.
            s->StartLine(s, &rows.reference.node, &rows.reference.node, 0);
            s->EndLine(s, 0);
            s->StartLine(s, &rows.current.node, &rows.reference.node, 0);
            s->Advance(s, c.x);
            Es2LiteralInfo info{};
            int32_t length = -1;
            int32_t code = -1;
            // No case has image runs of class 2 in both rows, so the span must be 0 throughout,
            // and asking for it must not disturb the match that follows.
            Es2LiteralInfo span{};
            EXPECT_EQ(s->ImageSpan(s, &span, 0), 0);
            ASSERT_EQ(s->FindMatch(s, &length, &code, &info, 0), 0);
            EXPECT_EQ(length, c.length);
            if (length > 0) {
                EXPECT_EQ(code, ovra2 ? c.ovra2Code : c.duzi2Code);
            } else {
                ASSERT_NE(info.value, nullptr);
                EXPECT_EQ(*info.value, A); // every literal case has A at x
                EXPECT_EQ(*info.left, 0);  // after the blank margin
            }
            s->EndLine(s, 0);
            EXPECT_EQ(s->Destroy(s), 0);
        }
    }
}

// Image runs of class 2 in both rows make a span as long as the shorter of the two; the span
// names the pixel, its left neighbour and the pixel above.
TEST(Es2StrictMatchTest, ImageRunsOfClass2AboveEachOtherMakeASpan)
{
    EsTestHost host;
    const Es2PlaneParams params = {1, 8, {31, 31, 3, 31}, INT32_MIN};
    Es2StrictMatch* s = ES2_CreateDUZI2StrictMatch(&gray, &params, &gray, &params, &descriptor,
                                                   SIF_GetLevelTable2(), host.context());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Configure(s, width, 1, 1, 0), 0);
    RowPair rows;
    rows.current.colour(0, 3, {A}, 2);
    rows.current.image(4, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2);
    rows.reference.image(0, 9, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 2);
    rows.reference.colour(10, 15, {A}, 2);
    s->StartLine(s, &rows.reference.node, &rows.reference.node, 0);
    s->EndLine(s, 0);
    s->StartLine(s, &rows.current.node, &rows.reference.node, 0);
    Es2LiteralInfo span{};
    EXPECT_EQ(s->ImageSpan(s, &span, 0), 0); // a colour run at x = 0
    // The image run starts at 4 and has 12 pixels left, while the one above ends at 9 and has 6,
    // so the span is 6.
    s->Advance(s, 4);
    EXPECT_EQ(s->ImageSpan(s, &span, 0), 6);
    // These compare addresses, not values: the span points into the rows themselves. Pixel 3
    // belongs to a colour run, so its left pointer is that run's colour rather than a place in the
    // pixel array.
    EXPECT_EQ(span.value, rows.current.node.pixels + 4);
    EXPECT_EQ(span.left, rows.current.node.runs[0].colour);
    EXPECT_EQ(span.candidates[0], rows.reference.node.pixels + 4);
    EXPECT_EQ(span.leftAttr, 2u);
    // Not class 2, or the configure of a colour space no page has.
    rows.current.node.runs[1].attr = ES_RUN_IMAGE | 1;
    EXPECT_EQ(s->ImageSpan(s, &span, 0), 0);
    const EsPixelFormat odd = {7, 1, 0, 0};
    Es2StrictMatch* t = ES2_CreateDUZI2StrictMatch(&odd, &params, &odd, &params, &descriptor, SIF_GetLevelTable2(),
                                                   host.context());
    ASSERT_NE(t, nullptr);
    // Clearing the log first lets the comparison demand exactly one message, the one from the
    // failing Configure.
    EsClearLog();
    EXPECT_EQ(t->Configure(t, width, 1, 1, 0), -1);
    EXPECT_EQ(EsLogTexts(), std::vector<std::string>{
                                "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\"
                                "ES_DUZI2EncodeStrictMatch, 349\n"});
    s->Destroy(s);
    t->Destroy(t);
}

}
