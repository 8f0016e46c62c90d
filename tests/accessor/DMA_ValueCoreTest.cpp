// Reading and writing settings by id through the value core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DMA_ValueCore.h"

namespace {

class ValueCoreTest : public ::testing::Test {
protected:
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE, 0);
    std::vector<BYTE> printer = std::vector<BYTE>(DDM_PRINTERDATA_SIZE, 0);

    BYTE* dm() { return devmode.data(); }
    BYTE* pd() { return printer.data(); }

    WORD setWord(WORD id, WORD value) { return dma_SetValue(id, dm(), pd(), DDM_TYPE_WORD, 2, &value); }
    WORD setShort(WORD id, SHORT value) { return dma_SetValue(id, dm(), pd(), DDM_TYPE_SHORT, 2, &value); }
    WORD setDword(WORD id, DWORD value, WORD type = DDM_TYPE_DWORD)
    {
        return dma_SetValue(id, dm(), pd(), type, 4, &value);
    }
    WORD setText(WORD id, const std::u16string& text, LONG size)
    {
        const char16_t* p = text.c_str();
        return dma_SetValue(id, dm(), pd(), DDM_TYPE_STRING, size, &p);
    }

    struct Read {
        WORD status = 0xFFFF;
        WORD type = 0;
        DWORD size = 0;
        ULONGLONG value = 0;
        WORD area = 0xFFFF;
    };
    Read get(WORD id)
    {
        Read r;
        BYTE slot[8];
        std::memset(slot, 0xEE, sizeof slot);  // the core must clear what it reports
        r.status = dma_GetValue(id, dm(), pd(), &r.type, &r.size, slot, &r.area);
        // Texts and fonts travel as their 8-byte offset, whatever length is reported.
        bool offset = r.type == DDM_TYPE_STRING || r.type == DDM_TYPE_LOGFONT;
        if (r.status == DMA_OK && (offset || r.size <= 8))
            std::memcpy(&r.value, slot, offset ? 8 : r.size);
        return r;
    }
    DWORD dwordAt(size_t offset) const
    {
        DWORD v;
        std::memcpy(&v, devmode.data() + offset, 4);
        return v;
    }
    WORD wordAt(const std::vector<BYTE>& buffer, size_t offset) const
    {
        WORD v;
        std::memcpy(&v, buffer.data() + offset, 2);
        return v;
    }
};

}  // namespace

TEST_F(ValueCoreTest, IdsOutsideEveryRangeOrWithoutRowAreRefused)
{
    EXPECT_EQ(get(0x0200).status, DMA_NO_RANGE);
    EXPECT_EQ(get(0x0000).status, DMA_NO_RANGE);
    EXPECT_EQ(get(0x9029).status, DMA_NO_RANGE);
    EXPECT_EQ(get(0x0121).status, DMA_FAILED);
    EXPECT_EQ(get(0x1402).status, DMA_FAILED);
    EXPECT_EQ(setWord(0x0200, 1), DMA_NO_RANGE);
    EXPECT_EQ(setWord(0x0121, 1), DMA_FAILED);
    EXPECT_EQ(devmode, std::vector<BYTE>(DDM_DEVMODE_SIZE, 0));
}

TEST_F(ValueCoreTest, AMissingBufferFailsOnlyTheItemsOfItsArea)
{
    devmode[78] = 9;  // dmPaperSize
    WORD type = 0;
    DWORD size = 0;
    BYTE slot[8] = {};
    EXPECT_EQ(dma_GetValue(8, dm(), nullptr, &type, &size, slot, nullptr), DMA_OK);
    EXPECT_EQ(slot[0], 9);
    EXPECT_EQ(dma_GetValue(0x1401, dm(), nullptr, &type, &size, slot, nullptr), DMA_FAILED);
    EXPECT_EQ(dma_GetValue(0x701, nullptr, pd(), &type, &size, slot, nullptr), DMA_FAILED);
    EXPECT_EQ(dma_GetValue(8, nullptr, pd(), &type, &size, slot, nullptr), DMA_FAILED);
    WORD v = 1;
    EXPECT_EQ(dma_SetValue(0x1407, dm(), nullptr, DDM_TYPE_WORD, 2, &v), DMA_FAILED);
    EXPECT_EQ(dma_SetValue(0x1407, nullptr, pd(), DDM_TYPE_WORD, 2, &v), DMA_OK);
}

