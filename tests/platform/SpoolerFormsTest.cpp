// GetFormW level 1: one form by name with the spooler's size protocol.
#include <gtest/gtest.h>

#include <vector>

#include "LastError.h"
#include "SpoolerForms.h"

// Walks one lookup through the size protocol: a call without a buffer fails but tells the bytes
// needed, a buffer one byte short fails too, and one of exactly that size is filled. The table
// afterwards covers the refusals.
TEST(SpoolerFormsTest, AFormByNameComesWithItsNameBehindTheRecord)
{
    PltPrinter printer;
    printer.name = u"Form Printer";
    // The form asked for stands second, so an answer that simply took the first form would show.
    printer.forms = {{FORM_BUILTIN, u"Letter", {215900, 279400}, {0, 0, 215900, 279400}},
                     {FORM_USER, u"Card", {85000, 54000}, {1000, 2000, 84000, 52000}}};
    PLT_AddPrinter(printer);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Form Printer"), &handle, nullptr));
    DWORD needed = 0;
    // Lookup ignores case, yet the answer carries the stored spelling "Card".
    LPWSTR name = const_cast<LPWSTR>(u"CARD");
    EXPECT_FALSE(GetFormW(handle, name, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Five units: the four characters of "Card" and the terminator.
    EXPECT_EQ(needed, sizeof(FORM_INFO_1W) + 5 * sizeof(WCHAR));
    std::vector<BYTE> buffer(needed);
    // The size argument is passed by value, so needed can serve as input and output in one call.
    // After this failure it must still hold the full size, because the next call passes it on.
    EXPECT_FALSE(GetFormW(handle, name, 1, buffer.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetFormW(handle, name, 1, buffer.data(), needed, &needed));
    const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    EXPECT_EQ(form->Flags, FORM_USER);
    // The name points into the caller's buffer right behind the record, so the record is valid
    // just as long as the buffer stays where it is.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(form->pName), buffer.data() + sizeof(FORM_INFO_1W));
    EXPECT_EQ(std::u16string(form->pName), u"Card");
    EXPECT_EQ(form->Size.cy, 54000);
    EXPECT_EQ(form->ImageableArea.right, 84000);

    struct Case {
        HANDLE printer;
        const char16_t* name;
        DWORD level;
        DWORD error;
    };
    // Each row changes one argument of the call that succeeded above, which ties the error to that
    // argument.
    const Case failures[] = {
        {handle, u"Legal", 1, ERROR_INVALID_FORM_NAME},
        {handle, u"Card", 2, ERROR_INVALID_LEVEL},
        {nullptr, u"Card", 1, ERROR_INVALID_HANDLE},
        {handle, nullptr, 1, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : failures) {
        // Cleared so that a code left by the row before cannot satisfy this one.
        SetLastError(0);
        EXPECT_FALSE(GetFormW(c.printer, const_cast<LPWSTR>(c.name), c.level, buffer.data(), DWORD(buffer.size()),
                              &needed));
        EXPECT_EQ(GetLastError(), c.error) << c.level;
    }
    ClosePrinter(handle);
    PLT_ClearPrinters();
}

namespace {

// Counts from the store itself rather than through the spooler calls. The name must match exactly,
// and 0 means either no such printer or a printer without forms.
size_t formsOf(const std::u16string& printer)
{
    for (const PltPrinter& p : PLT_Printers())
        if (p.name == printer)
            return p.forms.size();
    return 0;
}

// The record borrows the name pointer, so the text must outlive it; the callers pass literals,
// which do. The cast is there because the field is not const.
FORM_INFO_1W formOf(const char16_t* name, LONG cx, LONG cy, RECTL area)
{
    return {FORM_PRINTER, const_cast<LPWSTR>(name), {cx, cy}, area};
}

} // namespace

// Starts from one seeded form, adds a second, overwrites it and reads it back. The count of 2
// afterwards shows that SetFormW replaced the form instead of adding another, and the same count
// after the table shows that no refused call left anything behind.
TEST(SpoolerFormsTest, AddedAndSetFormsAreWhatGetFormAnswers)
{
    PltPrinter printer;
    printer.name = u"Form Writer";
    printer.forms = {{FORM_BUILTIN, u"A4", {210000, 297000}, {0, 0, 210000, 297000}}};
    PLT_AddPrinter(printer);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Form Writer"), &handle, nullptr));
    // As the form registration adds a model's paper: sizes and margins in thousandths of a mm.
    FORM_INFO_1W card = formOf(u"Card 85x54", 85000, 54000, {2000, 3000, 83000, 51000});
    ASSERT_TRUE(AddFormW(handle, 1, reinterpret_cast<BYTE*>(&card)));
    // As the forms sub-dialog writes a slot back with a new size.
    FORM_INFO_1W bigger = formOf(u"Card 85x54", 90000, 60000, {0, 0, 90000, 60000});
    ASSERT_TRUE(SetFormW(handle, const_cast<LPWSTR>(u"CARD 85X54"), 1, reinterpret_cast<BYTE*>(&bigger)));
    BYTE buffer[256];
    DWORD needed = 0;
    ASSERT_TRUE(GetFormW(handle, const_cast<LPWSTR>(u"Card 85x54"), 1, buffer, sizeof buffer, &needed));
    const auto* got = reinterpret_cast<const FORM_INFO_1W*>(buffer);
    EXPECT_EQ(got->Flags, FORM_PRINTER);
    EXPECT_EQ(got->Size.cx, 90000);
    EXPECT_EQ(got->ImageableArea.bottom, 60000);
    EXPECT_EQ(formsOf(u"Form Writer"), 2u);

    struct Case {
        const char* name;
        bool set;  // SetFormW of the name, else AddFormW
        const char16_t* target;
        FORM_INFO_1W form;
        DWORD level;
        DWORD error;
    };
    // The limits are hit as closely as possible: "a4" clashes with the seeded "A4" without regard
    // to case, 26 letters and 6 digits leave no room for a terminator in 32 units, and an area
    // reaching 1001 is one past the width of 1000. The last row renames the card to a name that
    // another form holds.
    const Case failures[] = {
        {"a name taken", false, nullptr, formOf(u"a4", 1000, 1000, {0, 0, 1000, 1000}), 1, ERROR_FILE_EXISTS},
        {"an empty name", false, nullptr, formOf(u"", 1000, 1000, {0, 0, 1000, 1000}), 1, ERROR_INVALID_FORM_NAME},
        {"32 characters", false, nullptr, formOf(u"abcdefghijklmnopqrstuvwxyz012345", 1000, 1000, {0, 0, 1000, 1000}),
         1, ERROR_INVALID_FORM_NAME},
        {"no size", false, nullptr, formOf(u"Flat", 0, 1000, {0, 0, 0, 1000}), 1, ERROR_INVALID_PARAMETER},
        {"area outside", false, nullptr, formOf(u"Wide", 1000, 1000, {0, 0, 1001, 1000}), 1, ERROR_INVALID_PARAMETER},
        {"level 2", false, nullptr, formOf(u"Other", 1000, 1000, {0, 0, 1000, 1000}), 2, ERROR_INVALID_LEVEL},
        {"set a missing form", true, u"Missing", formOf(u"Missing", 1000, 1000, {0, 0, 1000, 1000}), 1,
         ERROR_INVALID_FORM_NAME},
        {"rename onto another", true, u"Card 85x54", formOf(u"A4", 1000, 1000, {0, 0, 1000, 1000}), 1, ERROR_FILE_EXISTS},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        // The calls take a writable pointer and the table is const, so each row works on a copy.
        FORM_INFO_1W form = c.form;
        SetLastError(0);
        const BOOL ok = c.set ? SetFormW(handle, const_cast<LPWSTR>(c.target), c.level, reinterpret_cast<BYTE*>(&form))
                              : AddFormW(handle, c.level, reinterpret_cast<BYTE*>(&form));
        EXPECT_FALSE(ok);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(formsOf(u"Form Writer"), 2u);
    // A write made to fail, and a user without the right to manage the printer.
    FORM_INFO_1W extra = formOf(u"Extra", 1000, 1000, {0, 0, 1000, 1000});
    // The failure hits the next write once. Repeating the same call then succeeds, which also
    // shows that the failed attempt left no "Extra" behind, or the answer would be
    // ERROR_FILE_EXISTS.
    PLT_FailFormWrite(1);
    EXPECT_FALSE(AddFormW(handle, 1, reinterpret_cast<BYTE*>(&extra)));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_TRUE(AddFormW(handle, 1, reinterpret_cast<BYTE*>(&extra)));
    ClosePrinter(handle);
    // The local printer still has just its A4 form, so the SetFormW below names a form that exists
    // and the refusal can come from the access right alone. Opening without asking for rights
    // still works.
    printer.refuseAllAccess = true;
    PLT_AddPrinter(printer);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Form Writer"), &handle, nullptr));
    EXPECT_FALSE(SetFormW(handle, const_cast<LPWSTR>(u"A4"), 1, reinterpret_cast<BYTE*>(&extra)));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ClosePrinter(handle);
    PLT_ClearPrinters();
}
