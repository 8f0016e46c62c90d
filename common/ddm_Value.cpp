/*
 * Reads, writes, converts and compares settings that are addressed by a numeric id and live in a
 * DEVMODE, its extension or the printer data. Reads go through ddm_GetValue, which asks the value
 * core and turns the offset it returns for a text or LOGFONT into a pointer; writes go to the core
 * through coreSetValue. On top of these are conversions of typed slots, rules by which one item
 * switches another off, and mappings between paper codes, slots and items. No state is kept here:
 * text pointers lead into the caller's buffers and are good only as long as those are.
 */
#include "ddm_Value.h"

#include <cstdarg>
#include <cstring>

#include "Memory.h"
#include "cfg_DmePolicy.h"
#include "ddm_Context.h"
#include "util_Message.h"
#include "util_OsVersion.h"
#ifdef ZEPH_GRAPHICS_LIBRARY
#include "acc_Binding.h"
#endif

namespace {

// The value core: compiled in (user interface) or zephacc through the binding (graphics).
WORD coreGetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value, WORD* area)
{
#ifdef ZEPH_GRAPHICS_LIBRARY
    return acc_CoreGetValue(id, devmode, printerData, type, size, value, area);
#else
    return dma_GetValue(id, devmode, printerData, type, size, value, area);
#endif
}

WORD coreSetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value)
{
#ifdef ZEPH_GRAPHICS_LIBRARY
    return acc_CoreSetValue(id, devmode, printerData, type, size, value);
#else
    return dma_SetValue(id, devmode, printerData, type, size, value);
#endif
}

constexpr WORD kIdColorMode = 270;
constexpr WORD kIdTrayMode = 271;
constexpr WORD kIdStampMode = 293;
constexpr WORD kIdStampName = 297;
constexpr WORD kIdPrintQuality = 20;
constexpr WORD kIdMediaType = 24;
constexpr WORD kIdColor = 15;
constexpr WORD kIdPaperLength = 9;
constexpr WORD kIdPaperWidth = 10;
constexpr WORD kIdPrivateWidth = 1863;
constexpr WORD kIdPrivateLength = 1864;
constexpr WORD kIdCustomName0 = 5929;
constexpr int kCustomSlots = 20;

// The extension is part of the same block as the DEVMODE and starts DDM_EXTENSION_BASE bytes into
// it. A missing buffer or an unknown area gives null, which ddm_GetValue passes on as a null text
// pointer.
BYTE* areaBase(WORD area, BYTE* devmode, BYTE* printerData)
{
    switch (area) {
    case DDM_AREA_DEVMODE:
        return devmode;
    case DDM_AREA_EXTENSION:
        return devmode != nullptr ? devmode + DDM_EXTENSION_BASE : nullptr;
    case DDM_AREA_PRINTER:
        return printerData;
    default:
        return nullptr;
    }
}

bool inRange(WORD id, WORD first, WORD last)
{
    return id >= first && id <= last;
}

// Refuses texts and fonts, which ddm_ValueAsInt would silently turn into 0. *value is written only
// on success.
bool readNumber(WORD id, BYTE* devmode, BYTE* printerData, LONG* value)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) != DMA_OK ||
        type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
        return false;
    *value = ddm_ValueAsInt(type, &slot);
    return true;
}

// Reads through memcpy because a text inside a packed buffer need not be aligned for WCHAR.
WCHAR charAt(const void* text, size_t n)
{
    WCHAR c;
    std::memcpy(&c, static_cast<const BYTE*>(text) + n * sizeof(WCHAR), sizeof c);
    return c;
}

// Items listed here do not count as a difference in ddm_CompareDevmodes, among them paper length
// and width (9, 10), print quality (20) and media type (24). An id added here makes two DEVMODEs
// equal even when that item differs.
bool isExcludedFromCompare(WORD id)
{
    if (inRange(id, 1, 6) || id == 9 || id == 10 || id == 13 || id == 14 || id == 17 || inRange(id, 19, 22) ||
        id == 24 || id == 25)
        return true;
    if (id == 257 || id == 258 || id == 260 || id == 261 || id == 266 || id == 349 || inRange(id, 365, 372) ||
        id == 374 || id == 439 || id == 442 || id == 463 || id == 1295 || id == 1793 || inRange(id, 1824, 1828))
        return true;
    return false;
}

bool hasStampName(BYTE* devmode, BYTE* printerData)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(kIdStampName, devmode, printerData, &type, &size, &slot) != DMA_OK || type != DDM_TYPE_STRING ||
        slot.pointer == nullptr)
        return false;
    return ddm_TextLength(slot.pointer, size) > 0;
}

}