TEST_F(ValueCoreTest, MissingOutOrValuePointersFail)
{
    WORD type = 0;
    DWORD size = 0;
    BYTE slot[8] = {};
    EXPECT_EQ(dma_GetValue(8, dm(), pd(), nullptr, &size, slot, nullptr), DMA_FAILED);
    EXPECT_EQ(dma_GetValue(8, dm(), pd(), &type, nullptr, slot, nullptr), DMA_FAILED);
    EXPECT_EQ(dma_GetValue(8, dm(), pd(), &type, &size, nullptr, nullptr), DMA_FAILED);
    EXPECT_EQ(dma_SetValue(8, dm(), pd(), DDM_TYPE_SHORT, 2, nullptr), DMA_FAILED);
    const char16_t* none = nullptr;
    EXPECT_EQ(dma_SetValue(1, dm(), pd(), DDM_TYPE_STRING, 64, &none), DMA_FAILED);
    const BYTE* noFont = nullptr;
    EXPECT_EQ(dma_SetValue(304, dm(), pd(), DDM_TYPE_LOGFONT, 92, &noFont), DMA_FAILED);
}

TEST_F(ValueCoreTest, EveryNumberItemWritesOnlyItsOwnBytesAndReadsBack)
{
    // Walk the whole table: each plain number item gets a value, which must land at its
    // address in its area's buffer, change nothing else and read back the same.
    for (int r = 0; g_ddmRanges[r].items != nullptr; ++r)
        for (const DdmItem* it = g_ddmRanges[r].items; it->id != 0; ++it) {
            WORD id = it->id;
            DWORD mask = 0;
            bool special = id == 14 || (id >= 392 && id <= 403) || dma_GetFlagMask(id, &mask) ||
                           id == 311 || id == 364 || id == 267 || id == 320 || id == 341;
            if (special || it->type == DDM_TYPE_STRING || it->type == DDM_TYPE_LOGFONT)
                continue;
            std::fill(devmode.begin(), devmode.end(), 0x5A);
            std::fill(printer.begin(), printer.end(), 0x5A);
            DWORD size = 0;
            ASSERT_EQ(dma_GetTypeSize(id, it->type, &size), 1);
            const BYTE value[4] = {0x11, 0x22, 0x33, 0x44};
            ASSERT_EQ(dma_SetValue(id, dm(), pd(), it->type, LONG(size), value), DMA_OK) << id;
            std::vector<BYTE>& buffer = g_ddmRanges[r].area == DDM_AREA_PRINTER ? printer : devmode;
            size_t base = g_ddmRanges[r].area == DDM_AREA_EXTENSION ? DDM_EXTENSION_BASE : 0;
            for (size_t b = 0; b < buffer.size(); ++b) {
                size_t at = b - base - it->offset;
                BYTE expected = b >= base + it->offset && at < size ? value[at] : 0x5A;
                ASSERT_EQ(buffer[b], expected) << "id " << id << " byte " << b;
            }
            Read back = get(id);
            ASSERT_EQ(back.status, DMA_OK) << id;
            EXPECT_EQ(back.area, g_ddmRanges[r].area) << id;
            ULONGLONG expected = 0;
            std::memcpy(&expected, value, size);
            EXPECT_EQ(back.value, expected) << id;
        }
}

