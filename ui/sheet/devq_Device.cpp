// The query as a whole and its way into the page's settings.
#include <cstring>

#include "Memory.h"
#include "Dialog.h"
#include "ctl_List.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "devq_Binding.h"
#include "devq_Query.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_PageTypes.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

constexpr WORD kItemAddress = 8213;
constexpr WORD kItemCommunityName = 8212;
constexpr WORD kItemSnmpVersion = 8214;
constexpr WORD kItemModelName = 259;
constexpr WORD kItemDeviceName = 1;
constexpr DWORD kFeatureCommunityName = 49;
constexpr DWORD kFeatureSnmpVersion = 60;
constexpr LONG kAddressEdit = 1750;
constexpr LONG kDeviceOptionsPage = 6;
// Both ends are included: 15 items, whose option lists are rebuilt after a query.
constexpr WORD kFirstTrayPaperItem = 6145;
constexpr WORD kLastTrayPaperItem = 6159;
// Stored as the version when the source is the local printer, where no version is read.
constexpr BYTE kSnmpVersionUnknown = 255;

// The text goes first because its pointer is kept inside the block. Null is accepted, which
// devq_FreeQueryResult needs for values that were not read.
void freeValue(DeviceValue* value)
{
    devq_FreeValueText(value);
    GlobalFree(value);
}

// A text value of the item in a block of its own.
DeviceValue* textValue(WORD id, LPCWSTR text)
{
    auto* value = static_cast<DeviceValue*>(GlobalAlloc(GPTR, sizeof(DeviceValue)));
    // A failed devq_MakeTextValue has left no text behind, so the block alone is freed.
    if (value != nullptr && !devq_MakeTextValue(value, id, text)) {
        GlobalFree(value);
        return nullptr;
    }
    return value;
}

DeviceValue* byteValue(WORD id, BYTE number)
{
    auto* value = static_cast<DeviceValue*>(GlobalAlloc(GPTR, sizeof(DeviceValue)));
    if (value != nullptr) {
        *value = DeviceValue{id, 8, 1, {}};
        value->value[0] = number;
    }
    return value;
}

// The feature number is turned into a capability bit and looked up in the context's primary data.
bool hasFeature(DdmContext* context, DWORD bit)
{
    return ddd_HasCapability(context->primary, ddd_CapabilityBit(bit)) != 0;
}

// The query's values: false ends it, whatever was read so far stays in *result for the caller to
// free.
bool queryValues(DdmContext* context, DevqSource source, WORD userCount, const DevqUserPaper* users,
                 DeviceQueryResult* result)
{
    // devq_QueryDevice fills either the session handle or the printer handle, so a null session
    // means the local printer. The address is then not read and result->address stays null.
    const bool monitor = source.device == nullptr;
    WCHAR text[kDevqTextChars] = {};
    if (!monitor) {
        if (!devq_ReadValue(6, source, u"_DVQL_NetworkAddress", 0, text) ||
            (result->address = textValue(kItemAddress, text)) == nullptr)
            return false;
    }
    // The options must come before the trays: devq_QueryOptions starts by resetting group3 without
    // freeing it, and devq_QueryTrays gets the same list afterwards.
    if (!devq_QueryOptions(source, context, &result->group3, &result->others) ||
        !devq_QueryTrays(source, context, userCount, users, &result->trays, &result->group3))
        return false;
    if (hasFeature(context, kFeatureCommunityName)) {
        // The buffer may still hold the address from above. Without this, the local printer case,
        // which skips the read, would store that address as the community name.
        text[0] = 0;
        if ((!monitor && !devq_ReadValue(6, source, u"_DVQL_CommunityName", 0, text)) ||
            (result->communityName = textValue(kItemCommunityName, text)) == nullptr)
            return false;
    }
    if (hasFeature(context, kFeatureSnmpVersion)) {
        DWORD version = kSnmpVersionUnknown;
        if ((!monitor && !devq_ReadValue(4, source, u"_DVQL_SNMPVersion", 0, &version)) ||
            (result->snmpVersion = byteValue(kItemSnmpVersion, static_cast<BYTE>(version))) == nullptr)
            return false;
    }
    return true;
}

// The result is an empty text when the item can't be read or isn't of type 6 (text), so callers
// need no error check.
LPWSTR copyItemText(BYTE* devmode, BYTE* printerData, WORD id, LPWSTR out, size_t chars)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    out[0] = 0;
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) == 0 && type == 6)
        ddm_CopyText(value.pointer, size, out, chars);
    return out;
}

// Sends the read values through ui_ApplyControlValue, as a change of a control, instead of writing
// them straight into the settings. Values with id 0 and items the settings can't deliver are
// skipped.
void applyOptions(MessageContext* context, const ControlRecord* record, const DeviceValueList& list)
{
    for (WORD i = 0; i < list.count; ++i) {
        const DeviceValue& value = list.values[i];
        if (value.id == 0)
            continue;
        // The item's present type, size and value are fetched first because ui_ApplyControlValue
        // takes them along with the new value.
        ItemValue current{value.id, 0, 0, {}};
        if (ddm_GetValue(value.id, context->devmode, context->printerData, &current.type, &current.size,
                         current.value) != 0)
            continue;
        WORD* changed = nullptr;
        ui_ApplyControlValue(context, record, &current, value.type, value.value, &changed);
        // The list of changed items is not used here, but it comes back as a block this function
        // has to free.
        GlobalFree(changed);
    }
}

}  // namespace

