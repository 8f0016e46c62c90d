// The ICC source-profile reader on profiles made byte by byte: header checks, tone curves,
// the choice between matrix and grid, malformed profiles, and loading into the converter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Renderer/CST_ColorConverter.h"
#include "Renderer/CST_IccProfile.h"
#include "support/HostPool.h"
#include "support/IccBytes.h"
#include "support/ScratchDir.h"

namespace {

// Feeds ICC profiles built byte by byte to the header check, the full reader and the converter's
// loader, and compares return codes, the mode left in the record and the curve values. monitorTags
// and grayLabLut supply well-formed tags, which the tests use as they are or swap and damage. The
// read helper writes the bytes to a scratch file, runs the reader on a record from the pool and
// checks that the pool's usage is the same before and after. The load tests share the directory
// and pool but go through a converter: create it, name the paths, load, then destroy it.
const uint16_t kGamma22 = 0x0233;  // u8Fixed8 2.2 (563 / 256 = 2.1992)

// Colorants and white of an sRGB monitor in the D50 connection space.
std::vector<icc::Tag> monitorTags()
{
    // The order matters to the tests: they overwrite entries 0 to 2 as the red, green and blue
    // curves, shorten entry 3 as the red colorant, and remove the white with pop_back, so the
    // white must stay last.
    return {
        icc::curve("rTRC", {kGamma22}),   icc::curve("gTRC", {kGamma22}),   icc::curve("bTRC", {kGamma22}),
        icc::xyz("rXYZ", 0.4361, 0.2225, 0.0139), icc::xyz("gXYZ", 0.3851, 0.7169, 0.0971),
        icc::xyz("bXYZ", 0.1431, 0.0606, 0.7141), icc::xyz("wtpt", 0.9642, 1.0, 0.8249),
    };
}

// A Lab table that maps every input to mid gray (L 50, a 0, b 0 in the version 2 encoding).
icc::Tag grayLabLut(int points = 3, int in = 3, int out = 3)
{
    return icc::lut16(
        points,
        [](int, int, int, uint16_t* o) {
            // L 100 is stored as 65280 (652.8 a unit), so L 50 is 32640; the 0.5 rounds, because
            // the assignment to 16 bits truncates.
            o[0] = 50 * 652.8 + 0.5;
            // The version 2 encoding stores a and b with an offset of 128 in the high byte, so 128
            // * 256 = 0x8000 means zero.
            o[1] = 0x8000;
            o[2] = 0x8000;
        },
        in, out);
}

// Holds one record at a time, whose path points into the fixture's own string. Calling read again
// frees the earlier record, so a pointer copied from it must not be kept across calls.
class CstIccProfileTest : public ::testing::Test {
protected:
    // Profiles written under the default name share one path, so a test that needs a file to stay
    // beside others must give it a name of its own.
    std::string write(const icc::Bytes& bytes, const std::string& name = "p.icc")
    {
        std::string path = dir.path(name);
        EXPECT_TRUE(icc::writeFile(path, bytes));
        return path;
    }

    // Reads a profile into a fresh record from the pool.
    int32_t read(const icc::Bytes& bytes)
    {
        // The record keeps only a pointer to the characters. Tests call CST_CheckIccHeader on the
        // record after this method has returned, so the string has to be a member and not a local.
        path = write(bytes);
        if (record != nullptr)
            HBS_Free(pool.context(), record);
        // The size is given explicitly and no constructor runs, so the fields the reader needs are
        // set by hand below.
        record = static_cast<CstIccProfile*>(HBS_Alloc(pool.context(), sizeof(CstIccProfile)));
        EXPECT_NE(record, nullptr);
        record->path = path.c_str();
        // The reader has to write the mode itself, also when it refuses a profile. A known value
        // planted here keeps leftover memory from passing for the expected mode.
        record->mode = 7;
        // Taken after the record's own allocation, so the comparison counts only what the reader
        // takes, on failing profiles as well as good ones.
        const int32_t before = pool.usedUnits();
        int32_t rc = CST_ReadIccProfile(&memory, record);
        EXPECT_EQ(pool.usedUnits(), before) << "the reader gives back every block it took";
        return rc;
    }

