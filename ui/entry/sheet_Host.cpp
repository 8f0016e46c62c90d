/*
 * Runs the document and device property sheets inside the common property sheet UI, and answers
 * document-property calls that show no window. sheet_CreateContext gathers the settings into a
 * UiContext, hostInit leaves it in info->UserData for the later reasons, and hostDestroy takes it
 * down. On a result the shared callback answers 0, which tells the document or device entry to
 * finish the work itself. The working buffer holds the DEVMODE in its first kSheetDevmodeOut bytes
 * and the N_Dev block right behind, so copies to a caller stop at that size.
 */
#include "sheet_Host.h"

#include <cstring>

#include "Com.h"
#include "File.h"
#include "Folder.h"
#include "LastError.h"
#include "Loader.h"
#include "Memory.h"
#include "Spooler.h"
#include "SpoolerForms.h"
#include "fav_Favorites.h"
#include "smon_Monitor.h"
#include "ddd_Query.h"
#include "Registry.h"
#include "ddm_Context.h"
#include "ddm_Convert.h"
#include "ddm_Defaults.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "log_Trace.h"
#include "qmv_Client.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "reg_TempFileRecords.h"
#include "reg_UserRegistry.h"
#include "reg_UserSettings.h"
#include "sheet_Forms.h"
#include "ui_InfoTips.h"
#include "ui_SummaryTips.h"
#include "ui_Activation.h"
#include "ui_Fonts.h"
#include "ui_PageData.h"
#include "ui_PageList.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_UiContext.h"
#include "util_Message.h"
#include "util_Module.h"
#include "util_Spooler.h"
#include "zephui_Exports.h"

namespace {

constexpr WORD kItemSize = 4;
constexpr WORD kItemDriverExtra = 5;
constexpr WORD kItemDocumentFile = 374;
constexpr WORD kItemUserBlocks = 439;
constexpr WORD kItemKeepBlockSize = 1341;
constexpr WORD kItemStatusMonitor = 5199;
constexpr WORD kItemJobMonitor = 8201;
constexpr WORD kItemUpdateCounter = 0x200C;
constexpr WORD kItemDuplex = 4103;
constexpr WORD kItemStapling = 5134;
constexpr WORD kItemStapleA = 4101;
constexpr WORD kItemStapleB = 4116;
constexpr WORD kItemStapleC = 4359;
constexpr DWORD kFeatureNoStatusMonitor = 0xFFFF0000u + 50;
// Counts characters without the terminating zero, so buffers for the name take 128 + 1 = 129.
constexpr DWORD kDocumentFileChars = 128;
constexpr ULONG_PTR kPrinterIcon = 64082;
constexpr DWORD kUserSettingsDefault = 2;
constexpr DWORD kUserSettingsPrinter = 0x102;
constexpr DWORD kUserSettingsDevice = 1;
constexpr DWORD kUserSettingsReapplied = 5;
constexpr char16_t kDocumentFilePrefix[] = u"QYF";
constexpr char16_t kDocumentFileLast[] = u"c:\\qyfdp.tmp";
constexpr char16_t kDsKey[] = u"DsDriver";

UINT pageCallback(HWND, UINT, PROPSHEETPAGEW*)
{
    // A nonzero answer to the creation message lets the page be created; zero would keep it out of
    // the sheet.
    return 1;
}

// The copy belongs to the caller, who frees it with GlobalFree. Null comes back both for a null
// text and for a failed allocation.
LPWSTR copyText(LPCWSTR text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::char_traits<char16_t>::length(text);
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, (n + 1) * sizeof(WCHAR)));
    if (copy != nullptr)
        std::memcpy(copy, text, (n + 1) * sizeof(WCHAR));
    return copy;
}

bool writeText(WORD id, BYTE* devmode, BYTE* printerData, LPCWSTR text)
{
    const size_t n = std::char_traits<char16_t>::length(text);
    DdmValueSlot slot{};
    slot.pointer = const_cast<LPWSTR>(text);
    // The length is in bytes and includes the terminating zero: a text of 3 characters is passed
    // as (3 + 1) * 2 = 8.
    return ddm_SetValue(id, devmode, printerData, DDM_TYPE_STRING, static_cast<LONG>((n + 1) * sizeof(WCHAR)),
                        &slot) == 0;
}

// A flag item; unreadable counts as `unreadable`.
bool flagSet(WORD id, BYTE* devmode, BYTE* printerData, bool unreadable)
{
    LONG value = 0;
    if (!ddm_ReadItemNumber(id, devmode, printerData, &value))
        return unreadable;
    return value != 0;
}

// What sheet_CreateContext made so far, freed unless kept.
struct Making {
    // Each member is released by the destructor unless it was set to null first. That is how
    // sheet_CreateContext hands over the registry path and the sheet, so whatever else it or
    // sheet_DocumentPropertiesNoUI has made goes away on every return.
    DdmContext* context = nullptr;
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    BYTE* extension = nullptr;
    DWORD extensionSize = 0;
    void* printerInfo = nullptr;
    LPWSTR registryPath = nullptr;
    SheetContext* sheet = nullptr;
    ~Making()
    {
        GlobalFree(devmode);
        GlobalFree(printerData);
        GlobalFree(extension);
        GlobalFree(printerInfo);
        GlobalFree(registryPath);
        if (sheet != nullptr) {
            GlobalFree(sheet->printerName);
            // The path sits either here or in the member above, not in both: sheet_CreateContext
            // clears the member as it moves the pointer, or it would be freed twice.
            GlobalFree(sheet->registryPath);
            ui_FreePortName(sheet);
            fav_FreeWorkArea(sheet);
            GlobalFree(sheet);
        }
        if (context != nullptr)
            ddm_CloseContext(context);
    }
};

