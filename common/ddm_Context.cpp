/*
 * Keeps a printer's model files and the settings loaded for them in one context, and answers
 * lookups against it. ddm_OpenContext finds the driver's data file, opens the primary and chained
 * files, then loads the cfg-based parts; ddm_CloseContext closes the files and frees the lot. Most
 * lookups follow one path: an id gives an item, the item an option, and the option's value the
 * record it stands for, such as a paper. File-layer results pass through ddm_MapStatus into an
 * optional status pointer, while the return value tells success. Records used only inside a lookup
 * are freed there; those handed out belong to the caller until the matching release call.
 */
#include "ddm_Context.h"

#include <cstring>

#include "Format.h"
#include "LastError.h"
#include "Memory.h"
#include "Spooler.h"
#include "cfg_DmePolicy.h"
#include "cfg_Model.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Value.h"
#include "util_Spooler.h"
#include "util_String.h"

namespace {

// Lets callers pass a null status when they only need the return value.
void setStatus(uint16_t* status, uint16_t value)
{
    if (status != nullptr)
        *status = value;
}

// The limit of size_t -1 means no cut-off, so the whole string is copied. The copy is a global
// block, which is why its receivers release it with GlobalFree.
LPWSTR copyText(LPCWSTR text)
{
    return util_GlobalWcsnDup(text, static_cast<size_t>(-1));
}

// The record the item's default option stands for.
DddRecord* defaultTarget(DdmContext* context, WORD id, uint16_t* status)
{
    // Three lookups in a chain: item, its option at position 0, then the record that option's
    // value refers to. Each intermediate record is freed as soon as the next one has been read, on
    // failure too. The caller owns the returned record and must release it with ddd_FreeRecord;
    // status is set on each way out.
    DddRecord* item = nullptr;
    int kind = 0;
    uint16_t s = ddd_GetItemRecord(TRUE, ddm_Pair(context), id, nullptr, &kind, reinterpret_cast<void**>(&item));
    // Only kinds 3 and 4 use the item layout of the record union, so another kind must be turned
    // away before the option lookup reads it as an item.
    if (s == kDddOk && kind != 3 && kind != 4) {
        // Ids answered by the header give a text, not an item.
        if (kind == 1)
            GlobalFree(item);
        else
            ddd_FreeRecord(&item, -1);
        setStatus(status, kDdmError);
        return nullptr;
    }
    if (s != kDddOk) {
        setStatus(status, ddm_MapStatus(s));
        return nullptr;
    }
    DddRecord* option = nullptr;
    s = ddd_GetItemOptionRecord(TRUE, TRUE, ddm_Pair(context), item, 0, &kind, &option);
    ddd_FreeRecord(&item, -1);
    if (s != kDddOk) {
        setStatus(status, ddm_MapStatus(s));
        return nullptr;
    }
    DddRecord* target = nullptr;
    s = ddd_GetOptionValueRecord(TRUE, ddm_Pair(context), option, &kind, &target);
    ddd_FreeRecord(&option, -1);
    setStatus(status, ddm_MapStatus(s));
    return s == kDddOk ? target : nullptr;
}

}

// Keeps not-found and out-of-memory apart because callers can act on them; each other failure
// becomes kDdmError.
uint16_t ddm_MapStatus(uint16_t modelStatus)
{
    switch (modelStatus) {
    case kDddOk:
        return kDdmOk;
    case kDddNotFound:
        return kDdmNotFound;
    case kDddNoMemory:
        return kDdmNoMemory;
    default:
        return kDdmError;
    }
}

DdmContext* ddm_CreateContext()
{
    // GPTR zeroes the block, so the fields not yet set are null. ddm_FreeContext relies on that
    // when one of the two file allocations below fails and a half-built context is handed to it.
    auto* context = static_cast<DdmContext*>(GlobalAlloc(GPTR, sizeof(DdmContext)));
    if (context == nullptr)
        return nullptr;
    context->primary = static_cast<DddFile*>(GlobalAlloc(GPTR, sizeof(DddFile)));
    context->chained = static_cast<DddFile*>(GlobalAlloc(GPTR, sizeof(DddFile)));
    if (context->primary == nullptr || context->chained == nullptr) {
        ddm_FreeContext(context);
        return nullptr;
    }
    return context;
}