TEST_F(ValueCoreTest, ByteItemsTravelAsWordsThroughTheirAlternativeType)
{
    // 267 is a byte that callers exchange as an unsigned 16-bit value.
    WORD v = 0x0105;
    EXPECT_EQ(dma_SetValue(267, dm(), pd(), DDM_TYPE_WORD, 1, &v), DMA_BAD_SIZE);
    EXPECT_EQ(dma_SetValue(267, dm(), pd(), DDM_TYPE_SHORT, 2, &v), DMA_BAD_TYPE);
    EXPECT_EQ(dma_SetValue(267, dm(), pd(), DDM_TYPE_DWORD, 4, &v), DMA_BAD_TYPE);
    EXPECT_EQ(devmode[308], 0);
    v = 5;
    EXPECT_EQ(dma_SetValue(267, dm(), pd(), DDM_TYPE_WORD, 2, &v), DMA_OK);
    EXPECT_EQ(devmode[308], 5);
    EXPECT_EQ(devmode[309], 0);
    Read r = get(267);
    EXPECT_EQ(r.type, DDM_TYPE_WORD);
    EXPECT_EQ(r.size, 2u);
    EXPECT_EQ(r.value, 5u);  // zero-extended over the slot's second byte
    BYTE b = 6;
    EXPECT_EQ(dma_SetValue(267, dm(), pd(), DDM_TYPE_BYTE, 1, &b), DMA_OK);
    EXPECT_EQ(devmode[308], 6);
}

TEST_F(ValueCoreTest, PageOrderSetsItsCodeOrLeavesItWhenThereIsNone)
{
    devmode[686] = 0x77;  // item 325
    EXPECT_EQ(setWord(267, 2), DMA_OK);
    EXPECT_EQ(devmode[686], 4);
    EXPECT_EQ(setWord(267, 9), DMA_FAILED);
    EXPECT_EQ(devmode[308], 9);
    EXPECT_EQ(devmode[686], 4);
    EXPECT_EQ(setWord(267, 0x0102), DMA_FAILED);  // the low 16 bits decide, not the stored byte
    EXPECT_EQ(devmode[308], 2);
    EXPECT_EQ(devmode[686], 4);
}

TEST_F(ValueCoreTest, PositionsDeriveTheirCodesFromOrientationAndLayout)
{
    struct Case {
        WORD id;
        SHORT orientation;
        WORD layout;
        WORD value;
        WORD status;
        WORD code;  // expected in 326 (for 320) or 344 (for 341); 0xBEEF = left alone
    };
    const Case cases[] = {
        {320, 1, 4, 3, DMA_OK, 0x0101},       // same layout: row 1
        {320, 2, 4, 3, DMA_OK, 0x0303},       // cross layout: row 3
        {320, 1, 3, 3, DMA_FAILED, 0xBEEF},   // 3 is no layout of either kind
        {320, 3, 4, 3, DMA_FAILED, 0xBEEF},   // no orientation of either kind
        {320, 3, 3, 9, DMA_OK, 0x0606},       // row 9 needs no layout
        {320, 1, 1, 12, DMA_FAILED, 0xBEEF},  // no row holds 12
        {341, 1, 2, 3, DMA_OK, 0x0101},       // 3 is row 2, cross layout gives row 1
        {341, 2, 2, 0xFFFF, DMA_OK, 0xFFFF},
        {341, 1, 1, 6, DMA_FAILED, 0xBEEF},
    };
    for (const Case& c : cases) {
        std::fill(devmode.begin(), devmode.end(), 0);
        const size_t codeAt = c.id == 320 ? 688 : 794;
        const size_t valueAt = c.id == 320 ? 680 : 790;
        WORD old = 0xBEEF;
        std::memcpy(dm() + codeAt, &old, 2);
        ASSERT_EQ(setShort(7, c.orientation), DMA_OK);
        ASSERT_EQ(setWord(295, c.layout), DMA_OK);
        EXPECT_EQ(setWord(c.id, c.value), c.status) << c.id << " " << c.value;
        EXPECT_EQ(devmode[valueAt], BYTE(c.value)) << "the value itself stays written";
        EXPECT_EQ(wordAt(devmode, codeAt), c.code) << c.id << " " << c.value;
    }
}