    ScratchDir dir;
    HostPool pool;
    // Built from the pool's context, so the pool must be declared before it: members are
    // initialised in order of declaration.
    const CstIccMemory memory = CST_HostMemory(pool.context());
    std::string path;
    CstIccProfile* record = nullptr;
};

}  // namespace

TEST_F(CstIccProfileTest, HeaderChecksAnswerTheirCodes)
{
    struct Case {
        const char* why;
        icc::Header header;
        int32_t check;  // CST_CheckIccHeader
        // Holds two kinds of result: a negative value is the expected return code, any other value
        // is the mode expected together with return code 0. The last row needs both columns, since
        // its header passes the check (0) and the reader still answers -7.
        int32_t read;   // CST_ReadIccProfile
    } cases[] = {
        {"monitor, XYZ", {"mntr", "RGB ", "XYZ ", "acsp"}, 0, CST_ICC_MODE_MATRIX},
        {"scanner, XYZ", {"scnr", "RGB ", "XYZ ", "acsp"}, 0, CST_ICC_MODE_MATRIX},
        {"no signature", {"mntr", "RGB ", "XYZ ", "acsq"}, -5, -5},
        {"printer class", {"prtr", "RGB ", "XYZ ", "acsp"}, -6, -6},
        {"CMYK data", {"scnr", "CMYK", "Lab ", "acsp"}, -6, -6},
        {"Luv connection", {"scnr", "RGB ", "Luv ", "acsp"}, -7, -7},
        {"monitor with Lab connection", {"mntr", "RGB ", "Lab ", "acsp"}, 0, -7},
    };
    for (const auto& c : cases) {
        const int32_t rc = read(icc::profile(c.header, monitorTags()));
        // Run after the read and on the same record, which shows that a refused profile leaves the
        // path usable for another check.
        EXPECT_EQ(CST_CheckIccHeader(record), c.check) << c.why;
        if (c.read < 0) {
            EXPECT_EQ(rc, c.read) << c.why;
            EXPECT_EQ(record->mode, CST_ICC_MODE_NONE) << c.why;
        } else {
            EXPECT_EQ(rc, 0) << c.why;
            EXPECT_EQ(record->mode, c.read) << c.why;
        }
    }
}

TEST_F(CstIccProfileTest, MissingAndShortFilesAnswerTheirCodes)
{
    CstIccProfile missing{};
    // Named rather than passed as a temporary, because the record only borrows the characters.
    const std::string nowhere = dir.path("none.icc");
    missing.path = nowhere.c_str();
    EXPECT_EQ(CST_CheckIccHeader(&missing), -2);
    EXPECT_EQ(CST_ReadIccProfile(&memory, &missing), -2);
    EXPECT_EQ(CST_CheckIccHeader(nullptr), -1);
    EXPECT_EQ(CST_ReadIccProfile(&memory, nullptr), -1);

    icc::Bytes header = icc::profile({}, monitorTags());
    // The tag count occupies bytes 128 to 131, so a file needs at least 132 bytes before its tag
    // table can be read; 131 is one short.
    header.resize(131);
    EXPECT_EQ(read(header), -3);
}