// Stops at the terminator or at the capacity, whichever comes first, so a field filled to its end
// needs no terminator. A capacity of 8 bytes allows 4 characters, an odd last byte is ignored, and
// a null text has length 0.
size_t ddm_TextLength(const void* text, DWORD capacityBytes)
{
    size_t n = 0;
    const size_t limit = capacityBytes / sizeof(WCHAR);
    while (text != nullptr && n < limit && charAt(text, n) != 0)
        ++n;
    return n;
}

// Cuts the text to outChars - 1 characters and terminates it whenever there is room for at least
// one. The result is the number of characters copied, without the terminator.
size_t ddm_CopyText(const void* text, DWORD capacityBytes, LPWSTR out, size_t outChars)
{
    if (out == nullptr || outChars == 0)
        return 0;
    size_t n = ddm_TextLength(text, capacityBytes);
    if (n > outChars - 1)
        n = outChars - 1;
    if (n > 0)
        std::memcpy(out, text, n * sizeof(WCHAR));
    out[n] = 0;
    return n;
}

// Gets a value into a slot and its type and size beside it. value must have room for a whole slot
// of kDdmValueSlotSize bytes, even for a small item, because that much is cleared in some cases.
WORD ddm_GetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value)
{
    // These two ids are answered without the core and without touching either buffer, so they work
    // with null buffers too.
    if (id == kDdmIdAlwaysOne || id == kDdmIdAlwaysFour) {
        if (type == nullptr || size == nullptr || value == nullptr)
            return DMA_FAILED;
        std::memset(value, 0, kDdmValueSlotSize);
        if (id == kDdmIdAlwaysOne) {
            *type = DDM_TYPE_BOOL;
            *size = 4;
            const DWORD one = 1;
            std::memcpy(value, &one, 4);
        } else {
            *type = DDM_TYPE_WORD;
            *size = 2;
            const WORD four = 4;
            std::memcpy(value, &four, 2);
        }
        return DMA_OK;
    }
    WORD area = 0;
    const WORD status = coreGetValue(id, devmode, printerData, type, size, value, &area);
    if (status == DMA_OK && type != nullptr && value != nullptr &&
        (*type == DDM_TYPE_STRING || *type == DDM_TYPE_LOGFONT)) {
        // For texts and fonts the core leaves an offset from the start of the area in the slot. An
        // offset of 0x40 in the extension becomes devmode + DDM_EXTENSION_BASE + 0x40. With no
        // base the pointer is null although the status stays DMA_OK, so callers have to test the
        // pointer as well.
        ULONGLONG offset = 0;
        std::memcpy(&offset, value, sizeof offset);
        BYTE* base = areaBase(area, devmode, printerData);
        void* pointer = base != nullptr ? base + offset : nullptr;
        std::memset(value, 0, kDdmValueSlotSize);
        std::memcpy(value, &pointer, sizeof pointer);
    }
    return status;
}

WORD ddm_SetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value)
{
    return coreSetValue(id, devmode, printerData, type, size, value);
}

// Takes one variable argument: a pointer for texts and fonts, an int for the rest. Returns -1 only
// for a missing DEVMODE; the core's status is dropped, so 0 does not prove that the value was
// stored.
int ddm_SetValueArgV(BYTE* devmode, BYTE* printerData, WORD id, WORD type, LONG size, va_list arguments)
{
    DdmValueSlot slot{};
    if (type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT) {
        slot.pointer = va_arg(arguments, void*);
    } else {
        // Small integers are promoted to int when passed through an ellipsis, so a WORD or BYTE
        // must be fetched as int. Its low bytes come first in the slot, where the smaller types
        // are read.
        const int value = va_arg(arguments, int);
        std::memcpy(slot.bytes, &value, sizeof value);
    }
    if (devmode == nullptr)
        return -1;
    // The core takes the address of the variable value (of the pointer, for texts).
    (void)coreSetValue(id, devmode, printerData, type, size, &slot);
    return 0;
}

int ddm_SetValueArg(BYTE* devmode, BYTE* printerData, WORD id, WORD type, LONG size, ...)
{
    va_list arguments;
    va_start(arguments, size);
    const int result = ddm_SetValueArgV(devmode, printerData, id, type, size, arguments);
    va_end(arguments);
    return result;
}

int ddm_ReadItemNumber(WORD id, BYTE* devmode, BYTE* printerData, LONG* value)
{
    LONG v = 0;
    if (value == nullptr || !readNumber(id, devmode, printerData, &v))
        return 0;
    *value = v;
    return 1;
}

// Returns 0 for an item that cannot be read as well as for a stored 0; ddm_ReadItemNumber tells
// the two apart.
LONG ddm_ItemNumber(WORD id, BYTE* devmode, BYTE* printerData)
{
    LONG value = 0;
    return readNumber(id, devmode, printerData, &value) ? value : 0;
}