// The 20 custom slots of the printer-wide block from the spooler's forms (2100 x 2970 without).
bool readCustomForms(HANDLE printer, BYTE* devmode, BYTE* printerData)
{
    for (int i = 0; i < kDdmCustomSlots; ++i) {
        WCHAR name[kUtilCustomNameSize];
        if (!util_FormatCustomName(static_cast<uint16_t>(i), name, kUtilCustomNameSize))
            return false;
        LONG width = 2100, length = 2970;
        DWORD needed = 0;
        // Asks only for the size. For a form that does not exist needed stays below the
        // structure's size, and the slot keeps the default measures.
        GetFormW(printer, name, 1, nullptr, 0, &needed);
        if (needed >= sizeof(FORM_INFO_1W)) {
            auto* form = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, needed));
            if (form != nullptr && GetFormW(printer, name, 1, reinterpret_cast<BYTE*>(form), needed, &needed)) {
                // From the spooler's thousandths of a millimetre to the tenths of the items:
                // 210000 becomes 2100.
                width = form->Size.cx / 100;
                length = form->Size.cy / 100;
            }
            GlobalFree(form);
        }
        // Widths and lengths are two separate runs of items, so slot 3 uses the fourth item of
        // each run. One failed store gives up the whole block.
        if (ddm_SetItemNumber(static_cast<WORD>(kDdmCustomWidth0 + i), devmode, printerData, width) != 0 ||
            ddm_SetItemNumber(static_cast<WORD>(kDdmCustomLength0 + i), devmode, printerData, length) != 0)
            return false;
    }
    return true;
}

bool jobMonitorDefault(DdmContext* context)
{
    DdmValueSlot value{};
    WORD type = 0;
    uint16_t status = 0;
    // The value's bytes are read only when the type is a boolean; a missing default or one of
    // another type counts as off.
    if (ddm_GetModelDefault(context, kItemJobMonitor, &value, &type, &status) != 1 || type != DDM_TYPE_BOOL)
        return false;
    return value.bytes[0] != 0;
}

bool jobMonitorAvailable()
{
    char install[260] = {};
    char api[128] = {};
    // Only the answer 2 counts as available. The two texts the search fills are not used.
    return qmv_FindApi(install, api) == 2;
}

// The document sheet's header from PROPSHEETUI_INFO, or null.
DOCUMENTPROPERTYHEADER* documentHeader(LPARAM header)
{
    auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(header);
    // A header that states a smaller size than the structure is refused, so its later fields are
    // not read.
    return h != nullptr && h->cbSize >= sizeof(DOCUMENTPROPERTYHEADER) ? h : nullptr;
}

// A copy out of the sheet writes the whole DEVMODE: the caller's block must hold it.
bool copyOutFits(const DOCUMENTPROPERTYHEADER* header)
{
    // Without a requested copy or a target there is nothing to fit. The test runs before the sheet
    // is built, so a small block is refused before the user edits anything, and again before the
    // save writes.
    if ((header->fMode & (DM_UPDATE | DM_COPY)) == 0 || header->pdmOut == nullptr ||
        header->cbOut >= kSheetDevmodeOut)
        return true;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
}

DEVICEPROPERTYHEADER* deviceHeader(LPARAM header)
{
    auto* h = reinterpret_cast<DEVICEPROPERTYHEADER*>(header);
    return h != nullptr && h->cbSize >= sizeof(DEVICEPROPERTYHEADER) ? h : nullptr;
}

bool statusMonitorHandOff(SheetContext* sheet, BYTE* devmode, BYTE* printerData, bool unreadable)
{
    // The item must be on and the capability bit absent. For an item that cannot be read the
    // caller chooses the outcome.
    return flagSet(kItemStatusMonitor, devmode, printerData, unreadable) &&
           !ddd_TestCapabilityBit(ui_GetCapabilityBits(sheet), kFeatureNoStatusMonitor);
}

// Must run before sheet_DestroyContext, which frees the sheet itself. That function frees the
// fonts, bitmap chain and page data once more, so those three routines have to accept a sheet they
// have already emptied. The info and summary records are released only here.
void freeSheetExtras(UiContext* ui)
{
    SheetContext* sheet = ui->sheet;
    ui_FreeSheetPageData(&sheet->pageData);
    ui_FreeBitmapChain(sheet);
    ui_FreeSheetFonts(sheet);
    ui_FreeInfoRecord(sheet);
    ui_FreeSummaryRecord(sheet);
}