TEST_F(CstIccProfileTest, ToneCurveTagsBecomeSixteenBitCurves)
{
    // Tag bytes: type "curv", 4 reserved, count, entries (big-endian).
    const icc::Bytes gammaTag = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 0x02, 0x33};
    // A count of two makes these table entries, 0 and 65535, where a count of one makes the single
    // entry a gamma in u8Fixed8.
    const icc::Bytes twoEntries = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 2, 0x00, 0x00, 0xFF, 0xFF};
    const icc::Bytes noEntries = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<icc::Tag> tags = monitorTags();
    // Entries 0, 1 and 2 are the red, green and blue curves and arrive in curves[0], curves[1] and
    // curves[2], so one profile covers the three forms.
    tags[0].data = gammaTag;
    tags[1].data = twoEntries;
    tags[2].data = noEntries;
    ASSERT_EQ(read(icc::profile({}, tags)), 0);
    EXPECT_EQ(record->curves[0][0], 0);
    EXPECT_EQ(record->curves[0][255], 65535);
    for (int i = 1; i < 256; ++i)
        ASSERT_LE(record->curves[0][i - 1], record->curves[0][i]);
    // (128 / 255)^(563 / 256) = exp(2.19922 * -0.68923) = 0.21963, times 65535.
    EXPECT_NEAR(record->curves[0][128], 14393, 1);
    // Multiplying by 257 spreads 8 bits over 16 exactly: 255 * 257 = 65535 and 128 * 257 = 32896.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(record->curves[1][i], i * 257) << "two entries resample to the identity, entry " << i;
        ASSERT_EQ(record->curves[2][i], i * 257) << "no entries is the identity, entry " << i;
    }
}

TEST_F(CstIccProfileTest, LongCurvesAreResampledBetweenTheirEnds)
{
    // 1024 entries 64 i: entry j of 256 lies between stored entries k and k + 1.
    std::vector<uint16_t> ramp(1024);
    // The largest entry is 1023 * 64 = 65472, which still fits 16 bits, so the ramp rises
    // throughout and the bounds below hold.
    for (int i = 0; i < 1024; ++i)
        ramp[i] = static_cast<uint16_t>(i * 64);
    std::vector<icc::Tag> tags = monitorTags();
    tags[0] = icc::curve("rTRC", ramp);
    ASSERT_EQ(read(icc::profile({}, tags)), 0);
    EXPECT_EQ(record->curves[0][0], 0);
    // The last of the 256 entries must be the last stored one, 65472, and not be stretched to
    // 65535.
    EXPECT_EQ(record->curves[0][255], 1023 * 64);
    // Entry 255 is left out: there k would be 1023 and ramp[k + 1] would lie past the end of the
    // vector.
    for (int j = 1; j < 255; ++j) {
        // Integer division gives the stored entry at or below the position. For j = 128, 130944 /
        // 255 gives 513, so the result must lie between ramp[513] = 32832 and ramp[514] = 32896.
        const int k = j * 1023 / 255;
        ASSERT_GE(record->curves[0][j], ramp[k]) << j;
        ASSERT_LE(record->curves[0][j], ramp[k + 1]) << j;
    }
}

// A scanner takes the grid when it has both the table and the white, even if matrix tags are
// present, and falls back to the matrix when the table's type is not the one expected. A monitor
// takes the matrix and does not accept a table in its place.
TEST_F(CstIccProfileTest, TheTagsPresentChooseMatrixOrGrid)
{
    std::vector<icc::Tag> matrixTags = monitorTags();
    std::vector<icc::Tag> withLut = matrixTags;
    withLut.push_back(grayLabLut());
    std::vector<icc::Tag> lutOnly = {icc::xyz("wtpt", 0.9642, 1.0, 0.8249), grayLabLut()};
    std::vector<icc::Tag> otherLutType = matrixTags;
    otherLutType.push_back(grayLabLut());
    // The first four bytes of a tag's data are its type. Changing them leaves the tag's name in
    // the directory as it was, so the reader finds the tag and has to reject it by type.
    std::memcpy(otherLutType.back().data.data(), "mAB ", 4);
    std::vector<icc::Tag> noWhite = matrixTags;
    // Removes the white, the last monitor tag. Without it neither the table nor the matrix tags
    // make a usable set, though both are present.
    noWhite.pop_back();
    noWhite.push_back(grayLabLut());

    struct Case {
        const char* why;
        icc::Header header;
        const std::vector<icc::Tag>* tags;
        int32_t rc;
        int32_t mode;
    } cases[] = {
        {"scanner, Lab, table and white: grid", {"scnr", "RGB ", "Lab ", "acsp"}, &lutOnly, 0, CST_ICC_MODE_GRID},
        {"scanner with both sets: grid", {"scnr", "RGB ", "Lab ", "acsp"}, &withLut, 0, CST_ICC_MODE_GRID},
        {"monitor with both sets: matrix", {"mntr", "RGB ", "XYZ ", "acsp"}, &withLut, 0, CST_ICC_MODE_MATRIX},
        {"scanner, table of another type: matrix", {"scnr", "RGB ", "XYZ ", "acsp"}, &otherLutType, 0, CST_ICC_MODE_MATRIX},
        {"scanner without white: no usable set", {"scnr", "RGB ", "Lab ", "acsp"}, &noWhite, -6, CST_ICC_MODE_NONE},
        {"monitor, table only: no usable set", {"mntr", "RGB ", "XYZ ", "acsp"}, &lutOnly, -6, CST_ICC_MODE_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(icc::profile(c.header, *c.tags)), c.rc) << c.why;
        EXPECT_EQ(record->mode, c.mode) << c.why;
    }
}