// Returns a copy the caller frees with GlobalFree, or null when the driver info is unavailable or
// names no data file.
LPWSTR ddm_GetDataFilePath(HANDLE printer)
{
    auto* info = static_cast<DRIVER_INFO_2W*>(util_GetPrinterDriverInfo(printer, 2));
    if (info == nullptr)
        return nullptr;
    // pDataFile points into the info block, so the path has to be copied before that block is
    // freed.
    LPWSTR path = info->pDataFile != nullptr && info->pDataFile[0] != 0 ? copyText(info->pDataFile) : nullptr;
    GlobalFree(info);
    return path;
}

// Returns null when there is no printer, no data file path or the model files don't open. Missing
// cfg data is not a failure: special1 and policy then stay null and the context is still returned,
// so users of those fields must expect null.
DdmContext* ddm_OpenContext(HANDLE printer)
{
    if (printer == nullptr)
        return nullptr;
    DdmContext* context = ddm_CreateContext();
    if (context == nullptr)
        return nullptr;
    LPWSTR path = ddm_GetDataFilePath(printer);
    // A missing path is turned into kDddError, so both cases share one cleanup branch below.
    const uint16_t status = path != nullptr ? ddd_OpenModelFiles(path, context->primary, context->chained) : kDddError;
    GlobalFree(path);
    if (status != kDddOk) {
        ddm_FreeContext(context);
        return nullptr;
    }
    // Both calls take the context and the model name is read from the primary file, so they have
    // to come after the files were opened.
    LPWSTR cfgPath = cfg_GetModelCfgPath(context);
    uint16_t nameStatus = kDdmOk;
    LPWSTR modelName = ddm_GetModelName(context, &nameStatus);
    if (cfgPath != nullptr) {
        // special1 is looked up by model name within the cfg file and so needs both strings; the
        // policy needs only the path and loads even when the name could not be read.
        if (modelName != nullptr)
            context->special1 = cfg_LoadSpecial1(modelName, cfgPath);
        context->policy = cfg_LoadDmePolicy(cfgPath, 1);
    }
    GlobalFree(cfgPath);
    GlobalFree(modelName);
    return context;
}

// The context is freed whatever the close reports, so the pointer is dead after this call even
// when 0 is returned. Only kDddError counts as failure.
int ddm_CloseContext(DdmContext* context)
{
    if (context == nullptr)
        return 0;
    // Closing needs the two DddFile blocks, which ddm_FreeContext releases, so this must come
    // first.
    const uint16_t status = ddd_CloseModelFiles(context->primary, context->chained);
    ddm_FreeContext(context);
    return status == kDddError ? 0 : 1;
}

// Releases memory only and does not close the model files; an opened context goes through
// ddm_CloseContext instead. Also takes the partly filled context of a failed ddm_CreateContext.
void ddm_FreeContext(DdmContext* context)
{
    if (context == nullptr)
        return;
    GlobalFree(context->primary);
    context->primary = nullptr;
    GlobalFree(context->chained);
    context->chained = nullptr;
    cfg_FreeSpecial1(context->special1);
    context->special1 = nullptr;
    cfg_FreeDmePolicy(context->policy);
    context->policy = nullptr;
    // A list built for a query the caller did not free goes with its context.
    ddm_FreeDeviceOptions(context);
    GlobalFree(context);
}