TEST_F(ValueCoreTest, PrintQualityAndYResolutionTravelAsOneValue)
{
    EXPECT_EQ(setDword(14, 600u * 65536u + 400u), DMA_OK);
    EXPECT_EQ(wordAt(devmode, 90), 600);
    EXPECT_EQ(wordAt(devmode, 96), 400);
    EXPECT_EQ(wordAt(devmode, 92), 0);  // dmColor in between is left alone
    EXPECT_EQ(get(14).value, 600u * 65536u + 400u);
    EXPECT_EQ(get(20).value, 600u);
    EXPECT_EQ(get(21).value, 400u);
    // Both halves count as signed: -3 quality (DMPAPER draft) with y 300.
    ASSERT_EQ(setShort(20, -3), DMA_OK);
    ASSERT_EQ(setShort(21, 300), DMA_OK);
    EXPECT_EQ(LONG(get(14).value), -3 * 65536 + 300);
    EXPECT_EQ(setShort(21, -1), DMA_OK);
    EXPECT_EQ(LONG(get(14).value), -3 * 65536 - 1);
}

TEST_F(ValueCoreTest, ColourBytesReplaceOnlyTheirLane)
{
    const DWORD before = 0xA1B2C3D4;
    std::memcpy(dm() + 356, &before, 4);
    EXPECT_EQ(setDword(393, 0x1234), DMA_OK);
    EXPECT_EQ(dwordAt(356), 0xA1B212D4u);
    EXPECT_EQ(get(393).value, 0x1200u);
    EXPECT_EQ(get(392).value, 0xD4u);
    EXPECT_EQ(get(394).value, 0xB20000u);
    EXPECT_EQ(setDword(403, 0xFFFFFFFF), DMA_OK);  // blue of the fourth word
    EXPECT_EQ(dwordAt(368), 0x00FF0000u);
    EXPECT_EQ(dwordAt(356), 0xA1B212D4u);
}

// Mend: a flag is set when any byte of its value is (256 used to clear it, as only the first
// byte was read); the bytes read are those of the size given, at most four, at least one.
TEST_F(ValueCoreTest, FlagsAreSetByAnyByteOfTheirValue)
{
    const struct {
        DWORD value;
        LONG size;
        bool set;
    } cases[] = {
        {0, 4, false},       {1, 4, true},        {256, 4, true},  {0x10000, 4, true}, {0x1000000, 4, true},
        {0x10000, 2, false}, {256, 2, true},      {256, 1, false}, {1, 0, true},       {0x10000, 7, true},
    };
    for (const auto& c : cases) {
        BYTE value[8] = {};
        std::memcpy(value, &c.value, 4);
        devmode[288] = c.set ? 0 : 1; // bit 0 of word 288 is flag 0x501
        EXPECT_EQ(dma_SetValue(0x501, dm(), pd(), DDM_TYPE_BOOL, c.size, value), DMA_OK) << c.value;
        EXPECT_EQ(devmode[288], c.set ? 1 : 0) << c.value << " of size " << c.size;
        EXPECT_EQ(get(0x501).value, c.set ? 1u : 0u) << c.value;
    }
    const BYTE one[8] = {1};
    EXPECT_EQ(dma_SetValue(0x520, dm(), pd(), DDM_TYPE_BOOL, 7, one), DMA_OK);
    EXPECT_EQ(devmode[291], 0x80);
    Read r = get(0x520);
    EXPECT_EQ(r.type, DDM_TYPE_BOOL);
    EXPECT_EQ(r.size, 4u);
    EXPECT_EQ(r.value, 1u);
    // Printer-wide flags of the second word at 4444.
    EXPECT_EQ(dma_SetValue(0x1023, dm(), pd(), DDM_TYPE_BOOL, 4, one), DMA_OK);
    EXPECT_EQ(printer[4444], 0x04);
    // A flag with an alternative type checks the size of that type.
    EXPECT_EQ(dma_SetValue(0x510, dm(), pd(), DDM_TYPE_BYTE, 4, one), DMA_BAD_SIZE);
    EXPECT_EQ(dma_SetValue(0x510, dm(), pd(), DDM_TYPE_BYTE, 1, one), DMA_OK);
    EXPECT_EQ(get(0x510).type, DDM_TYPE_BYTE);
    EXPECT_EQ(get(0x510).size, 1u);
    EXPECT_EQ(get(0x510).value, 1u);
}