// out must hold at least one character, because it is emptied before chars is looked at. Any
// failure, and any item that is not a text, leaves it empty.
void ddm_ReadItemText(WORD id, BYTE* devmode, BYTE* printerData, WCHAR* out, size_t chars)
{
    out[0] = 0;
    DdmValueSlot slot{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) == 0 && type == DDM_TYPE_STRING &&
        slot.pointer != nullptr)
        ddm_CopyText(slot.pointer, size, out, chars);
}

// Looks up the item's own type and size first, so the caller needs to know neither. An id that is
// not found returns the lookup's status, and a text or font item returns DMA_BAD_TYPE.
WORD ddm_SetItemNumber(WORD id, BYTE* devmode, BYTE* printerData, LONG value)
{
    WORD type = 0;
    DWORD typeSize = 0;
    const WORD found = dma_FindItem(id, &type, nullptr, &typeSize, nullptr, devmode, printerData, nullptr, nullptr,
                                    nullptr);
    if (found != DMA_OK)
        return found;
    if (type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
        return DMA_BAD_TYPE;
    DdmValueSlot slot{};
    std::memcpy(slot.bytes, &value, sizeof value);
    return coreSetValue(id, devmode, printerData, type, static_cast<LONG>(typeSize), &slot);
}

// Checks the item's size against the expected type, not its actual type. A stored 0xFFFF comes
// back as -1 for SHORT and 65535 for WORD. The result 0 can be a failed read, a size that does not
// fit or a real 0.
LONGLONG ddm_GetTypedValue(BYTE* devmode, BYTE* printerData, WORD id, WORD expectedType)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) != DMA_OK)
        return 0;
    switch (expectedType) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
        if (size != 4)
            return 0;
        {
            LONG v;
            std::memcpy(&v, slot.bytes, 4);
            // Four-byte values are read as signed, so a DWORD of 0xFFFFFFFF returns -1.
            return v;
        }
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD:
        if (size != 2)
            return 0;
        {
            WORD v;
            std::memcpy(&v, slot.bytes, 2);
            return expectedType == DDM_TYPE_SHORT ? static_cast<SHORT>(v) : v;
        }
    case DDM_TYPE_BYTE:
        return size == 1 ? slot.bytes[0] : 0;
    case DDM_TYPE_STRING:
        return static_cast<LONGLONG>(reinterpret_cast<uintptr_t>(slot.pointer));
    default:
        return 0;
    }
}

// Gives the bytes a value takes. Numbers and fonts have a fixed size whatever the caller passes in
// size; only texts use it.
DWORD ddm_GetValueSize(const void* value, WORD type, LONG size)
{
    switch (type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
    case DDM_TYPE_FONTFIELD:
        return 4;
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD:
        return 2;
    case DDM_TYPE_BYTE:
        return 1;
    case DDM_TYPE_LOGFONT:
        return DDM_LOGFONTW_SIZE;
    case DDM_TYPE_STRING: {
        // A size of -1 asks for the text to be measured. value is then the address of a pointer to
        // the text, and the result includes the terminator: three characters give (3 + 1) * 2 = 8
        // bytes.
        if (size != -1)
            return static_cast<DWORD>(size);
        if (value == nullptr)
            return 0;
        LPCWSTR text = nullptr;
        std::memcpy(&text, value, sizeof text);
        if (text == nullptr)
            return 0;
        DWORD n = 0;
        while (text[n] != 0)
            ++n;
        return (n + 1) * sizeof(WCHAR);
    }
    default:
        return 0;
    }
}

