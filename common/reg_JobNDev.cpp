/*
 * Finds the extension settings for a job by trying sources in order: the file named in the
 * settings, the stored blocks, then the defaults. The first source that can be read ends the
 * search, and only the defaults yield 0.
 */
#include "reg_JobNDev.h"

#include "ddm_Value.h"
#include "reg_PrinterData.h"

namespace {

constexpr WORD kItemDocumentFile = 374;
constexpr WORD kItemUserBlocks = 439;

// Ignores the case of ASCII letters only. A shorter name fails at its NUL, so nothing behind it is
// read.
bool startsWithPipe(LPCWSTR name)
{
    static constexpr char16_t kPipe[] = u"\\\\.\\pipe\\";
    for (size_t i = 0; kPipe[i] != 0; ++i) {
        WCHAR c = name[i];
        if (c >= u'A' && c <= u'Z')
            c = WCHAR(c - u'A' + u'a');
        if (c != kPipe[i])
            return false;
    }
    return true;
}

} // namespace

int reg_ReadJobNDev(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData, BYTE** tmbInfo,
                    DWORD* tmbLength)
{
    BYTE* extension = devmode + kDdmPrivateEnd;
    WCHAR file[261];
    ddm_ReadItemText(kItemDocumentFile, devmode, printerData, file, 261);
    if (file[0] != 0 && !startsWithPipe(file) &&
        reg_ReadNDevBlocks(printer, context, file, 1, nullptr, extension, tmbInfo, tmbLength) == 1)
        return 1;
    // Any value of the item other than 1 selects the printer's blocks.
    const int target = ddm_ItemNumber(kItemUserBlocks, devmode, printerData) == 1 ? kRegTargetUser
                                                                                : kRegTargetPrinterData;
    if (reg_ReadNDevBlocks(printer, context, nullptr, target, nullptr, extension, tmbInfo, tmbLength) == 1)
        return 1;
    (void)reg_GetDefaultNDev(printer, extension);
    return 0;
}