// Adds the sheet's pages through the common UI. 1, or 0 (some pages may have gone in).
int addPages(SheetContext* sheet, UiContext* ui, PROPSHEETUI_INFO* info, const PageRecord* pages, LONG count)
{
    LONG described = 0;
    PROPSHEETPAGEW* descriptions = ui_CreatePageDescriptions(pages, sheet, count, &described);
    if (descriptions == nullptr)
        return 0;
    // Sized by the number of pages described, which is what the loop runs over, not by the count
    // passed in. The array stays with the sheet until sheet_DestroyContext.
    sheet->pageHandles = static_cast<HANDLE*>(GlobalAlloc(GPTR, sizeof(HANDLE) * static_cast<size_t>(described)));
    int ok = sheet->pageHandles != nullptr ? 1 : 0;
    for (LONG i = 0; ok && i < described; ++i) {
        PROPSHEETPAGEW& page = descriptions[i];
        page.dwSize = sizeof(PROPSHEETPAGEW);
        // Added to the flags the description already has, not put in their place.
        page.dwFlags |= PSP_USECALLBACK;
        page.hInstance = util_GetResourceModule();
        // Each page's dialog procedure gets the shared UiContext through this value when the page
        // is initialised.
        page.lParam = reinterpret_cast<LPARAM>(ui);
        page.pfnCallback = pageCallback;
        HPROPSHEETPAGE handle = nullptr;
        {
            // The braces end the activation before the common UI is called, so it covers the
            // page's creation alone.
            LibraryActivation activation;
            handle = CreatePropertySheetPageW(&page);
        }
        const LONG_PTR answer =
            handle != nullptr ? info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                      reinterpret_cast<LPARAM>(handle), 0)
                              : 0;
        if (answer == 0) {
            // A page the common UI did not take still belongs to this code and must be destroyed
            // here; one it took is the common UI's to destroy.
            if (handle != nullptr)
                DestroyPropertySheetPage(handle);
            ok = 0;
            break;
        }
        // This is the common UI's own handle for the page, not the HPROPSHEETPAGE passed in.
        sheet->pageHandles[i] = reinterpret_cast<HANDLE>(answer);
    }
    GlobalFree(descriptions);
    return ok;
}

LONG hostInit(int sheetKind, PROPSHEETUI_INFO* info, LPARAM headerParam)
{
    DOCUMENTPROPERTYHEADER* document = sheetKind == kUiSheetDocument ? documentHeader(headerParam) : nullptr;
    DEVICEPROPERTYHEADER* device = sheetKind == kUiSheetDevice ? deviceHeader(headerParam) : nullptr;
    // Exactly one of the two headers is set, by the kind of sheet. Nothing has been acquired yet,
    // so a plain return is enough here.
    if ((document == nullptr && device == nullptr) || (document != nullptr && !copyOutFits(document)))
        return -1;
    UiContext* ui = document != nullptr ? sheet_CreateContext(document->hPrinter, document->pdmIn, document->fMode)
                                        : sheet_CreateContext(device->hPrinter, nullptr, 0);
    if (ui == nullptr)
        return -1;
    // Taken only after the context exists. From here on a failure has to go through fail, which
    // destroys the context and gives the module back.
    util_AcquireResourceModule();
    SheetContext* sheet = ui->sheet;
    const auto fail = [&] {
        sheet_DestroyContext(ui);
        util_ReleaseResourceModule();
        return -1;
    };
    // sheet_CreateContext closes the model context it worked with. The sheet needs one for as long
    // as it is open, and sheet_DestroyContext closes it.
    if (sheet->context == nullptr)
        sheet->context = ddm_OpenContext(sheet->printer);
    if (sheet->context == nullptr)
        return fail();
    sheet->comPropSheet = reinterpret_cast<SheetComPropSheet>(info->pfnComPropSheet);
    sheet->comPropSheetHandle = info->hComPropSheet;
    BYTE* devmode = ui->current.devmode;
    BYTE* printerData = ui->current.printerData;
    if (document != nullptr) {
        sheet->mayChange = (document->fMode & DM_NOPERMISSION) == 0 ? 1 : 0;
        sheet->sheetMode = (document->fMode & DM_USER_DEFAULT) != 0 ? kSheetModeUserDefault : kSheetModeApplication;
        // Built for the document sheet only, from the printer-wide block; without the options that
        // sheet does not open.
        if (ddm_BuildDeviceOptions(sheet->printer, sheet->context, printerData) != 1)
            return fail();
    } else {
        sheet->sheetMode = kSheetModeDevice;
        sheet->mayChange = (device->Flags & DPS_NOPERMISSION) == 0 ? 1 : 0;
    }
    if (!ui_ReadCapabilityBits(sheet))
        return fail();
    ui_InitSheetUnits(sheet);
    ui_ClearWarningsShown(sheet);
    ui_ProbeComponent(sheet);
    // The result is kept because hostDestroy may balance only a successful call. S_FALSE counts as
    // one; a refused change of the threading mode does not.
    sheet->comInitResult = CoInitialize(nullptr);

    const int deviceClass = ddd_GetDeviceClass(sheet->context->primary);
    LONG count = 0;
    // Two passes: the first counts the pages and makes the records, the second fills them. The
    // count must not change in between.
    PageRecord* pages = ui_CountSheetPages(devmode, printerData, sheetKind, sheet, &count, deviceClass);
    if (pages == nullptr || !ui_FillSheetPages(devmode, printerData, sheetKind, sheet, count, deviceClass, pages)) {
        GlobalFree(pages);
        return fail();
    }
    if (document != nullptr && statusMonitorHandOff(sheet, devmode, printerData, true)) {
        StatusMonitorInfo record{};
        if (smon_CollectDeviceInfo(sheet->printer, sheet->context, devmode, printerData, &record)) {
            // Counts this sheet as one more user of the status monitor; smon_ReleaseReference in
            // hostDestroy is the other half. The record is written back before the monitor is
            // started.
            ++record.referenceCounter;
            smon_WriteDeviceInfo(sheet->printer, sheet->context, &record);
        }
        smon_FreeDeviceInfo(&record);
        smon_LaunchStatusMonitor(sheet->printer, nullptr, 0);
    }
    const int added = addPages(sheet, ui, info, pages, count);
    ui_CopyHelpFilePath(sheet, sheet->printer);
    // Built from the page records, so it has to come before they are freed.
    sheet->pageData = added ? ui_CreateSheetPageData(pages, count) : nullptr;
    GlobalFree(pages);
    if (!added || sheet->pageData == nullptr)
        return fail();
    // Set only when every step has succeeded. fail destroys the context, and a pointer left here
    // would lead the later reasons to freed memory.
    info->UserData = reinterpret_cast<ULONG_PTR>(ui);
    info->Result = 0;
    return 1;
}

