// The page's colour-usage set: the rules of adding one colour, the pixel rows of every depth
// against a per-pixel reference, merging and the page colour code.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cus_ColourUsage.h"
#include "support/GuardedBytes.h"

namespace {

// Colours are held as 0xRRGGBB, red in the high byte, which is the reverse of a COLORREF.
constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

ColourUsageSet fresh(WORD max, LONG mode)
{
    ColourUsageSet set;
    EXPECT_EQ(cus_Reset(&set, 1, max, mode), 0);
    return set;
}

// Pixel by pixel as the table of depths says, through cus_AddColour alone.
void referenceRows(ColourUsageSet* set, const BYTE* pixels, LONG width, LONG height, LONG bits, bool rgb,
                   const BYTE* palette)
{
    // An RGB palette has three bytes per entry, a grey one a single byte that is repeated in all
    // three channels: 0x80 x 0x010101 = 0x808080.
    const auto entry = [&](unsigned i) {
        return rgb ? (DWORD{palette[3 * i]} << 16) | (DWORD{palette[3 * i + 1]} << 8) | palette[3 * i + 2]
                   : DWORD{palette[i]} * 0x010101u;
    };
    // Rows are packed to whole bytes with no further padding: 13 pixels take 2 bytes at 1 bit, 7
    // at 4 bits, 13 at 8 bits and 39 at 24 bits of RGB.
    size_t rowBytes = bits == 1 ? (width + 7) / 8 : bits == 4 ? (width + 1) / 2 : bits == 8 ? width : width * (rgb ? 3 : 1);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = pixels + rowBytes * y;
        for (LONG x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits. At 1 bit, x = 9 is byte 1 shifted by 7
            // - 1 = 6; at 4 bits, even pixels are the high nibble.
            DWORD colour = 0;
            if (bits == 1)
                colour = entry((row[x / 8] >> (7 - x % 8)) & 1);
            else if (bits == 4)
                colour = entry(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
            else if (bits == 8)
                colour = entry(row[x]);
            else if (rgb)
                colour = (DWORD{row[3 * x]} << 16) | (DWORD{row[3 * x + 1]} << 8) | row[3 * x + 2];
            else
                colour = DWORD{row[x]} * 0x010101u;
            cus_AddColour(set, colour);
        }
    }
}

// All slots are compared in order, the unused ones too, so a colour found in another order or a
// stray write behind the count makes the sets differ.
bool sameSet(const ColourUsageSet& a, const ColourUsageSet& b)
{
    return a.active == b.active && a.count == b.count && a.max == b.max && a.mode == b.mode &&
           std::equal(std::begin(a.colours), std::end(a.colours), std::begin(b.colours));
}

}

TEST(ColourUsageTest, AddingColoursFollowsTheModeTheLimitAndTheOverflow)
{
    struct Case {
        const char* what;
        WORD max;
        LONG mode;
        std::vector<DWORD> colours;
        LONG active;
        WORD count;
        std::vector<DWORD> held;
    };
    // On overflow the count stops at max + 1 and the set goes inactive, while the colours held so
    // far stay: with max 2, the third colour gives count 3.
    const Case cases[] = {
        {"repeats count once", 2, 0, {kRed, kRed, kBlue}, 1, 2, {kRed, kBlue}},
        {"a third colour overflows max 2", 2, 0, {kRed, kRed, kBlue, kGreen}, 0, 3, {kRed, kBlue}},
        {"after the overflow nothing changes", 2, 0, {kRed, kBlue, kGreen, 0x123456}, 0, 3, {kRed, kBlue}},
        {"mode 0 ignores white only", 3, 0, {0xFFFFFF, 0, kRed}, 1, 2, {0, kRed}},
        {"mode 1 ignores white and black", 3, 1, {0xFFFFFF, 0, kRed}, 1, 1, {kRed}},
        {"mode 2 counts every grey as black", 3, 2, {0x808080, 0x202020, 0, kRed}, 1, 2, {0, kRed}},
        {"mode 2 keeps near greys apart", 3, 2, {0x808081, 0x808080}, 1, 2, {0x808081, 0}},
        {"max 0 overflows at the first colour", 0, 0, {kRed}, 0, 1, {}},
        {"max 15 holds fifteen", 15, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1, 15,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"only the low 24 bits count", 3, 0, {0xFF00FF00, 0x0000FF00}, 1, 1, {kGreen}},
    };
    for (const Case& c : cases) {
        ColourUsageSet set = fresh(c.max, c.mode);
        // Adding returns 0 on overflow as well; a caller learns of it from active and count, not
        // from the answer.
        for (DWORD colour : c.colours)
            EXPECT_EQ(cus_AddColour(&set, colour), 0) << c.what;
        EXPECT_EQ(set.active, c.active) << c.what;
        EXPECT_EQ(set.count, c.count) << c.what;
        // Slots behind the held colours must still have the white they were reset to. White can
        // mark a free slot because it is ignored when added.
        for (int i = 0; i < kCusSlots; ++i)
            EXPECT_EQ(set.colours[i], i < static_cast<int>(c.held.size()) ? c.held[i] : kCusWhite) << c.what << " slot " << i;
    }
}