// Fills a caller's slot of kDdmValueSlotSize bytes with the model's default for the id. A string
// type leaves an owned pointer in the slot, other types leave the value itself, so the slot must
// later go to ddm_FreeModelValue together with the type returned here.
int ddm_GetModelDefault(DdmContext* context, WORD id, void* value, WORD* type, uint16_t* status)
{
    // Clearing the whole slot first gives the unused bytes a defined value: a default of 2 bytes
    // holding 9 leaves the bytes after them zero.
    if (value != nullptr)
        std::memset(value, 0, kDdmValueSlotSize);
    if (context == nullptr || value == nullptr || type == nullptr) {
        setStatus(status, kDdmError);
        return 0;
    }
    void* data = nullptr;
    DWORD length = 0;
    const uint16_t s = ddd_GetDefaultValue(ddm_Pair(context), id, &data, type, &length);
    if (s != kDddOk) {
        setStatus(status, ddm_MapStatus(s));
        return 0;
    }
    if (data == nullptr) {
        setStatus(status, kDdmNotFound);
        return 0;
    }
    // For a string the pointer itself is stored and the slot takes over ownership, so data is not
    // freed here. Other types are copied by value and their block is released.
    if (*type == DDM_TYPE_STRING) {
        std::memcpy(value, &data, sizeof data);
    } else {
        // A short default fills only its own bytes.
        std::memcpy(value, data, length < 4 ? length : 4);
        GlobalFree(data);
    }
    setStatus(status, kDdmOk);
    return 1;
}

// Returns 1 when nothing needs freeing or the text was freed. The slot keeps its old pointer
// afterwards, so call this once per filled slot.
int ddm_FreeModelValue(void* value, WORD type)
{
    if (value == nullptr)
        return 0;
    if (type != DDM_TYPE_STRING)
        return 1;
    void* text = nullptr;
    std::memcpy(&text, value, sizeof text);
    // GlobalFree returns null on success and the handle on failure, hence the comparison.
    return GlobalFree(text) == nullptr ? 1 : 0;
}

// Looks up an item and hands its record to the caller, who releases it with ddm_ReleaseItemInfo.
// The name is not copied: it points into the record and is valid only until that release.
// controlKind, optionCount and name may be null when not wanted; record may not.
int ddm_GetItemInfo(DdmContext* context, WORD id, WORD* controlKind, DWORD* optionCount, LPCWSTR* name,
                    DddRecord** record, uint16_t* status)
{
    if (record != nullptr)
        *record = nullptr;
    if (context == nullptr || record == nullptr) {
        setStatus(status, kDdmError);
        return 0;
    }
    int kind = 0;
    void* found = nullptr;
    const uint16_t s = ddd_GetItemRecord(TRUE, ddm_Pair(context), id, nullptr, &kind, &found);
    if (s != kDddOk) {
        setStatus(status, ddm_MapStatus(s));
        return 0;
    }
    if (kind != 3 && kind != 4) {
        // Kind 1 is a header answer, a plain global block without record structure, so it takes
        // GlobalFree; the other kinds own nested data that ddd_FreeRecord releases.
        if (kind == 1)
            GlobalFree(found);
        else
            ddd_FreeRecord(reinterpret_cast<DddRecord**>(&found), -1);
        setStatus(status, kDdmError);
        return 0;
    }
    auto* item = static_cast<DddRecord*>(found);
    if (controlKind != nullptr)
        *controlKind = item->item.controlKind;
    if (optionCount != nullptr)
        *optionCount = item->item.options.count;
    if (name != nullptr)
        *name = item->item.name.text;
    *record = item;
    setStatus(status, kDdmOk);
    return 1;
}

// The pointer is passed by value, so the caller's own variable is not cleared and must not be used
// again.
int ddm_ReleaseItemInfo(DddRecord* record)
{
    return record != nullptr && ddd_FreeRecord(&record, -1) == kDddOk ? 1 : 0;
}

// Reads the option at a position of the item; ddm_FindPaperOption counts these from 1 up to the
// item's option count. On success the caller owns the record and releases it with
// ddm_ReleaseItemOption.
int ddm_GetItemOption(DdmContext* context, WORD id, WORD position, DddRecord** option, uint16_t* status)
{
    if (option != nullptr)
        *option = nullptr;
    if (context == nullptr || option == nullptr) {
        setStatus(status, kDdmError);
        return 0;
    }
    int kind = 0;
    const uint16_t s = ddd_GetOptionRecord(TRUE, ddm_Pair(context), id, position, &kind, option);
    setStatus(status, ddm_MapStatus(s));
    return s == kDddOk ? 1 : 0;
}

