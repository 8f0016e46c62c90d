// The value layer over the value core: pointers into the buffers, the ids answered locally,
// typed conversions and comparisons, effective values, reverse link codes, DEVMODE comparison,
// custom paper slots and the dmFields table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DMA_ItemTable.h"
#include "System.h"
#include "ddm_Value.h"

namespace {

// Both buffers start as zeros, so an item that was not set reads zero bytes. They are not resized,
// which keeps pointers into them valid as long as the object lives.
struct Buffers {
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printer = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
    BYTE* dm() { return devmode.data(); }
    BYTE* pd() { return printer.data(); }
    // ASSERT needs a function returning void, and a failure leaves this function but not the test
    // that called it.
    void set(WORD id, LONG value) { ASSERT_EQ(ddm_SetItemNumber(id, dm(), pd(), value), DMA_OK) << id; }
};

}

TEST(ValueLayerTest, TextsComeAsPointersIntoTheirArea)
{
    Buffers b;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    ASSERT_EQ(ddm_GetValue(259, b.dm(), b.pd(), &type, &size, &slot), DMA_OK);
    EXPECT_EQ(type, DDM_TYPE_STRING);
    // The slot receives an address inside the caller's buffer and not a copy, so writing through
    // it changes the DEVMODE.
    EXPECT_EQ(slot.pointer, b.dm() + 224);
    ASSERT_EQ(ddm_GetValue(1819, b.dm(), b.pd(), &type, &size, &slot), DMA_OK);
    EXPECT_EQ(slot.pointer, b.dm() + 1576 + 1342);

    // Answered without the core, even without buffers.
    ASSERT_EQ(ddm_GetValue(0x9029, nullptr, nullptr, &type, &size, &slot), DMA_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(slot.whole, 1u);
    ASSERT_EQ(ddm_GetValue(0x9031, nullptr, nullptr, &type, &size, &slot), DMA_OK);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(slot.whole, 4u);
    // The buffers may be null for this id, but the place for the type may not.
    EXPECT_EQ(ddm_GetValue(0x9029, nullptr, nullptr, nullptr, &size, &slot), DMA_FAILED);

    // The variable-argument setter takes the value itself.
    EXPECT_EQ(ddm_SetValueArg(b.dm(), b.pd(), 12, DDM_TYPE_SHORT, 2, 7), 0);
    EXPECT_EQ(ddm_GetTypedValue(b.dm(), b.pd(), 12, DDM_TYPE_SHORT), 7);
    // The size is in bytes and counts the terminator: four characters of two bytes.
    EXPECT_EQ(ddm_SetValueArg(b.dm(), b.pd(), 259, DDM_TYPE_STRING, 8, u"abc"), 0);
    ASSERT_EQ(ddm_GetValue(259, b.dm(), b.pd(), &type, &size, &slot), DMA_OK);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(slot.pointer)), u"abc");
    EXPECT_EQ(ddm_SetValueArg(nullptr, b.pd(), 12, DDM_TYPE_SHORT, 2, 7), -1);
    // A size that does not fit the expected type reads 0.
    EXPECT_EQ(ddm_GetTypedValue(b.dm(), b.pd(), 12, DDM_TYPE_LONG), 0);
}

