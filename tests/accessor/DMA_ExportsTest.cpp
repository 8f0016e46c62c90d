// The shared library exports exactly the 21 DMA_* functions, dma_GetValue, dma_SetValue and DllMain.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

#include "DMA_ValueCore.h"
#include "support/DynamicSymbols.h"

// Comparing whole sets makes both a missing export and an extra one fail, whatever order the
// symbol table lists them in.
TEST(ZephaccExportsTest, SharedLibraryExportsExactlyTheInterfaceAndItsEntry)
{
    const std::set<std::string> expected = {
        "DMA_GetValue", "DMA_SetValue", "DMA_GetStringData_StrLength", "DMA_SetStringData_StrLength",
        "DMA_GetStringData", "DMA_SetStringData", "DMA_GetLogFontData", "DMA_SetLogFontData",
        "DMA_EnumDMAID_ByTargetInfo", "DMA_QueryStructSize", "DMA_GetUserSettingInfo", "DMA_SetUserSettingInfo",
        "DMA_SetFaxAddressNum", "DMA_GetFaxAddressNum", "DMA_GetNameFromInfo", "DMA_AccessibleData",
        "DMA_DeleteData", "DMA_ApplyData", "DMA_ExtractDocProp", "DMA_ReplaceDocProp", "DMA_ExtractOneTime",
        "dma_GetValue", "dma_SetValue", "DllMain"};
    // A set drops repeats, so a name typed twice above would leave fewer than 21 + 2 + 1 = 24
    // entries and show up here.
    EXPECT_EQ(expected.size(), 24u);
    EXPECT_EQ(exportedFunctionNames(ZEPHACC_PATH), expected);
}

TEST(ZephaccExportsTest, LoadedLibraryReadsAndWritesThroughItsExports)
{
    void* module = dlopen(ZEPHACC_PATH, RTLD_NOW | RTLD_LOCAL);
    // The assertion has to stop the test, because glibc treats a null handle in dlsym as a search
    // of the global scope.
    ASSERT_NE(module, nullptr) << dlerror();
    using Entry = BOOL (*)(HINSTANCE, DWORD, LPVOID);
    using Get = WORD (*)(WORD, BYTE*, BYTE*, WORD*, DWORD*, void*, WORD*);
    using Set = WORD (*)(WORD, BYTE*, BYTE*, WORD, LONG, const void*);
    auto entry = reinterpret_cast<Entry>(dlsym(module, "DllMain"));
    auto get = reinterpret_cast<Get>(dlsym(module, "dma_GetValue"));
    auto set = reinterpret_cast<Set>(dlsym(module, "dma_SetValue"));
    ASSERT_TRUE(entry && get && set);
    // These are the four Windows reasons: process detach, process attach, thread attach and thread
    // detach.
    for (DWORD reason : {0u, 1u, 2u, 3u})
        EXPECT_EQ(entry(nullptr, reason, nullptr), 1);
    EXPECT_EQ(dlsym(module, "dma_FindItem"), nullptr);
    EXPECT_EQ(dlsym(module, "g_ddmRanges"), nullptr);

    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);
    // Two 16-bit halves of 600 each, 0x02580258 in all.
    const DWORD resolution = 600u * 65536u + 600u;
    EXPECT_EQ(set(14, devmode.data(), printer.data(), DDM_TYPE_DWORD, 4, &resolution), DMA_OK);
    // The area starts at 9, which no range of the item table uses, so the later check proves that
    // the call wrote it.
    WORD type = 0, area = 9;
    DWORD size = 0;
    // The buffer is eight bytes wide and zeroed, so the comparison also fails if the getter writes
    // more than the four bytes of the DWORD.
    ULONGLONG value = 0;
    EXPECT_EQ(get(14, devmode.data(), printer.data(), &type, &size, &value, &area), DMA_OK);
    EXPECT_EQ(value, resolution);
    EXPECT_EQ(type, DDM_TYPE_DWORD);
    EXPECT_EQ(area, DDM_AREA_DEVMODE);
    const WORD version = 0x2184;
    // A printer item needs no devmode buffer, so null is accepted for it.
    EXPECT_EQ(set(0x200B, nullptr, printer.data(), DDM_TYPE_WORD, 2, &version), DMA_OK);
    // The word is stored low byte first: 0x84 | 0x21 << 8 = 0x2184.
    EXPECT_EQ(printer[4] | printer[5] << 8, 0x2184);
    dlclose(module);
}
