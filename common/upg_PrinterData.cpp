/*
 * Brings a stored printer block to the current version. The model's defaults are built first and
 * double as the current block, whose version items say what the stored copy must become. A block
 * of the same version is copied whole, one from 0x5000 up goes straight through the rules, and an
 * older one is first rebuilt as 0x5000 in a scratch buffer and then takes the same path. Once the
 * defaults exist, a step that fails ends in them, so out is not left half converted.
 */
#include "upg_PrinterData.h"

#include <cstring>

#include "DMA_ValueCore.h"
#include "Memory.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "upg_Devmode.h"
#include "upg_Stored.h"

namespace {

constexpr LONG kIntermediateVersion = 0x5000;
constexpr DWORD kHeaderItemsEnd = 6;  // items 0x200A, 0x200C and 0x200B lead the block
constexpr WORD kIdSizeInUse = 0x200A;
constexpr WORD kIdLayout = 0x200B;
constexpr WORD kIdVersion = 0x200C;
constexpr WORD kIdModel = 0x1411;
// For this model the id stored in a 0x4005 block is not used; readVersion puts the current id in
// its place.
constexpr LONG kModelKeepsNoId = 0x73;
constexpr WORD kModelFieldPrinterFlags = 12;

// Passed through all the steps; upg_UpgradePrinterData owns the defaults and frees them after the
// last step has run.
struct Road {
    DdmContext* context;
    BYTE* defaults;  // 5432 bytes of the model's defaults
};

bool set(BYTE* block, WORD id, LONG value)
{
    return ddm_SetItemNumber(id, nullptr, block, value) == DMA_OK;
}

bool reset(const Road& road, BYTE* block, WORD id)
{
    return ddm_ResetItemToDefault(road.context, nullptr, id, block) == 1;
}

// Reads the stored copy, not out, so a rule sees the old value even when an earlier rule has
// rewritten the item. False means the item could not be read; the flag itself comes back in on.
bool flag(const UpgStored& s, WORD id, bool* on)
{
    LONG value = 0;
    if (!upg_ReadStoredItem(s, id, true, &value))
        return false;
    *on = value != 0;
    return true;
}

// capacity is in bytes: 30 gives 15 characters and a terminator, 16 in all, and longer fields are
// cut to the 64 of the local buffer. The size handed on counts the terminator.
bool setText(BYTE* block, WORD id, const BYTE* from, DWORD capacity)
{
    WCHAR text[64];
    const size_t chars = ddm_CopyText(from, capacity, text, capacity / 2 + 1 < 64 ? capacity / 2 + 1 : 64);
    const WCHAR* pointer = text;
    return ddm_SetValue(id, nullptr, block, DDM_TYPE_STRING, static_cast<LONG>((chars + 1) * 2), &pointer) == DMA_OK;
}

// currentModel: null when reading the current block itself.
bool readVersion(const UpgStored& s, const LONG* currentModel, UpgPrinterDataInfo* v)
{
    if (!upg_ReadStoredItem(s, kIdLayout, true, &v->layout) || !upg_ReadStoredItem(s, kIdVersion, true, &v->version) ||
        !upg_ReadStoredItem(s, kIdSizeInUse, true, &v->sizeInUse))
        return false;
    // For these versions the current id stands in for the block's own, so the model comparison in
    // classify passes. A current model of 0x352 meets the last case, as 0x352 & 0xFFF0 is 0x350.
    if (currentModel != nullptr) {
        const LONG m = *currentModel;
        if (v->version < 0x4003 || (v->version == 0x4005 && m == kModelKeepsNoId) ||
            (v->version == 0x5100 && (m & 0xFFF0) == 0x350)) {
            v->modelId = m;
            return true;
        }
    }
    return upg_ReadStoredItem(s, kIdModel, true, &v->modelId) == 1;
}

// ---- From layouts below 0x5000 to the intermediate 0x5000, into scratch (5432 bytes).
bool printerDataTo5000(const Road& road, const UpgPrinterDataInfo& was, const UpgStored& s,
                       const UpgPrinterDataInfo& inter, const UpgPrinterDataInfo& now, BYTE* scratch)
{
    // Everything below is written over the defaults, so items the old block does not cover keep
    // the model's values.
    std::memcpy(scratch, road.defaults, DDM_PRINTERDATA_SIZE);
    const LONG v = was.version;
    // The entries of ten paper sources: two words and a 30-byte text each.
    auto entries = [&](int count, DWORD words1, DWORD words2, DWORD texts, DWORD stride, DWORD textStride) {
        for (int i = 0; i < count; ++i) {
            LONG a = 0, b = 0;
            const DWORD text = texts + textStride * static_cast<DWORD>(i);
            if (!upg_ReadStoredBytes(s, words1 + stride * static_cast<DWORD>(i), 2, &a) ||
                !upg_ReadStoredBytes(s, words2 + stride * static_cast<DWORD>(i), 2, &b) || text > s.limit ||
                s.limit - text < 30 || !set(scratch, static_cast<WORD>(0x1701 + i), a) ||
                !set(scratch, static_cast<WORD>(0x1715 + i), b) ||
                !setText(scratch, static_cast<WORD>(0x1729 + i), s.bytes + text, 30))
                return false;
        }
        return true;
    };
    // Below 0x4006 the bytes in use go over the defaults at the same offsets. A negative count
    // copies nothing, one above 5432 is cut to 5432, and one beyond the bytes held fails.
    if (v < 0x4006) {
        DWORD bytes = was.sizeInUse < 0 ? 0 : static_cast<DWORD>(was.sizeInUse);
        if (bytes > DDM_PRINTERDATA_SIZE)
            bytes = DDM_PRINTERDATA_SIZE;
        if (bytes > s.limit)
            return false;
        std::memcpy(scratch, s.bytes, bytes);
    } else {
        // From 0x4006 on, the first 1608 bytes stay in place and ten records of 34 bytes follow.
        // Record 1 has its words at 1642 and 1644 and its text at 1646.
        constexpr DWORD kHead = 1608;
        if (s.limit < kHead)
            return false;
        std::memcpy(scratch, s.bytes, kHead);
        if (!entries(10, kHead, kHead + 2, kHead + 4, 34, 34))
            return false;
    }
    // The raw copy brought the old size along, so this has to come after it.
    if (!set(scratch, kIdSizeInUse, inter.sizeInUse))
        return false;
    if (v == 0x100) {
        DWORD mask = 0;
        const DWORD word = ddd_GetFieldValue(road.context->primary, kModelFieldPrinterFlags, 4, 0);
        if (dma_GetFlagMask(0x1007, &mask) == 1 && (word & mask) != 0 && !set(scratch, 0x1007, 1))
            return false;
    }
    if ((v == 0x4001 || v == 0x4002 || (v == 0x4005 && now.modelId == kModelKeepsNoId)) &&
        !set(scratch, kIdModel, now.modelId))
        return false;
    // The mode is read from scratch, after the copy. For models 0x10 to 0x1F, mode 0 gives
    // 0x01010501 and mode 1 gives 0x01010702; other modes leave 0x200D alone.
    if (v < 0x3001) {
        LONG mode = 0;
        if (!ddm_ReadItemNumber(0x110D, nullptr, scratch, &mode))
            return false;
        if ((now.modelId & 0xFFF0) == 0x10 && (mode == 0 || mode == 1) &&
            !set(scratch, 0x200D, mode == 0 ? 0x01010501 : 0x01010702))
            return false;
    }
    if (v < 0x4005 && !reset(road, scratch, 0x200E))
        return false;
    // Older blocks hold five sources in three separate arrays: source 1 has its words at 898 and
    // 908 and its text at 946. They are set last, over whatever the raw copy left in those items.
    return v >= 0x4006 || entries(5, 896, 906, 916, 2, 30);
}

// ---- The rules of every stored version up to the current one.
bool rule1107(const UpgPrinterDataInfo& was, const UpgStored& s, LONG cls, BYTE* out)
{
    bool on = false;
    if (was.version >= 0x5011)
        return true;
    if (!flag(s, 0x1005, &on))
        return false;
    if (!on)
        return true;
    // With 0x1005 on, the value follows from the model class. A class not listed fails the whole
    // conversion, and the caller falls back to the defaults.
    switch (cls) {
    case 0x20: return set(out, 0x1107, 4);
    case 0x30: case 0x40: case 0xA0: case 0x110: return set(out, 0x1107, 1);
    case 0x190: return set(out, 0x1107, 2);
    default: return false;
    }
}

bool rule1103(const Road& road, const UpgPrinterDataInfo& was, const UpgStored& s, const UpgPrinterDataInfo& now,
              BYTE* out)
{
    if (was.version >= 0x5005)
        return true;
    bool f1008 = false, f1015 = false;
    if (!flag(s, 0x1008, &f1008) || !flag(s, 0x1015, &f1015))
        return false;
    // Both flags on give option 3, but 2 on model 0x37, where 0x1008 does not count; no flag gives
    // 1.
    const WORD n = static_cast<WORD>(1 + (f1008 && now.modelId != 0x37 ? 1 : 0) + (f1015 ? 1 : 0));
    DddRecord* option = nullptr;
    uint16_t status = kDdmOk;
    LONG value = 0;
    if (ddm_GetItemOption(road.context, 0x1103, n, &option, &status) == 1) {
        const DddValue* v = nullptr;
        LPCWSTR text = nullptr;
        WORD type = 0, picture = 0;
        const bool read = ddm_GetOptionFields(option, &v, &text, &type, &picture) == 1 && v != nullptr &&
                          v->data != nullptr && v->length >= 1;
        if (read)
            value = *static_cast<const BYTE*>(v->data);
        // The byte is copied out before the release because v was obtained from the option. The
        // release also runs when the read failed.
        ddm_ReleaseItemOption(&option);
        if (!read)
            return false;
    } else if (status != kDdmNotFound) {
        return false;
    }
    // An option that is not found is no failure: value is still 0 here.
    return set(out, 0x1103, value);
}

bool rule1105(const UpgPrinterDataInfo& was, const UpgStored& s, const UpgPrinterDataInfo& now, LONG cls, BYTE* out)
{
    if (was.version > 0x500F || cls != 0x30)
        return true;
    if (now.modelId == 0x37)
        return set(out, 0x1105, 2);
    bool b = false, a = false, nine = false;
    if (!flag(s, 0x100B, &b) || !flag(s, 0x100A, &a) || !flag(s, 0x1009, &nine))
        return false;
    // When several flags are on, 0x100B wins over 0x100A, and 0x100A over 0x1009.
    return set(out, 0x1105, b ? 3 : a ? 2 : nine ? 1 : 0);
}

bool rule142B(const Road& road, const UpgPrinterDataInfo& was, const UpgStored& s, BYTE* out)
{
    if (was.version >= 0x5010)
        return true;
    LONG w = 0;
    // A stored 0x1407 of 5 sets 0x142B to 1, resets 0x1407 and puts 7 in 0x143A; 6 only sets
    // 0x142B to 1; 1 clears 0x142B and turns 0x1407 into 7.
    if (!upg_ReadStoredItem(s, 0x1407, true, &w) || !set(out, 0x142B, w == 5 || w == 6 ? 1 : 0))
        return false;
    if (w == 1)
        return set(out, 0x1407, 7);
    if (w == 5)
        return reset(road, out, 0x1407) && set(out, 0x143A, 7);
    return true;
}

bool convertRules(const Road& road, const UpgPrinterDataInfo& was, const UpgStored& s, const UpgPrinterDataInfo& now,
                  BYTE* out)
{
    // Dropping the low four bits puts models 0x30 to 0x3F in class 0x30.
    const LONG cls = now.modelId & 0xFFF0;
    LONG value = 0;
    if (was.version == 0x5002 && (!ddm_ReadItemNumber(0x110C, nullptr, out, &value) || (value == 0 && !reset(road, out, 0x110C))))
        return false;
    if (!rule1107(was, s, cls, out) || !rule1103(road, was, s, now, out) || !rule1105(was, s, now, cls, out) ||
        !rule142B(road, was, s, out) || !reset(road, out, 0x1021) || !reset(road, out, 0x1421))
        return false;
    bool on = false;
    if (was.version < 0x5040 && (!flag(s, 0x1001, &on) || !set(out, 0x110A, on ? 1 : 0)))
        return false;
    if (was.version < 0x5140) {
        WORD type = 0;
        ULONGLONG offset = 0;
        DWORD capacity = 0;
        if (dma_FindItem(0x2011, &type, nullptr, nullptr, &capacity, nullptr, s.bytes, nullptr, &offset, nullptr) !=
                DMA_OK ||
            offset > s.limit || s.limit - offset < capacity)
            return false;
        // The old text of 0x2011 moves to another item, 0x2015, once its full capacity is known to
        // lie within the bytes held.
        if (!setText(out, 0x2015, s.bytes + offset, capacity))
            return false;
    }
    return true;
}

// 0 converted, 2 not (the caller puts the defaults in place).
int convertPrinterData(const Road& road, const UpgPrinterDataInfo& was, const UpgStored& s,
                       const UpgPrinterDataInfo& now, BYTE* out)
{
    std::memcpy(out, road.defaults, DDM_PRINTERDATA_SIZE);
    // A stored size of 5000 against a current 5432 copies 5000 bytes and leaves defaults behind
    // them. The reverse ends in the defaults, because bytes then differs from was.sizeInUse below.
    LONG bytes = was.sizeInUse < now.sizeInUse ? was.sizeInUse : now.sizeInUse;
    if (bytes < 0 || static_cast<DWORD>(bytes) > s.limit || static_cast<DWORD>(bytes) > DDM_PRINTERDATA_SIZE)
        return kUpgDefaults;
    std::memcpy(out, s.bytes, static_cast<size_t>(bytes));
    // The copy overwrote these items with the old block's values, so they are set after it.
    if (!set(out, kIdLayout, now.layout) || !set(out, kIdVersion, now.version) ||
        !set(out, kIdSizeInUse, now.sizeInUse) || !set(out, kIdModel, now.modelId) || bytes != was.sizeInUse)
        return kUpgDefaults;
    return convertRules(road, was, s, now, out) ? kUpgConverted : kUpgDefaults;
}

int classify(const Road& road, const UpgStored& s, BYTE* out)
{
    UpgPrinterDataInfo was{}, now{};
    const UpgStored current{road.defaults, DDM_PRINTERDATA_SIZE};
    if (!readVersion(current, nullptr, &now) || !readVersion(s, &now.modelId, &was))
        return kUpgDefaults;
    if (was.modelId != now.modelId || was.version > now.version)
        return kUpgDefaults;
    if (was.version == now.version) {
        // The whole block is taken over, so a shorter one cannot be accepted even at the right
        // version.
        if (s.limit < DDM_PRINTERDATA_SIZE)
            return kUpgDefaults;
        std::memcpy(out, s.bytes, DDM_PRINTERDATA_SIZE);
        return was.layout == now.layout || set(out, kIdLayout, now.layout) ? kUpgTaken : kUpgDefaults;
    }
    if (was.version >= kIntermediateVersion)
        return convertPrinterData(road, was, s, now, out);
    // Size and model are already the current ones, but version 0x5000 makes every rule with an
    // upper version bound run on the rebuilt block.
    UpgPrinterDataInfo inter = now;
    inter.version = kIntermediateVersion;
    auto* scratch = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    if (scratch == nullptr)
        return kUpgDefaults;
    int outcome = kUpgDefaults;
    if (printerDataTo5000(road, was, s, inter, now, scratch))
        outcome = convertPrinterData(road, inter, UpgStored{scratch, DDM_PRINTERDATA_SIZE}, now, out);
    GlobalFree(scratch);
    return outcome;
}

}  // namespace