TEST(ValueLayerTest, TypedConversionsAndComparisonsFollowTheStoredWidth)
{
    // Read as little endian, the same bytes give a different number for each width: 0xFE as a
    // byte, 0xFFFE as a word, which is -2 when signed, and 0x7FFFFFFE as four bytes.
    const BYTE bytes[8] = {0xFE, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    struct Case {
        WORD type;
        // A SHORT keeps its sign when widened, while a WORD and a BYTE are filled with zeros. A
        // LOGFONT has a size but no number, and the unknown type 7 has neither.
        LONG asInt;
        SHORT asShort;
        DWORD size;
    } cases[] = {
        {DDM_TYPE_BOOL, 0x7FFFFFFE, -2, 4}, {DDM_TYPE_SHORT, -2, -2, 2},  {DDM_TYPE_WORD, 0xFFFE, -2, 2},
        {DDM_TYPE_LONG, 0x7FFFFFFE, -2, 4}, {DDM_TYPE_BYTE, 0xFE, 0xFE, 1}, {DDM_TYPE_FONTFIELD, 0x7FFFFFFE, -2, 4},
        {DDM_TYPE_LOGFONT, 0, 0, 92},       {7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ddm_ValueAsInt(c.type, bytes), c.asInt) << c.type;
        EXPECT_EQ(ddm_ValueAsShort(c.type, bytes), c.asShort) << c.type;
        EXPECT_EQ(ddm_GetValueSize(bytes, c.type, 5), c.size) << c.type;
    }
    LPCWSTR text = u"abcd";
    // A string value is a pointer to its text, hence the address of text. A length of -1 has the
    // text measured, (4 + 1) * 2 = 10 bytes, while another length is returned as it is. The
    // fixed-size types above ignore the 5 they are given.
    EXPECT_EQ(ddm_GetValueSize(&text, DDM_TYPE_STRING, -1), 10u);
    EXPECT_EQ(ddm_GetValueSize(&text, DDM_TYPE_STRING, 64), 64u);

    DdmValueSlot slot;
    std::memset(&slot, 0xEE, sizeof slot);
    // 0x12345 is cut to the word 0x2345, stored low byte first.
    EXPECT_EQ(ddm_StoreValue(DDM_TYPE_WORD, &slot, 0x12345), 1);
    EXPECT_EQ(slot.bytes[0], 0x45);
    EXPECT_EQ(slot.bytes[1], 0x23);
    EXPECT_EQ(slot.bytes[2], 0); // the first four bytes are cleared
    EXPECT_EQ(slot.bytes[4], 0xEE);
    EXPECT_EQ(ddm_StoreValue(DDM_TYPE_LOGFONT, &slot, 1), 0);

    const int16_t minus = -1, one = 1;
    // Both calls see the same bits: 0xFFFF is -1 as a short and 65535 as a word, so the order
    // turns round.
    EXPECT_EQ(ddm_CompareShort(&minus, &one), -1);
    EXPECT_EQ(ddm_CompareWord(&minus, &one), 1);
    EXPECT_EQ(ddm_CompareText(u"ab", u"ab"), 0);
    EXPECT_EQ(ddm_CompareText(u"ab", u"a"), 1);
    // Characters compare as unsigned values; as a signed one, 0xFF01 would come before "a". A null
    // text has no order and gives 2, apart from the -1, 0 and 1 of real comparisons.
    EXPECT_EQ(ddm_CompareText(u"a", u"\xFF01"), -1);
    EXPECT_EQ(ddm_CompareText(nullptr, u"a"), 2);
}

TEST(ValueLayerTest, ItemsNotInForceReadTheirOffValue)
{
    Buffers b;
    for (WORD id = 273; id <= 277; ++id)
        b.set(id, 5);
    // With 293 at 3 the five items read 0, although each still stores 5. Setting 293 to 4 brings
    // the 5 back without storing it again.
    b.set(293, 3);
    for (WORD id = 273; id <= 277; ++id)
        EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), id), 0) << id;
    b.set(293, 4);
    for (WORD id = 273; id <= 277; ++id)
        EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), id), 5) << id;

    std::memset(b.dm() + 300, 0x11, 80); // whatever the colour items hold
    // Because of the fill, the zeros read for 392 to 400 come from 270 being 1 and not from an
    // empty buffer. Items 401 to 403 do not depend on it, and 392 reads its stored value again
    // once 270 is 2.
    b.set(270, 1);
    for (WORD id = 392; id <= 400; ++id)
        EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), id), 0) << id;
    for (WORD id = 401; id <= 403; ++id) {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot raw{};
        ASSERT_EQ(ddm_GetValue(id, b.dm(), b.pd(), &type, &size, &raw), DMA_OK);
        // Without this check the next line could pass by comparing 0 with 0.
        EXPECT_NE(ddm_ValueAsInt(type, &raw), 0) << id;
        EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), id), ddm_ValueAsInt(type, &raw)) << id;
    }
    EXPECT_EQ(ddm_GetItemAvailability(454, b.dm(), b.pd()), 1);
    EXPECT_EQ(ddm_GetItemAvailability(278, b.dm(), b.pd()), 2); // 270 is 1
    EXPECT_EQ(ddm_GetItemAvailability(278, nullptr, b.pd()), 3);
    b.set(270, 2);
    EXPECT_NE(ddm_GetEffectiveValue(b.dm(), b.pd(), 392), 0);

    b.set(346, 9);
    // Item 346 keeps its 9 throughout; it reads 0 while item 20 is 1200 and 9 again at 600.
    b.set(20, 1200);
    EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), 346), 0);
    b.set(20, 600);
    EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), 346), 9);
    b.set(336, 1);
    EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), 0x200D), 0x1010802);
    // An unknown id gives -1, which differs from the 0 of an item that is not in force.
    EXPECT_EQ(ddm_GetEffectiveValue(b.dm(), b.pd(), 0x7777), -1);
}