// Widens by type: the bytes FF FF are -1 as SHORT and 65535 as WORD. A DWORD above 0x7FFFFFFF
// comes out negative. Texts, fonts and unknown types give 0, the same as a stored 0.
LONG ddm_ValueAsInt(WORD type, const void* value)
{
    if (value == nullptr)
        return 0;
    const auto* bytes = static_cast<const BYTE*>(value);
    switch (type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
    case DDM_TYPE_FONTFIELD: {
        LONG v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    case DDM_TYPE_SHORT: {
        SHORT v;
        std::memcpy(&v, bytes, 2);
        return v;
    }
    case DDM_TYPE_WORD: {
        WORD v;
        std::memcpy(&v, bytes, 2);
        return v;
    }
    case DDM_TYPE_BYTE:
        return bytes[0];
    default:
        return 0;
    }
}

// The cast restores the bits of a large DWORD that ddm_ValueAsInt returned as negative. A SHORT of
// -1 becomes 0xFFFFFFFF, not 0xFFFF.
DWORD ddm_ValueAsDword(WORD type, const void* value)
{
    return static_cast<DWORD>(ddm_ValueAsInt(type, value));
}

// Four-byte types give their low half, so 0x00012345 returns 0x2345.
SHORT ddm_ValueAsShort(WORD type, const void* value)
{
    if (value == nullptr)
        return 0;
    const auto* bytes = static_cast<const BYTE*>(value);
    if (type == DDM_TYPE_BYTE)
        return bytes[0];
    // This is a range test on the type codes, so it depends on the order in which the DDM_TYPE
    // constants are numbered.
    if ((type >= DDM_TYPE_BOOL && type <= DDM_TYPE_DWORD) || type == DDM_TYPE_FONTFIELD) {
        SHORT v;
        std::memcpy(&v, bytes, 2);
        return v;
    }
    return 0;
}

// Writes a value in the form the slot readers expect. The slot needs at least 4 bytes, or the size
// of a pointer for a text. A value too large for its type is cut: 70000 stored as WORD becomes
// 4464.
int ddm_StoreValue(WORD type, void* slot, LONG_PTR value)
{
    if (slot == nullptr)
        return 0;
    auto* bytes = static_cast<BYTE*>(slot);
    // Cleared before the type is checked, so an unsupported type returns 0 but still leaves the
    // first 4 bytes at zero.
    std::memset(bytes, 0, 4);
    switch (type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
    case DDM_TYPE_FONTFIELD: {
        const auto v = static_cast<int32_t>(value);
        std::memcpy(bytes, &v, 4);
        return 1;
    }
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(bytes, &v, 2);
        return 1;
    }
    case DDM_TYPE_BYTE:
        bytes[0] = static_cast<BYTE>(value);
        return 1;
    case DDM_TYPE_STRING: {
        const auto pointer = reinterpret_cast<void*>(value);
        std::memcpy(bytes, &pointer, sizeof pointer);
        return 1;
    }
    default:
        return 0;
    }
}

namespace {
// Gives 1 when the first is greater, -1 when it is smaller and 0 when they are equal. The type
// decides the order: the bytes FF FF come before 0 as int16_t and after it as uint16_t.
template <typename T>
int compareAs(const void* first, const void* second)
{
    T a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return a == b ? 0 : b < a ? 1 : -1;
}
}

int ddm_CompareByte(const void* first, const void* second)
{
    return compareAs<uint8_t>(first, second);
}

int ddm_CompareLong(const void* first, const void* second)
{
    return compareAs<int32_t>(first, second);
}

int ddm_CompareShort(const void* first, const void* second)
{
    return compareAs<int16_t>(first, second);
}

int ddm_CompareWord(const void* first, const void* second)
{
    return compareAs<uint16_t>(first, second);
}

int ddm_CompareDword(const void* first, const void* second)
{
    return compareAs<uint32_t>(first, second);
}

// Compares by character code, without regard to language, and both texts must be terminated. A
// null gives 2, so a caller that tests for a result above 0 would take it for "greater".
int ddm_CompareText(const void* first, const void* second)
{
    if (first == nullptr || second == nullptr)
        return 2;
    const auto* a = static_cast<LPCWSTR>(first);
    const auto* b = static_cast<LPCWSTR>(second);
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b ? 0 : *b < *a ? 1 : -1;
}

// Tells whether an item applies under the current settings: 1 when it does or has no rule, 2 when
// another item switches it off, 3 when the controlling item cannot be read.
// ddm_GetEffectiveValueEx depends on 2 meaning switched off.
int ddm_GetItemAvailability(WORD id, BYTE* devmode, BYTE* printerData)
{
    const bool stampLinked = inRange(id, 273, 277) || inRange(id, 282, 288) || id == 1303 || id == 1304 ||
                             id == 1832 || id == 1833;
    const bool bothLinked = inRange(id, 278, 281) || id == 291;
    const bool colourOn = inRange(id, 392, 400) || id == 1317;
    const bool colourOff = id == 454 || id == 1308 || id == 1311 || id == 1318;
    LONG v = 0;
    if (stampLinked || bothLinked) {
        // These items need two conditions: the colour mode must not be 1, and the stamp mode
        // tested below must be 2 or 4.
        if (bothLinked) {
            if (!readNumber(kIdColorMode, devmode, printerData, &v))
                return 3;
            if (v == 1)
                return 2;
        }
        if (!readNumber(kIdStampMode, devmode, printerData, &v))
            return 3;
        return v == 2 || v == 4 ? 1 : 2;
    }
    if (colourOn || colourOff) {
        if (!readNumber(kIdColorMode, devmode, printerData, &v))
            return 3;
        // One test serves both groups. In mode 1 the colourOff items apply and the colourOn items
        // do not; in any other mode it is the reverse.
        return (v == 1) == colourOff ? 1 : 2;
    }
    if (id == 1307) {
        if (!readNumber(kIdTrayMode, devmode, printerData, &v))
            return 3;
        return v == 8 ? 1 : 2;
    }
    return 1;
}