TEST_F(ValueCoreTest, TheInvertedFlagIsSetWhenTheSettingIsOff)
{
    const DWORD on = 1, off = 2;  // only bit 0 of the first byte counts
    EXPECT_EQ(dma_SetValue(0x504, dm(), pd(), DDM_TYPE_DWORD, 4, &on), DMA_OK);
    EXPECT_EQ(devmode[288] & 0x08, 0);
    EXPECT_EQ(get(0x504).value, 1u);
    EXPECT_EQ(get(0x504).type, DDM_TYPE_DWORD);
    EXPECT_EQ(dma_SetValue(0x504, dm(), pd(), DDM_TYPE_DWORD, 4, &off), DMA_OK);
    EXPECT_EQ(devmode[288] & 0x08, 0x08);
    EXPECT_EQ(get(0x504).value, 0u);
}

TEST_F(ValueCoreTest, EscapementPairsWriteBothFieldsAndReadOnlyWhenEqual)
{
    EXPECT_EQ(setDword(311, 900, DDM_TYPE_FONTFIELD), DMA_OK);
    EXPECT_EQ(dwordAt(596), 900u);
    EXPECT_EQ(dwordAt(600), 900u);
    EXPECT_EQ(get(311).value, 900u);
    EXPECT_EQ(setDword(309, 450, DDM_TYPE_FONTFIELD), DMA_OK);
    EXPECT_EQ(dwordAt(596), 450u);
    EXPECT_EQ(dwordAt(600), 900u);
    EXPECT_EQ(get(311).status, DMA_FAILED);
    EXPECT_EQ(setDword(310, 450, DDM_TYPE_FONTFIELD), DMA_OK);
    EXPECT_EQ(get(311).value, 450u);
    // The stamp font's pair; 362 has no mirror.
    EXPECT_EQ(setDword(364, 2700, DDM_TYPE_FONTFIELD), DMA_OK);
    EXPECT_EQ(dwordAt(824), 2700u);
    EXPECT_EQ(dwordAt(828), 2700u);
    EXPECT_EQ(setDword(362, 1, DDM_TYPE_FONTFIELD), DMA_OK);
    EXPECT_EQ(dwordAt(828), 2700u);
}

TEST_F(ValueCoreTest, TextsMustFitCapacityAndTheGivenSize)
{
    // Item 297: capacity 66 bytes at 382.
    const std::u16string fits(32, u'x');
    std::fill(devmode.begin() + 382, devmode.begin() + 448, 0x5A);
    EXPECT_EQ(setText(297, fits, 64), DMA_TOO_LONG);
    EXPECT_EQ(setText(297, fits, 68), DMA_TOO_LONG);
    EXPECT_EQ(setText(297, fits + u"y", 66), DMA_TOO_LONG);
    EXPECT_EQ(setText(297, std::u16string(200, u'z'), 66), DMA_TOO_LONG);
    EXPECT_EQ(devmode[382], 0x5A);
    EXPECT_EQ(setText(297, fits, 66), DMA_OK);
    EXPECT_EQ(wordAt(devmode, 382), u'x');
    EXPECT_EQ(wordAt(devmode, 446), 0);
    EXPECT_EQ(setText(297, fits, -1), DMA_TOO_LONG);
    EXPECT_EQ(setText(297, u"ab", 6), DMA_OK);
    EXPECT_EQ(setText(297, u"ab", 5), DMA_TOO_LONG);
}