LONG hostHeader(int sheetKind, LPARAM lParam, LPARAM headerParam, UiContext* ui)
{
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
    if (header == nullptr)
        return -1;
    // The first flag removes the Apply button, so the sheet is left through OK or Cancel.
    header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    LPWSTR title = nullptr;
    if (sheetKind == kUiSheetDocument) {
        if (DOCUMENTPROPERTYHEADER* document = documentHeader(headerParam))
            title = document->pszPrinterName;
    } else if (DEVICEPROPERTYHEADER* device = deviceHeader(headerParam)) {
        title = device->pszPrinterName;
    }
    // PrinterProperties starts the sheet without a printer name: the sheet's own stands in.
    if (title == nullptr && ui != nullptr && ui->sheet != nullptr)
        title = ui->sheet->printerName;
    // The pointer is lent, not copied: the text stays with the header or the sheet.
    header->pTitle = title;
    header->hInst = util_GetResourceModule();
    header->IconID = kPrinterIcon;
    return 1;
}

LONG hostDestroy(int sheetKind, PROPSHEETUI_INFO* info)
{
    auto* ui = reinterpret_cast<UiContext*>(info->UserData);
    if (ui != nullptr && ui->sheet != nullptr) {
        SheetContext* sheet = ui->sheet;
        // The device sheet took no reference in hostInit, so only the document sheet gives one
        // back.
        if (sheetKind == kUiSheetDocument &&
            statusMonitorHandOff(sheet, ui->current.devmode, ui->current.printerData, false))
            smon_ReleaseReference(sheet->printer, sheet->context);
        // Has to come before the context is destroyed, since it reads the sheet's current settings
        // and its result.
        fav_SaveLastSettings(sheet, ui->current.devmode, ui->current.printerData, sheet->resultOk);
        freeSheetExtras(ui);
        // Balances the CoInitialize of hostInit, and only when that succeeded.
        if (sheet->comInitResult >= 0)
            CoUninitialize();
    }
    if (ui != nullptr)
        sheet_DestroyContext(ui);
    info->UserData = 0;
    util_ReleaseResourceModule();
    return 1;
}

// A name for the document-property file in a folder the system names: "QYF" temporary names
// that fit item 374, else the next folder, else the fixed name.
void makeDocumentFileName(WCHAR* name)
{
    WCHAR folder[MAX_PATH];
    const auto tryFolder = [&](DWORD n) {
        // Zero means the folder could not be read. A length of MAX_PATH or more means it did not
        // fit, and the buffer then holds no usable path.
        if (n == 0 || n >= MAX_PATH)
            return false;
        WCHAR made[MAX_PATH];
        // The 0 asks the system for a unique name, and it creates an empty file to reserve that
        // name.
        if (GetTempFileNameW(folder, kDocumentFilePrefix, 0, made) == 0)
            return false;
        // The name made its file: one that does not fit the item is no one's, and goes.
        if (std::char_traits<char16_t>::length(made) > kDocumentFileChars) {
            DeleteFileW(made);
            return false;
        }
        std::memcpy(name, made, (std::char_traits<char16_t>::length(made) + 1) * sizeof(WCHAR));
        return true;
    };
    // Each call fills folder before tryFolder looks at it, and the chain stops at the first
    // success: temporary, Windows, system, then current folder.
    if (tryFolder(GetTempPathW(MAX_PATH, folder)) || tryFolder(GetWindowsDirectoryW(folder, MAX_PATH)) ||
        tryFolder(GetSystemDirectoryW(folder, MAX_PATH)) || tryFolder(GetCurrentDirectoryW(MAX_PATH, folder)))
        return;
    std::memcpy(name, kDocumentFileLast, sizeof kDocumentFileLast);
}