// Returns the stored value as it takes effect: an item that is switched off reads as zero, while
// the buffers keep what was stored. The result is 3 when the item cannot be read and 0 otherwise.
// Type and size stay as the read gave them, even when the value is cleared.
int ddm_GetEffectiveValueEx(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value)
{
    if (type == nullptr || size == nullptr || value == nullptr)
        return 3;
    if (ddm_GetValue(id, devmode, printerData, type, size, value) != DMA_OK)
        return 3;
    auto* bytes = static_cast<BYTE*>(value);
    LONG controlling = 0;
    // Item 346 counts only at a print quality of 600. If the quality cannot be read, the stored
    // value stands.
    if (id == 346) {
        if (readNumber(kIdPrintQuality, devmode, printerData, &controlling) && controlling != 600)
            std::memset(bytes, 0, kDdmValueSlotSize);
        return 0;
    }
    if (id == 0x200D) {
        if (readNumber(336, devmode, printerData, &controlling) && controlling == 1) {
            const DWORD forced = 0x1010802;
            std::memcpy(bytes, &forced, 4);
        }
        return 0;
    }
    // An unreadable controlling item gives 3 here, and the stored value is then returned
    // unchanged.
    if (ddm_GetItemAvailability(id, devmode, printerData) != 2)
        return 0;
    // Each group clears as many bytes as its items are read with: 4, 2, 1 or a whole pointer. For
    // 1832 and 1833 that makes the pointer null without touching the text it led to. An item given
    // a rule in ddm_GetItemAvailability needs a place here too, or it keeps its stored value while
    // switched off.
    if (id == 273 || inRange(id, 392, 400) || id == 1303 || id == 1304 || id == 1307 || id == 1308 || id == 1311 ||
        id == 1317 || id == 1318)
        std::memset(bytes, 0, 4);
    else if (inRange(id, 274, 288) || id == 291)
        std::memset(bytes, 0, 2);
    else if (id == 454)
        bytes[0] = 0;
    else if (id == 1832 || id == 1833)
        std::memset(bytes, 0, sizeof(void*));
    return 0;
}

// Returns -1 when the item cannot be read, which a stored -1 also gives. Texts and fonts return an
// address inside the caller's buffer, not a copy.
LONG_PTR ddm_GetEffectiveValue(BYTE* devmode, BYTE* printerData, WORD id)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetEffectiveValueEx(id, devmode, printerData, &type, &size, &slot) == 3)
        return -1;
    if (type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
        return reinterpret_cast<LONG_PTR>(slot.pointer);
    return ddm_ValueAsInt(type, &slot);
}

namespace {
// 0 "same", 1 "cross"; false when the layout cannot be classified.
bool layoutClass(const DmaLinkRecord* record, WORD* cross)
{
    const DmaLinkKey key = {record->orientation, record->layout};
    return dma_MatchLinkRule(2, g_dmaLayoutRules, &key, cross) == 0;
}
}

// Returns 0 with *value set, or 1 when the record cannot be converted. The layout picks the table:
// a value of 3 becomes 1 in the "same" layout and 3 in the "cross" layout.
int ddm_ConvertItem325To267(const DmaLinkRecord* record, WORD* value)
{
    if (record == nullptr || value == nullptr)
        return 1;
    // Zero maps to zero in either layout, so it is answered before the layout has to be
    // classified.
    if (record->value == 0) {
        *value = 0;
        return 0;
    }
    static constexpr WORD kSame[] = {0, 6, 8, 1, 2};
    static constexpr WORD kCross[] = {0, 5, 4, 3, 7};
    if (record->value > 4)
        return 1;
    WORD cross = 0;
    if (!layoutClass(record, &cross))
        return 1;
    *value = cross != 0 ? kCross[record->value] : kSame[record->value];
    return 0;
}

// Looks up the record's code in the column for the given id, moves to another row depending on the
// layout and returns that row's value. Row 2 leads to row 3 in the "same" layout and to row 4 in
// the "cross" layout. Returns 0 on success and 1 for any other id, an unknown code or an
// unclassified layout.
int ddm_ConvertPositionCode(WORD id, const DmaLinkRecord* record, WORD* value)
{
    if ((id != 320 && id != 341) || record == nullptr || value == nullptr)
        return 1;
    const bool first = id == 320;
    int row = -1;
    for (int r = 0; r < DMA_LINK_ROW_COUNT; ++r)
        if ((first ? g_dmaLinkRows[r].code320 : g_dmaLinkRows[r].code341) == record->value) {
            row = r;
            break;
        }
    if (row < 0)
        return 1;
    int result = row;
    // Only rows 1 to 8 depend on the layout; the others keep their row and need no classification.
    // Each table holds every row from 1 to 8 once, so two different rows cannot end up on the same
    // one.
    if (row >= 1 && row <= 8) {
        static constexpr BYTE kSameRow[] = {0, 1, 3, 4, 2, 6, 5, 7, 8};
        static constexpr BYTE kCrossRow[] = {0, 2, 4, 1, 3, 5, 7, 8, 6};
        WORD cross = 0;
        if (!layoutClass(record, &cross))
            return 1;
        result = cross != 0 ? kCrossRow[row] : kSameRow[row];
    }
    *value = first ? g_dmaLinkRows[result].value320 : g_dmaLinkRows[result].value341;
    return 0;
}