// Takes the address of the pointer so that ddd_FreeRecord can clear it; an already cleared pointer
// is ignored.
void ddm_ReleaseItemOption(DddRecord** option)
{
    if (option != nullptr && *option != nullptr)
        ddd_FreeRecord(option, -1);
}

// Hands out views into the option, not copies: value and text are valid only while the option is
// held. The kind check guards the union, since only kinds 13 and 14 use the option layout. Each
// output may be null.
int ddm_GetOptionFields(const DddRecord* option, const DddValue** value, LPCWSTR* text, WORD* valueType,
                        WORD* pictureId)
{
    if (option == nullptr || (option->kind != 13 && option->kind != 14))
        return 0;
    if (value != nullptr)
        *value = &option->option.value;
    if (text != nullptr)
        *text = option->option.name.text;
    if (valueType != nullptr)
        *valueType = option->option.value.type;
    if (pictureId != nullptr)
        *pictureId = option->option.dataBlockId;
    return 1;
}

// Existence test: the record found for the value is released at once. A failed read also gives 0,
// so the result does not tell an absent value from an error.
int ddm_HasOptionValue(DdmContext* context, WORD id, DWORD value)
{
    if (context == nullptr)
        return 0;
    int kind = 0;
    void* found = nullptr;
    if (ddd_GetItemRecord(TRUE, ddm_Pair(context), id, &value, &kind, &found) != kDddOk || found == nullptr)
        return 0;
    if (kind == 1)
        GlobalFree(found);
    else
        ddd_FreeRecord(reinterpret_cast<DddRecord**>(&found), -1);
    return 1;
}

// Finds the item's option with the given value and returns the record it refers to, owned by the
// caller. kind serves twice: first it receives the kind of the option found, which must be 13 or
// 14, then the kind of the target.
DddRecord* ddm_GetOptionTarget(DdmContext* context, WORD id, DWORD value, int* kind, uint16_t* status)
{
    if (context == nullptr || kind == nullptr) {
        setStatus(status, kDdmError);
        return nullptr;
    }
    void* found = nullptr;
    uint16_t s = ddd_GetItemRecord(TRUE, ddm_Pair(context), id, &value, kind, &found);
    if (s == kDddOk && *kind != 13 && *kind != 14) {
        if (*kind == 1)
            GlobalFree(found);
        else
            ddd_FreeRecord(reinterpret_cast<DddRecord**>(&found), -1);
        setStatus(status, kDdmError);
        return nullptr;
    }
    if (s != kDddOk) {
        setStatus(status, ddm_MapStatus(s));
        return nullptr;
    }
    auto* option = static_cast<DddRecord*>(found);
    DddRecord* target = nullptr;
    s = ddd_GetOptionValueRecord(TRUE, ddm_Pair(context), option, kind, &target);
    ddd_FreeRecord(&option, -1);
    setStatus(status, ddm_MapStatus(s));
    return s == kDddOk ? target : nullptr;
}

// Unlike ddm_GetModelDefault, this passes on the data block itself and its length, so a default
// longer than 4 bytes arrives whole. Success needs both a good status and a non-null value.
int ddm_GetDefaultRecord(DdmContext* context, WORD id, void** value, WORD* type, DWORD* length, uint16_t* status)
{
    if (value != nullptr)
        *value = nullptr;
    if (context == nullptr || value == nullptr || type == nullptr || length == nullptr) {
        setStatus(status, kDdmError);
        return 0;
    }
    const uint16_t s = ddd_GetDefaultValue(ddm_Pair(context), id, value, type, length);
    setStatus(status, ddm_MapStatus(s));
    return s == kDddOk && *value != nullptr ? 1 : 0;
}