// Steps 4 to 12 of the document save.
LONG saveDocument(PROPSHEETUI_INFO* info, UiContext* ui, DOCUMENTPROPERTYHEADER* header, LRESULT result)
{
    if (header->pdmOut == nullptr || !copyOutFits(header))
        return -1;
    BYTE* devmode = ui->current.devmode;
    BYTE* printerData = ui->current.printerData;
    // Hands the settings over before the steps that can still fail. The copy near the end repeats
    // it, because the file name and the block flag are written into the DEVMODE in between.
    std::memcpy(header->pdmOut, devmode, kSheetDevmodeOut);
    SheetContext* sheet = ui->sheet;
    auto* level1 = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(sheet->printer, 1));
    if (level1 == nullptr)
        return -1;
    WCHAR file[kDocumentFileChars + 1] = {};
    int blocks = kSheetBlocksPrinter;
    DWORD userMode = kUserSettingsPrinter;
    LONG keepBlocks = 0;
    bool allAccess = false;
    // The title decides where the N_Dev blocks go: an application's settings into a file of their
    // own, the three system cases into the user's blocks, and the rest into the printer's, which
    // is the one case opened with full access.
    switch (ui_MatchSheetTitle(ui->owner, level1->pName, sheet->sheetMode)) {
    case kUiTitleApplication:
        ddm_ReadItemText(kItemDocumentFile, devmode, printerData, file, kDocumentFileChars + 1);
        // A name already stored is used again; only a document without one gets a new file.
        if (file[0] == 0) {
            makeDocumentFileName(file);
            writeText(kItemDocumentFile, devmode, printerData, file);
        }
        blocks = kSheetBlocksFile;
        keepBlocks = 1;
        userMode = kUserSettingsDefault;
        break;
    case kUiTitleResource:
    case kUiTitleBuiltIn:
    case kUiTitleSystem:
        blocks = kSheetBlocksUser;
        keepBlocks = 1;
        userMode = kUserSettingsDefault;
        break;
    default:
        allAccess = true;
        break;
    }
    // sheet_CreateContext reads this flag back when it finds no usable file, to choose between the
    // user's and the printer's blocks.
    ddm_SetItemNumber(kItemUserBlocks, devmode, printerData, keepBlocks);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    const BOOL opened = OpenPrinterW(level1->pName, &printer, allAccess ? &all : nullptr);
    GlobalFree(level1);
    if (!opened)
        return -1;
    const bool named = blocks == kSheetBlocksFile;
    // The file is registered only when the blocks really went into it. A failed write does not
    // stop the save.
    if (sheet_WriteDevBlocks(printer, sheet->context, named ? file : nullptr, blocks, devmode + kSheetDevmodeOut,
                             ui->current.ext, ui->current.extSize) &&
        named)
        reg_RegisterVorezoZidTempFile(sheet->context, ui->owner, file);
    UserSettingInfo record{};
    // The user settings are extra: if they cannot be derived or written, the document's result
    // still stands.
    if (reg_UserSettingsFromPrinterData(printer, sheet->context, printerData, &record))
        (void)reg_WriteUserSettingInfo(printer, sheet->context, &record, userMode);
    ClosePrinter(printer);
    std::memcpy(header->pdmOut, devmode, kSheetDevmodeOut);
    info->Result = static_cast<ULONG_PTR>(result);
    return 1;
}

} // namespace

UiContext* sheet_CreateContext(HANDLE printer, const DEVMODEW* in, DWORD)
{
    Making m;
    m.context = ddm_OpenContext(printer);
    m.devmode = util_AllocDevmode(2);
    m.printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    // Checked together, since Making frees whichever of the three was made.
    if (m.context == nullptr || m.devmode == nullptr || m.printerData == nullptr)
        return nullptr;
    DWORD size = DDM_DEVMODE_SIZE;
    int converted = 0;
    m.printerInfo = ddm_GetPrinterDevmode(printer, m.context, m.devmode, &size, &converted);
    if (m.printerInfo == nullptr)
        return nullptr;
    // A printer-wide block that cannot be read fails the sheet: it would open without valid
    // printer-wide settings and could save them.
    if (reg_GetPrinterData(printer, m.printerData, m.context) != 1)
        return nullptr;
    if (in != nullptr) {
        BYTE* incoming = ddm_CopyIncomingDevmode(reinterpret_cast<const BYTE*>(in));
        if (incoming == nullptr)
            return nullptr;
        // An incoming DEVMODE that fails the check on its size item is ignored and the printer's
        // own settings stay. One that passes but cannot be merged fails the sheet.
        const bool valid = ddm_CheckItemValue(m.context, kItemSize, incoming, m.printerData, kDdmMergeStrict) != 0;
        const bool merged = !valid || ddm_MergeDevmode(m.context, m.devmode, incoming, m.printerData, printer,
                                                       kDdmMergeStrict) == 1;
        GlobalFree(incoming);
        if (!merged)
            return nullptr;
    }
    // Comes before the custom slots are read, so that forms added now are found there. The result
    // is not needed: a slot still without a form gets the default measures.
    sheet_RegisterModelForms(printer, m.context);
    if (!readCustomForms(printer, m.devmode, m.printerData))
        return nullptr;
    const bool monitor = jobMonitorDefault(m.context);
    ddd_GetModelStringB(m.context->primary, 0, &m.registryPath);
    m.sheet = static_cast<SheetContext*>(GlobalAlloc(GPTR, sizeof(SheetContext)));
    if (m.sheet == nullptr)
        return nullptr;
    SheetContext* sheet = m.sheet;
    sheet->printer = printer;
    // The search for the monitor runs only when the model's default is on.
    sheet->jobMonitor = monitor && jobMonitorAvailable() ? 1 : 0;
    sheet->printerName = copyText(static_cast<PRINTER_INFO_2W*>(m.printerInfo)->pPrinterName);
    sheet->registryPath = m.registryPath;
    // The sheet owns the path now, and Making must not free it as well.
    m.registryPath = nullptr;
    if (sheet->printerName == nullptr || !ui_CopyPortName(sheet, printer))
        return nullptr;
    if (!fav_AllocWorkArea(sheet))
        return nullptr;

    reg_CleanupVorezoZidTempFiles(m.context, nullptr, nullptr);
    WCHAR file[kDocumentFileChars + 1];
    ddm_ReadItemText(kItemDocumentFile, m.devmode, m.printerData, file, kDocumentFileChars + 1);
    // The N_Dev block lies directly behind the DEVMODE in the same buffer; this is why the larger
    // allocation was asked for.
    BYTE* ndev = m.devmode + kSheetDevmodeOut;
    bool read = false;
    // First of three sources for the N_Dev block: the document's own file, then the user's or the
    // printer's blocks, then the default. Only when all three fail is there no sheet.
    if (file[0] != 0) {
        read = sheet_ReadDevBlocks(printer, m.context, file, kSheetBlocksFile, ndev, &m.extension, &m.extensionSize);
        if (!read)
            writeText(kItemDocumentFile, m.devmode, m.printerData, u"");
    }
    if (!read) {
        const int mode = flagSet(kItemUserBlocks, m.devmode, m.printerData, false) ? kSheetBlocksUser
                                                                                   : kSheetBlocksPrinter;
        read = sheet_ReadDevBlocks(printer, m.context, nullptr, mode, ndev, &m.extension, &m.extensionSize);
    }
    if (!read && reg_GetDefaultNDev(printer, ndev) != 1)
        return nullptr;

    ddm_CloseContext(m.context);
    // Cleared so that Making does not close the context a second time.
    m.context = nullptr;
    // The set only points at buffers that Making still owns and frees when this function returns.
    const SettingsSet initial{m.devmode, m.printerData, m.extensionSize, m.extension};
    UiContext* ui = ui_CreateUiContext(nullptr, sheet, &initial, nullptr);
    if (ui == nullptr)
        return nullptr;
    // Now the UiContext holds the sheet. Until this line a failure has to leave it to Making.
    m.sheet = nullptr;
    return ui;
}

