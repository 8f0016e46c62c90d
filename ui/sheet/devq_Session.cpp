// The connection of a query: the strings handed to the library, the opening with the attributes
// set before a query, the port test that chooses the path, and the address resolution.
#include <cstring>

#include "Memory.h"
#include "Spooler.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "devq_Binding.h"
#include "devq_Query.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_CodePage.h"
#include "util_Message.h"
#include "util_Module.h"
#include "util_Spooler.h"

namespace {

constexpr int kModelStringLibrary = 6;
constexpr int kModelStringLibraryNew = 24;
constexpr int kModelString7 = 7;
constexpr int kModelString8 = 8;
constexpr int kFieldSelectElement = 37;

constexpr WORD kItemCommunityName = 8212;
constexpr WORD kItemSnmpVersion = 8214;

constexpr DWORD kFeatureCommunityName = 49;
constexpr DWORD kFeatureUsbPrefixed = 59;
constexpr DWORD kFeatureSnmpVersion = 60;
constexpr DWORD kFeatureParallelBidi = 65;

// The copy belongs to the caller, who releases it with GlobalFree. Null stands both for a null
// text and for a conversion that failed, so callers test one thing only.
LPSTR narrowOf(LPCWSTR text)
{
    LPSTR out = nullptr;
    LONG length = 0;
    return text != nullptr && util_WideToMultiByte(text, &out, &length, 0) ? out : nullptr;
}

// Takes the wide text: its narrow copy, or null.
LPSTR narrowTaken(LPWSTR text)
{
    LPSTR out = narrowOf(text);
    GlobalFree(text);
    return out;
}

// A nonzero result of ddd_GetModelString means failure. Text it may have left behind is freed
// here, so the caller gets either a string it owns or null.
LPWSTR modelString(DdmContext* context, int index)
{
    LPWSTR text = nullptr;
    if (ddd_GetModelString(context->primary, index, &text) != 0) {
        GlobalFree(text);
        return nullptr;
    }
    return text;
}

LPWSTR libraryPath(DdmContext* context)
{
    // A model with capability 60 takes its library name from model string 24, any other from
    // string 6. The same capability later decides whether the SNMP version attribute is set.
    const bool newer = ddd_HasCapability(context->primary, ddd_CapabilityBit(kFeatureSnmpVersion)) != 0;
    LPWSTR name = modelString(context, newer ? kModelStringLibraryNew : kModelStringLibrary);
    WCHAR folder[MAX_PATH];
    LPWSTR path = nullptr;
    if (name != nullptr && util_GetModuleDirectory(folder, sizeof folder)) {
        size_t a = 0;
        size_t b = 0;
        while (folder[a] != 0)
            ++a;
        while (name[b] != 0)
            ++b;
        // The name is appended directly to the folder with no separator put between, so the folder
        // has to end in one. With a folder of 20 characters and a name of 8, 29 wide characters
        // are allocated, the last for the terminator that the second copy brings along as its b +
        // 1st character.
        path = static_cast<LPWSTR>(GlobalAlloc(GPTR, (a + b + 1) * sizeof(WCHAR)));
        if (path != nullptr) {
            std::memcpy(path, folder, a * sizeof(WCHAR));
            std::memcpy(path + a, name, (b + 1) * sizeof(WCHAR));
        }
    }
    GlobalFree(name);
    return path;
}

// A text shorter than the prefix fails at its own terminator, which differs from the prefix
// character there, so nothing behind it is read. Case counts.
bool startsWith(LPCWSTR text, const char16_t* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

// The character behind the prefix is looked at only once the prefix has matched, which keeps the
// index inside the text.
bool equals(LPCWSTR text, const char16_t* other)
{
    return startsWith(text, other) && text[std::char_traits<char16_t>::length(other)] == 0;
}

// A text setting of the page's settings as a narrow copy; null when it cannot be read.
LPSTR narrowItem(BYTE* devmode, BYTE* printerData, WORD id)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != 0 || type != 6)
        return nullptr;
    WCHAR text[kDevqTextChars] = {};
    ddm_CopyText(value.pointer, size, text, kDevqTextChars);
    return narrowOf(text);
}

