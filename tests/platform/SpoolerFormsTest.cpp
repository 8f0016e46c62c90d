// GetFormW level 1: one form by name with the spooler's size protocol.
#include <gtest/gtest.h>

#include <vector>

#include "LastError.h"
#include "SpoolerForms.h"

TEST(SpoolerFormsTest, AFormByNameComesWithItsNameBehindTheRecord)
{
    PltPrinter printer;
    printer.name = u"Form Printer";
    printer.forms = {{FORM_BUILTIN, u"Letter", {215900, 279400}, {0, 0, 215900, 279400}},
                     {FORM_USER, u"Card", {85000, 54000}, {1000, 2000, 84000, 52000}}};
    PLT_AddPrinter(printer);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Form Printer"), &handle, nullptr));
    DWORD needed = 0;
    LPWSTR name = const_cast<LPWSTR>(u"CARD");
    EXPECT_FALSE(GetFormW(handle, name, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, sizeof(FORM_INFO_1W) + 5 * sizeof(WCHAR));
    std::vector<BYTE> buffer(needed);
    EXPECT_FALSE(GetFormW(handle, name, 1, buffer.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetFormW(handle, name, 1, buffer.data(), needed, &needed));
    const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    EXPECT_EQ(form->Flags, FORM_USER);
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
    const Case failures[] = {
        {handle, u"Legal", 1, ERROR_INVALID_FORM_NAME},
        {handle, u"Card", 2, ERROR_INVALID_LEVEL},
        {nullptr, u"Card", 1, ERROR_INVALID_HANDLE},
        {handle, nullptr, 1, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : failures) {
        SetLastError(0);
        EXPECT_FALSE(GetFormW(c.printer, const_cast<LPWSTR>(c.name), c.level, buffer.data(), DWORD(buffer.size()),
                              &needed));
        EXPECT_EQ(GetLastError(), c.error) << c.level;
    }
    ClosePrinter(handle);
    PLT_ClearPrinters();
}