TEST_F(CstIccProfileTest, GridOfAConstantTableGivesThatColourEverywhere)
{
    // Lab 50/0/0 relative to a D50 media white is a neutral mid gray: L* 50 is 18.4 % luminance,
    // which the sRGB curve encodes as 119.
    ASSERT_EQ(read(icc::profile({"scnr", "RGB ", "Lab ", "acsp"},
                                {icc::xyz("wtpt", 0.9642, 1.0, 0.8249), grayLabLut()})),
              0);
    // Two corners and two points inside or on an edge of the cube: the table holds one value
    // throughout, so interpolation at any position must return it.
    const uint8_t inputs[][3] = {{0, 0, 0}, {255, 255, 255}, {10, 200, 90}, {255, 0, 128}};
    for (const auto& in : inputs) {
        uint8_t colour[4] = {in[0], in[1], in[2], 0};
        CST_IccConvertColor(record, colour);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(colour[c], 119, 1) << int(in[0]) << "," << int(in[1]) << "," << int(in[2]);
    }
}

// Damage to the tag count or to a directory entry is answered with -3; damage inside a tag that
// was located correctly is answered with -6. In both cases the mode must end as none.
TEST_F(CstIccProfileTest, MalformedProfilesAreRefusedWithoutReadingPastTheirData)
{
    // Each profile lies about a count, an offset or a size.
    auto monitor = [] { return icc::profile({}, monitorTags()); };
    auto scanner = [](icc::Tag lut) {
        return icc::profile({"scnr", "RGB ", "Lab ", "acsp"}, {icc::xyz("wtpt", 0.9642, 1.0, 0.8249), lut});
    };
    // The directory starts after the 128-byte header and the 4-byte count. Each 12-byte entry
    // holds signature, offset and size, so +4 below is the offset and +8 the size of the first
    // tag.
    const size_t firstEntry = 132;
    struct Case {
        const char* why;
        icc::Bytes bytes;
        int32_t rc;
    };
    std::vector<Case> cases;
    {
        icc::Bytes b = monitor();
        icc::put32(b, 128, 0xFFFFFFFF);
        cases.push_back({"tag count far past the file", b, -3});
    }
    {
        icc::Bytes b = monitor();
        // 12 * 0x15555555 is 0xFFFFFFFC; adding the 132 bytes before the table wraps to 128, which
        // would look like a table that fits the file.
        icc::put32(b, 128, 0x15555555);  // 12 n wraps a 32-bit sum
        cases.push_back({"tag count whose table size wraps 32 bits", b, -3});
    }
    {
        icc::Bytes b = monitor();
        icc::put32(b, firstEntry + 4, static_cast<uint32_t>(b.size()));
        cases.push_back({"tag offset at the end of the file", b, -3});
    }
    {
        icc::Bytes b = monitor();
        icc::put32(b, firstEntry + 4, 0xFFFFFFF0);
        cases.push_back({"tag offset whose end wraps 32 bits", b, -3});
    }
    {
        icc::Bytes b = monitor();
        // The size alone equals the file's, but the tag starts after the directory, so its end
        // lies past the file by the tag's whole offset.
        icc::put32(b, firstEntry + 8, static_cast<uint32_t>(b.size()));
        cases.push_back({"tag size past the file", b, -3});
    }
    {
        std::vector<icc::Tag> tags = monitorTags();
        // The count reads 0x1000, that is 4096 entries or 8192 bytes, while only two bytes follow
        // it.
        tags[0].data = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0};
        cases.push_back({"curve count past its tag", icc::profile({}, tags), -6});
    }
    {
        std::vector<icc::Tag> tags = monitorTags();
        tags[0].data = {'c', 'u', 'r', 'v', 0, 0, 0, 0};
        cases.push_back({"curve tag without its count", icc::profile({}, tags), -6});
    }
    {
        std::vector<icc::Tag> tags = monitorTags();
        // An XYZ tag has 8 bytes of type and reserve and then three 4-byte numbers, 20 in all; 16
        // keeps X and Y.
        tags[3].data.resize(16);
        cases.push_back({"colorant tag without Z", icc::profile({}, tags), -6});
    }
    // Interpolation needs two points on each axis, so a grid of one is refused, as is an input
    // table of one entry further down.
    cases.push_back({"one grid point", scanner(grayLabLut(1)), -6});
    cases.push_back({"four input channels", scanner(grayLabLut(3, 4, 3)), -6});
    cases.push_back({"one output channel", scanner(grayLabLut(3, 3, 1)), -6});
    {
        icc::Tag lut = grayLabLut();
        lut.data[48] = 0;
        lut.data[49] = 1;  // one input entry
        cases.push_back({"one input-table entry", scanner(lut), -6});
    }
    {
        icc::Tag lut = grayLabLut();
        // Bytes 50 and 51 are the big-endian count of output entries: 65535 entries * 3 channels *
        // 2 bytes would need 393210 bytes.
        lut.data[50] = 0xFF;
        lut.data[51] = 0xFF;  // 65535 output entries
        cases.push_back({"output tables past the tag", scanner(lut), -6});
    }
    {
        icc::Tag lut = grayLabLut();
        // Byte 10 is the number of points on each axis: 255 cubed, times 3 channels of 2 bytes, is
        // more than 99 million bytes.
        lut.data[10] = 255;  // 255 grid points
        cases.push_back({"grid past the tag", scanner(lut), -6});
    }
    {
        icc::Tag lut = grayLabLut();
        // The cut falls before the two entry counts at bytes 48 to 51, so the counts themselves
        // must not be read.
        lut.data.resize(40);
        cases.push_back({"table header cut short", scanner(lut), -6});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.bytes), c.rc) << c.why;
        EXPECT_EQ(record->mode, CST_ICC_MODE_NONE) << c.why;
    }
}

