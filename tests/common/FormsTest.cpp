// The spooler's forms and the model's papers reconciled by index, name and size: the form list,
// the custom size range, and an incoming paper resolved in the order its fields give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LastError.h"
#include "Memory.h"
#include "PaperPrinter.h"
#include "ddm_Forms.h"

namespace {

// A PrinterData block with custom sizes allowed or not and slot names that name no form.
struct Block {
    // Sets item 5200, the custom size switch, and then names all 20 slots from Slot A to Slot T.
    // The names must not stay empty: an empty slot name counts as the beginning of every paper
    // name and would turn off picking by name in tests that rely on it.
    explicit Block(DWORD customAllowed)
    {
        EXPECT_EQ(ddm_SetItemNumber(5200, nullptr, data.data(), static_cast<LONG>(customAllowed)), DMA_OK);
        for (int slot = 0; slot < 20; ++slot)
            setSlotName(slot, u"Slot " + std::u16string(1, char16_t(u'A' + slot)));
    }
    void setSlotName(int slot, const std::u16string& name)
    {
        const char16_t* text = name.c_str();
        // Slot names are items 5929 to 5948. A string is passed by the address of its pointer,
        // with a size in bytes that includes the NUL: Slot A is 7 characters and so 14 bytes.
        EXPECT_EQ(ddm_SetValue(static_cast<WORD>(5929 + slot), nullptr, data.data(), DDM_TYPE_STRING,
                               static_cast<LONG>((name.size() + 1) * 2), &text),
                  DMA_OK);
    }
    // Built zero-filled before the constructor body runs, so the item calls there already have a
    // full-sized block to write into.
    std::vector<BYTE> data = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
};

// Turns a null name into a marker text, so a missing name can be compared with an expected one
// without reading through null.
std::u16string nameOf(LPCWSTR name)
{
    return name != nullptr ? std::u16string(name) : std::u16string(u"<none>");
}

}