void sheet_DestroyContext(UiContext* ui)
{
    if (ui == nullptr)
        return;
    if (SheetContext* sheet = ui->sheet) {
        ui_FreeSheetFonts(sheet);
        // The device options belong to the model context, so they are freed before it is closed.
        ddm_FreeDeviceOptions(sheet->context);
        if (sheet->context != nullptr)
            ddm_CloseContext(sheet->context);
        GlobalFree(sheet->printerName);
        GlobalFree(sheet->pageHandles);
        GlobalFree(sheet->registryPath);
        ui_FreePortName(sheet);
        ui_FreeBitmapChain(sheet);
        ui_FreePageTitles(sheet);
        ui_FreeSheetBuffer(sheet);
        ui_FreeSheetPageData(&sheet->pageData);
        fav_FreeWorkArea(sheet);
        GlobalFree(sheet);
        // Cleared so that ui_FreeUiContext does not find a sheet that is already gone.
        ui->sheet = nullptr;
    }
    ui_FreeUiContext(&ui);
}

LONG sheet_HostCallback(int sheetKind, PROPSHEETUI_INFO* info, LPARAM lParam, LPARAM header)
{
    if (info == nullptr)
        return -1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return hostInit(sheetKind, info, header);
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return hostHeader(sheetKind, lParam, header, reinterpret_cast<UiContext*>(info->UserData));
    case PROPSHEETUI_REASON_DESTROY:
        return hostDestroy(sheetKind, info);
    case PROPSHEETUI_REASON_SET_RESULT:
        // Not a failure: 0 tells the document or device entry that the result is its own to
        // handle.
        return 0;
    default:
        return -1;
    }
}

LONG sheet_DocumentSheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    // A call without the common UI's record is a request without a window, and lParam is then the
    // document header itself.
    if (info == nullptr)
        return lParam != 0 ? sheet_DocumentPropertiesNoUI(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam)) : -1;
    DOCUMENTPROPERTYHEADER* header = documentHeader(info->lParamInit);
    if (header == nullptr)
        return -1;
    const LONG answer = sheet_HostCallback(kUiSheetDocument, info, lParam, info->lParamInit);
    // Every other reason is fully answered by the callback, failures included.
    if (info->Reason != PROPSHEETUI_REASON_SET_RESULT || answer != 0)
        return answer;
    auto* ui = reinterpret_cast<UiContext*>(info->UserData);
    auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
    if (ui == nullptr || result == nullptr)
        return -1;
    // Saves only after OK and only when the caller asked for a copy. Otherwise the result is
    // passed on and nothing is written.
    if (result->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY)) != 0)
        return saveDocument(info, ui, header, result->Result);
    info->Result = static_cast<ULONG_PTR>(result->Result);
    return 1;
}

LONG sheet_DeviceSheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    if (info == nullptr || deviceHeader(info->lParamInit) == nullptr)
        return -1;
    const LONG answer = sheet_HostCallback(kUiSheetDevice, info, lParam, info->lParamInit);
    if (info->Reason != PROPSHEETUI_REASON_SET_RESULT || answer != 0)
        return answer;
    auto* ui = reinterpret_cast<UiContext*>(info->UserData);
    auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
    if (ui == nullptr || result == nullptr || !sheet_SaveDeviceSettings(ui))
        return -1;
    info->Result = static_cast<ULONG_PTR>(result->Result);
    return 1;
}