// Kind 1 covers the block up to the end of the private part, any other kind only DDM_DEVMODE_SIZE.
// Allocating, copying and clearing all take their length from here, so a buffer must be used with
// the kind it was allocated for.
DWORD util_GetDevmodeSize(int kind)
{
    return kind == 1 ? kDdmPrivateEnd : DDM_DEVMODE_SIZE;
}

// GPTR returns zeroed memory, or null on failure. The caller releases it with GlobalFree.
BYTE* util_AllocDevmode(int kind)
{
    return static_cast<BYTE*>(GlobalAlloc(GPTR, util_GetDevmodeSize(kind)));
}

void util_CopyDevmode(BYTE* out, const BYTE* in, int kind)
{
    if (out != nullptr && in != nullptr)
        std::memcpy(out, in, util_GetDevmodeSize(kind));
}

void util_ClearDevmode(BYTE* buffer, int kind)
{
    if (buffer != nullptr)
        std::memset(buffer, 0, util_GetDevmodeSize(kind));
}

int ddm_GetRangeArea(int row, WORD* area)
{
    if (row < 0 || row >= DDM_RANGE_COUNT || area == nullptr)
        return 0;
    *area = g_ddmRanges[row].area;
    return 1;
}

// Walks the items instead of indexing at once, because a list ends with id 0 and its length is not
// known. A position at or past the end gives 0.
WORD ddm_GetRangeItemId(int row, int n)
{
    if (row < 0 || row >= DDM_RANGE_COUNT || n < 0)
        return 0;
    const DdmItem* items = g_ddmRanges[row].items;
    for (int i = 0; i < n; ++i)
        if (items[i].id == 0)
            return 0;
    return items[n].id;
}

int ddm_IsOptionalCompareId(WORD id)
{
    return inRange(id, 297, 319) || inRange(id, 1286, 1288) ? 1 : 0;
}

// Returns 1 when the two DEVMODEs agree in all items that count and 0 at the first difference. An
// item that cannot be read from either side also gives 0, as does a null DEVMODE.
int ddm_CompareDevmodes(BYTE* a, BYTE* b, BYTE* printerData)
{
    if (a == nullptr || b == nullptr)
        return 0;
    // The items of ddm_IsOptionalCompareId count as soon as either side has a stamp name; with no
    // name on both sides, differences in them are ignored.
    const bool optional = hasStampName(a, printerData) || hasStampName(b, printerData);
    for (int row = 0; row < DDM_RANGE_COUNT; ++row) {
        const DdmRange& range = g_ddmRanges[row];
        // Both sides are read with the same printer data, so its items could not differ.
        if (range.area != DDM_AREA_DEVMODE && range.area != DDM_AREA_EXTENSION)
            continue;
        for (const DdmItem* item = range.items; item->id != 0; ++item) {
            // Fonts are left out: two DEVMODEs that differ only in a LOGFONT count as equal.
            if (item->type == DDM_TYPE_LOGFONT || isExcludedFromCompare(item->id) ||
                (!optional && ddm_IsOptionalCompareId(item->id)))
                continue;
            WORD typeA = 0, typeB = 0;
            DWORD sizeA = 0, sizeB = 0;
            // Both slots start at zero because numbers are compared as whole slots; stray bytes
            // beyond a 2-byte value would otherwise look like a difference.
            DdmValueSlot slotA{}, slotB{};
            if (ddm_GetValue(item->id, a, printerData, &typeA, &sizeA, &slotA) != DMA_OK ||
                ddm_GetValue(item->id, b, printerData, &typeB, &sizeB, &slotB) != DMA_OK)
                return 0;
            if (typeA == DDM_TYPE_STRING) {
                // Only the characters before the terminator are compared, so leftovers of an
                // earlier, longer text do not matter.
                const size_t na = ddm_TextLength(slotA.pointer, item->capacity);
                if (na != ddm_TextLength(slotB.pointer, item->capacity) ||
                    std::memcmp(slotA.pointer, slotB.pointer, na * sizeof(WCHAR)) != 0)
                    return 0;
            } else if (slotA.whole != slotB.whole) {
                return 0;
            }
        }
    }
    return 1;
}