TEST(SpoolerFormsTest, EnumFormsFollowsTheInsufficientBufferProtocol)
{
    PaperPrinter printer;
    // Starts at 7 so that the 0 expected below proves the call wrote it.
    DWORD needed = 0, returned = 7;
    SetLastError(0);
    EXPECT_FALSE(EnumFormsW(printer.handle, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    // The structures alone set the lower bound; the names lie in the same buffer and need room
    // beyond them.
    ASSERT_GE(needed, paperForms().size() * sizeof(FORM_INFO_1W));

    // One byte short must fail just as no buffer does; there is no partial list.
    std::vector<BYTE> small(needed - 1);
    EXPECT_FALSE(EnumFormsW(printer.handle, 1, small.data(), needed - 1, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    std::vector<BYTE> room(needed);
    ASSERT_TRUE(EnumFormsW(printer.handle, 1, room.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, paperForms().size());
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(room.data());
    // The array counts from 0 while the form numbers used by the util and ddm calls count from 1,
    // so entry 8 is form 9.
    EXPECT_EQ(nameOf(forms[8].pName), u"A4");
    EXPECT_EQ(forms[8].Flags, FORM_BUILTIN);
    // Form sizes are in thousandths of a millimetre, so 210000 is 210 mm. The paper records
    // further down use tenths, where the same width is 2100.
    EXPECT_EQ(forms[8].Size.cx, 210000);
    EXPECT_EQ(forms[8].Size.cy, 297000);
    EXPECT_EQ(forms[13].Flags, FORM_USER);
    EXPECT_EQ(nameOf(forms[17].pName), u"User size");
    // Every name lies inside the caller's buffer.
    for (DWORD i = 0; i < returned; ++i) {
        // A pointer into memory outside this buffer could go stale after the call returns, so each
        // name's start is checked against both ends.
        const auto* at = reinterpret_cast<const BYTE*>(forms[i].pName);
        EXPECT_TRUE(at >= room.data() && at < room.data() + room.size());
    }

    EXPECT_FALSE(EnumFormsW(printer.handle, 2, room.data(), needed, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_FALSE(EnumFormsW(nullptr, 1, room.data(), needed, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FormListTest, FormsAreListedNamedAndToldBuiltinByTheirIndex)
{
    PaperPrinter printer;
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0, count = 0;
    // Unlike EnumFormsW, this call allocates the list itself; the caller releases it with
    // GlobalFree.
    ASSERT_EQ(util_EnumForms(printer.handle, &forms, &needed, &count), kDdmFormsOk);
    EXPECT_EQ(count, paperForms().size());
    EXPECT_EQ(nameOf(forms[0].pName), u"Letter");
    GlobalFree(forms);

    EXPECT_EQ(util_IsBuiltinForm(printer.handle, 9), 1);
    EXPECT_EQ(util_IsBuiltinForm(printer.handle, 14), 0);
    // The numbers run from 1 to 18 here, so 0 and 19 are the nearest ones outside on each side.
    EXPECT_EQ(util_IsBuiltinForm(printer.handle, 0), 0);
    EXPECT_EQ(util_IsBuiltinForm(printer.handle, 19), 0);

    LPWSTR name = util_GetFormName(printer.handle, 13);
    EXPECT_EQ(nameOf(name), u"B5 (JIS)");
    GlobalFree(name);
    EXPECT_EQ(util_GetFormName(printer.handle, 0), nullptr);
    EXPECT_EQ(util_GetFormName(printer.handle, 19), nullptr);

    // No forms, or a handle the spooler does not know: the list cannot be had.
    PaperPrinter bare(u"Bare Printer", false);
    EXPECT_EQ(util_EnumForms(bare.handle, &forms, &needed, &count), kDdmFormsFailed);
    // The variable still held the address freed above, so this shows that a failed call clears it
    // and leaves the caller nothing to free twice.
    EXPECT_EQ(forms, nullptr);
    EXPECT_EQ(util_EnumForms(nullptr, &forms, &needed, &count), kDdmFormsFailed);
    EXPECT_EQ(util_IsBuiltinForm(bare.handle, 1), 0);
}

TEST(FormListTest, FormsMapToModelPapersByIndexThenByName)
{
    PaperPrinter printer;
    struct Case {
        int form;
        int answer;
        DWORD paper;
    };
    // The answers are 1 for a paper found, 2 for a form that exists but has no matching option in
    // the model, and 10 for a number that is no form. Built-in forms are matched by their number
    // and user forms by their name, which is how form 18 arrives at paper 262.
    const Case cases[] = {
        {9, 1, 9},     // built-in A4, offered by the model
        {2, 1, 2},     // built-in Letter Small
        {3, 2, 0},     // built-in Tabloid, which the model lacks: the walk ends past the last option
        {18, 1, 262},  // a user form named like the model's user size
        {16, 2, 0},    // "My B5": no option of that name
        {0, 10, 0},    // no form, no name
        {19, 10, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so the zeros of the failing cases prove that the paper is
        // cleared as well.
        DWORD paper = 0xDEAD;
        EXPECT_EQ(ddm_MapFormToPaper(printer.handle, c.form, &paper), c.answer) << c.form;
        EXPECT_EQ(paper, c.paper) << c.form;
    }
    EXPECT_EQ(ddm_ModelHasPaper(printer.handle, 13), 1);
    EXPECT_EQ(ddm_ModelHasPaper(printer.handle, 3), 0);
    EXPECT_EQ(ddm_ModelHasPaper(nullptr, 9), 0);
}

TEST(FormListTest, TheCustomRangeAddsTheMarginsToBothLimits)
{
    PaperPrinter printer;
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    // Limits 900 x 1200 and 2960 x 4260, margins 10 + 30 wide and 20 + 40 long.
    ASSERT_EQ(ddm_GetCustomSizeRange(printer.context, 262, &minW, &minL, &maxW, &maxL), 1);
    // Width takes 10 + 30 = 40 and length 20 + 40 = 60 on both limits: 900 + 40 = 940, 1200 + 60 =
    // 1260, 2960 + 40 = 3000 and 4260 + 60 = 4320. The edge cases of the resolution test rest on
    // these four numbers.
    EXPECT_EQ(minW, 940);
    EXPECT_EQ(minL, 1260);
    EXPECT_EQ(maxW, 3000);
    EXPECT_EQ(maxL, 4320);
    // An unknown paper and a missing context both answer 0.
    EXPECT_EQ(ddm_GetCustomSizeRange(printer.context, 77, &minW, &minL, &maxW, &maxL), 0);
    EXPECT_EQ(ddm_GetCustomSizeRange(nullptr, 262, &minW, &minL, &maxW, &maxL), 0);
}

TEST(PaperResolutionTest, AnIncomingPaperResolvesInTheOrderOfItsFields)
{
    PaperPrinter printer;
    constexpr DWORD kCode = DM_PAPERSIZE, kName = DM_FORMNAME, kDims = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // The first group is the incoming record with its field bits, then come the flag and the
    // custom size switch, and last the answer with the expected record. A failing case expects
    // zeros and no name.
    struct Case {
        const char* what;
        DWORD fields;
        SHORT code, width, length;
        const char16_t* name;
        int flag;
        DWORD customAllowed;
        int answer;
        SHORT outCode, outWidth, outLength;
        const char16_t* outName;
    };
    // Sizes are in tenths of a millimetre. A size within 10 of a form on both sides takes that
    // form's exact size, so 2110 x 2980 becomes 2100 x 2970; at 2111 it stays as given under code
    // 256, if the range 940 to 3000 by 1260 to 4320 allows it. Letter and Letter Small share one
    // size, so a name or code can decide between them. Code 9 is no form of that size, so with
    // flag 0 the dimensions win and give Letter, while flag 1 lets the code win and gives A4.
    const Case cases[] = {
        {"A4 by size", kDims, 0, 2100, 2970, nullptr, 0, 0, 1, 9, 2100, 2970, u"A4"},
        {"A4 within 10 on both sides", kDims, 0, 2110, 2980, nullptr, 0, 0, 1, 9, 2100, 2970, u"A4"},
        {"11 off is no A4 but a custom size", kDims, 0, 2111, 2970, nullptr, 0, 0, 1, 256, 2111, 2970, nullptr},
        {"A4 crosswise", kDims, 0, 2970, 2100, nullptr, 0, 0, 1, 9, 2100, 2970, u"A4"},
        {"equal sizes: the first the model knows", kDims, 0, 2159, 2794, nullptr, 0, 0, 1, 1, 2159, 2794, u"Letter"},
        {"equal sizes: the name picks", kDims | kName, 0, 2159, 2794, u"Letter Small", 0, 0, 1, 2, 2159, 2794,
         u"Letter Small"},
        {"equal sizes: the code picks", kDims | kCode, 2, 2159, 2794, nullptr, 0, 0, 1, 2, 2159, 2794,
         u"Letter Small"},
        {"code alone", kCode, 9, 0, 0, nullptr, 0, 0, 1, 9, 2100, 2970, u"A4"},
        {"name alone", kName, 0, 0, 0, u"A4", 0, 0, 1, 9, 2100, 2970, u"A4"},
        {"a user form the model knows by size", kName, 0, 0, 0, u"My B5", 0, 0, 1, 13, 1820, 2570, u"B5 (JIS)"},
        {"a user form within the range", kName, 0, 0, 0, u"Odd", 0, 0, 1, 256, 1234, 2345, nullptr},
        {"a user form equal to the maximum", kName, 0, 0, 0, u"Max", 0, 0, 1, 256, 3000, 4320, nullptr},
        {"a user form just above it", kName, 0, 0, 0, u"Above", 0, 0, 0, 0, 0, 0, nullptr},
        {"a size just above it", kDims, 0, 3001, 4320, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
        {"a size below the minimum", kDims, 0, 939, 1260, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
        {"no paper field", DM_ORIENTATION, 9, 2100, 2970, u"A4", 0, 0, 0, 0, 0, 0, nullptr},
        {"dimensions first with the flag off", kDims | kCode, 9, 2159, 2794, nullptr, 0, 0, 1, 1, 2159, 2794,
         u"Letter"},
        {"code first with the flag on", kDims | kCode, 9, 2159, 2794, nullptr, 1, 0, 1, 9, 2100, 2970, u"A4"},
        {"custom code, custom sizes off: dimensions alone", kCode, 256, 2100, 2970, nullptr, 0, 0, 1, 9, 2100, 2970,
         u"A4"},
        {"custom code, custom sizes off, in range", kCode, 256, 1500, 2000, nullptr, 0, 0, 1, 256, 1500, 2000,
         nullptr},
        {"custom code, custom sizes on, both dimension bits", kCode | kDims, 256, 2100, 2970, u"Mine", 0, 1, 1, 256,
         2100, 2970, u"Mine"},
        {"custom code, custom sizes on, code alone", kCode, 256, 2100, 2970, nullptr, 0, 1, 1, 256, 2100, 2970,
         nullptr},
        {"custom code, custom sizes on, no size", kCode, 256, 0, 2970, nullptr, 0, 1, 0, 0, 0, 0, nullptr},
        {"a name cut to a form name's room", kCode | kDims, 256, 2100, 2970,
         u"0123456789012345678901234567890123456789", 0, 1, 1, 256, 2100, 2970, u"01234567890123456789012345678901"},
    };
    for (const Case& c : cases) {
        // A new block for each case, because the custom size switch is part of the case.
        Block block(c.customAllowed);
        // The record takes a writable pointer, so the literal is copied into a string that lives
        // until the end of the pass.
        std::u16string name = c.name != nullptr ? c.name : u"";
        // A case without a name passes null, not an empty text.
        DdmPaperRecord incoming{c.code, c.width, c.length, c.name != nullptr ? name.data() : nullptr};
        // Zeroed first: the failing cases compare against zeros, and the release below runs for
        // them too.
        DdmPaperRecord out{};
        EXPECT_EQ(ddm_ResolveIncomingPaper(printer.context, nullptr, block.data.data(), printer.handle, &incoming,
                                           &out, c.fields, c.flag),
                  c.answer)
            << c.what;
        EXPECT_EQ(out.code, c.outCode) << c.what;
        EXPECT_EQ(out.width, c.outWidth) << c.what;
        EXPECT_EQ(out.length, c.outLength) << c.what;
        // With custom sizes on, code 256 carries the caller's name along even without DM_FORMNAME,
        // as in the case named Mine. The 40-character name comes back with its first 32
        // characters.
        EXPECT_EQ(nameOf(out.name), nameOf(reinterpret_cast<LPCWSTR>(c.outName))) << c.what;
        // The incoming record is left as it was; the result owns its own name.
        EXPECT_EQ(incoming.name, c.name != nullptr ? name.data() : nullptr) << c.what;
        if (out.name != nullptr) {
            // Had the result borrowed the caller's pointer, freeing the record would release
            // memory that belongs to the test's string.
            EXPECT_NE(out.name, incoming.name) << c.what;
        }
        ddm_FreePaperRecord(&out);
    }
}

TEST(PaperResolutionTest, ANameBeginningWithACustomSlotNameIsNotPickedByName)
{
    PaperPrinter printer;
    Block block(0);
    std::u16string name = u"Letter Small";
    DdmPaperRecord incoming{0, 2159, 2794, name.data()};
    DdmPaperRecord out{};
    // Letter begins Letter Small, so the name is taken for a custom slot's and the name step is
    // passed over. The size then finds the first form of 2159 x 2794, which is Letter with code 1;
    // with the slot names the block started with, the same request gives code 2.
    block.setSlotName(3, u"Letter");
    ASSERT_EQ(ddm_ResolveIncomingPaper(printer.context, nullptr, block.data.data(), printer.handle, &incoming, &out,
                                       DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH, 0),
              1);
    EXPECT_EQ(out.code, 1) << "the first known form of the size";
    ddm_FreePaperRecord(&out);

    // An empty slot name begins every name.
    block.setSlotName(3, u"");
    ASSERT_EQ(ddm_ResolveIncomingPaper(printer.context, nullptr, block.data.data(), printer.handle, &incoming, &out,
                                       DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH, 0),
              1);
    EXPECT_EQ(out.code, 1);
    ddm_FreePaperRecord(&out);
}

TEST(PaperResolutionTest, WithoutFormsOnlyTheCustomRangeResolves)
{
    // The second argument leaves the printer without spooler forms, so code, name and size have
    // nothing to be matched against.
    PaperPrinter printer(u"Formless Printer", false);
    Block block(0);
    std::u16string a4 = u"A4";
    // The last case has exactly the size of A4 and still comes out as custom code 256, because
    // recognising A4 goes through the forms. The size is accepted just for lying within the custom
    // range.
    const struct {
        DWORD fields;
        SHORT code, width, length;
        LPWSTR name;
        int answer;
    } cases[] = {
        {DM_PAPERSIZE, 9, 0, 0, nullptr, 0},
        {DM_FORMNAME, 0, 0, 0, a4.data(), 0},
        {DM_PAPERLENGTH | DM_PAPERWIDTH, 0, 2100, 2970, nullptr, 1},
    };
    for (const auto& c : cases) {
        DdmPaperRecord incoming{c.code, c.width, c.length, c.name};
        DdmPaperRecord out{};
        EXPECT_EQ(ddm_ResolveIncomingPaper(printer.context, nullptr, block.data.data(), printer.handle, &incoming,
                                           &out, c.fields, 0),
                  c.answer);
        EXPECT_EQ(out.code, c.answer ? 256 : 0);
        ddm_FreePaperRecord(&out);
    }
}
