// The document-property file: writing the client's blocks, reading them back, and splitting
// file images.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DMA_DocProp.h"
#include "DMA_Values.h"
#include "DmaTestSupport.h"
#include "support/ScratchDir.h"

namespace {

using Bytes = std::vector<BYTE>;

// The array reference accepts only literals of seven characters plus terminator, which is exactly
// 16 bytes; another length does not compile.
Bytes tag(const char16_t (&text)[8])
{
    Bytes out(16);
    std::memcpy(out.data(), text, 16);
    return out;
}

// Low byte first: 21048 (0x5238) becomes 38 52 00 00.
void append32(Bytes& b, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// Tag, magic and length make a 24-byte header, so ndev(8) is 32 bytes long. A different magic
// builds a block that must be refused.
Bytes ndev(DWORD dataBytes, DWORD magic = 21048)
{
    Bytes b = tag(u"NDEV001");
    append32(b, magic);
    append32(b, dataBytes);
    for (DWORD i = 0; i < dataBytes; ++i)
        b.push_back(BYTE(0x10 + i));
    return b;
}

// No magic here, so the header is 20 bytes and tmb(2) has 22. Data starts at 0x80 to differ from
// the NDEV001 data.
Bytes tmb(DWORD dataBytes)
{
    Bytes b = tag(u"TMBINFO");
    append32(b, dataBytes);
    for (DWORD i = 0; i < dataBytes; ++i)
        b.push_back(BYTE(0x80 + i));
    return b;
}

Bytes dfax(WORD destinations)
{
    // 1442 fixed bytes and 742 per destination: dfax(1) is 2184 bytes and dfax(2) 2926. The count
    // sits at offset 16, right after the tag.
    Bytes b(1442 + 742 * size_t(destinations), 0);
    std::memcpy(b.data(), u"DFAX001", 16);
    std::memcpy(&b[16], &destinations, 2);
    std::memcpy(&b[18], u"Cover", 12);
    // A running pattern in the destinations makes shifted or missing bytes show up in a
    // comparison.
    for (size_t i = 1442; i < b.size(); ++i)
        b[i] = BYTE(i * 7);
    return b;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Buffers of 4000 bytes each, filled with a marker.
struct Buffers {
    // The vectors must be declared before record, which is initialised from their addresses. 4000
    // bytes hold the largest block used here, 2926, and 0xEE shows what was not written.
    Bytes one = Bytes(4000, 0xEE), two = Bytes(4000, 0xEE), three = Bytes(4000, 0xEE);
    DmaDocPropBuffers record = {one.data(), 4000, two.data(), 4000, three.data(), 4000};
};

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void setFileName(DmaClient& client, DWORD publicId, const std::string& path)
{
    // ASSERT_EQ needs a void function, and a failure leaves only this helper, not the calling
    // test.
    ASSERT_EQ(DMA_SetStringData_StrLength(client.get(), publicId, path.c_str()), 1);
}

TEST(DocPropSplitTest, BlocksArePresentAbsentOrRefusedAsTheirPlaceHolds)
{
    struct Case {
        const char* what;
        Bytes image;
        LONG result;
        // Expected size of each block in file order; 0 means the block is absent.
        DWORD lengths[3];
    };
    const Bytes nineteen(19, 0x41);
    Bytes badTag = join({ndev(4), tmb(2)});
    // Changes one bit in the upper half of the tag's second character, so a comparison of the low
    // bytes alone would still accept it.
    badTag[3] ^= 1;
    Bytes dfaxShort = dfax(0);
    // 1000 bytes keep the tag whole but end before the 1442-byte header does.
    dfaxShort.resize(1000);
    const Bytes ndevLong = ndev(8), dfaxTwo = dfax(2);
    // Absent blocks are fine as long as the others keep their order. The 4-byte TMBINFO is 24
    // bytes long, just like an NDEV001 header, so only the tag tells them apart.
    const Case cases[] = {
        {"a 19-byte file without a tag", nineteen, 1, {0, 0, 0}},
        {"a TMBINFO block alone", tmb(2), 1, {0, 22, 0}},
        {"all three", join({ndev(8), tmb(3), dfax(2)}), 1, {32, 23, 1442 + 2 * 742}},
        {"NDEV001 and TMBINFO", join({ndev(8), tmb(3)}), 1, {32, 23, 0}},
        {"TMBINFO of 4 bytes where NDEV001 would be", join({tmb(4), dfax(0)}), 1, {0, 24, 1442}},
        {"DFAX001 where TMBINFO would be", join({ndev(1), dfax(1)}), 1, {25, 0, 2184}},
        {"DFAX001 alone", dfax(0), 1, {0, 0, 1442}},
        {"16 bytes that are no tag", badTag, -16, {}},
        {"21049 for 21048", join({ndev(4, 21049), tmb(2)}), -16, {}},
        {"NDEV001 longer than the file", Bytes(ndevLong.begin(), ndevLong.end() - 1), -16, {}},
        {"DFAX001 cut inside its header", join({ndev(0), dfaxShort}), -16, {}},
        {"NDEV001 twice", join({ndev(0), ndev(0)}), -16, {}},
        {"destinations missing", Bytes(dfaxTwo.begin(), dfaxTwo.end() - 1), -16, {}},
    };
    for (const Case& c : cases) {
        Buffers buffers;
        const Buffers before;
        EXPECT_EQ(dma_SplitDocPropBlocks(c.image.data(), DWORD(c.image.size()), &buffers.record), c.result) << c.what;
        // A refusal must leave all three buffers untouched, even where a whole block comes before
        // the bad one, as in the cut DFAX001 case.
        if (c.result != 1) {
            EXPECT_EQ(buffers.one, before.one) << c.what;
            EXPECT_EQ(buffers.two, before.two) << c.what;
            EXPECT_EQ(buffers.three, before.three) << c.what;
            continue;
        }
        // Blocks follow one another without gaps, so each starts at the sum of the lengths before
        // it: 0, 32 and 55 for the case with all three.
        size_t at = 0;
        const Bytes* targets[3] = {&buffers.one, &buffers.two, &buffers.three};
        for (int i = 0; i < 3; ++i) {
            const DWORD n = c.lengths[i];
            EXPECT_TRUE(std::equal(c.image.begin() + long(at), c.image.begin() + long(at + n), targets[i]->begin())) << c.what << i;
            // The byte just past the block must still be the marker. For an absent block n is 0,
            // so this checks that its buffer was not touched at all.
            EXPECT_EQ((*targets[i])[n], 0xEE) << c.what << i;
            at += n;
        }
        // Needed sizes come back when a buffer is missing.
        DmaDocPropBuffers sizes = {nullptr, 4000, buffers.two.data(), 4000, buffers.three.data(), 4000};
        // Buffer 1 is required even for images without an NDEV001 block, whose needed size then
        // comes back as 0. The 4000 passed in is overwritten by the answer.
        EXPECT_EQ(dma_SplitDocPropBlocks(c.image.data(), DWORD(c.image.size()), &sizes), -5) << c.what;
        EXPECT_EQ(sizes.size1, c.lengths[0]) << c.what;
        EXPECT_EQ(sizes.size2, c.lengths[1]) << c.what;
        EXPECT_EQ(sizes.size3, c.lengths[2]) << c.what;
    }
}

TEST(DocPropSplitTest, SmallBuffersAnswerTheNeededSizes)
{
    const Bytes image = join({ndev(8), tmb(3), dfax(1)});
    Buffers buffers;
    // One byte less than the 23 that tmb(3) needs. All three sizes must come back, not just the
    // one that was too small, and nothing may be copied.
    buffers.record.size2 = 22;
    EXPECT_EQ(dma_SplitDocPropBlocks(image.data(), DWORD(image.size()), &buffers.record), -5);
    EXPECT_EQ(buffers.record.size1, 32u);
    EXPECT_EQ(buffers.record.size2, 23u);
    EXPECT_EQ(buffers.record.size3, 2184u);
    EXPECT_EQ(buffers.two[0], 0xEE);
    // Without a fax block buffer 3 is not needed.
    const Bytes two = join({ndev(8), tmb(3)});
    DmaDocPropBuffers noThird = {buffers.one.data(), 4000, buffers.two.data(), 4000, nullptr, 0};
    EXPECT_EQ(dma_SplitDocPropBlocks(two.data(), DWORD(two.size()), &noThird), 1);
}

TEST(DocPropSplitTest, EveryPrefixOfAThreeBlockFileIsRefusedOrGivesTheWholeBlocksBeforeTheCut)
{
    const Bytes n = ndev(8), t = tmb(5), d = dfax(1);
    const Bytes image = join({n, t, d});
    // The blocks are 32, 25 and 2184 bytes long, so they start at 0, 32 and 57 and the image ends
    // at 2241.
    const size_t starts[3] = {0, n.size(), n.size() + t.size()};
    const size_t ends[3] = {n.size(), n.size() + t.size(), image.size()};
    for (size_t cut = 0; cut <= image.size(); ++cut) {
        Buffers buffers;
        const LONG result = dma_SplitDocPropBlocks(image.data(), DWORD(cut), &buffers.record);
        // A cut inside a block after its tag leaves no block sequence.
        for (int i = 0; i < 3; ++i) {
            // For the first block this covers cuts 16 to 31. Cuts that leave fewer than 16 bytes
            // of a block may give either answer, and the checks below hold for both.
            if (cut >= starts[i] + 16 && cut < ends[i]) {
                EXPECT_EQ(result, -16) << cut;
            }
        }
        if (result == -16) {
            EXPECT_EQ(buffers.one, Bytes(4000, 0xEE)) << cut;
            EXPECT_EQ(buffers.two, Bytes(4000, 0xEE)) << cut;
            continue;
        }
        ASSERT_EQ(result, 1) << cut;
        // Whole blocks only: a block is there exactly when it ends at or before the cut.
        EXPECT_EQ(buffers.one[0] != 0xEE, cut >= ends[0]) << cut;
        // The tags begin with the bytes of N, T and D, none of which is 0xEE, so the first byte
        // alone shows whether a block was copied.
        EXPECT_EQ(buffers.two[0] != 0xEE, cut >= ends[1]) << cut;
        EXPECT_EQ(buffers.three[0] != 0xEE, cut >= ends[2]) << cut;
    }
}

TEST(DocPropFileTest, EveryCombinationOfBlocksComesBackByteForByte)
{
    ScratchDir dir;
    // Bit i of mask selects block i. The rounds share one file name, so a shorter file must fully
    // replace a longer one: mask 1 writes 34 bytes and mask 2 only 26.
    for (int mask = 0; mask < 8; ++mask) {
        DmaClient client;
        setFileName(client, 0x176, dir.path("doc.prop"));
        // The TMBINFO block carries 6 data bytes: as long as an NDEV001 header.
        Bytes blocks[3] = {ndev(10), tmb(6), dfax(2)};
        // A block is left out by giving size 0; its pointer stays set.
        DmaDocPropBuffers out = {blocks[0].data(), mask & 1 ? DWORD(blocks[0].size()) : 0, blocks[1].data(),
                                 mask & 2 ? DWORD(blocks[1].size()) : 0, blocks[2].data(),
                                 mask & 4 ? DWORD(blocks[2].size()) : 0};
        ASSERT_EQ(DMA_ExtractDocProp(client.get(), &out), 1) << mask;
        Buffers back;
        ASSERT_EQ(DMA_ReplaceDocProp(client.get(), &back.record), 1) << mask;
        const Bytes* targets[3] = {&back.one, &back.two, &back.three};
        for (int i = 0; i < 3; ++i) {
            if (mask & (1 << i))
                EXPECT_TRUE(std::equal(blocks[i].begin(), blocks[i].end(), targets[i]->begin())) << mask << i;
            else
                EXPECT_EQ((*targets[i])[0], 0xEE) << mask << i;
        }
    }
}

TEST(DocPropFileTest, EmptyNamesWriteNothingAndFailuresAreReported)
{
    ScratchDir dir;
    DmaClient client;
    Bytes a = ndev(2), b = tmb(2), c = dfax(0);
    DmaDocPropBuffers buffers = {a.data(), DWORD(a.size()), b.data(), DWORD(b.size()), c.data(), DWORD(c.size())};
    // No file name is set on this client yet, and the calls answer 1 all the same.
    EXPECT_EQ(DMA_ExtractDocProp(client.get(), &buffers), 1);
    EXPECT_EQ(DMA_ReplaceDocProp(client.get(), &buffers), 1);
    EXPECT_EQ(DMA_ExtractOneTime(client.get(), &buffers), 1);
    EXPECT_TRUE(dir.names().empty());

    DmaDocPropBuffers noFirst = buffers;
    noFirst.buffer1 = nullptr;
    // Names are still empty here, so -10 shows that the arguments are checked before an empty name
    // ends the call with 1.
    EXPECT_EQ(DMA_ExtractDocProp(client.get(), &noFirst), -10);
    EXPECT_EQ(DMA_ExtractDocProp(nullptr, &buffers), -10);
    EXPECT_EQ(DMA_ReplaceDocProp(client.get(), nullptr), -10);
    DmaDocPropBuffers noThird = buffers;
    noThird.buffer3 = nullptr;
    EXPECT_EQ(DMA_ExtractOneTime(client.get(), &noThird), -10);

    // The directory "missing" does not exist, so the file can be neither created nor opened.
    // Property 0x176 names the file for both DocProp calls, 0x177 the one-time file, which has its
    // own error code.
    setFileName(client, 0x176, dir.path("missing/doc.prop"));
    EXPECT_EQ(DMA_ExtractDocProp(client.get(), &buffers), -13);
    EXPECT_EQ(DMA_ReplaceDocProp(client.get(), &buffers), -13);
    setFileName(client, 0x177, dir.path("missing/once.prop"));
    EXPECT_EQ(DMA_ExtractOneTime(client.get(), &buffers), -17);

    // The one-time file holds buffer 3 alone; with size 0 it is created empty.
    setFileName(client, 0x177, dir.path("once.prop"));
    ASSERT_EQ(DMA_ExtractOneTime(client.get(), &buffers), 1);
    EXPECT_EQ(readFile(dir.path("once.prop")), c);
    // Written over the 1442 bytes from the call before, so the old content has to be dropped.
    buffers.size3 = 0;
    ASSERT_EQ(DMA_ExtractOneTime(client.get(), &buffers), 1);
    EXPECT_TRUE(readFile(dir.path("once.prop")).empty());

    // A file that is no block sequence leaves the buffers alone.
    setFileName(client, 0x176, dir.path("bad.prop"));
    {
        // The inner scope closes the stream, so the bytes are on disk before DMA_ReplaceDocProp
        // reads them.
        std::ofstream bad(dir.path("bad.prop"), std::ios::binary);
        // 40 bytes are enough to hold a tag, so this is refused, unlike the 19-byte image in the
        // split test.
        bad << std::string(40, 'z');
    }
    Buffers back;
    EXPECT_EQ(DMA_ReplaceDocProp(client.get(), &back.record), -16);
    EXPECT_EQ(back.one, Bytes(4000, 0xEE));
}

}  // namespace