// Lets each failing step of devq_OpenSession close the device and return null in one statement.
void* closed(void* device)
{
    devq_CloseDevice(device);
    return nullptr;
}

}  // namespace

// All or nothing: the seven strings are filled first and checked together, and one null among them
// discards the record. Null arguments for port, model or device therefore make it fail too. The
// caller frees the result with devq_FreeDeviceRecord.
DeviceRecord* devq_BuildDeviceRecord(DdmContext* context, LPCWSTR port, LPCWSTR model, LPCWSTR device)
{
    if (context == nullptr)
        return nullptr;
    auto* record = static_cast<DeviceRecord*>(GlobalAlloc(GPTR, sizeof(DeviceRecord)));
    if (record == nullptr)
        return nullptr;
    LPWSTR field = nullptr;
    // On failure the field becomes null, which narrowTaken passes on as a null string, so the
    // check at the end rejects the record.
    if (ddd_GetFieldString(context->primary, kFieldSelectElement, 0, &field) != 0) {
        GlobalFree(field);
        field = nullptr;
    }
    record->strings[kDevqPort] = narrowOf(port);
    record->strings[kDevqModel] = narrowOf(model);
    record->strings[kDevqDevice] = narrowOf(device);
    record->strings[kDevqLibrary] = narrowTaken(libraryPath(context));
    record->strings[kDevqString7] = narrowTaken(modelString(context, kModelString7));
    record->strings[kDevqString8] = narrowTaken(modelString(context, kModelString8));
    record->strings[kDevqField37] = narrowTaken(field);
    for (LPSTR text : record->strings)
        if (text == nullptr) {
            devq_FreeDeviceRecord(record);
            return nullptr;
        }
    return record;
}

void devq_FreeDeviceRecord(DeviceRecord* record)
{
    if (record == nullptr)
        return;
    for (LPSTR text : record->strings)
        GlobalFree(text);
    GlobalFree(record);
}

// The order matters: the library path is set before the device is opened, and language, mode and
// the optional attributes are set before devq_SelectDevice. A null record is accepted and gives
// null, so callers may pass the result of devq_BuildDeviceRecord unchecked. A returned device has
// to be closed with devq_CloseDevice.
void* devq_OpenSession(HWND page, const DeviceRecord* record, WORD mode, LPCWSTR address)
{
    if (record == nullptr || !devq_SetDvqlLibraryPath(record->strings[kDevqLibrary]))
        return nullptr;
    void* device = devq_OpenDevice(record->strings[kDevqString7], record->strings[kDevqString8], 0);
    if (device == nullptr)
        return nullptr;
    DWORD language = 0;
    if (!util_GetUiLanguageId(&language))
        return closed(device);
    // The attribute is handed over by address as a 16-bit value, so the 32-bit language is
    // narrowed into a variable of its own first.
    const WORD languageId = static_cast<WORD>(language);
    if (devq_SetAttribute(device, "_DVQL_LangId", &languageId) != 0)
        return closed(device);
    const SheetContext* sheet = ui_GetSheetContext(page);
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    if (sheet == nullptr || !ui_GetSettings(page, &devmode, &printerData))
        return closed(device);
    if (devq_SetAttribute(device, "_DVQL_Mode", &mode) != 0)
        return closed(device);
    const DWORD* features = ui_GetCapabilityBits(sheet);
    if (mode == kDevqModeAddress && address != nullptr) {
        // Neither is needed to reach the device: their failures are let pass.
        LPSTR tried = narrowOf(address);
        if (tried != nullptr)
            devq_SetAttribute(device, "_DVQL_EWSTryAddress", tried);
        GlobalFree(tried);
        LONG version = 0;
        if (ddd_TestCapabilityBit(features, ddd_CapabilityBit(kFeatureSnmpVersion)) &&
            ddm_ReadItemNumber(kItemSnmpVersion, devmode, printerData, &version)) {
            const DWORD wide = static_cast<DWORD>(version);
            devq_SetAttribute(device, "_DVQL_SNMPVersion", &wide);
        }
    }
    // Here an unreadable name ends the opening, unlike the address and version above; only the
    // result of setting the attribute is ignored.
    if (ddd_TestCapabilityBit(features, ddd_CapabilityBit(kFeatureCommunityName))) {
        LPSTR community = narrowItem(devmode, printerData, kItemCommunityName);
        if (community == nullptr)
            return closed(device);
        devq_SetAttribute(device, "_DVQL_CommunityName", community);
        GlobalFree(community);
    }
    // Comes last, once the attributes are in place. A nonzero result counts as failure and the
    // device is closed again.
    if (devq_SelectDevice(device, page, record->strings[kDevqPort], record->strings[kDevqModel],
                          record->strings[kDevqField37]) != 0)
        return closed(device);
    return device;
}