// The custom codes come in two blocks, 262 to 266 and 287 to 301, which together make the 20
// slots. The codes between the blocks are not custom.
int ddm_IsCustomPaperCode(int code)
{
    return (code >= 262 && code <= 266) || (code >= 287 && code <= 301) ? 1 : 0;
}

// Adds code 256, the single custom size that has no slot.
int ddm_IsUserPaperCode(int code)
{
    return ddm_IsCustomPaperCode(code) || code == 256 ? 1 : 0;
}

// Maps 262 to 266 onto slots 0 to 4 and 287 to 301 onto 5 to 19. Any other code gives 0xFFFF, so
// test it with ddm_IsCustomPaperCode before adding the slot to an item id.
WORD ddm_CustomPaperSlotOfCode(int code)
{
    if (code >= 262 && code <= 266)
        return static_cast<WORD>(code - 262);
    if (code >= 287 && code <= 301)
        return static_cast<WORD>(code - 287 + 5);
    return 0xFFFF;
}

// The inverse of ddm_CustomPaperSlotOfCode: slot 7 gives 289, and 289 gives slot 7 again. The two
// must be changed together.
int ddm_CustomPaperCodeOfSlot(int slot)
{
    if (slot >= 0 && slot <= 4)
        return 262 + slot;
    if (slot >= 5 && slot <= 19)
        return 287 + slot - 5;
    return -1;
}

// Covers the 20 widths from 5889 and the 20 lengths from 5909; the names from 5929 on are not
// included.
int ddm_IsCustomPaperSizeId(WORD id)
{
    return inRange(id, 5889, 5928) ? 1 : 0;
}

// Tests a text against the names of the custom slots: the stored ones for kind 1, those built by
// util_FormatCustomName for kind 2. A slot whose name cannot be had is passed over.
int ddm_IsCustomPaperName(BYTE* devmode, BYTE* printerData, LPCWSTR text, int kind)
{
    if (text == nullptr || (kind != 1 && kind != 2))
        return 0;
    for (int slot = 0; slot < kCustomSlots; ++slot) {
        WCHAR name[kUtilCustomNameSize];
        size_t length = 0;
        if (kind == 1) {
            WORD type = 0;
            DWORD size = 0;
            DdmValueSlot value{};
            if (ddm_GetValue(static_cast<WORD>(kIdCustomName0 + slot), devmode, printerData, &type, &size, &value) !=
                    DMA_OK ||
                type != DDM_TYPE_STRING || value.pointer == nullptr)
                continue;
            length = ddm_CopyText(value.pointer, size, name, kUtilCustomNameSize);
        } else {
            if (!util_FormatCustomName(static_cast<uint16_t>(slot), name, kUtilCustomNameSize))
                continue;
            length = ddm_TextLength(name, sizeof name);
        }
        size_t i = 0;
        // The text only has to begin with the name, so an entry that has its size added after the
        // name still matches. A text shorter than the name does not.
        while (i < length && text[i] == name[i] && text[i] != 0)
            ++i;
        if (i == length)
            return 1;
    }
    return 0;
}

// Reads both sides before writing either, so a failure leaves both outputs untouched. Either
// output may be null when it is not wanted.
int ddm_GetPrivatePaperDims(BYTE* devmode, BYTE* printerData, LONG* width, LONG* length)
{
    LONG w = 0, l = 0;
    if (!readNumber(kIdPrivateWidth, devmode, printerData, &w) || !readNumber(kIdPrivateLength, devmode, printerData, &l))
        return 0;
    if (width != nullptr)
        *width = w;
    if (length != nullptr)
        *length = l;
    return 1;
}

// Direction 0 copies the private dimensions to the paper items, and any other direction copies the
// paper items to the private ones. ddm_SetItemNumber stores by the target's own type, so source
// and target need not have the same one.
int ddm_CopyPaperDims(int direction, BYTE* devmode, BYTE* printerData)
{
    const WORD from[2] = {static_cast<WORD>(direction == 0 ? kIdPrivateLength : kIdPaperLength),
                          static_cast<WORD>(direction == 0 ? kIdPrivateWidth : kIdPaperWidth)};
    const WORD to[2] = {static_cast<WORD>(direction == 0 ? kIdPaperLength : kIdPrivateLength),
                        static_cast<WORD>(direction == 0 ? kIdPaperWidth : kIdPrivateWidth)};
    int ok = 1;
    for (int i = 0; i < 2; ++i) {
        LONG v = 0;
        // The loop goes on after a failure, so a result of 0 can still mean that one of the two
        // sides was copied.
        if (!readNumber(from[i], devmode, printerData, &v) || ddm_SetItemNumber(to[i], devmode, printerData, v) != DMA_OK)
            ok = 0;
    }
    return ok;
}

DWORD ddm_GetItem5200(BYTE* devmode, BYTE* printerData)
{
    LONG v = 0;
    return readNumber(5200, devmode, printerData, &v) ? static_cast<DWORD>(v) : 0;
}

