/*
 * Turns a stored DEVMODE into one of the current layout, or into the model's defaults when that
 * fails. upg_ClassifyDevmode builds the defaults and classify compares version fields: an equal
 * layout is copied, an older one from 0x5003 up is converted directly, and one below that is first
 * rebuilt item by item in a scratch buffer as 0x5003, then converted the same way. Rules run after
 * the copy they correct. Converting from below 0x5005 also rewrites the printer's own N_Dev, so
 * stored printer data changes too. upg_ConvertFavoriteDevmode does this for a printer handle and
 * adds the extension.
 */
#include "upg_Devmode.h"

#include <cstddef>
#include <cstring>

#include "DMA_ValueCore.h"
#include "DevMode.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "upg_OldLayouts.h"
#include "upg_Stored.h"
#include "util_Spooler.h"

namespace {

// Anything older is brought to this layout first, so convertDevmode has to handle sources from
// 0x5003 up and nothing earlier.
constexpr LONG kIntermediateLayout = 0x5003;
constexpr LONG kMinDriverExtra = 69;
constexpr DWORD kModelNameBytes = 64;
// The end of dmDriverExtra: a buffer of at least this many bytes holds both size fields.
constexpr DWORD kSizeFieldsEnd = offsetof(DEVMODEW, dmFields);
constexpr DWORD kFaxHeaderSize = 1442;
constexpr DWORD kFaxRecordSize = 742;

// What every step of one classification shares.
struct Road {
    DdmContext* context;
    LPCWSTR deviceName;
    BYTE* defaults;  // 5552 bytes of the model's defaults for deviceName
    // Meaningful only while haveModelId is true; classify fills both once the version checks have
    // passed.
    LONG modelId;
    bool haveModelId;
};

// Fails as soon as one field cannot be read, and the caller then uses the defaults. A private part
// under 69 bytes is refused before the layout and driver fields are read.
int readVersion(const UpgStored& s, UpgDevmodeInfo* v)
{
    if (!upg_ReadStoredItem(s, 4, false, &v->size) || !upg_ReadStoredItem(s, 2, false, &v->specVersion) ||
        !upg_ReadStoredItem(s, 5, false, &v->driverExtra) || v->driverExtra < kMinDriverExtra ||
        !upg_ReadStoredItem(s, 0x101, false, &v->layout) || !upg_ReadStoredItem(s, 0x102, false, &v->driver))
        return 0;
    // The model name stands 4 bytes after the public part, whatever its size; cut to 31 characters.
    const DWORD at = static_cast<DWORD>(v->size) + 4;
    // The first test keeps the subtraction from wrapping. With a size of 220 the name starts at
    // 224, so the buffer must reach 288.
    if (at > s.limit || s.limit - at < kModelNameBytes)
        return 0;
    ddm_CopyText(s.bytes + at, kModelNameBytes, v->model, 32);
    return 1;
}

// Folds the status to a bool, so that rules can be chained with || and stop at the first failure.
bool set(BYTE* devmode, WORD id, LONG value)
{
    return ddm_SetItemNumber(id, devmode, nullptr, value) == DMA_OK;
}

bool reset(const Road& road, BYTE* devmode, WORD id)
{
    return ddm_ResetItemToDefault(road.context, devmode, id, nullptr) == 1;
}

// Masks off the low four bits, so model ids 0x13 and 0x1A both give class 0x10. Without a model id
// this fails, and so does the conversion that asked for the class.
bool modelClass(const Road& road, LONG* cls)
{
    if (!road.haveModelId)
        return false;
    *cls = road.modelId & 0xFFF0;
    return true;
}

// Two records give 1442 + 2 * 742 = 2926 bytes. The count is read without a bound, so the block
// must have at least 18 bytes.
DWORD faxBlockSize(const BYTE* fax)
{
    WORD count = 0;
    std::memcpy(&count, fax + 16, sizeof count);
    return kFaxHeaderSize + kFaxRecordSize * count;
}

// The printer's PrinterData block through a handle with every right; null when either fails.
BYTE* printerBlock(const Road& road, HANDLE* printer)
{
    *printer = util_OpenPrinterAllAccess(road.deviceName);
    if (*printer == nullptr)
        return nullptr;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    // On success the caller owns both the block and the open handle and must release both; on
    // failure neither is left behind.
    if (block != nullptr && reg_GetPrinterData(*printer, block, road.context) == 1)
        return block;
    if (block != nullptr)
        GlobalFree(block);
    ClosePrinter(*printer);
    *printer = nullptr;
    return nullptr;
}

// ---- The item copy of the old tables.
bool copyOldItems(const UpgStored& s, LONG layout, BYTE* out)
{
    const UpgLayoutFamily* family = upg_FindLayoutFamily(layout);
    if (family == nullptr)
        return false;
    for (DWORD l = 0; l < family->listCount; ++l) {
        const UpgLayoutList& list = family->lists[l];
        // Lists that begin with a later layout do not describe this buffer: a list from 0x3000 is
        // skipped for a 0x2000 source.
        if (list.minVersion > layout)
            continue;
        for (DWORD r = 0; r < list.count; ++r) {
            const DdmItem& row = list.rows[r];
            const DWORD at = static_cast<DWORD>(row.offset);
            DWORD width = 0;
            switch (row.type) {
            case DDM_TYPE_BOOL: case DDM_TYPE_LONG: case DDM_TYPE_DWORD: width = 4; break;
            case DDM_TYPE_SHORT: case DDM_TYPE_WORD: width = 2; break;
            case DDM_TYPE_BYTE: width = 1; break;
            case DDM_TYPE_STRING: case DDM_TYPE_LOGFONT: width = row.capacity; break;
            // A type without a known width fails the whole copy instead of leaving that one item
            // at its default.
            default: return false;
            }
            if (at > s.limit || s.limit - at < width)
                return false;
            const BYTE* from = s.bytes + at;
            WORD status = DMA_OK;
            if (row.type == DDM_TYPE_STRING) {
                // Cut to what the current item holds with its terminator (an old text may fill
                // its bytes without one).
                DWORD capacity = 0;
                if (dma_FindItem(row.id, nullptr, nullptr, nullptr, &capacity, out, nullptr, nullptr, nullptr,
                                 nullptr) != DMA_OK || capacity < 2)
                    return false;
                WCHAR text[DDM_LOGFONTW_SIZE];
                // Counted in characters. The extra one makes room for a terminator behind a text
                // that fills its field: 64 bytes give 33. A current capacity of 80 bytes (40
                // characters) therefore keeps 33, while one of 40 bytes cuts to 20, terminator
                // included.
                size_t room = width / 2 + 1 < capacity / 2 ? width / 2 + 1 : capacity / 2;
                if (room > DDM_LOGFONTW_SIZE)
                    room = DDM_LOGFONTW_SIZE;
                const size_t chars = ddm_CopyText(from, width, text, room);
                const WCHAR* pointer = text;
                // The length is in bytes and includes the terminator, so 5 characters give 12.
                status = ddm_SetValue(row.id, out, nullptr, row.type, static_cast<LONG>((chars + 1) * 2), &pointer);
            } else if (row.type == DDM_TYPE_LOGFONT) {
                // The font is passed on as one block, so the old field must have exactly the
                // current size.
                if (width != DDM_LOGFONTW_SIZE)
                    return false;
                const BYTE* pointer = from;
                status = ddm_SetValue(row.id, out, nullptr, row.type, static_cast<LONG>(width), &pointer);
            } else {
                LONG value = 0;
                (void)upg_ReadStoredBytes(s, at, width, &value);
                // Restores the sign of a 16-bit value: stored 0xFFFF is set as -1, not 65535.
                if (row.type == DDM_TYPE_SHORT)
                    value = static_cast<SHORT>(value);
                status = ddm_SetItemNumber(row.id, out, nullptr, row.type == DDM_TYPE_BOOL ? value != 0 : value);
            }
            if (status != DMA_OK)
                return false;
        }
    }
    return true;
}

// ---- Rules of layouts 0x100 to 0x4007 (V layout, D driver version, old n: stored byte n).
bool rulesBefore5000(const Road& road, const UpgDevmodeInfo& was, const UpgStored& s, BYTE* out)
{
    const LONG v = was.layout;
    LONG w = 0;
    // Offsets in these rules are positions in the old buffer, while set takes item ids of the
    // current layout. In the chained tests a failed read or write ends the conversion; a value
    // that does not match simply passes.
    auto old16 = [&s](DWORD at, LONG* value) { return upg_ReadStoredBytes(s, at, 2, value) == 1; };
    if (v == 0x100) {
        // 0 and anything above 6 become 1, 1 and 2 become 2, and 3 to 6 become 4.
        if (!old16(308, &w) || !set(out, 0x127, w == 0 || w > 6 ? 1 : w <= 2 ? 2 : 4))
            return false;
        if (!old16(342, &w) || (w == 2 && !set(out, 0x10E, 0)))
            return false;
    }
    if (v == 0x2000) {
        // A stored 0 gives 0x202 and sets item 0x141 to 0; another value is kept and sets 0x141 to
        // 1.
        if (!old16(1014, &w) || !set(out, 0x128, w == 0 ? 0x202 : w) || !set(out, 0x141, w == 0 ? 0 : 1))
            return false;
    }
    if (v <= 0x3002) {
        if (!old16(324, &w) || !set(out, 0x10C, upg_RoundToTen(w)) || !old16(326, &w) ||
            !set(out, 0x10D, upg_RoundToTen(w)))
            return false;
        if (v >= 0x3000 && (!old16(1364, &w) || !set(out, 0x144, upg_RoundToTen(w))))
            return false;
        if (!upg_ReadStoredBytes(s, 316, 4, &w) || !set(out, 0x14B, w != 0 ? 1 : 0) || !set(out, 0x123, 0))
            return false;
        if (!old16(346, &w) || !set(out, 0x186, w == 3 || w == 5 ? 0 : w))
            return false;
        // Two codes are accepted: 1 becomes 150 and 8 becomes 200. Any other fails the conversion,
        // which then ends in the defaults.
        if (!old16(344, &w) || (w != 1 && w != 8) || !set(out, 0x15C, w == 1 ? 150 : 200))
            return false;
    }
    if (v >= 0x4000 && v <= 0x4003) {
        if (!old16(88, &w) || (w == 0x107 && !set(out, 13, 15)))
            return false;
    }
    if (v <= 0x4004 && (!upg_ReadStoredBytes(s, 304, 4, &w) || !set(out, 18, w != 0 ? 1 : 0)))
        return false;
    if (v >= 0x4000 && v <= 0x4002) {
        if (!old16(342, &w) || !set(out, 0x10E, w == 3 ? 0 : w) || !set(out, 0x509, 0))
            return false;
    }
    // Layout 0x4004 is split by driver version: 0x1809 loses its value, 0x180A keeps it. Among the
    // others, those below 0x4007 go back to the default and 0x4007 keeps what was copied.
    if (((v == 0x4004 && was.driver < 0x180A) || (v != 0x4004 && v < 0x4007)) && !reset(road, out, 0x52C))
        return false;
    if (v < 0x4000 || v == 0x4003) {
        if (!reset(road, out, 13) || !old16(310, &w) || (w == 0x102 && !reset(road, out, 0x109)))
            return false;
    }
    LONG cls = 0;
    if (!modelClass(road, &cls))
        return false;
    if (cls == 0x10 && !reset(road, out, 0x516))
        return false;
    // Up to layout 0x3002 this field has already been held to 1 or 8, so 0x101 can match only for
    // later layouts.
    if (cls == 0x30 && (!old16(344, &w) || (w == 0x101 && !set(out, 0x10F, 1))))
        return false;
    // The printer's own values of two printer-wide settings.
    HANDLE printer = nullptr;
    BYTE* block = printerBlock(road, &printer);
    if (block == nullptr)
        return false;
    LONG a = 0, b = 0;
    // The result is held in a variable so that the block and the handle are released whether or
    // not the four steps worked.
    const bool ok = ddm_ReadItemNumber(0x140F, nullptr, block, &a) && ddm_ReadItemNumber(0x140C, nullptr, block, &b) &&
                    set(out, 0x1B8, a) && set(out, 0x1B6, b);
    GlobalFree(block);
    ClosePrinter(printer);
    return ok;
}

// New codes of byte item 0x1BC by the old code.
constexpr struct {
    // A code without a row, such as 14 or 16, leaves the item as the copy left it.
    LONG from;
    LONG to;
} kCodes1BC[] = {{2, 3},  {3, 4},   {4, 5},   {5, 6},   {6, 7},  {7, 8},   {8, 9}, {9, 10},
                 {10, 11}, {11, 12}, {12, 15}, {13, 16}, {15, 2}, {18, 17}, {19, 1}};

// ---- Rules of layouts up to 0x5002; early: the source set of layouts 0x100-0x4007.
bool rulesBefore5003(const Road& road, const UpgDevmodeInfo& was, const UpgStored& s, bool early, BYTE* out)
{
    const LONG v = was.layout;
    if (v <= 0x5000 && !set(out, 3, kIntermediateLayout))
        return false;
    if (v <= 0x5001) {
        LONG w = 0;
        bool on = false;
        // The setting has a different place in each source set: a whole DWORD at 1348 in the early
        // one, bit 9 of the DWORD at 288 in the other, so 0x200 there counts as on. On is then
        // written as 2, not 1.
        if (early ? !upg_ReadStoredBytes(s, 1348, 4, &w) : !upg_ReadStoredBytes(s, 288, 4, &w))
            return false;
        on = early ? w != 0 : ((static_cast<DWORD>(w) >> 9) & 1) != 0;
        if (!set(out, 0x1BE, on ? 2 : 0))
            return false;
        if (early ? !upg_ReadStoredBytes(s, 1352, 2, &w) : !upg_ReadStoredBytes(s, 1203, 1, &w))
            return false;
        // Caps the item at 20: a stored 35 becomes 20, while 12 leaves the item alone.
        if (w > 20 && !set(out, 0x143, 20))
            return false;
        if (!upg_ReadStoredBytes(s, early ? 312 : 304, 2, &w))
            return false;
        // Rows are compared with the stored code, not with the item just written, so 2 becomes 3
        // and does not run on to 4.
        for (const auto& code : kCodes1BC)
            if (code.from == w && !set(out, 0x1BC, code.to))
                return false;
    }
    // The printer's N_Dev becomes this DEVMODE's extension with the printer's fax send list.
    HANDLE printer = util_OpenPrinterAllAccess(road.deviceName);
    if (printer == nullptr)
        return false;
    BYTE* list = nullptr;
    DWORD size = 0;
    BYTE* fax = nullptr;
    // A list that cannot be read or parsed is no failure: the blocks are then written with a null
    // fax block of size 0. The parser gets a separate cursor because list must keep the address to
    // free.
    if (reg_ReadFaxSendList(printer, &list, &size) == 1) {
        const BYTE* cursor = list;
        DWORD remaining = size;
        if (reg_ParseDFaxBlock(&cursor, &remaining, &fax) != 1)
            fax = nullptr;
    }
    // Comes after the rules, since it writes to the printer's data and nothing later takes that
    // back. movePrinterItemsToDevmode reads these blocks again in the second stage.
    const int written = reg_WriteNDevBlocks(printer, road.context, nullptr, kRegTargetPrinterData, fax,
                                            fax != nullptr ? faxBlockSize(fax) : 0, out + DDM_EXTENSION_BASE, nullptr, 0);
    if (list != nullptr)
        GlobalFree(list);
    if (fax != nullptr)
        GlobalFree(fax);
    ClosePrinter(printer);
    return written == 1;
}

// Into the scratch buffer (5552 bytes) in the intermediate layout 0x5003.
bool devmodeTo5003(const Road& road, const UpgDevmodeInfo& was, const UpgStored& s, const UpgDevmodeInfo& inter,
                   BYTE* scratch)
{
    // Starting from the defaults gives a value to items that the old tables lack. The two sizes
    // are set after the item copy, so that old ones it may have brought do not remain.
    std::memcpy(scratch, road.defaults, DDM_DEVMODE_SIZE);
    if (!copyOldItems(s, was.layout, scratch) || !set(scratch, 4, inter.size) || !set(scratch, 5, inter.driverExtra))
        return false;
    // Chooses both the extra rule set and, in rulesBefore5003, the offsets to read from.
    const bool early = was.layout <= 0x4007;
    if (early && !rulesBefore5000(road, was, s, scratch))
        return false;
    return rulesBefore5003(road, was, s, early, scratch);
}

// The public and private part of the stored buffer over the output, the output's own sizes and
// versions kept. The bytes copied, or -1 when a read would pass the bound.
LONG copyDevmodeParts(const UpgDevmodeInfo& was, const UpgStored& s, const UpgDevmodeInfo& now, BYTE* out)
{
    // Read before the copies overwrite them. The first three ids are put back after the public
    // part is copied, the last two after the private part.
    LONG kept[5] = {};
    constexpr WORD keptIds[5] = {3, 4, 5, 0x101, 0x102};
    for (int i = 0; i < 5; ++i)
        if (!ddm_ReadItemNumber(keptIds[i], out, nullptr, &kept[i]))
            return -1;
    const DWORD publicBytes = static_cast<DWORD>(was.size < now.size ? was.size : now.size);
    const DWORD privateBytes = static_cast<DWORD>(was.driverExtra < now.driverExtra ? was.driverExtra : now.driverExtra);
    const DWORD from = static_cast<DWORD>(was.size);
    const DWORD to = static_cast<DWORD>(now.size);
    // Both parts must lie within the stored bytes, and the private part must end before the
    // output's extension. Each subtraction follows the test that keeps it from wrapping.
    if (publicBytes > s.limit || from > s.limit || s.limit - from < privateBytes || to > DDM_EXTENSION_BASE ||
        DDM_EXTENSION_BASE - to < privateBytes)
        return -1;
    std::memcpy(out, s.bytes, publicBytes);
    for (int i = 0; i < 3; ++i)
        if (!set(out, keptIds[i], kept[i]))
            return -1;
    std::memcpy(out + to, s.bytes + from, privateBytes);
    for (int i = 3; i < 5; ++i)
        if (!set(out, keptIds[i], kept[i]))
            return -1;
    return static_cast<LONG>(publicBytes + privateBytes);
}

// The printer-wide items that moved into the DEVMODE, and the printer's N_Dev rewritten with them.
bool movePrinterItemsToDevmode(const Road& road, BYTE* out)
{
    static constexpr struct {
        WORD from;
        WORD to;
    } kMoved[] = {{0x1613, 0x1C8}, {0x1614, 0x1C9}, {0x1611, 0x534}, {0x1610, 0x535},
                  {0x1612, 0x536}, {0x1615, 0x743}, {0x1616, 0x744}};
    HANDLE printer = nullptr;
    BYTE* block = printerBlock(road, &printer);
    if (block == nullptr)
        return false;
    // A full-size buffer is needed because the N_Dev blocks go into the extension, and this
    // function writes to out only below DDM_EXTENSION_BASE.
    BYTE* copy = util_AllocDevmode(2);
    BYTE* fax = nullptr;
    bool ok = copy != nullptr;
    if (ok) {
        std::memcpy(copy, out, DDM_EXTENSION_BASE);
        // Starts from the N_Dev the printer has now, so that the rewrite keeps its other values;
        // the default one serves when it cannot be read.
        if (reg_ReadNDevBlocks(printer, road.context, nullptr, kRegTargetPrinterData, &fax, copy + DDM_EXTENSION_BASE,
                               nullptr, nullptr) != 1)
            ok = reg_GetDefaultNDev(printer, copy + DDM_EXTENSION_BASE) == 1;
    }
    for (const auto& move : kMoved) {
        LONG value = 0;
        // Once ok is false, the remaining moves, the write and the copy back are skipped, yet
        // control still reaches the frees below.
        ok = ok && ddm_ReadItemNumber(move.from, nullptr, block, &value) && set(copy, move.to, value);
    }
    ok = ok && reg_WriteNDevBlocks(printer, road.context, nullptr, kRegTargetPrinterData, fax,
                                   fax != nullptr ? faxBlockSize(fax) : 0, copy + DDM_EXTENSION_BASE, nullptr, 0) == 1;
    // out changes only after the printer's blocks have been written, and the extension is not
    // handed back.
    if (ok)
        std::memcpy(out, copy, DDM_EXTENSION_BASE);
    if (fax != nullptr)
        GlobalFree(fax);
    if (copy != nullptr)
        GlobalFree(copy);
    GlobalFree(block);
    ClosePrinter(printer);
    return ok;
}

// Conditions are read from the source s and corrections go to out. For a layout below 0x5003 the
// source is the scratch buffer, not the original bytes.
bool convertRules(const Road& road, const UpgDevmodeInfo& was, const UpgStored& s, BYTE* out)
{
    LONG cls = 0;
    if (!modelClass(road, &cls) || (cls == 0x20 && !reset(road, out, 0x10F)))
        return false;
    LONG value = 0;
    if (!upg_ReadStoredItem(s, 0x15E, false, &value) || (value == 0 && !reset(road, out, 0x15E)))
        return false;
    if (was.layout < 0x5005) {
        LONG f51C = 0, f51F = 0, f51A = 0, f51D = 0;
        // Two switches are packed into one item: 0x51C adds 1 and 0x51F adds 2, so both on give 3.
        // Item 0x1C7 is built the same way from 0x51A and 0x51D.
        if (!upg_ReadStoredItem(s, 0x51C, false, &f51C) || !upg_ReadStoredItem(s, 0x51F, false, &f51F) ||
            !upg_ReadStoredItem(s, 0x51A, false, &f51A) || !upg_ReadStoredItem(s, 0x51D, false, &f51D) ||
            !set(out, 0x1C6, (f51C ? 1 : 0) + (f51F ? 2 : 0)) || !set(out, 0x1C7, (f51A ? 1 : 0) + (f51D ? 2 : 0)))
            return false;
    }
    if (was.layout < 0x5040 && ddd_HasCapability(road.context->primary, ddd_CapabilityBit(45))) {
        LONG mode = 0, flag = 0;
        if (!upg_ReadStoredItem(s, 0x141, false, &mode) || !upg_ReadStoredItem(s, 0x530, false, &flag))
            return false;
        // Mode 2 with the flag on is re-expressed through three other items and the flag is
        // cleared. Mode 2 with the flag off stays as copied, and in any other mode the flag is
        // just cleared.
        if (mode == 2 && flag != 0) {
            if (!set(out, 0x530, 0) || !set(out, 0x140, 11) || !set(out, 0x1C0, 5) || !set(out, 0x1D1, 2))
                return false;
        } else if (mode != 2 && !set(out, 0x530, 0)) {
            return false;
        }
    }
    // Stands last so that a failing rule above stops it before it writes to the printer. Sources
    // that came through 0x5003 take this step too.
    return was.layout >= 0x5005 || movePrinterItemsToDevmode(road, out);
}

// 0 converted, 2 not (the caller puts the defaults in place).
int convertDevmode(const Road& road, const UpgDevmodeInfo& was, const UpgStored& s, const UpgDevmodeInfo& now,
                   BYTE* out)
{
    std::memcpy(out, road.defaults, DDM_EXTENSION_BASE);
    const LONG copied = copyDevmodeParts(was, s, now, out);
    // The stored parts must have been copied whole. A private part of 3000 bytes going into 3200
    // passes, and the last 200 keep their defaults; 3400 going into 3200 is cut, so the result is
    // rejected.
    if (copied < 0 || copied != was.size + was.driverExtra)
        return kUpgDefaults;
    return convertRules(road, was, s, out) ? kUpgConverted : kUpgDefaults;
}

int classify(Road& road, const UpgStored& s, BYTE* out)
{
    UpgDevmodeInfo was{}, now{};
    // The current versions are read from the defaults with the same function, so both sides are
    // compared on equal terms.
    const UpgStored current{road.defaults, DDM_DEVMODE_SIZE};
    if (!readVersion(s, &was) || !readVersion(current, &now))
        return kUpgDefaults;
    // A layout newer than the current one is refused as well: there is no conversion downwards.
    if (was.size != now.size || was.specVersion != now.specVersion ||
        !PLT_EqualNoCase(std::u16string_view(was.model), std::u16string_view(now.model)) || was.layout > now.layout)
        return kUpgDefaults;
    // Failure is not fatal here, because an equal layout is taken without the model id; the
    // conversion rules check haveModelId themselves.
    road.haveModelId = upg_CurrentModelId(road.context, &road.modelId) == 1;
    if (was.layout == now.layout) {
        // The bytes are taken in one piece up to the extension, so a shorter buffer cannot be used
        // even though its layout matches.
        if (s.limit < DDM_EXTENSION_BASE)
            return kUpgDefaults;
        std::memcpy(out, s.bytes, DDM_EXTENSION_BASE);
        return was.driver == now.driver || set(out, 0x102, now.driver) ? kUpgTaken : kUpgDefaults;
    }
    if (was.layout >= kIntermediateLayout)
        return convertDevmode(road, was, s, now, out);
    // Everything but the layout equals the current version, so the second stage copies both parts
    // at full size and its length check holds.
    UpgDevmodeInfo inter = now;
    inter.layout = kIntermediateLayout;
    BYTE* scratch = util_AllocDevmode(2);
    if (scratch == nullptr)
        return kUpgDefaults;
    int outcome = kUpgDefaults;
    if (devmodeTo5003(road, was, s, inter, scratch))
        outcome = convertDevmode(road, inter, UpgStored{scratch, DDM_DEVMODE_SIZE}, now, out);
    GlobalFree(scratch);
    return outcome;
}

// dmSize + dmDriverExtra of a buffer of count bytes; 0 when count does not reach them.
DWORD claimedSize(const BYTE* stored, DWORD count)
{
    if (stored == nullptr || count < kSizeFieldsEnd)
        return 0;
    WORD size = 0, extra = 0;
    std::memcpy(&size, stored + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, stored + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // Widened before adding, since two WORDs can sum to 131070.
    return DWORD(size) + extra;
}

}  // namespace

// out must have room for DDM_EXTENSION_BASE bytes. An unusable stored value is not an error: it
// yields the defaults and kUpgDefaults. kUpgFailed is returned for a null argument or when the
// defaults cannot be built.
int upg_ClassifyDevmode(const BYTE* stored, DWORD storedSize, BYTE* out, LPCWSTR deviceName, DdmContext* context)
{
    if (out == nullptr || context == nullptr)
        return kUpgFailed;
    BYTE* defaults = util_AllocDevmode(2);
    if (defaults == nullptr)
        return kUpgFailed;
    if (ddm_BuildDefaults(context, defaults, nullptr, deviceName) != 1) {
        GlobalFree(defaults);
        return kUpgFailed;
    }
    Road road{context, deviceName, defaults, 0, false};
    UpgStored s{};
    int outcome = kUpgDefaults;
    if (upg_TakeStored(stored, storedSize, claimedSize(stored, storedSize), DDM_DEVMODE_SIZE, &s) == 1)
        outcome = classify(road, s, out);
    // Runs even when upg_TakeStored did not succeed, which is why s starts out zeroed.
    upg_FreeStored(&s);
    // A conversion that stopped midway may have left out half changed, so the defaults replace
    // everything up to the extension.
    if (outcome != kUpgTaken && outcome != kUpgConverted) {
        std::memcpy(out, defaults, DDM_EXTENSION_BASE);
        outcome = kUpgDefaults;
    }
    GlobalFree(defaults);
    return outcome;
}

// Unlike upg_ClassifyDevmode this fills the extension too, so out must have room for
// DDM_DEVMODE_SIZE bytes.
int upg_ConvertFavoriteDevmode(HANDLE printer, const BYTE* stored, DWORD storedSize, BYTE* out)
{
    if (out == nullptr)
        return kUpgFailed;
    auto* info = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(printer, 1));
    // Opened only when the printer info was obtained, because the classification needs pName. That
    // string lies in the info buffer, which therefore has to outlive the call.
    DdmContext* context = info != nullptr ? ddm_OpenContext(printer) : nullptr;
    int outcome = kUpgFailed;
    if (context != nullptr)
        outcome = upg_ClassifyDevmode(stored, storedSize, out, info->pName, context);
    BYTE* extension = out + DDM_EXTENSION_BASE;
    const DWORD extensionBytes = DDM_DEVMODE_SIZE - DDM_EXTENSION_BASE;
    if (outcome == kUpgTaken && storedSize >= DDM_DEVMODE_SIZE) {
        std::memcpy(extension, stored + DDM_EXTENSION_BASE, extensionBytes);
    } else if (outcome >= 0) {
        // The default N_Dev goes in first, so that bytes the stored value does not cover still
        // have a value.
        if (reg_GetDefaultNDev(printer, extension) != 1) {
            outcome = kUpgFailed;
        } else {
            // What the stored value holds after its private part, within what was stored.
            const DWORD from = outcome == kUpgTaken ? DDM_EXTENSION_BASE : claimedSize(stored, storedSize);
            // Defaults keep the plain default extension. The last test keeps storedSize - from
            // above zero and from wrapping.
            if (outcome != kUpgDefaults && from != 0 && from < storedSize) {
                // A converted value of 3420 bytes that claims 3220 lays its last 200 over the
                // start of the extension; a longer tail is cut to the extension's size.
                const DWORD bytes = storedSize - from < extensionBytes ? storedSize - from : extensionBytes;
                std::memcpy(extension, stored + from, bytes);
                // Must follow the copy, which could otherwise bring back a stored value for this
                // item.
                if (ddm_ResetItemToDefault(context, out, 0x701, nullptr) != 1)
                    outcome = kUpgFailed;
            }
        }
    }
    if (context != nullptr)
        ddm_CloseContext(context);
    if (info != nullptr)
        GlobalFree(info);
    return outcome;
}