namespace {

// Adds a converter made from settings in which each class has both ICC bits on, so a test can see
// which bit a load clears. The tests destroy the converter themselves.
class CstIccLoadTest : public CstIccProfileTest {
protected:
    void SetUp() override
    {
        HB_ColorBlock block{};
        for (uint32_t& flags : block.classFlags)
            flags = CST_INPUT_STEPS | CST_ICC_SINGLE | CST_ICC_SPAN;
        monitorPath = write(icc::profile({}, monitorTags()), "monitor.icc");
        // Measured before the converter exists, so that after CST_Destroy the pool must return to
        // exactly this figure, converter and records included.
        initialUnits = pool.usedUnits();
        cv = CST_Create(&block, pool.context(), nullptr);
        ASSERT_NE(cv, nullptr);
    }

    // snprintf cuts a long path and still ends it with a zero, so paths set here are terminated.
    void name(char* field, const std::string& value) { std::snprintf(field, 512, "%s", value.c_str()); }

    std::string monitorPath;
    int32_t initialUnits = 0;
    CstColorConverter* cv = nullptr;
};

}  // namespace

TEST_F(CstIccLoadTest, AProfileThatFailsClearsOnlyItsOwnBit)
{
    name(cv->profilePath1, dir.path("absent.icc"));
    name(cv->profilePath2, monitorPath);
    // The result is 0 although one profile is absent; the failure shows only in the cleared bit
    // and in the record's mode.
    EXPECT_EQ(CST_LoadIccProfiles(cv), 0);
    for (uint32_t flags : cv->classFlags) {
        EXPECT_EQ(flags & CST_ICC_SINGLE, 0u);
        EXPECT_NE(flags & CST_ICC_SPAN, 0u);
    }
    ASSERT_NE(cv->profile2, nullptr);
    EXPECT_EQ(cv->profile2->mode, CST_ICC_MODE_MATRIX);
    ASSERT_NE(cv->profile1, nullptr) << "the record stays for the next build";
    EXPECT_EQ(cv->profile1->mode, CST_ICC_MODE_NONE);
    CST_Destroy(cv);
    EXPECT_EQ(pool.usedUnits(), initialUnits);
}