LONG sheet_LoadCommonUI(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result)
{
    HMODULE library = nullptr;
    {
        LibraryActivation activation;
        library = LoadLibraryA("compstui.dll");
    }
    if (library == nullptr)
        return -1;
    auto show = reinterpret_cast<CommonPropertySheetUIWProc>(GetProcAddress(library, "CommonPropertySheetUIW"));
    // The call returns only when the sheet is closed, so the library can be released right after
    // it. A missing export counts as a failure, like a missing library.
    const LONG answer = show != nullptr ? show(owner, sheet, lParam, result) : -1;
    FreeLibrary(library);
    return answer;
}

LONG sheet_DocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode)
{
    // The caller's block is the size the query answered: the call itself has no size.
    DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, printer, device, in, out, kSheetDevmodeOut, mode};
    if ((mode & DM_PROMPT) == 0)
        return sheet_DocumentPropertiesNoUI(&header);
    DWORD result = 0;
    const LONG answer = sheet_LoadCommonUI(owner, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    // A negative answer is a failure of the UI itself; otherwise the value the sheet left in
    // result goes back to the caller.
    return answer < 0 ? answer : static_cast<LONG>(result);
}

LONG sheet_DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header)
{
    if (header == nullptr)
        return -1;
    // A size query: with no mode or no target nothing is copied, and the answer is the number of
    // bytes the caller must provide.
    if (header->fMode == 0 || header->pdmOut == nullptr) {
        header->cbOut = kSheetDevmodeOut;
        return static_cast<LONG>(kSheetDevmodeOut);
    }
    if ((header->fMode & (DM_UPDATE | DM_COPY)) == 0)
        return 1;
    Making m;
    m.context = ddm_OpenContext(header->hPrinter);
    m.devmode = util_AllocDevmode(1);
    m.printerData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    if (m.context == nullptr || m.devmode == nullptr || m.printerData == nullptr)
        return -1;
    DWORD size = kSheetDevmodeOut;
    int converted = 0;
    m.printerInfo = ddm_GetPrinterDevmode(header->hPrinter, m.context, m.devmode, &size, &converted);
    if (m.printerInfo == nullptr || reg_GetPrinterData(header->hPrinter, m.printerData, m.context) != 1)
        return -1;
    // Making does not own this copy, so every return below has to free it.
    BYTE* incoming = header->pdmIn != nullptr ? ddm_CopyIncomingDevmode(reinterpret_cast<const BYTE*>(header->pdmIn))
                                              : nullptr;
    if (header->pdmIn != nullptr && incoming == nullptr)
        return -1;
    const auto check = [&](WORD id) {
        // Reads incoming without a null test; both uses make that test first.
        return ddm_CheckItemValue(m.context, id, incoming, m.printerData, kDdmMergeStrict) != 0;
    };
    // When the user's defaults are asked for, or the incoming size item is not valid, the merge is
    // left out and the printer's settings go out unchanged. Only a merge that was tried and failed
    // is an error.
    if (incoming != nullptr && (header->fMode & DM_USER_DEFAULT) == 0 && check(kItemSize) &&
        ddm_MergeDevmode(m.context, m.devmode, incoming, m.printerData, header->hPrinter, kDdmMergeStrict) != 1) {
        GlobalFree(incoming);
        return -1;
    }
    auto* out = reinterpret_cast<BYTE*>(header->pdmOut);
    DWORD bytes = kSheetDevmodeOut;
    // The size can be asked only of a global block that begins exactly at out. A target on the
    // stack or inside a larger block gives 0 and takes the other branch.
    const SIZE_T block = GlobalHandle(out) == out ? GlobalSize(out) : 0;
    if (flagSet(kItemKeepBlockSize, m.devmode, m.printerData, false) && block != 0) {
        // Never past the block's end: the public part alone when the whole does not fit, nothing
        // when not even that does.
        if (block < kDdmPublicSize) {
            GlobalFree(incoming);
            return -1;
        }
        bytes = block >= kSheetDevmodeOut ? kSheetDevmodeOut : kDdmPublicSize;
    } else if (incoming != nullptr && check(2) && check(kItemSize)) {
        // Starts at -1 so that only a 0 really read from the item counts as a DEVMODE without a
        // driver part, which gets the public part back.
        LONG extra = -1;
        if (ddm_ReadItemNumber(kItemDriverExtra, incoming, m.printerData, &extra) && extra == 0)
            bytes = kDdmPublicSize;
    }
    // Tested against the bytes to be written, so a caller who gets only the public part needs no
    // more room than that.
    if (header->cbOut < bytes) {
        GlobalFree(incoming);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    std::memcpy(out, m.devmode, bytes);
    // No driver data follows the public part, and the header must say so, or a reader would look
    // for it behind the block.
    if (bytes < kSheetDevmodeOut)
        reinterpret_cast<DEVMODEW*>(out)->dmDriverExtra = 0;
    log_DumpDdmItems(0x40000, u"<INPUT  DEVMODE>", incoming, m.printerData);
    log_DumpDdmItems(0x40000, u"<OUTPUT DEVMODE>", m.devmode, m.printerData);
    GlobalFree(incoming);
    return 1;
}

int sheet_SaveDeviceSettings(UiContext* ui)
{
    if (ui == nullptr || ui->sheet == nullptr)
        return 0;
    SheetContext* sheet = ui->sheet;
    BYTE* devmode = ui->current.devmode;
    BYTE* printerData = ui->current.printerData;
    auto* level1 = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(sheet->printer, 1));
    HANDLE printer = sheet->printer;
    // Tells whether the handle was opened here. If full access is refused, the sheet's own handle
    // is used, and that one must not be closed.
    bool own = false;
    if (level1 != nullptr) {
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE opened = nullptr;
        if (OpenPrinterW(level1->pName, &opened, &all)) {
            printer = opened;
            own = true;
        }
        BYTE* stored = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
        DWORD size = DDM_PRINTERDATA_SIZE;
        LONG storedCounter = 0, currentCounter = 0;
        // Another save has happened since this sheet read its settings when the stored counter is
        // ahead: stored 7 against 6 here. Equal counters, or a block that cannot be read or has
        // another size, let the save go on.
        const bool newer = stored != nullptr &&
                           reg_ReadPrinterDataBlob(printer, kRegBlobPrinterData, stored, &size) == 1 &&
                           size == DDM_PRINTERDATA_SIZE &&
                           ddm_ReadItemNumber(kItemUpdateCounter, devmode, stored, &storedCounter) &&
                           ddm_ReadItemNumber(kItemUpdateCounter, devmode, printerData, &currentCounter) &&
                           currentCounter < storedCounter;
        GlobalFree(stored);
        if (newer) {
            if (own)
                ClosePrinter(printer);
            GlobalFree(level1);
            // Answers 1 although nothing was written: the newer settings stay, and the sheet may
            // close.
            return 1;
        }
        int reapplied = 0;
        // The mode records whether the check had to apply the user defaults again; a failed check
        // counts as not applied.
        const DWORD mode = reg_CheckUserSettingDefaults(printer, sheet->context, printerData, &reapplied) == 1 &&
                                   reapplied != 0
                               ? kUserSettingsReapplied
                               : kUserSettingsDevice;
        UserSettingInfo record{};
        if (reg_UserSettingsFromPrinterData(printer, sheet->context, printerData, &record))
            (void)reg_WriteUserSettingInfo(printer, sheet->context, &record, mode);
        (void)reg_StorePrinterData(printer, printerData, sheet->context, static_cast<int>(sheet->mayChange));
    }
    // Runs even when the printer's name could not be read, and its result does not affect the
    // answer.
    sheet_PublishDsProperties(sheet->printer, printerData);
    if (own)
        ClosePrinter(printer);
    GlobalFree(level1);
    return 1;
}