// Copies the first two size pairs of the paper that the option value refers to; any output may be
// null. A target that is not kind 10 is an error and leaves the outputs untouched.
int ddm_GetPaperDims(DdmContext* context, WORD id, DWORD value, WORD* width, WORD* length, WORD* width2,
                     WORD* length2, uint16_t* status)
{
    int kind = 0;
    DddRecord* target = ddm_GetOptionTarget(context, id, value, &kind, status);
    if (target == nullptr)
        return 0;
    const bool paper = target->kind == 10;
    if (paper) {
        if (width != nullptr)
            *width = target->paper.pairs[0].first;
        if (length != nullptr)
            *length = target->paper.pairs[0].second;
        if (width2 != nullptr)
            *width2 = target->paper.pairs[1].first;
        if (length2 != nullptr)
            *length2 = target->paper.pairs[1].second;
    }
    ddd_FreeRecord(&target, -1);
    setStatus(status, paper ? kDdmOk : kDdmError);
    return paper ? 1 : 0;
}

int ddm_GetDefaultPaperSize(DdmContext* context, WORD id, WORD* width, WORD* length, uint16_t* status)
{
    if (context == nullptr) {
        setStatus(status, kDdmError);
        return 0;
    }
    DddRecord* target = defaultTarget(context, id, status);
    if (target == nullptr)
        return 0;
    // The paper fields share a union with the other kinds, so they are read only for kind 10.
    const bool paper = target->kind == 10;
    if (paper) {
        if (width != nullptr)
            *width = target->paper.pairs[0].first;
        if (length != nullptr)
            *length = target->paper.pairs[0].second;
    }
    ddd_FreeRecord(&target, -1);
    setStatus(status, paper ? kDdmOk : kDdmError);
    return paper ? 1 : 0;
}

// Returns a copy of the name of the default option's target record, not the name of the option
// itself. The caller frees it with GlobalFree.
LPWSTR ddm_GetDefaultOptionText(DdmContext* context, WORD id, uint16_t* status)
{
    if (context == nullptr) {
        setStatus(status, kDdmError);
        return nullptr;
    }
    DddRecord* target = defaultTarget(context, id, status);
    if (target == nullptr)
        return nullptr;
    const DddText* name = ddd_GetRecordName(target);
    LPWSTR copy = name != nullptr && name->text != nullptr ? copyText(name->text) : nullptr;
    ddd_FreeRecord(&target, -1);
    if (copy == nullptr)
        setStatus(status, name != nullptr && name->text != nullptr ? kDdmNoMemory : kDdmError);
    return copy;
}

// Walks the item's options in order and reports the first whose target record fits the key: mode 1
// compares the record id, mode 2 the paper size, mode 3 the name. An option or target that can't
// be read ends the search with that error instead of being skipped. On success match->name is an
// owned copy for ddm_FreePaperMatch.
int ddm_FindPaperOption(DdmContext* context, WORD id, int mode, const DdmPaperMatch* key, DdmPaperMatch* match,
                        uint16_t* status)
{
    if (context == nullptr || key == nullptr || match == nullptr || mode < 1 || mode > 3 ||
        (mode == 3 && key->name == nullptr)) {
        setStatus(status, kDdmError);
        return 0;
    }
    DWORD count = 0;
    DddRecord* item = nullptr;
    if (!ddm_GetItemInfo(context, id, nullptr, &count, nullptr, &item, status))
        return 0;
    // Only the option count was needed from the item, so its record is released before the loop.
    ddm_ReleaseItemInfo(item);
    // The counter is wider than the 16-bit option count, so the loop still ends at 65535 options,
    // where a WORD would wrap to 0.
    for (DWORD position = 1; position <= count; ++position) {
        DddRecord* option = nullptr;
        if (!ddm_GetItemOption(context, id, static_cast<WORD>(position), &option, status))
            return 0;
        const DddValue* value = nullptr;
        ddm_GetOptionFields(option, &value, nullptr, nullptr, nullptr);
        // The option's value becomes the key for the target lookup. Values shorter than 4 bytes
        // are widened with zeros, so 2 bytes holding 9 give 9; a text or missing value gives 0.
        DWORD number = 0;
        if (value != nullptr && value->data != nullptr && value->type != DDM_TYPE_STRING)
            std::memcpy(&number, value->data, value->length < 4 ? value->length : 4);
        ddm_ReleaseItemOption(&option);
        int kind = 0;
        DddRecord* target = ddm_GetOptionTarget(context, id, number, &kind, status);
        if (target == nullptr)
            return 0;
        const DddText* name = ddd_GetRecordName(target);
        const bool paper = target->kind == 10;
        bool matches = false;
        // Modes 1 and 3 accept a target of any kind, so the size is reported as 0 by 0 when the
        // match is not a paper.
        if (mode == 1)
            matches = target->id == key->recordId;
        else if (mode == 2)
            matches = paper && ddm_SizesMatch(target->paper.pairs[0].first, target->paper.pairs[0].second, key->width,
                                              key->length);
        else
            matches = name != nullptr && util_WcsEqual(name->text, key->name);
        if (matches) {
            match->recordId = target->id;
            match->width = paper ? target->paper.pairs[0].first : 0;
            match->length = paper ? target->paper.pairs[0].second : 0;
            match->name = name != nullptr ? copyText(name->text) : nullptr;
            ddd_FreeRecord(&target, -1);
            if (match->name == nullptr) {
                setStatus(status, name != nullptr && name->text != nullptr ? kDdmNoMemory : kDdmError);
                return 0;
            }
            setStatus(status, kDdmOk);
            return 1;
        }
        ddd_FreeRecord(&target, -1);
    }
    setStatus(status, kDdmNotFound);
    return 0;
}