TEST_F(CstIccLoadTest, AnEmptyPathMakesNoRecordAndLeavesColoursAlone)
{
    name(cv->profilePath2, monitorPath);
    CST_LoadIccProfiles(cv);
    EXPECT_EQ(cv->profile1, nullptr);
    EXPECT_NE(cv->classFlags[0] & CST_ICC_SINGLE, 0u) << "the bit stays; the step passes colours unchanged";
    uint8_t colour[4] = {10, 100, 200, 0};
    // The record is null here, and the conversion has to accept that and leave the colour as it
    // is.
    CST_IccConvertColor(cv->profile1, colour);
    EXPECT_EQ(colour[0], 10);
    EXPECT_EQ(colour[2], 200);
    CST_Destroy(cv);
}

TEST_F(CstIccLoadTest, AnUnterminatedPathIsNotOpened)
{
    // Fills the field to its last byte, leaving no zero inside it; a plain string read would run
    // on into the next member.
    std::memset(cv->profilePath1, 'a', sizeof cv->profilePath1);
    CST_LoadIccProfiles(cv);
    EXPECT_EQ(cv->profile1, nullptr);
    CST_Destroy(cv);
}

TEST_F(CstIccLoadTest, NewSettingsGiveTheLoadedRecordsBack)
{
    name(cv->profilePath1, monitorPath);
    name(cv->profilePath2, monitorPath);
    CST_LoadIccProfiles(cv);
    ASSERT_NE(cv->profile1, nullptr);
    ASSERT_NE(cv->profile2, nullptr);
    const int32_t withRecords = pool.usedUnits();
    EXPECT_GT(withRecords, initialUnits);

    // The same settings again and again: without giving the records back the pool runs dry.
    HB_ColorBlock block;
    // The converter begins with the same layout as the settings block, so its first bytes can be
    // handed back as settings.
    std::memcpy(&block, cv, sizeof block);
    // The copy also carries the addresses of the loaded records. They are cleared so that the
    // settings do not bring back pointers to records that are about to be released.
    block.profile1 = block.profile2 = nullptr;
    for (int round = 0; round < 100; ++round) {
        CST_SetParameter(cv, &block);
        ASSERT_EQ(cv->profile1, nullptr);
        CST_LoadIccProfiles(cv);
        // A load that fails clears this bit, so its survival shows that the pool could still
        // supply a record in this round.
        ASSERT_NE(cv->classFlags[1] & CST_ICC_SINGLE, 0u) << "round " << round;
        ASSERT_EQ(pool.usedUnits(), withRecords) << "round " << round;
    }
    // Releases the records ahead of CST_Destroy, which then has to cope with pointers that are
    // already null.
    CST_FreeTables(cv);
    EXPECT_EQ(cv->profile1, nullptr);
    CST_Destroy(cv);
    EXPECT_EQ(pool.usedUnits(), initialUnits);
}