// Sets the colour mode of destination from the colour item of incoming when the policy gives a
// mode. Without a context or an active mode nothing is written, and that counts as success.
int ddm_MapDmeColorMode(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData)
{
    WORD mode = 0;
    if (context == nullptr || cfg_GetDmeMode(context->policy, 5, &mode) != 1 || mode == 0)
        return 1;
    LONG color = 0;
    if (!readNumber(kIdColor, incoming, nullptr, &color))
        return 0;
    // A colour value of 2 becomes 0 under policy mode 2 and becomes 2 under any other non-zero
    // mode. All other colour values become 1.
    const LONG value = color == 2 ? (mode == 2 ? 0 : 2) : 1;
    return ddm_SetItemNumber(kIdColorMode, destination, printerData, value) == DMA_OK ? 1 : 0;
}

// Copies the media type into items 388 and 453 when the policy asks for it; otherwise it succeeds
// without writing.
int ddm_MapDmeMedia(DdmContext* context, BYTE* destination, BYTE* printerData)
{
    WORD merge = 0;
    if (context == nullptr || cfg_GetDmeMerge(context->policy, 4, &merge) != 1 || merge == 0)
        return 1;
    LONG media = 0;
    if (!readNumber(kIdMediaType, destination, printerData, &media))
        return 0;
    const WORD value = static_cast<WORD>(media);
    // The second write is skipped when the first fails. When only the second fails, 388 already
    // has the new value although the result is 0.
    const bool ok = ddm_SetValue(388, destination, printerData, DDM_TYPE_WORD, 2, &value) == DMA_OK &&
                    ddm_SetValue(453, destination, printerData, DDM_TYPE_WORD, 2, &value) == DMA_OK;
    return ok ? 1 : 0;
}

// Collects the DM_ bits whose table row allows them for this system and this mask. The system
// class picks the column and mask picks the flag bits, so with a mask of 1 DM_FORMNAME is left out
// for class 0x101 and included for 0x201.
int ddm_BuildDmFields(DdmContext* context, DWORD* fields, WORD mask)
{
    struct Row {
        DWORD bit;
        WORD id;
        WORD flags[5];
    };
    static constexpr Row kRows[] = {
        {DM_ORIENTATION, 7, {3, 3, 3, 3, 0}},    {DM_PAPERSIZE, 8, {3, 3, 3, 3, 0}},
        {DM_SCALE, 11, {3, 3, 3, 3, 0}},         {DM_COPIES, 12, {3, 3, 3, 3, 0}},
        {DM_DEFAULTSOURCE, 13, {3, 3, 3, 3, 0}}, {DM_PRINTQUALITY, 20, {3, 3, 3, 3, 0}},
        {DM_COLOR, 15, {3, 3, 3, 3, 0}},         {DM_DUPLEX, 16, {3, 3, 3, 3, 0}},
        {DM_YRESOLUTION, 21, {3, 3, 3, 3, 0}},   {DM_TTOPTION, 17, {3, 3, 3, 3, 0}},
        {DM_COLLATE, 18, {3, 3, 3, 3, 0}},       {DM_FORMNAME, 19, {0, 0, 3, 3, 0}},
        {DM_ICMMETHOD, 22, {7, 7, 7, 7, 0}},     {DM_ICMINTENT, 23, {7, 7, 7, 7, 0}},
        {DM_MEDIATYPE, 24, {7, 7, 7, 7, 0}},     {DM_DITHERTYPE, 25, {7, 7, 7, 7, 0}},
        {0, 0, {0, 0, 0, 0, 0}},
    };
    if (fields == nullptr)
        return 0;
    WORD osClass = 0;
    if (util_GetOsClass(&osClass) != 1)
        return 0;
    // An unknown class gives 0 and leaves *fields alone, as the other failures do.
    int column = osClass == 0x101 ? 0 : osClass == 0x102 ? 1 : osClass == 0x201 ? 2 : osClass == 0x202 ? 3 : -1;
    if (column < 0)
        return 0;
    DWORD flagValue = 0;
    const int osFlag = util_GetOsVersionFlag(&flagValue);
    if (osFlag < 0)
        return 0;
    const int field7 = ddm_GetModelField7(context);
    // Flag 4 counts only under this condition; flags 1 and 2 count without it.
    const bool extended = field7 != 0 && field7 != -1 && osFlag == 1;
    DWORD result = 0;
    // The row with bit 0 ends the table, so new rows go before it.
    for (const Row* row = kRows; row->bit != 0; ++row) {
        const WORD hit = row->flags[column] & mask;
        if ((hit & 3) != 0 || ((hit & 4) != 0 && extended))
            result |= row->bit;
    }
    *fields = result;
    return 1;
}