// Works on a half-filled result too: devq_QueryDevice allocates it zeroed, so what was not reached
// is a null pointer or an empty list.
void devq_FreeQueryResult(DeviceQueryResult* result)
{
    if (result == nullptr)
        return;
    freeValue(result->address);
    freeValue(result->communityName);
    freeValue(result->snmpVersion);
    devq_FreeValues(&result->group3);
    devq_FreeValues(&result->trays);
    devq_FreeValues(&result->others);
    GlobalFree(result);
}

// On 1 the caller owns *result and frees it with devq_FreeQueryResult; on 0 *result is null if
// result itself was given. The values come from the sheet's printer on a local bidirectional port,
// else from a session opened for port, model and device.
int devq_QueryDevice(HWND page, DdmContext* context, LPCWSTR port, LPCWSTR model, LPCWSTR device, WORD userCount,
                     const DevqUserPaper* users, DeviceQueryResult** result)
{
    if (result == nullptr)
        return 0;
    *result = nullptr;
    const SheetContext* sheet = ui_GetSheetContext(page);
    if (context == nullptr || sheet == nullptr)
        return 0;
    DevqSource source{nullptr, nullptr};
    if (devq_IsLocalBidiPort(sheet->printer, context)) {
        source.printer = sheet->printer;
    } else {
        DeviceRecord* record = devq_BuildDeviceRecord(context, port, model, device);
        source.device = devq_OpenSession(page, record, kDevqModeQuery, nullptr);
        // The record serves only to open the session, so it is freed before the handle is tested
        // and both outcomes are covered.
        devq_FreeDeviceRecord(record);
        if (source.device == nullptr)
            return 0;
    }
    auto* values = static_cast<DeviceQueryResult*>(GlobalAlloc(GPTR, sizeof(DeviceQueryResult)));
    const bool ok = values != nullptr && queryValues(context, source, userCount, users, values);
    // The session is closed before the outcome is looked at, so a failed query doesn't leave it
    // open.
    if (source.device != nullptr)
        devq_CloseDevice(source.device);
    if (!ok) {
        devq_FreeQueryResult(values);
        return 0;
    }
    *result = values;
    return 1;
}

// Asks the device for its values, puts them into the page's settings and updates the page. Nothing
// is written to the settings unless the whole query succeeded.
int devq_RunQueryAndApply(MessageContext* context, const ControlRecord* record)
{
    if (context == nullptr || context->context == nullptr)
        return 0;
    HWND page = context->window;
    // Emptied before the query, so a failed one leaves no old address on the page.
    SetDlgItemTextW(page, kAddressEdit, u"");
    const SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr)
        return 0;
    WCHAR model[kDevqTextChars];
    WCHAR device[kDevqTextChars];
    copyItemText(context->devmode, context->printerData, kItemModelName, model, kDevqTextChars);
    copyItemText(context->devmode, context->printerData, kItemDeviceName, device, kDevqTextChars);
    DevqUserPaper users[kDevqUserPaperSlots] = {};
    WORD userCount = 0;
    // userCount is also the write position, so the array has no gaps: if only slots 1 and 3 are
    // filled, they land in users[0] and users[1] and userCount is 2. A slot that fails is
    // overwritten by the next one.
    for (WORD slot = 1; slot <= kDevqUserPaperSlots; ++slot)
        if (devq_GetUserPaperEntry(slot, context->printerData, &users[userCount].code, &users[userCount].width,
                                   &users[userCount].height, nullptr))
            ++userCount;
    DeviceQueryResult* result = nullptr;
    if (!devq_QueryDevice(page, context->context, sheet->portName, model, device, userCount, users, &result))
        return 0;
    BYTE* devmode = context->devmode;
    BYTE* printerData = context->printerData;
    // Writes straight into the settings, without the control logic that applyOptions goes through.
    // Null values and id 0 are passed over.
    const auto write = [&](const DeviceValue* value) {
        if (value != nullptr && value->id != 0)
            ddm_SetValueSized(value->id, devmode, printerData, static_cast<LONG>(value->size), value->type,
                              value->value);
    };
    write(result->address);
    if (hasFeature(context->context, kFeatureCommunityName))
        write(result->communityName);
    if (hasFeature(context->context, kFeatureSnmpVersion))
        write(result->snmpVersion);
    applyOptions(context, record, result->group3);
    applyOptions(context, record, result->others);
    for (WORD i = 0; i < result->trays.count; ++i)
        write(&result->trays.values[i]);
    if (result->address != nullptr) {
        LPCWSTR address = nullptr;
        // The value's bytes hold a pointer to the text, not the characters. The text belongs to
        // result, so it has to be shown before the result is freed below.
        std::memcpy(&address, result->address->value, sizeof address);
        SetDlgItemTextW(page, kAddressEdit, address);
    }
    // The lists are rebuilt after the tray values are written, so that they are built from the new
    // settings.
    for (WORD id = kFirstTrayPaperItem; id <= kLastTrayPaperItem; ++id)
        ctl_RebuildOptionList(page, kDeviceOptionsPage, id);
    devq_FreeQueryResult(result);
    return 1;
}