// Frees the name but not the structure, which is the caller's. Clearing the pointer makes a
// repeated call harmless.
void ddm_FreePaperMatch(DdmPaperMatch* match)
{
    if (match == nullptr)
        return;
    GlobalFree(match->name);
    match->name = nullptr;
}

// Compares two sizes regardless of orientation, each side within 10 units inclusive. 2100 x 2970
// against 2970 x 2100 has opposite shapes, so the sides are compared crosswise and match; 2100
// against 2110 still fits, 2111 does not.
int ddm_SizesMatch(LONG wa, LONG la, LONG wb, LONG lb)
{
    auto near = [](LONG a, LONG b) { return (a > b ? a - b : b - a) <= 10; };
    // A square size has neither shape and takes the crosswise comparison, which for a square gives
    // the same result as the direct one.
    const bool sameShape = (wa > la && wb > lb) || (wa < la && wb < lb);
    if (sameShape)
        return near(wa, wb) && near(la, lb) ? 1 : 0;
    return near(la, wb) && near(wa, lb) ? 1 : 0;
}

// Reads the header of the primary file only. The returned name is a copy because the header's own
// strings are freed before returning; the caller releases it with GlobalFree.
LPWSTR ddm_GetModelName(DdmContext* context, uint16_t* status)
{
    if (context == nullptr) {
        setStatus(status, kDdmError);
        return nullptr;
    }
    DddHeaderInfo header{};
    const uint16_t s = ddd_ReadHeader(context->primary, &header);
    if (s != kDddOk) {
        setStatus(status, ddm_MapStatus(s));
        return nullptr;
    }
    LPWSTR copy = copyText(header.modelName);
    ddd_FreeHeaderInfo(&header);
    setStatus(status, copy != nullptr ? kDdmOk : kDdmNoMemory);
    return copy;
}

// Reduces a stored byte to three results: 0 gives 0xFFFF, 2 gives 2, anything else gives 1. A
// failed read also gives 1, while a null context gives 0xFFFF.
WORD ddm_GetModelMode(DdmContext* context)
{
    if (context == nullptr)
        return 0xFFFF;
    BYTE mode = 0;
    if (ddd_ReadFieldElement(context->primary, 5, 1, 0, &mode) != kDddOk)
        return 1;
    return mode == 0 ? 0xFFFF : mode == 2 ? 2 : 1;
}