TEST(ValueLayerTest, ReverseLinkCodesFollowTheLayoutClass)
{
    struct Case {
        const char* what;
        int id; // 325: ddm_ConvertItem325To267
        // The first two members decide the layout class: {1, 1} and {2, 8} are "same", {1, 2} is
        // "cross", and {2, 3} and {9, 9} have none. The third is the code to convert.
        DmaLinkRecord record;
        // 0 means converted. On 1 the value is expected to be the 0 it was set to before the call.
        int result;
        WORD value;
    } cases[] = {
        {"code 2, portrait, 295 = 8: same", 325, {2, 8, 2}, 0, 8},
        {"code 2, portrait, 295 = 3: no class", 325, {2, 3, 2}, 1, 0},
        {"code 1, cross", 325, {1, 2, 1}, 0, 5},
        {"code 0 needs no class", 325, {9, 9, 0}, 0, 0},
        {"code 5", 325, {1, 1, 5}, 1, 0},
        {"341, code 0x0202, cross: row 4", 341, {1, 2, 0x0202}, 0, 1},
        {"320, code 0x0202, same: row 3", 320, {1, 1, 0x0202}, 0, 7},
        {"320, code 0x0606 needs no class", 320, {9, 9, 0x0606}, 0, 9},
        {"320, a code in no row", 320, {1, 1, 0x0909}, 1, 0},
        {"another id", 321, {1, 1, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        WORD value = 0;
        const int result = c.id == 325 ? ddm_ConvertItem325To267(&c.record, &value)
                                       : ddm_ConvertPositionCode(static_cast<WORD>(c.id), &c.record, &value);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
    // The reverse of the core's derivation for the values whose codes only they give.
    for (WORD v : {1, 3, 5, 7})
        for (WORD layout : {1, 2}) {
            // With 1 as the first member, layout 1 is the "same" class and layout 2 the "cross"
            // class, so each value makes the round trip in both.
            DmaLinkRecord record = {1, layout, v};
            WORD code = 0, back = 0;
            ASSERT_EQ(dma_DeriveLinkedValue(320, &record, &code), 0);
            // The derived code replaces the value in the same record, so the way back sees the
            // same layout as the way there.
            record.value = code;
            ASSERT_EQ(ddm_ConvertPositionCode(320, &record, &back), 0);
            EXPECT_EQ(back, v) << "value " << v << " layout " << layout;
        }
}

TEST(ValueLayerTest, DevmodesCompareOnTheirSettingsOnly)
{
    Buffers a, b;
    std::vector<BYTE> printer(DDM_PRINTERDATA_SIZE);
    EXPECT_EQ(ddm_CompareDevmodes(a.dm(), b.dm(), printer.data()), 1);
    struct Case {
        const char* what;
        WORD id;
        // Each case changes one item against an all-zero DEVMODE. A result of 1 means that the two
        // still count as equal, so that item is ignored.
        int result;
    } cases[] = {{"dmCopies", 12, 0}, {"dmDeviceName", 1, 1}, {"item 304", 304, 1}, {"item 300 without a stamp", 300, 1},
                 {"item 1820", 1820, 0}};
    for (const Case& c : cases) {
        Buffers x;
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot slot{};
        ASSERT_EQ(ddm_GetValue(c.id, x.dm(), x.pd(), &type, &size, &slot), DMA_OK);
        // These types come as a pointer into x's buffer, so changing one byte there changes the
        // item itself.
        if (type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
            static_cast<BYTE*>(slot.pointer)[0] = 'x';
        else
            x.set(c.id, 3);
        EXPECT_EQ(ddm_CompareDevmodes(a.dm(), x.dm(), printer.data()), c.result) << c.what;
    }
    // With a stamp name the optional items count.
    Buffers s, t;
    ddm_SetValueArg(s.dm(), s.pd(), 297, DDM_TYPE_STRING, 12, u"stamp");
    ddm_SetValueArg(t.dm(), t.pd(), 297, DDM_TYPE_STRING, 12, u"stamp");
    EXPECT_EQ(ddm_CompareDevmodes(s.dm(), t.dm(), printer.data()), 1);
    // Item 299 counts here because both sides have a stamp name in item 297.
    ddm_SetValueArg(t.dm(), t.pd(), 299, DDM_TYPE_STRING, 12, u"other");
    EXPECT_EQ(ddm_CompareDevmodes(s.dm(), t.dm(), printer.data()), 0);
    ddm_SetValueArg(t.dm(), t.pd(), 297, DDM_TYPE_STRING, 12, u"other");
    EXPECT_EQ(ddm_CompareDevmodes(s.dm(), t.dm(), printer.data()), 0);
}

TEST(ValueLayerTest, CustomPaperSlotsAndCodesMapBothWays)
{
    for (int slot = 0; slot < 20; ++slot) {
        const int code = ddm_CustomPaperCodeOfSlot(slot);
        EXPECT_EQ(ddm_IsCustomPaperCode(code), 1) << slot;
        EXPECT_EQ(ddm_CustomPaperSlotOfCode(code), slot);
    }
    EXPECT_EQ(ddm_CustomPaperCodeOfSlot(4), 266);
    // The codes are not one run: slot 4 is 266 and slot 5 is 287, so a slot cannot be found by a
    // single subtraction. 267 lies in the gap and belongs to no slot.
    EXPECT_EQ(ddm_CustomPaperCodeOfSlot(5), 287);
    EXPECT_EQ(ddm_CustomPaperCodeOfSlot(20), -1);
    // The two directions report failure differently, -1 for a bad slot and 0xFFFF for a code
    // without one.
    EXPECT_EQ(ddm_CustomPaperSlotOfCode(267), 0xFFFF);
    EXPECT_EQ(ddm_IsUserPaperCode(256), 1);
    EXPECT_EQ(ddm_IsCustomPaperCode(256), 0);
    EXPECT_EQ(ddm_IsCustomPaperSizeId(5889), 1);
    // 5929 is where the ids of the slot names begin.
    EXPECT_EQ(ddm_IsCustomPaperSizeId(5929), 0);

    Buffers b;
    for (WORD i = 0; i < 20; ++i)
        ddm_SetValueArg(b.dm(), b.pd(), static_cast<WORD>(5929 + i), DDM_TYPE_STRING, 10, u"Mine");
    // A name matches when a stored slot name is its prefix: "Mine 12" begins with "Mine", but
    // "Min" is too short.
    EXPECT_EQ(ddm_IsCustomPaperName(b.dm(), b.pd(), u"Mine 12", 1), 1);
    EXPECT_EQ(ddm_IsCustomPaperName(b.dm(), b.pd(), u"Min", 1), 0);
    // An empty slot name is a prefix of every name.
    ddm_SetValueArg(b.dm(), b.pd(), 5940, DDM_TYPE_STRING, 2, u"");
    EXPECT_EQ(ddm_IsCustomPaperName(b.dm(), b.pd(), u"Min", 1), 1);
    EXPECT_EQ(ddm_IsCustomPaperName(b.dm(), b.pd(), u"Custom3", 2), 1);
    // With 2 as last argument the stored names do not count, or the empty name in 5940 would match
    // "Cust" as well.
    EXPECT_EQ(ddm_IsCustomPaperName(b.dm(), b.pd(), u"Cust", 2), 0);

    b.set(1863, 1000);
    b.set(1864, 2000);
    LONG w = 0, l = 0;
    EXPECT_EQ(ddm_GetPrivatePaperDims(b.dm(), b.pd(), &w, &l), 1);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(l, 2000);
    EXPECT_EQ(ddm_CopyPaperDims(0, b.dm(), b.pd()), 1);
    // The order turns round here: 1863 is the width and 1864 the length, while item 9 takes the
    // length and item 10 the width.
    EXPECT_EQ(ddm_GetTypedValue(b.dm(), b.pd(), 9, DDM_TYPE_SHORT), 2000);
    EXPECT_EQ(ddm_GetTypedValue(b.dm(), b.pd(), 10, DDM_TYPE_SHORT), 1000);
}

TEST(ValueLayerTest, DmFieldsFollowTheSystemsColumn)
{
    DWORD fields = 0;
    PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 5, 1, 2600, 3});
    // The third argument selects groups of fields by its bits, and the set system version decides
    // which of them apply. DM_PAPERLENGTH and DM_PAPERWIDTH are not in this group.
    ASSERT_EQ(ddm_BuildDmFields(nullptr, &fields, 1), 1);
    EXPECT_EQ(fields, DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                          DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME | DM_ICMMETHOD |
                          DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE);
    // Flag bit 4 needs model field 7: without a model nothing.
    ASSERT_EQ(ddm_BuildDmFields(nullptr, &fields, 4), 1);
    // The call succeeds and overwrites the fields of the call before; it does not add to them.
    EXPECT_EQ(fields, 0u);
    PLT_SetOsVersion({VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, 0});
    ASSERT_EQ(ddm_BuildDmFields(nullptr, &fields, 2), 1);
    EXPECT_EQ(fields & DM_FORMNAME, 0u);
    PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 3, 51, 1057, 0});
    // This system is refused, which differs from a success with no fields.
    EXPECT_EQ(ddm_BuildDmFields(nullptr, &fields, 1), 0);
    // The version is kept outside the test, so it is set back to the one used at the start.
    PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 5, 1, 2600, 3});
}
