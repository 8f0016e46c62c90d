/*
 * Pins how an Info record is filled in, checked and measured, along with the result codes and the
 * allocator hooks around it. Setters write into the groups aprm and bprm, normalize_ovra_info()
 * then completes unset values and checks the groups in a fixed order, and the sizes are read from
 * the record afterwards. A Result attached with set_result() receives the codes; -1 stands for
 * success and goes with a null message. Most tests build new Info and Result objects for each
 * table row, so that nothing carries over from one row to the next. The last test follows create()
 * and destroy() through a counting allocator.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "OVRA_Info.h"

using namespace ovra;

namespace {

// The Info reports into the Result it is given, so the Result is declared first and outlives it.
struct InfoFixture : ::testing::Test {
    Result result;
    Info info;
    void SetUp() override { info.set_result(&result); }
};

using InfoTest = InfoFixture;

TEST_F(InfoTest, StartsWithTheDocumentedInitialValues)
{
    // The five codes are compared as raw bytes, so their order counts as well as their values.
    const int32_t codes[5] = {1, 129, 128, 130, 131};
    EXPECT_EQ(std::memcmp(info.aprm.ref_codes, codes, sizeof codes), 0);
    EXPECT_EQ(info.aprm.comp_predictor, 1);
    EXPECT_EQ(info.aprm.tag_predictor, 2);
    EXPECT_EQ(info.aprm.run_table, 1);
    EXPECT_EQ(info.aprm.error_table, 1);
    EXPECT_EQ(info.aprm.marker_table, 6);
    EXPECT_EQ(info.bprm.h_sampling, 1);
    EXPECT_EQ(info.bprm.v_sampling, 1);
    EXPECT_EQ(info.buffer_sizes[SIZE_CODE_BUFFER], 1024);
    EXPECT_EQ(info.multi_stream, 0);
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(result.message, nullptr);
}

TEST_F(InfoTest, ReferenceCodesStopAtTheFirst255)
{
    // The array holds four entries, one fewer than the record's slots, so the copy has to stop at
    // 255. The 7 after it is dropped, the remaining slots are filled with 255, and two codes count
    // as used.
    const int32_t codes[] = {1, 129, 255, 7};
    info.set_ref_codes(codes);
    const int32_t want[5] = {1, 129, 255, 255, 255};
    EXPECT_EQ(std::memcmp(info.aprm.ref_codes, want, sizeof want), 0);
    EXPECT_EQ(info.used_ref_codes(), 2);
}

TEST_F(InfoTest, RunTableTwoWithoutMaximumRunTakes1040)
{
    // Choosing run table 2 fills in 1040 by itself, before any normalisation. Once 50 has been
    // set, the same call leaves it alone.
    info.set_tables(2, 1, 6);
    EXPECT_EQ(info.aprm.max_run, 1040);
    info.set_max_run(50);
    info.set_tables(2, 1, 6);
    EXPECT_EQ(info.aprm.max_run, 50);
}

// The first two fields go into the record, the last two are what normalisation must leave there.
struct MaxRunCase {
    int32_t runTable;
    int32_t maxRun;
    int32_t wantMaxRun;
    int32_t wantRunTable;
};

TEST_F(InfoTest, NormalisationCompletesTheMaximumRun)
{
    // Zero asks for the table's own limit, 17057 for run table 1 and 1040 for run table 2. Larger
    // values are cut to that limit without an error, as 1041 becomes 1040, and smaller ones such
    // as 300 stay.
    const MaxRunCase cases[] = {
        {2, 0, 1040, 2},
        {1, 0, 17057, 1},
        {0, 0, 1040, 1}, // no run table counts as not 1; the table then defaults to 1
        {1, 20000, 17057, 1},
        {2, 1041, 1040, 2},
        {1, 300, 300, 1},
    };
    for (const MaxRunCase& c : cases) {
        Info i;
        Result r;
        i.set_result(&r);
        i.set_image(10, 1, 8);
        // Written straight into the fields, because set_tables() with run table 2 would already
        // supply the 1040 and hide what normalisation does.
        i.aprm.run_table = c.runTable;
        i.aprm.max_run = c.maxRun;
        EXPECT_EQ(i.normalize_ovra_info(), -1) << c.runTable << " " << c.maxRun;
        EXPECT_EQ(i.aprm.max_run, c.wantMaxRun) << c.runTable << " " << c.maxRun;
        EXPECT_EQ(i.aprm.run_table, c.wantRunTable);
    }
}

// spoil is a plain function pointer, so the lambdas in the table can't capture anything. A code of
// -1 marks a row that must still pass, which pins the edge of a range from its good side.
struct GroupCase {
    const char* what;
    void (*spoil)(Info&);
    int32_t code;
};

// Each row spoils one thing of an 8-bit record; the first failing group decides the code.
const GroupCase groupCases[] = {
    {"tag bits 4", [](Info& i) { i.set_tag(4, 0); }, 111},
    {"image bits 3", [](Info& i) { i.set_image(10, 1, 3); }, 111},
    {"tag position 2", [](Info& i) { i.set_tag(1, 2); }, 111},
    {"IHDR extra 196", [](Info& i) { i.set_ihdr_extra(196); }, 111},
    {"IHDR extra 195 passes", [](Info& i) { i.set_ihdr_extra(195); }, -1},
    {"reference code 33", [](Info& i) { i.aprm.ref_codes[1] = 33; }, 112},
    {"reference code 242", [](Info& i) { i.aprm.ref_codes[4] = 242; }, 112},
    {"reference codes 240, 241 pass", [](Info& i) { i.aprm.ref_codes[3] = 240, i.aprm.ref_codes[4] = 241; }, -1},
    {"bad code after 255 is not read", [](Info& i) { i.aprm.ref_codes[2] = 255, i.aprm.ref_codes[3] = 99; }, -1},
    {"predictor 4", [](Info& i) { i.set_predictors(4, 2); }, 112},
    {"tag predictor 4", [](Info& i) { i.set_predictors(1, 4); }, 112},
    {"error table 5", [](Info& i) { i.set_tables(1, 5, 6); }, 112},
    {"marker table 4", [](Info& i) { i.set_tables(1, 1, 4); }, 112},
    {"run table 3", [](Info& i) { i.set_tables(3, 1, 6); }, 112},
    {"maximum run negative", [](Info& i) { i.set_max_run(-1); }, 112},
    {"differ index -1", [](Info& i) { i.aprm.differ_index = -1; }, 112},
    {"sampling 3", [](Info& i) { i.set_sampling(3, 1); }, 113},
    {"arrangement without transform", [](Info& i) { i.set_arrangement(1); }, 113},
    {"transform with 8-bit image", [](Info& i) { i.set_arrangement(1), i.set_color_transform(1); }, 113},
    {"sampling 2 with 1-bit image", [](Info& i) { i.set_image(10, 1, 1), i.set_sampling(2, 1); }, 113},
    {"sampling 2 with 8-bit image passes", [](Info& i) { i.set_sampling(2, 2); }, -1},
    {"transform with 24-bit image passes",
     [](Info& i) { i.set_image(10, 1, 24), i.set_arrangement(1), i.set_color_transform(2); }, -1},
    {"IHDR before APRM", [](Info& i) { i.set_tag(4, 0), i.set_predictors(9, 9); }, 111},
    {"APRM before BPRM", [](Info& i) { i.set_predictors(9, 9), i.set_sampling(3, 3); }, 112},
};

// The code names the group: 111 for IHDR, 112 for APRM, 113 for BPRM, checked in that order. A row
// that spoils two groups therefore expects the lower code.
TEST_F(InfoTest, NormalisationStopsAtTheFirstFailingGroup)
{
    for (const GroupCase& c : groupCases) {
        Info i;
        Result r;
        i.set_result(&r);
        // A valid 8-bit image comes first, so the failure can be put down to what spoil changes.
        i.set_image(10, 1, 8);
        c.spoil(i);
        EXPECT_EQ(i.normalize_ovra_info(), c.code) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
        // Passing rows have a null message, from which a std::string must not be built.
        if (c.code != -1) {
            EXPECT_EQ(std::string(r.message), std::string(resultMessage(c.code))) << c.what;
        }
    }
}

// Completion runs ahead of the checks and covers all groups. The four tag bits fail in the first
// group with 111, yet the zeros in the two later groups have already been replaced, so a refused
// record does not come back as it went in.
TEST_F(InfoTest, NormalisationKeepsWhatItCompletedBeforeAFailure)
{
    info.set_image(10, 1, 8);
    // Zero means unset for these fields: the predictors become 1 and 2, the marker table 6 and the
    // sampling 1. The maximum run follows from run table 1.
    info.set_predictors(0, 0);
    info.aprm.marker_table = 0;
    info.set_sampling(0, 0);
    info.set_tag(4, 0);
    EXPECT_EQ(info.normalize_ovra_info(), 111);
    EXPECT_EQ(info.aprm.comp_predictor, 1);
    EXPECT_EQ(info.aprm.tag_predictor, 2);
    EXPECT_EQ(info.aprm.marker_table, 6);
    EXPECT_EQ(info.bprm.h_sampling, 1);
    EXPECT_EQ(info.aprm.max_run, 17057);
}

// Mend: only five slots exist, so with five codes in use index 5 would name a sixth.
TEST_F(InfoTest, DifferIndexPastTheFiveSlotsIsRefused)
{
    info.set_image(10, 1, 8);
    info.aprm.differ_index = 5;
    EXPECT_EQ(info.normalize_ovra_info(), 112);

    Result r;
    Info i;
    i.set_result(&r);
    // The setter stores the index even when it records 110, so a caller has to look at the result
    // and can't rely on the old value being kept.
    i.set_differ(5);
    EXPECT_EQ(r.code, 110);
    EXPECT_EQ(i.aprm.differ_index, 5);
    // Cleared between calls so that each code read below comes from the call just before it.
    r.clear();
    i.set_differ(-1);
    EXPECT_EQ(r.code, 110);
    r.clear();
    // All five initial codes are in use, which makes 4 the highest index the setter takes.
    i.set_differ(4);
    EXPECT_EQ(r.code, -1);
}

// Two codes are in use here, in slots 0 and 1. The setter refuses index 2, the first slot without
// a code, while normalisation lets an index equal to the number of used codes pass and refuses
// from 3 on.
TEST_F(InfoTest, DifferIndexOnASlotWithoutReferencePassesNormalisationButNotTheSetter)
{
    const int32_t codes[] = {1, 129, 255};
    info.set_image(10, 1, 8);
    info.set_ref_codes(codes);
    info.set_differ(2);
    EXPECT_EQ(result.code, 110);
    EXPECT_EQ(info.aprm.differ_index, 2);
    result.clear();
    EXPECT_EQ(info.normalize_ovra_info(), -1);
    info.aprm.differ_index = 3;
    EXPECT_EQ(info.normalize_ovra_info(), 112);
}

// Mend: a tag byte per packed pixel would not fit through the coded line.
TEST_F(InfoTest, TagBitsWithPackedPixelsAreRefused)
{
    // The same record passes as soon as its tag bits are gone, so an earlier 111 does not stick to
    // it.
    for (int32_t bits : {1, 2, 4}) {
        Info i;
        Result r;
        i.set_result(&r);
        i.set_image(800, 1, bits);
        i.set_tag(1, 0);
        EXPECT_EQ(i.normalize_ovra_info(), 111) << bits;
        i.set_tag(0, 0);
        EXPECT_EQ(i.normalize_ovra_info(), -1) << bits;
    }
}

// The first line of fields is the input, the second the sizes expected from it.
struct DerivedCase {
    int32_t width, bits, tagBits, h, v, arrangement, transform;
    int32_t ncomp, samples, sourcePixel, sourceLine, pattern;
};

// Packed pixels round up to whole bytes: 801 one-bit pixels take 101. With horizontal sampling 2,
// seven pixels make four groups, and arrangement 2 splits each group into two units, giving eight
// samples. A tag takes a full byte whether it has one bit or two. The pattern is arrangement * 256
// + h * 16 + v, so arrangement 2 with 2 by 2 sampling gives 512 + 32 + 2 = 546.
TEST_F(InfoTest, DerivedSizesFollowBitsTagAndSampling)
{
    const DerivedCase cases[] = {
        // width bits tag  h  v  arr tr   ncomp samples srcpx srcline pattern
        {800, 1, 0, 1, 1, 0, 0, 1, 100, 1, 100, 17},
        {801, 1, 0, 1, 1, 0, 0, 1, 101, 1, 101, 17},
        {7, 2, 0, 1, 1, 0, 0, 1, 2, 1, 2, 17},
        {7, 4, 0, 1, 1, 0, 0, 1, 4, 1, 4, 17},
        {7, 8, 2, 1, 1, 0, 0, 2, 7, 2, 14, 17},
        {7, 32, 1, 1, 1, 0, 0, 5, 7, 5, 35, 17},
        {7, 8, 0, 2, 1, 0, 0, 1, 4, 1, 7, 33},
        {7, 24, 0, 1, 1, 1, 1, 3, 7, 3, 21, 273},
        {7, 24, 0, 2, 1, 1, 1, 4, 4, 3, 21, 289},
        {7, 24, 0, 2, 1, 2, 1, 2, 8, 3, 21, 545},
        {7, 24, 1, 1, 2, 1, 1, 5, 7, 4, 28, 274},
        {7, 24, 0, 1, 2, 2, 1, 2, 14, 3, 21, 530},
        {7, 24, 1, 2, 2, 1, 1, 7, 4, 4, 28, 290},
        {7, 24, 0, 2, 2, 2, 1, 3, 8, 3, 21, 546},
    };
    for (const DerivedCase& c : cases) {
        Info i;
        Result r;
        i.set_result(&r);
        i.set_image(c.width, 1, c.bits);
        i.set_tag(c.tagBits, 0);
        i.set_sampling(c.h, c.v);
        i.set_arrangement(c.arrangement);
        i.set_color_transform(c.transform);
        // Asks for unpadded units, which is what lets the line length below be ncomp * samples;
        // pattern 290 with a tag gives 7 * 4 = 28 bytes.
        i.set_unit(false);
        EXPECT_EQ(i.normalize_ovra_info(), -1) << c.pattern;
        EXPECT_EQ(i.ncomp, c.ncomp) << c.pattern;
        EXPECT_EQ(i.samples, c.samples) << c.pattern;
        EXPECT_EQ(i.line_bytes, c.ncomp * c.samples) << c.pattern;
        EXPECT_EQ(i.source_pixel_bytes(), c.sourcePixel) << c.pattern;
        EXPECT_EQ(i.source_line_bytes(), c.sourceLine) << c.pattern;
        EXPECT_EQ(i.sample_pattern(), c.pattern);
    }
}

TEST_F(InfoTest, EncoderUnitsRoundUpToOneTwoFourOrEightBytes)
{
    // Indexed by the component count. A 24-bit pixel has three bytes and is widened to four; a
    // 32-bit pixel with its tag has five and is widened to eight. The decoder side,
    // set_unit(false), keeps the exact count.
    const int32_t want[8] = {0, 1, 2, 4, 4, 8, 8, 8};
    for (int32_t bits : {8, 16, 24, 32}) {
        for (int32_t tag : {0, 1}) {
            Info i;
            i.set_image(3, 1, bits);
            i.set_tag(tag, 0);
            i.set_unit(true);
            EXPECT_EQ(i.unit, want[i.ncomp]);
            i.set_unit(false);
            EXPECT_EQ(i.unit, i.ncomp);
        }
    }
}

TEST_F(InfoTest, VersionOneDefaultsFollowTheImageBits)
{
    // The fixture's record has no image yet, so the call reports 114 and the marker table keeps
    // its initial 6 instead of the 5 it gets below.
    info.set_v1_default();
    EXPECT_EQ(result.code, 114);
    EXPECT_STREQ(result.message, "Info::set_v1_default(): image_bit not stated");
    EXPECT_EQ(info.aprm.marker_table, 6);

    for (int32_t bits : {1, 8, 24}) {
        Info i;
        i.set_image(10, 1, bits);
        i.set_v1_default();
        EXPECT_EQ(i.aprm.marker_table, 5);
        EXPECT_EQ(i.aprm.comp_background, bits == 24 ? 255 : 0);
    }
}

// Marker table 5 shows that the presets apply the version one defaults too, so set_v1_default()
// need not be called first. The image bits must be set beforehand, since they decide what a preset
// does.
TEST_F(InfoTest, PresetsBuildOnTheVersionOneDefaults)
{
    // For 1-bit images the flag decides whether the fifth reference code becomes 5 or stays at
    // 131. An 8-bit image gets 8 there even with the flag false.
    Info one;
    one.set_image(10, 1, 1);
    one.set_v1_preset(true);
    EXPECT_EQ(one.aprm.ref_codes[4], 5);
    EXPECT_EQ(one.aprm.marker_table, 5);
    Info oneUnasked;
    oneUnasked.set_image(10, 1, 1);
    oneUnasked.set_v1_preset(false);
    EXPECT_EQ(oneUnasked.aprm.ref_codes[4], 131);
    Info eight;
    eight.set_image(10, 1, 8);
    eight.set_v1_preset(false);
    EXPECT_EQ(eight.aprm.ref_codes[4], 8);

    struct KindCase {
        int32_t kind, differ, compPredictor, errorTable, runTable, fifth;
    };
    // The second argument, 12 in this test, reaches the fifth reference code just for kinds 0 and
    // 1, which also move the differ index to 3. Kinds 2 and 3 keep 131, and kinds 4 and 6 put 2
    // there.
    const KindCase kinds[] = {
        {0, 3, 2, 3, 1, 12}, {1, 3, 2, 3, 2, 12}, {2, 0, 1, 1, 1, 131},
        {3, 0, 1, 2, 2, 131}, {4, 0, 1, 1, 1, 2}, {6, 0, 1, 1, 1, 2},
    };
    for (const KindCase& k : kinds) {
        Info i;
        i.set_image(10, 1, 24);
        i.set_v1_preset(k.kind, 12);
        EXPECT_EQ(i.aprm.differ_index, k.differ) << k.kind;
        EXPECT_EQ(i.aprm.comp_predictor, k.compPredictor) << k.kind;
        EXPECT_EQ(i.aprm.error_table, k.errorTable) << k.kind;
        EXPECT_EQ(i.aprm.run_table, k.runTable) << k.kind;
        EXPECT_EQ(i.aprm.ref_codes[4], k.fifth) << k.kind;
        EXPECT_EQ(i.aprm.marker_table, 5) << k.kind;
        EXPECT_EQ(i.aprm.comp_background, 255) << k.kind;
    }
}

TEST_F(InfoTest, GroupRecordsSetWholeGroups)
{
    // Filled by position, so reordering the fields of Aprm would silently shift these values. The
    // tag background 9 and the component background 7 differ in order to catch a swap.
    Aprm a{100, {2, 3, 255, 255, 255}, 1, 2, 3, 2, 4, 5, 9, 7};
    info.set_aprm(a);
    EXPECT_EQ(info.aprm.max_run, 100);
    EXPECT_EQ(info.aprm.ref_codes[1], 3);
    EXPECT_EQ(info.aprm.tag_background, 9);
    EXPECT_EQ(info.aprm.comp_background, 7);
    // The pattern is available without normalisation: 1 * 256 + 2 * 16 + 2 = 290.
    info.set_bprm(Bprm{2, 2, 1, 1});
    EXPECT_EQ(info.sample_pattern(), 290);
    // One value replaces both backgrounds, the 9 and the 7 set above.
    info.set_background(uint8_t(5));
    EXPECT_EQ(info.aprm.tag_background, 5);
    EXPECT_EQ(info.aprm.comp_background, 5);
}

TEST(ResultTest, MessagesAreTheSystemsOwnWordForWord)
{
    struct Row {
        int32_t code;
        const char* message;
    };
    // The odd spellings are part of the expected text, so tidying them in the message table alone
    // would break the comparison. Codes 181 and 182 share one text, which means a message can't
    // always be traced back to its code.
    const Row rows[] = {
        {41, "CoreEnc::encode_line(): CPY not supprted for midline"},
        {42, "CoreEnc::encode_line(): FIL not supprted for midline"},
        {120, "Referer::init_pref(): referer can't constructed"},
        {181, "CodeBuffer::read_2Bytes(): callback_in returns 0 byte"},
        {182, "CodeBuffer::read_2Bytes(): callback_in returns 0 byte"},
        {200, "Distributor::distribute_run(): stated is no in use"},
        {34, "CoreDec::terminate(): no EOI"},
        {90, "HuffmanEnc::get_group(): undefined symbol"},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(resultMessage(r.code), r.message) << r.code;
    EXPECT_EQ(resultMessage(-1), nullptr);
    EXPECT_EQ(resultMessage(12), nullptr);
    Result res;
    // A later code overwrites an earlier one together with its message. Code that wants to report
    // the first failure has to stop there, as normalisation does.
    res.set(111);
    res.set(112);
    EXPECT_EQ(res.code, 112);
    EXPECT_STREQ(res.message, "Info::normalize_ovra_info(): bad parameter of APRM");
    EXPECT_STREQ(version(), "2.4.2");
}

// live counts the blocks handed out and not yet released, calls counts every request including
// refused ones. failAt is the zero-based number of the request to refuse; -1 matches none because
// calls starts at 0.
struct CountingAllocator {
    int32_t live = 0;
    int32_t failAt = -1;
    int32_t calls = 0;
    static void* alloc(int32_t size, void* user)
    {
        CountingAllocator* a = static_cast<CountingAllocator*>(user);
        // The number is compared before it is advanced, and it advances on a refusal too, so a
        // single request fails and the next one succeeds.
        if (a->calls++ == a->failAt)
            return nullptr;
        ++a->live;
        return std::malloc(size_t(size));
    }
    static void release(void* p, void* user)
    {
        --static_cast<CountingAllocator*>(user)->live;
        std::free(p);
    }
};

TEST(AllocatorTest, ObjectsComeFromTheCallersAllocatorOrTheRunTime)
{
    CountingAllocator counter;
    // Both callbacks get the same counter as their user pointer; otherwise live could not return
    // to zero.
    Allocator a{&CountingAllocator::alloc, &counter, &CountingAllocator::release, &counter};
    Info* made = create<Info>(&a);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(counter.live, 1);
    // The memory comes from malloc, so the 6 shows that create() also ran the constructor.
    EXPECT_EQ(made->aprm.marker_table, 6);
    destroy(&a, made);
    EXPECT_EQ(counter.live, 0);

    // An allocator without functions and a null allocator pointer both fall back to the run time.
    // destroy() is given the same allocator as create(), so that the block goes back where it came
    // from.
    Allocator none{nullptr, nullptr, nullptr, nullptr};
    Info* fromRunTime = create<Info>(&none);
    ASSERT_NE(fromRunTime, nullptr);
    destroy(&none, fromRunTime);
    Info* fromRunTime2 = create<Info>(nullptr);
    ASSERT_NE(fromRunTime2, nullptr);
    destroy(nullptr, fromRunTime2);

    // One request has gone through the counter by now, so failAt becomes 1 and the next request is
    // refused. create() must then return null without constructing anything, and live stays at 0.
    counter.failAt = counter.calls;
    EXPECT_EQ(create<Info>(&a), nullptr);
    EXPECT_EQ(counter.live, 0);
}

}
