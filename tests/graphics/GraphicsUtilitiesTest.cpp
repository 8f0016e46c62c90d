// The graphics library's small model-file, text and DEVMODE utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CodePage.h"
#include "DMA_ItemTable.h"
#include "DddModels.h"
#include "util_Graphics.h"

namespace {

// Everything but the kind is zero, so a test sets just the fields it reads back.
DddRecord recordOf(WORD kind)
{
    DddRecord record{};
    record.kind = kind;
    return record;
}

}

// The version-512 fields are read only while the model opened last has that data format.
TEST(GraphicsUtilitiesTest, ModelRecordFieldsByKindAndDataFormat)
{
    ASSERT_TRUE(DddModels::get().ok());
    DddRecord limits = recordOf(5);
    limits.limits.value = 0x1234;
    limits.limits.byte512 = 0x5A;
    DddRecord paper = recordOf(10);
    paper.paper.value1 = 77;
    paper.paper.idD = 9;
    paper.paper.pairs[6] = {100, 200};
    paper.paper.pairs[7] = {300, 400};
    DddRecord font = recordOf(11);
    font.font.dataBytes = 4096;
    // Kind 6, filled through the same limits member as kind 5, to show which getters accept both.
    DddRecord other = recordOf(6);
    other.limits.byte512 = 0x33;

    WORD value = 0;
    EXPECT_EQ(ddd_GetKind5Value(&limits, &value), 0);
    EXPECT_EQ(value, 0x1234);
    // The 16-bit value is given for kind 5 alone; a kind 6 record and a null one both return 1.
    EXPECT_EQ(ddd_GetKind5Value(&other, &value), 1);
    EXPECT_EQ(ddd_GetKind5Value(nullptr, &value), 1);
    EXPECT_EQ(ddd_GetKind10Value(&paper), 77);
    EXPECT_EQ(ddd_GetKind10Value(&limits), 0);
    EXPECT_EQ(ddd_GetKind11Size(&font), 4096u);
    EXPECT_EQ(ddd_GetKind11Size(&paper), 0u);

    BYTE byte = 0;
    WORD idD = 0;
    const DddPair* a = nullptr;
    const DddPair* b = nullptr;
    {
        // The scope ends this model before the next opens. Both records have the right kind, so
        // the refusals come from the data format.
        OpenPair old("old.ddd"); // data format 256
        ASSERT_EQ(old.status, kDddOk);
        EXPECT_EQ(ddd_GetKind5Byte(&limits, &byte), 1);
        EXPECT_EQ(ddd_GetKind10Fields(&paper, &idD, &a, &b), 1);
    }
    OpenPair full("full.ddd"); // data format 5632
    ASSERT_EQ(full.status, kDddOk);
    EXPECT_EQ(ddd_GetKind5Byte(&limits, &byte), 0);
    EXPECT_EQ(byte, 0x5A);
    // Unlike the 16-bit value, this byte is also read from a kind 6 record.
    EXPECT_EQ(ddd_GetKind5Byte(&other, &byte), 0);
    EXPECT_EQ(byte, 0x33);
    EXPECT_EQ(ddd_GetKind5Byte(&paper, &byte), 1);
    EXPECT_EQ(ddd_GetKind10Fields(&paper, &idD, &a, &b), 0);
    EXPECT_EQ(idD, 9);
    // The pairs come back as pointers into the record itself, so they last only as long as it
    // does.
    EXPECT_EQ(a, &paper.paper.pairs[6]);
    EXPECT_EQ(b, &paper.paper.pairs[7]);
    EXPECT_EQ(ddd_GetKind10Fields(&limits, &idD, &a, &b), 1);
}

TEST(GraphicsUtilitiesTest, WideCopiesArePaddedAndCutWithinTheirBuffer)
{
    WCHAR out[6];
    // The non-zero fill makes the padding visible: zeros after "ab" must have been written by the
    // call.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(util_WcsCopyPad(out, u"ab", 6), 2);
    EXPECT_EQ(std::u16string(out, 6), std::u16string(u"ab\0\0\0\0", 6));
    // The terminator takes one of the six places, leaving five characters, and the result doesn't
    // count it.
    EXPECT_EQ(util_WcsCopyPad(out, u"abcdefgh", 6), 5);
    EXPECT_EQ(std::u16string(out, 6), std::u16string(u"abcde\0", 6));
    // A zero size writes nothing, so the 'a' of the previous copy is still there.
    EXPECT_EQ(util_WcsCopyPad(out, u"x", 0), 0);
    EXPECT_EQ(out[0], u'a');

    // "café" in 1252: four characters, 10 bytes with the terminator.
    const char cafe[] = "caf\xE9";
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(util_AnsiToWideBytes(cafe, out, 12), 10);
    EXPECT_EQ(std::u16string(out), u"caf\u00E9");
    // The size is in bytes: 7 holds three whole 16-bit units, so "ca" and its terminator make 6. A
    // single byte holds none and gives 0.
    EXPECT_EQ(util_AnsiToWideBytes(cafe, out, 7), 6); // three characters fit with the terminator
    EXPECT_EQ(std::u16string(out), u"ca");
    EXPECT_EQ(util_AnsiToWideBytes(cafe, out, 1), 0);
    // Here the size and result are in characters and the result leaves out the terminator. Zero
    // means no limit, so the buffer must be large enough; 3 leaves room for two characters.
    EXPECT_EQ(util_AnsiToWideN(cafe, out, 0), 4);
    EXPECT_EQ(std::u16string(out), u"caf\u00E9");
    EXPECT_EQ(util_AnsiToWideN(cafe, out, 3), 2);
    EXPECT_EQ(std::u16string(out), u"ca");
}

TEST(GraphicsUtilitiesTest, TheExtensionBlockAloneIsCopied)
{
    std::vector<BYTE> source(DDM_DEVMODE_SIZE), target(DDM_DEVMODE_SIZE, 0xEE);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = BYTE(i * 7);
    EXPECT_EQ(util_CopyDevmodeExtension(source.data(), target.data()), 1);
    // Bytes below 1576 keep the target's 0xEE; from 1576 to the end they match the source, whose
    // pattern varies with the index so a shifted copy would show.
    for (size_t i = 0; i < source.size(); ++i)
        ASSERT_EQ(target[i], i < 1576 ? 0xEE : source[i]) << i;
    EXPECT_EQ(util_CopyDevmodeExtension(nullptr, target.data()), 0);
}