TEST(ColourUsageTest, BadArgumentsAreRefused)
{
    ColourUsageSet set;
    // 15 is the largest limit. It is also the largest count that fits the high four bits of the
    // page colour code.
    EXPECT_EQ(cus_Reset(&set, 1, 16, 0), -1);
    EXPECT_EQ(cus_Reset(nullptr, 1, 3, 0), -1);
    // Resetting accepts an unknown mode; it is refused only when a colour or rows are added.
    set = fresh(3, 7);
    EXPECT_EQ(cus_AddColour(&set, kRed), -1);
    const BYTE row[3] = {1, 2, 3};
    const BYTE palette[6] = {};
    EXPECT_EQ(cus_AddRows(&set, row, 1, 1, 24, 1, nullptr), -1) << "unknown mode";
    set = fresh(3, 0);
    EXPECT_EQ(cus_AddRows(nullptr, row, 1, 1, 24, 1, nullptr), -1);
    EXPECT_EQ(cus_AddRows(&set, nullptr, 1, 1, 24, 1, nullptr), -1);
    EXPECT_EQ(cus_AddRows(&set, row, 1, 1, 16, 1, nullptr), -1);
    EXPECT_EQ(cus_AddRows(&set, row, 1, 1, 8, 1, nullptr), -1) << "indexed rows need their palette";
    EXPECT_EQ(cus_AddRows(&set, row, -1, 1, 8, 1, palette), -1);
    // The two ways of adding differ on a closed set: rows are refused with -1, while a single
    // colour is answered with 0 and left out.
    cus_Close(&set);
    EXPECT_EQ(cus_AddRows(&set, row, 1, 1, 24, 1, nullptr), -1) << "closed set";
    EXPECT_EQ(cus_AddColour(&set, kRed), 0);
    EXPECT_EQ(set.count, 0);
}

TEST(ColourUsageTest, OneBitRowsStopOnceBothEntriesAreIn)
{
    // The row is 16 pixels wide but only its first byte is readable (a read past it faults), and
    // its first two pixels differ.
    GuardedBytes row(1);
    row.data()[0] = 0x80;
    const BYTE palette[6] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    // The first pixel is bit 1, entry 1, red; the second is bit 0, entry 0, blue. The limit of 5
    // is not reached, so the early stop must come from both entries being in, not from an
    // overflow.
    ColourUsageSet set = fresh(5, 0);
    EXPECT_EQ(cus_AddRows(&set, row.data(), 16, 1, 1, 1, palette), 0);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.colours[0], kRed);
    EXPECT_EQ(set.colours[1], kBlue);
}

TEST(ColourUsageTest, FourBitRowsOfOddWidthLeaveTheLastLowNibble)
{
    // Width 3: two bytes, pixels 1, 2, 3; the low nibble 4 of the second byte is no pixel.
    const BYTE rows[2] = {0x12, 0x34};
    // Entry i is red i x 16, so pixel 3 is 0x300000. Were the spare nibble read, entry 4 would be
    // a fourth colour, and the limit of 15 leaves room for it to show in the count.
    BYTE palette[16 * 3] = {};
    for (int i = 0; i < 16; ++i)
        palette[3 * i] = static_cast<BYTE>(i * 16);
    ColourUsageSet set = fresh(15, 0);
    EXPECT_EQ(cus_AddRows(&set, rows, 3, 1, 4, 1, palette), 0);
    EXPECT_EQ(set.count, 3);
    EXPECT_EQ(set.colours[2], 0x300000u);
}