// Mend: a shorter text clears its field behind the terminator, so no tail of the earlier text
// stays in the stored DEVMODE or PrinterData; nothing outside the field changes.
TEST_F(ValueCoreTest, ATextClearsItsFieldBehindTheTerminator)
{
    std::fill(devmode.begin(), devmode.end(), 0x5A);
    EXPECT_EQ(setText(259, std::u16string(31, u'L'), 64), DMA_OK); // capacity 64 at 224
    EXPECT_EQ(setText(259, u"Model", 64), DMA_OK);
    const char16_t expected[] = u"Model";
    EXPECT_EQ(std::memcmp(dm() + 224, expected, 12), 0);
    for (size_t b = 236; b < 288; ++b)
        ASSERT_EQ(devmode[b], 0) << b;
    EXPECT_EQ(devmode[223], 0x5A);
    EXPECT_EQ(devmode[288], 0x5A);
    // The odd capacity 49 of item 329 is cleared to its last byte; a printer-wide text alike.
    EXPECT_EQ(setText(329, u"ab", 49), DMA_OK);
    for (size_t b = 693 + 6; b < 693 + 49; ++b)
        ASSERT_EQ(devmode[b], 0) << b;
    EXPECT_EQ(devmode[693 + 49], 0x5A);
    std::fill(printer.begin(), printer.end(), 0x5A);
    EXPECT_EQ(setText(0x1401, u"P", 66), DMA_OK); // capacity 66 at 18
    for (size_t b = 18 + 4; b < 18 + 66; ++b)
        ASSERT_EQ(printer[b], 0) << b;
    EXPECT_EQ(printer[18 + 66], 0x5A);
}

TEST_F(ValueCoreTest, TextReadsGiveOffsetAreaAndLengthWithTerminator)
{
    ASSERT_EQ(setText(259, u"Model", 64), DMA_OK);
    Read r = get(259);
    EXPECT_EQ(r.status, DMA_OK);
    EXPECT_EQ(r.type, DDM_TYPE_STRING);
    EXPECT_EQ(r.value, 224u);
    EXPECT_EQ(r.area, DDM_AREA_DEVMODE);
    EXPECT_EQ(r.size, 12u);
    // An extension-block text: the offset counts from the block, the area says so.
    ASSERT_EQ(setText(0x71B, u"Fax", 82), DMA_OK);
    EXPECT_EQ(wordAt(devmode, 1576 + 1342), u'F');
    r = get(0x71B);
    EXPECT_EQ(r.value, 1342u);
    EXPECT_EQ(r.area, DDM_AREA_EXTENSION);
    EXPECT_EQ(r.size, 8u);
    ASSERT_EQ(setText(0x1401, u"", 66), DMA_OK);
    r = get(0x1401);
    EXPECT_EQ(r.value, 18u);
    EXPECT_EQ(r.area, DDM_AREA_PRINTER);
    EXPECT_EQ(r.size, 2u);
}

TEST_F(ValueCoreTest, AnUnterminatedStoredTextReportsItsFieldsWholeCharacters)
{
    std::fill(devmode.begin() + 224, devmode.begin() + 288, 'a');
    EXPECT_EQ(get(259).size, 64u);
    // Item 329 has the odd capacity 49: 24 whole characters.
    std::fill(devmode.begin() + 693, devmode.begin() + 742, 'a');
    EXPECT_EQ(get(329).size, 48u);
    devmode[693 + 46] = 0;
    devmode[693 + 47] = 0;
    EXPECT_EQ(get(329).size, 48u);
    // 24 characters and a terminator need 50 bytes: more than item 329 holds.
    const std::u16string text(24, u'q');
    EXPECT_EQ(setText(329, text, 49), DMA_TOO_LONG);
    EXPECT_EQ(setText(329, text.substr(1), 49), DMA_OK);
}