int devq_ResolveNetworkAddress(HWND page, DdmContext* context, LPCWSTR port, LPCWSTR model, LPCWSTR device,
                               LPCWSTR storedAddress, LPWSTR out)
{
    if (out == nullptr)
        return 0;
    // Failure of the build needs no test of its own: devq_OpenSession returns null for a null
    // record, and devq_FreeDeviceRecord ignores one.
    DeviceRecord* record = devq_BuildDeviceRecord(context, port, model, device);
    void* opened = devq_OpenSession(page, record, kDevqModeAddress, storedAddress);
    devq_FreeDeviceRecord(record);
    if (opened == nullptr)
        return 0;
    // With no printer in the source the value is read from the opened device. Type 6 fills up to
    // kDevqTextChars wide characters, which is the room out must have.
    const int read = devq_ReadValue(6, DevqSource{nullptr, opened}, u"_DVQL_NetworkAddress", 0, out);
    devq_CloseDevice(opened);
    return read;
}

// Two things must hold: the port is of a kind that counts, and the printer has bidirectional
// support enabled in its attributes. Without printer information the answer is 0, which means the
// library path.
int devq_IsLocalBidiPort(HANDLE printer, DdmContext* context)
{
    if (context == nullptr)
        return 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(util_GetPrinterInfo(printer, 2));
    if (info == nullptr)
        return 0;
    LPCWSTR port = info->pPortName != nullptr ? info->pPortName : u"";
    // "LPT1:" to "LPT3:" must match whole and need capability 65. "USB001" counts by its prefix
    // alone. A name starting with "QYUSB" does not start with "USB", so it has its own test and
    // needs capability 59.
    const bool counts =
        ((equals(port, u"LPT1:") || equals(port, u"LPT2:") || equals(port, u"LPT3:")) &&
         ddd_HasCapability(context->primary, ddd_CapabilityBit(kFeatureParallelBidi))) ||
        startsWith(port, u"USB") ||
        (startsWith(port, u"QYUSB") && ddd_HasCapability(context->primary, ddd_CapabilityBit(kFeatureUsbPrefixed)));
    const int bidi = counts && (info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0 ? 1 : 0;
    // The port name points into this block, so it may be freed only after the comparisons.
    GlobalFree(info);
    return bidi;
}

int devq_IsDeviceConfigItem(const WORD* ids)
{
    // Both ends of a range belong to it: 4368 is a hit, 4369 is not. One id inside any range is
    // enough, and a null list gives 0.
    constexpr WORD kRanges[][2] = {{4097, 4368}, {6145, 6189}, {6220, 6264}, {6401, 6410}};
    for (; ids != nullptr && *ids != 0; ++ids)
        for (const auto& range : kRanges)
            if (*ids >= range[0] && *ids <= range[1])
                return 1;
    return 0;
}