int upg_UpgradePrinterData(const BYTE* stored, DWORD storedSize, BYTE* out, DdmContext* context)
{
    if (stored == nullptr || out == nullptr || context == nullptr)
        return kUpgFailed;
    // The block's defaults are built beside a DEVMODE: some are resolved against it.
    auto* defaults = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    BYTE* devmode = util_AllocDevmode(2);
    const bool built = defaults != nullptr && devmode != nullptr &&
                       ddm_BuildDefaults(context, devmode, defaults, u"DummyName") == 1;
    if (devmode != nullptr)
        GlobalFree(devmode);
    if (!built) {
        if (defaults != nullptr)
            GlobalFree(defaults);
        return kUpgFailed;
    }
    const Road road{context, defaults};
    UpgStored s{};
    int outcome = kUpgDefaults;
    if (storedSize >= kHeaderItemsEnd &&
        upg_TakeStored(stored, storedSize, storedSize, DDM_PRINTERDATA_SIZE, &s) == 1)
        outcome = classify(road, s, out);
    // Also works when nothing was taken: s starts zeroed and a null pointer is skipped.
    upg_FreeStored(&s);
    // classify may have stopped midway with out partly written, so the defaults replace all 5432
    // bytes.
    if (outcome != kUpgTaken && outcome != kUpgConverted) {
        std::memcpy(out, defaults, DDM_PRINTERDATA_SIZE);
        outcome = kUpgDefaults;
    }
    GlobalFree(defaults);
    return outcome;
}