TEST_F(ValueCoreTest, LogfontsMoveWholeAndRespectTheirCapacity)
{
    BYTE font[92];
    for (int i = 0; i < 92; ++i)
        font[i] = BYTE(i + 1);
    const BYTE* p = font;
    // Mend: a record smaller than a LOGFONTW is refused before any of it is read (each is
    // given from a buffer of exactly its size, which ASan would see read past).
    for (LONG size : {0, 28, 91}) {
        std::unique_ptr<BYTE[]> shorter(new BYTE[size_t(size)]); // not null even when empty
        std::fill_n(shorter.get(), size, BYTE(0xAB));
        const BYTE* q = shorter.get();
        EXPECT_EQ(dma_SetValue(304, dm(), pd(), DDM_TYPE_LOGFONT, size, &q), DMA_BAD_SIZE) << size;
        EXPECT_EQ(std::count(devmode.begin(), devmode.end(), 0), long(devmode.size())) << size;
    }
    std::vector<BYTE> exact(font, font + 92);
    const BYTE* e = exact.data();
    EXPECT_EQ(dma_SetValue(304, dm(), pd(), DDM_TYPE_LOGFONT, 92, &e), DMA_OK);
    EXPECT_EQ(std::memcmp(dm() + 588, font, 92), 0);
    std::fill(devmode.begin() + 588, devmode.begin() + 680, 0);
    EXPECT_EQ(dma_SetValue(304, dm(), pd(), DDM_TYPE_LOGFONT, 93, &p), DMA_TOO_LONG);
    EXPECT_EQ(dma_SetValue(304, dm(), pd(), DDM_TYPE_WORD, 2, &p), DMA_BAD_TYPE);
    EXPECT_EQ(dma_SetValue(304, dm(), pd(), DDM_TYPE_LOGFONT, 92, &p), DMA_OK);
    EXPECT_EQ(std::memcmp(dm() + 588, font, 92), 0);
    EXPECT_EQ(devmode[587], 0);
    EXPECT_EQ(devmode[680], 0);
    Read r = get(304);
    EXPECT_EQ(r.type, DDM_TYPE_LOGFONT);
    EXPECT_EQ(r.size, 92u);
    EXPECT_EQ(r.value, 588u);
    DWORD height = 0;
    std::memcpy(&height, font, 4);
    EXPECT_EQ(get(306).value, height);
    EXPECT_EQ(get(308).value, font[20]);  // lfItalic
}

TEST_F(ValueCoreTest, SizesMustMatchTheGivenType)
{
    const DWORD v = 7;
    EXPECT_EQ(dma_SetValue(6, dm(), pd(), DDM_TYPE_DWORD, 2, &v), DMA_BAD_SIZE);
    EXPECT_EQ(dma_SetValue(6, dm(), pd(), DDM_TYPE_DWORD, 8, &v), DMA_BAD_SIZE);
    EXPECT_EQ(dma_SetValue(6, dm(), pd(), DDM_TYPE_LONG, 4, &v), DMA_BAD_TYPE);
    EXPECT_EQ(dma_SetValue(6, dm(), pd(), 7, 4, &v), DMA_BAD_TYPE);
    EXPECT_EQ(dma_SetValue(6, dm(), pd(), DDM_TYPE_DWORD, 4, &v), DMA_OK);
    EXPECT_EQ(dwordAt(72), 7u);
}

TEST_F(ValueCoreTest, TextsCopyFromOneItemsFieldToAnother)
{
    // Item 329 sits at the odd offset 693; its text is handed on as a pointer into the buffer.
    ASSERT_EQ(setText(329, u"odd place", 49), DMA_OK);
    Read r = get(329);
    ASSERT_EQ(r.status, DMA_OK);
    const BYTE* text = dm() + r.value;
    EXPECT_EQ(dma_SetValue(259, dm(), pd(), DDM_TYPE_STRING, LONG(r.size), &text), DMA_OK);
    EXPECT_EQ(std::memcmp(dm() + 224, dm() + 693, 20), 0);
    EXPECT_EQ(get(259).size, 20u);
}