// Returns 0 on failure, which callers can't tell from a stored 0.
WORD ddm_GetModelField4(DdmContext* context)
{
    WORD value = 0;
    if (context == nullptr || ddd_ReadFieldElement(context->primary, 4, 2, 0, &value) != kDddOk)
        return 0;
    return value;
}

// Returns int so that -1 can mark a failure outside the byte range 0 to 255.
int ddm_GetModelField7(DdmContext* context)
{
    BYTE value = 0;
    if (context == nullptr || ddd_ReadFieldElement(context->primary, 7, 1, 0, &value) != kDddOk)
        return -1;
    return value;
}

// Shifts the stored 0 to 3 up to classes 1 to 4, leaving 0 free for a missing file, a failed read
// or a stored value above 3.
int ddd_GetDeviceClass(DddFile* file)
{
    BYTE value = 0;
    if (file == nullptr || ddd_ReadFieldElement(file, 23, 1, 0, &value) != kDddOk)
        return 0;
    return value <= 3 ? value + 1 : 0;
}

int ddd_IsDeviceClass3Or4(DddFile* file)
{
    const int deviceClass = ddd_GetDeviceClass(file);
    return deviceClass == 3 || deviceClass == 4 ? 1 : 0;
}

// Class 2 passes on the model file alone. Class 4 depends on the current settings and passes only
// when value 334 in the devmode is 5; other classes fail.
int ddm_CheckDeviceClass2(DddFile* file, BYTE* devmode)
{
    const int deviceClass = ddd_GetDeviceClass(file);
    if (deviceClass == 2)
        return 1;
    if (deviceClass != 4)
        return 0;
    return ddm_GetTypedValue(devmode, nullptr, 334, DDM_TYPE_WORD) == 5 ? 1 : 0;
}

// Turns a typed value into text the caller frees with GlobalFree. For a string type, value is the
// text itself, not a pointer to a pointer as in a ddm_GetModelDefault slot. An unsupported type
// returns 0 with *text null.
int ddm_FormatValue(WORD type, const void* value, LPWSTR* text)
{
    if (text == nullptr)
        return 0;
    *text = nullptr;
    if (value == nullptr)
        return 0;
    if (type == DDM_TYPE_STRING) {
        *text = copyText(static_cast<LPCWSTR>(value));
        return *text != nullptr ? 1 : 0;
    }
    WCHAR buffer[32];
    switch (type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD:
    case DDM_TYPE_BYTE:
    case DDM_TYPE_FONTFIELD:
        wsprintfW(buffer, u"%d", static_cast<int>(ddm_ValueAsInt(type, value)));
        break;
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
        wsprintfW(buffer, u"%ld", static_cast<LONG>(ddm_ValueAsInt(type, value)));
        break;
    default:
        return 0;
    }
    *text = copyText(buffer);
    return *text != nullptr ? 1 : 0;
}

// Returns a zeroed table of kDdmIdMarkEntries marks, or null when memory is short; the caller owns
// it.
DdmIdMark* ddm_AllocIdMarkTable()
{
    return static_cast<DdmIdMark*>(GlobalAlloc(GPTR, kDdmIdMarkEntries * sizeof(DdmIdMark)));
}

// Keeps GlobalFree's convention: null means freed, the handle itself means failure.
HGLOBAL util_GlobalFreeBlock(HGLOBAL block)
{
    return GlobalFree(block);
}

// Picks a table colour by zero-based index, or by one-based colourNumber when index is -1: number
// 3 becomes index 2 and yields 0x00CCFF. With any other index, colourNumber is ignored. On failure
// *colour is left unchanged.
int util_GetIndexColor(int colourNumber, DWORD* colour, int index)
{
    static constexpr DWORD kColours[] = {0x0033FF, 0x3399FF, 0x00CCFF, 0x658963, 0xCC6633, 0x93518D, 0x000000};
    if (colour == nullptr)
        return 0;
    if (index == -1) {
        if (colourNumber < 1 || colourNumber > 8)
            return 0;
        index = colourNumber - 1;
    }
    if (index < 0 || index > 6)
        return 0;
    *colour = kColours[index];
    return 1;
}