// Random rows of a few colours at every depth, mode, odd and even width, with and without RGB:
// the rows function and the per-pixel reference end with the same set.
TEST(ColourUsageTest, RowsOfEveryDepthAgreeWithThePerPixelReference)
{
    // The seed is fixed and the numbers are taken with %, not through a distribution, so a failing
    // case comes back the same with every standard library.
    std::mt19937 random(69);
    for (LONG bits : {1, 4, 8, 24})
        for (LONG mode : {0, 1, 2})
            for (bool rgb : {true, false})
                for (LONG width : {1, 7, 8, 13, 64})
                    for (WORD max : {2, 6, 15}) {
                        // Few distinct values so that sets fill without overflowing at once.
                        std::vector<BYTE> palette(256 * 3);
                        // Black, white and other greys can come up among the colours, so the rules
                        // of all three modes are met. A random RGB entry has equal channels in 5
                        // of 125 cases.
                        const BYTE choices[] = {0, 0x40, 0x80, 0xFF, 0x11};
                        for (BYTE& b : palette)
                            b = choices[random() % 5];
                        const LONG height = 5;
                        const size_t rowBytes = bits == 1 ? (width + 7) / 8 : bits == 4 ? (width + 1) / 2
                                                : bits == 8                ? width
                                                                           : width * (rgb ? 3 : 1);
                        std::vector<BYTE> pixels(rowBytes * height);
                        // Below 24 bits the pixel bytes are 0 to 5, so at most six palette entries
                        // are used: a limit of 2 can overflow, one of 6 cannot.
                        for (BYTE& b : pixels)
                            b = bits == 24 ? choices[random() % 5] : static_cast<BYTE>(random() % 6);
                        ColourUsageSet fast = fresh(max, mode);
                        ColourUsageSet slow = fresh(max, mode);
                        EXPECT_EQ(cus_AddRows(&fast, pixels.data(), width, height, bits, rgb, palette.data()), 0);
                        referenceRows(&slow, pixels.data(), width, height, bits, rgb, palette.data());
                        EXPECT_TRUE(sameSet(fast, slow)) << bits << " bits, mode " << mode << ", rgb " << rgb
                                                         << ", width " << width << ", max " << max;
                    }
}

TEST(ColourUsageTest, MergeAddsTheOthersColoursWhileActive)
{
    ColourUsageSet other = fresh(5, 0);
    for (DWORD c : {kRed, kGreen, kBlue})
        cus_AddColour(&other, c);
    ColourUsageSet set = fresh(5, 0);
    cus_AddColour(&set, kBlue);
    // Blue is already held and is not added again; red and green follow it in the order of the
    // other set.
    EXPECT_EQ(cus_Merge(&set, &other), 0);
    EXPECT_EQ(set.count, 3);
    EXPECT_EQ(set.colours[1], kRed);
    EXPECT_EQ(set.colours[2], kGreen);
    // Red fills the only slot, green overflows it to count 2, and blue then changes nothing. The
    // merge still answers 0.
    ColourUsageSet small = fresh(1, 0);
    EXPECT_EQ(cus_Merge(&small, &other), 0);
    EXPECT_EQ(small.active, 0);
    EXPECT_EQ(small.count, 2);
}

TEST(ColourUsageTest, ThePageColourCodeCarriesTheCountWhileTheSetIsActive)
{
    ColourUsageSet set = fresh(4, 0);
    cus_AddColour(&set, kRed);
    cus_AddColour(&set, kBlue);
    BYTE out = 0;
    // The count goes into the high four bits above the code: two colours with code 2 give 0x22 =
    // 34. Code 1 below carries no count, though the set is active.
    cus_PageColourCode(set, 2, &out);
    EXPECT_EQ(out, 2 * 16 + 2);
    cus_PageColourCode(set, 1, &out);
    EXPECT_EQ(out, 1);
    ColourUsageSet overflowed = fresh(1, 0);
    cus_AddColour(&overflowed, kRed);
    cus_AddColour(&overflowed, kBlue);
    // After the overflow the count is no longer the number of colours on the page, so the code
    // goes out alone.
    cus_PageColourCode(overflowed, 2, &out);
    EXPECT_EQ(out, 2);
}