BOOL sheet_PublishDsProperties(HANDLE printer, BYTE* printerData)
{
    // The item readers take a DEVMODE as well. A zeroed one stands in, so no document's settings
    // reach the published values.
    BYTE devmode[DDM_DEVMODE_SIZE] = {};
    const auto flag = [&](WORD id) { return flagSet(id, devmode, printerData, false); };
    BYTE duplex = flag(kItemDuplex) ? 1 : 0;
    const bool wroteDuplex = SetPrinterDataExW(printer, kDsKey, u"printDuplexSupported", REG_BINARY, &duplex, 1) ==
                             ERROR_SUCCESS;
    LONG tray = 0;
    // An unreadable item ends the work here, after the duplex value has already been written.
    if (!ddm_ReadItemNumber(kItemStapleC, devmode, printerData, &tray))
        return FALSE;
    LONG stapling = 0;
    ddm_ReadItemNumber(kItemStapling, devmode, printerData, &stapling);
    // Stapling must be exactly 1 and at least one of the three staple items set: 1 with A and B
    // off and tray 2 gives 1, while 0 gives 0 whatever the others hold.
    BYTE staple = stapling == 1 && (flag(kItemStapleA) || flag(kItemStapleB) || tray != 0) ? 1 : 0;
    const bool wroteStaple = SetPrinterDataExW(printer, kDsKey, u"printStaplingSupported", REG_BINARY, &staple, 1) ==
                             ERROR_SUCCESS;
    return wroteDuplex && wroteStaple ? TRUE : FALSE;
}

int sheet_WriteDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int mode, const BYTE* ndev,
                         const BYTE* extension, DWORD extensionSize)
{
    if (fileName != nullptr && fileName[0] != 0) {
        // The document-property file must exist before the blocks go in.
        HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        // Only the file's existence matters here. OPEN_ALWAYS keeps the content of one already
        // there, and the handle is closed so that the block writer can open the file itself.
        CloseHandle(file);
    }
    const bool hasExtension = extension != nullptr && extensionSize > 0;
    // Pointer and size of the extension go together: if either is missing, both are passed as
    // nothing. No fax block is written from here.
    return reg_WriteNDevBlocks(printer, context, fileName, mode, nullptr, 0, ndev, hasExtension ? extension : nullptr,
                               hasExtension ? extensionSize : 0);
}

int sheet_ReadDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int mode, BYTE* ndev,
                        BYTE** extension, DWORD* extensionSize)
{
    *extension = nullptr;
    *extensionSize = 0;
    // The outputs are cleared beforehand, so a read that sets nothing leaves null and 0. An
    // extension that does come back belongs to the caller; Making frees it with GlobalFree.
    return reg_ReadNDevBlocks(printer, context, fileName, mode, nullptr, ndev, extension, extensionSize);
}
