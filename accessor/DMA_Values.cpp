/*
 * Serves callers that use public ids and ANSI text on top of the value core. Accessors map the id
 * to a stored item and check its kind before touching data; only the two fax texts are taken from
 * a separate header. Numbers then go through the core's get and set, while texts and fonts are
 * converted and copied straight to or from the item's address in the context's buffers. Converted
 * texts are temporary GlobalAlloc blocks, freed before return. Enumeration walks the same item
 * tables and reports which public ids exist and of what kind.
 */
#include "DMA_Values.h"

#include <cstring>

#include "CodePage.h"
#include "DMA_PublicIdTable.h"
#include "DMA_Records.h"
#include "DMA_Text.h"
#include "DMA_ValueCore.h"
#include "Memory.h"

namespace {

constexpr WORD kIdByteText = 329;  // stored as 8-bit text, not UTF-16

// The address points into the context's own buffers, so it is valid only as long as they are and
// is not to be freed.
struct Item {
    WORD ddmId = 0;
    WORD type = 0;
    DWORD typeSize = 0;
    DWORD capacity = 0;
    BYTE* address = nullptr;
};

// These ids have to be tested before any mapping, because their text lies in context->fax and not
// in the item buffers.
bool isFaxText(DWORD publicId)
{
    return publicId == DMA_ID_FAX_TEXT1 || publicId == DMA_ID_FAX_TEXT2;
}

// Texts in this inclusive id range are stored scrambled and base64-encoded, so their plain limit
// is not the field's capacity.
bool isProtected(DWORD publicId)
{
    return publicId >= DMA_ID_PROTECTED_FIRST && publicId <= DMA_ID_PROTECTED_LAST;
}

// Maps the public id and finds its item in the context's buffers.
LONG resolve(DmaContext* context, DWORD publicId, Item& item)
{
    // The id is judged before the context: an unknown id gives DMA_E_UNKNOWN_ID even when the
    // context is null.
    item.ddmId = dma_FromPublicId(publicId);
    if (item.ddmId == 0)
        return DMA_E_UNKNOWN_ID;
    if (context == nullptr)
        return DMA_E_FAILED;
    if (dma_FindItem(item.ddmId, &item.type, nullptr, &item.typeSize, &item.capacity, context->devmode,
                     context->printerData, &item.address, nullptr, nullptr) != DMA_OK)
        return DMA_E_FAILED;
    return DMA_SUCCESS;
}

// The item of a public id, checked to be of the asked kind: a number (0), a text or a LOGFONT.
LONG resolveAs(DmaContext* context, DWORD publicId, WORD kind, Item& item)
{
    // A fax text asked for as a number or font is answered here, before the id is mapped.
    if (kind != DDM_TYPE_STRING && isFaxText(publicId))
        return DMA_E_IS_TEXT;
    LONG result = resolve(context, publicId, item);
    if (result != DMA_SUCCESS)
        return result;
    // Where possible the error names the actual kind, so a caller can switch to the right
    // accessor. DMA_E_WRONG_KIND is left for a number asked for as a text or font.
    switch (kind) {
    case DDM_TYPE_STRING:
        return item.type == DDM_TYPE_LOGFONT ? DMA_E_IS_LOGFONT
               : item.type != DDM_TYPE_STRING ? DMA_E_WRONG_KIND
                                              : DMA_SUCCESS;
    case DDM_TYPE_LOGFONT:
        return item.type == DDM_TYPE_STRING ? DMA_E_IS_TEXT
               : item.type != DDM_TYPE_LOGFONT ? DMA_E_WRONG_KIND
                                               : DMA_SUCCESS;
    default:
        return item.type == DDM_TYPE_STRING ? DMA_E_IS_TEXT
               : item.type == DDM_TYPE_LOGFONT ? DMA_E_IS_LOGFONT
                                               : DMA_SUCCESS;
    }
}

// Characters of a wide field up to its terminator, never past the field.
int fieldChars(const BYTE* field, DWORD capacity)
{
    int n = 0;
    // A 64-byte field without a terminator gives 32, and an odd last byte is not read. The memcpy
    // allows for a field at an odd address.
    for (; DWORD(2 * n + 2) <= capacity; ++n) {
        WCHAR c;
        std::memcpy(&c, field + 2 * n, 2);
        if (c == 0)
            break;
    }
    return n;
}

size_t boundedLength(const char* text, size_t limit)
{
    size_t n = 0;
    // The limit is tested before the character, so a text that fills its field completely is not
    // read beyond it.
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

// The wide field's text in the ANSI code page, bounded by the field; null on failure.
LPSTR fieldToAnsi(const BYTE* field, DWORD capacity, LONG* length)
{
    const int chars = fieldChars(field, capacity);
    // The field is copied to get an aligned text. The extra character, zeroed by GPTR, ends it and
    // keeps the block non-empty for an empty field.
    WCHAR* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (SIZE_T(chars) + 1) * sizeof(WCHAR)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, field, SIZE_T(chars) * sizeof(WCHAR));
    LPSTR ansi = nullptr;
    if (!dma_WideToAnsiAllocN(copy, chars, &ansi, length, CP_ACP))
        ansi = nullptr;
    GlobalFree(copy);
    return ansi;
}

// Clears the field over its capacity and stores the first count characters of text.
void storeWide(BYTE* field, DWORD capacity, LPCWSTR text, LONG count)
{
    // There is no bounds check here: count * 2 must not exceed the capacity. The terminator comes
    // from the cleared remainder, so a text that fills the field has none.
    std::memset(field, 0, capacity);
    std::memcpy(field, text, SIZE_T(count) * sizeof(WCHAR));
}

// Runs the text through scrambling, base64 and widening, and touches the field only once all of
// them succeed. Thirteen plain bytes become 20 base64 characters, which need 42 bytes in the field
// with the terminator.
LONG storeProtected(const Item& item, const char* text, DWORD length)
{
    const LONG n = LONG(boundedLength(text, length));
    // An empty text clears the field directly, because the scrambler and encoder refuse a length
    // of 0.
    if (n == 0) {
        std::memset(item.address, 0, item.capacity);
        return DMA_SUCCESS;
    }
    // The encoder asks for one byte more than it writes: for 13 bytes, (13 + 2) / 3 * 4 + 1 = 21.
    const LONG encodedSize = (n + 2) / 3 * 4 + 1;
    BYTE* scrambled = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(n)));
    char* encoded = static_cast<char*>(GlobalAlloc(GPTR, SIZE_T(encodedSize)));
    LONG result = DMA_E_FAILED;
    LONG written = 0;
    LPWSTR wide = nullptr;
    LONG chars = 0;
    // The order of these tests matters: each step uses the output of the one before, and the last
    // makes sure the terminator fits too.
    if (scrambled != nullptr && encoded != nullptr &&
        dma_ScrambleBytes(reinterpret_cast<const BYTE*>(text), n, scrambled, &written, n) == 0 &&
        dma_Base64Encode(scrambled, n, encoded, &written, encodedSize) == 0 &&
        dma_AnsiToWideAllocN(encoded, written, &wide, &chars, CP_ACP) &&
        DWORD(chars + 1) * 2 <= item.capacity) {
        storeWide(item.address, item.capacity, wide, chars);
        result = DMA_SUCCESS;
    }
    // Success and failure meet here, so the temporary blocks are released whichever step stopped
    // the chain.
    GlobalFree(wide);
    GlobalFree(encoded);
    GlobalFree(scrambled);
    return result;
}

// Converts the first n bytes of an ANSI text; null on failure.
LPWSTR ansiToWide(const char* text, size_t n, LONG* count)
{
    // The caller frees the returned block; count leaves out the terminator.
    LPWSTR wide = nullptr;
    if (!dma_AnsiToWideAllocN(text, int(n), &wide, count, CP_ACP))
        return nullptr;
    return wide;
}

// Handles one table row for both enumerations. An item without a public id is skipped and not
// counted, while an unknown type stops the whole enumeration.
LONG enumRow(WORD ddmId, WORD type, DWORD& found, DWORD capacity, DmaIdKind* pairs, bool& full)
{
    const WORD publicId = dma_ToPublicId(ddmId);
    if (publicId == 0)
        return DMA_SUCCESS;
    // The low two bits of the kind: 0 for a number, 1 for a text, 2 for a LOGFONT.
    DWORD bits = 0;
    switch (type) {
    case DDM_TYPE_STRING:
        bits = 1;
        break;
    case DDM_TYPE_LOGFONT:
        bits = 2;
        break;
    case DDM_TYPE_BOOL:
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD:
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
    case DDM_TYPE_BYTE:
    case DDM_TYPE_FONTFIELD:
        break;
    default:
        return DMA_E_FAILED;
    }
    if (pairs != nullptr) {
        // Past the caller's count only the number needed is kept.
        if (found >= capacity)
            full = true;
        else {
            pairs[found].publicId = publicId;
            // Only those two bits are replaced; the upper bits stay as the caller passed them.
            pairs[found].kind = (pairs[found].kind & ~3u) | bits;
        }
    }
    // Counting goes on after the array is full, so the final count is the size a second call
    // needs.
    ++found;
    return DMA_SUCCESS;
}

// A null array yields DMA_E_TOO_SMALL with the count, which makes it the size query. With room for
// 5 and 8 ids found, the first 5 pairs are filled, the count becomes 8 and the result is the same.
LONG finishEnum(DWORD found, DWORD* count, DmaIdKind* pairs, bool full)
{
    *count = found;
    return pairs != nullptr && !full ? DMA_SUCCESS : DMA_E_TOO_SMALL;
}

}  // namespace

DWORD dma_ProtectedPlainLimit(DWORD publicId)
{
    if (!isProtected(publicId))
        return 0;
    // Encoded, 21 bytes become 28 characters and 13 become 20; storeProtected still checks them
    // against the field.
    return publicId == 0x9005 ? 21 : 13;
}

LONG dma_EnumAllPublicIds(DWORD* count, DmaIdKind* pairs)
{
    // On entry the count is the array's capacity. It is read now because finishEnum overwrites it;
    // a failed walk leaves it unchanged.
    const DWORD capacity = *count;
    DWORD found = 0;
    bool full = false;
    // Ranges end at one without items and rows at id 0, so the pairs come out in table order.
    for (const DdmRange* range = g_ddmRanges; range->items != nullptr; ++range)
        for (const DdmItem* row = range->items; row->id != 0; ++row)
            if (enumRow(row->id, row->type, found, capacity, pairs, full) != DMA_SUCCESS)
                return DMA_E_FAILED;
    return finishEnum(found, count, pairs, full);
}

// The table must not be null and must end with an id of 0.
LONG dma_EnumRecordPublicIds(const DdmItem* table, DWORD* count, DmaIdKind* pairs)
{
    const DWORD capacity = *count;
    DWORD found = 0;
    bool full = false;
    for (const DdmItem* row = table; row->id != 0; ++row)
        if (enumRow(row->id, row->type, found, capacity, pairs, full) != DMA_SUCCESS)
            return DMA_E_FAILED;
    return finishEnum(found, count, pairs, full);
}

extern "C" {

// Id and kind errors are reported before the null check of value. Once that has passed, the result
// is set to 0, so a failed read leaves 0 and not an old number.
LONG DMA_GetValue(DmaContext* context, DWORD publicId, DWORD* value)
{
    Item item;
    LONG result = resolveAs(context, publicId, 0, item);
    if (result != DMA_SUCCESS)
        return result;
    if (value == nullptr)
        return DMA_E_FAILED;
    *value = 0;
    // The core may write up to 8 bytes, so it gets a slot of its own. A 16-bit item is not
    // sign-extended: a stored -1 without an alternative type arrives as 0x0000FFFF.
    BYTE slot[8] = {};
    WORD type = 0;
    DWORD size = 0;
    if (dma_GetValue(item.ddmId, context->devmode, context->printerData, &type, &size, slot, nullptr) != DMA_OK)
        return DMA_E_FAILED;
    std::memcpy(value, slot, sizeof *value);
    return DMA_SUCCESS;
}

// Passes the item's stored type and size, so the core's size check matches and excess high bits
// are dropped: 0x12345 written to a plain WORD item stores 0x2345. Linked items are updated by the
// core in the same call.
LONG DMA_SetValue(DmaContext* context, DWORD publicId, DWORD value)
{
    Item item;
    LONG result = resolveAs(context, publicId, 0, item);
    if (result != DMA_SUCCESS)
        return result;
    // Little-endian: the value's address is that of its low-order bytes.
    if (dma_SetValue(item.ddmId, context->devmode, context->printerData, item.type, LONG(item.typeSize), &value) !=
        DMA_OK)
        return DMA_E_FAILED;
    return DMA_SUCCESS;
}

// Works with the text's actual length, where DMA_GetStringData works with the whole field. The
// caller's length is changed only by the size query.
LONG DMA_GetStringData_StrLength(DmaContext* context, DWORD publicId, char* buffer, DWORD* length)
{
    Item item;
    LONG result = resolveAs(context, publicId, DDM_TYPE_STRING, item);
    if (result != DMA_SUCCESS)
        return result;
    if (length == nullptr)
        return DMA_E_FAILED;

    LPSTR ansi = nullptr;
    LONG bytes = 0;
    // The 8-bit text is measured in place and ansi stays null, which later selects the field
    // itself as the copy source.
    if (item.ddmId == kIdByteText) {
        bytes = LONG(boundedLength(reinterpret_cast<const char*>(item.address), item.capacity));
    } else {
        ansi = fieldToAnsi(item.address, item.capacity, &bytes);
        if (ansi == nullptr)
            return DMA_E_FAILED;
    }
    // The converted text with its terminator may not exceed the field's byte capacity. An 8-bit
    // field filled without a terminator therefore fails, as its needed size is capacity + 1.
    const DWORD needed = DWORD(bytes) + 1;
    if (needed > item.capacity)
        result = DMA_E_FAILED;
    else if (buffer == nullptr) {
        // A null buffer is a size query only when the length comes in as 0; any other length is an
        // error.
        if (*length == 0) {
            *length = needed;
            result = DMA_E_TOO_SMALL;
        } else
            result = DMA_E_FAILED;
    } else if (*length < needed) {
        // The needed size is not reported here, so a caller has to run the size query to learn it.
        result = DMA_E_TOO_SMALL;
    } else {
        std::memcpy(buffer, ansi != nullptr ? ansi : reinterpret_cast<const char*>(item.address), SIZE_T(bytes));
        buffer[bytes] = 0;
    }
    GlobalFree(ansi);
    return result;
}

LONG DMA_SetStringData_StrLength(DmaContext* context, DWORD publicId, const char* text)
{
    Item item;
    LONG result = resolveAs(context, publicId, DDM_TYPE_STRING, item);
    if (result != DMA_SUCCESS)
        return result;
    if (text == nullptr)
        return DMA_E_FAILED;
    // A text of more than capacity bytes cannot fit either form, so no more is read.
    const size_t n = boundedLength(text, item.capacity + 1);
    if (item.ddmId == kIdByteText) {
        // One byte is kept for the terminator: a 32-byte field takes at most 31 characters. The
        // check precedes the clearing, so a refused text leaves the old one in place.
        if (n > item.capacity - 1)
            return DMA_E_TOO_LONG;
        std::memset(item.address, 0, item.capacity);
        std::memcpy(item.address, text, n);
        return DMA_SUCCESS;
    }
    // A rough limit in bytes only, since several ANSI bytes may form one wide character. The exact
    // test follows the conversion.
    if (n > item.capacity)
        return DMA_E_TOO_LONG;
    LONG chars = 0;
    LPWSTR wide = ansiToWide(text, n, &chars);
    if (wide == nullptr)
        return DMA_E_FAILED;
    // Room for the terminator is required: a 64-byte field takes 31 characters, although
    // DMA_SetStringData would fill all 32.
    if (DWORD(chars + 1) > item.capacity / 2)
        result = DMA_E_TOO_LONG;
    else
        storeWide(item.address, item.capacity, wide, chars);
    GlobalFree(wide);
    return result;
}

// Copies or converts the whole field at its full size, so the buffer must hold the field's
// capacity and not just the text. Fax texts are the exception and need only their actual length.
LONG DMA_GetStringData(DmaContext* context, DWORD publicId, char* buffer, DWORD* length)
{
    if (isFaxText(publicId)) {
        if (context == nullptr || context->fax == nullptr || length == nullptr)
            return DMA_E_FAILED;
        const DWORD offset = publicId == DMA_ID_FAX_TEXT1 ? offsetof(DmaFaxHeader, text1) : offsetof(DmaFaxHeader, text2);
        const DWORD capacity = publicId == DMA_ID_FAX_TEXT1 ? sizeof(DmaFaxHeader::text1) : sizeof(DmaFaxHeader::text2);
        LONG bytes = 0;
        LPSTR ansi = fieldToAnsi(context->fax + offset, capacity, &bytes);
        if (ansi == nullptr)
            return DMA_E_FAILED;
        LONG result = DMA_SUCCESS;
        // Unlike the item texts below, a fax text reports the needed size both for a null buffer
        // and for one that is too short.
        if (buffer == nullptr || *length < DWORD(bytes) + 1) {
            *length = DWORD(bytes) + 1;
            result = DMA_E_TOO_SMALL;
        } else
            std::memcpy(buffer, ansi, SIZE_T(bytes) + 1);
        GlobalFree(ansi);
        return result;
    }

    Item item;
    LONG result = resolveAs(context, publicId, DDM_TYPE_STRING, item);
    if (result != DMA_SUCCESS)
        return result;
    if (length == nullptr)
        return DMA_E_FAILED;
    if (buffer == nullptr) {
        if (*length != 0)
            return DMA_E_FAILED;
        // The size answered is in the unit the setter accepts: plain bytes for a protected text,
        // bytes for the 8-bit text, characters for a wide field (64 bytes give 32).
        if (isProtected(publicId))
            *length = dma_ProtectedPlainLimit(publicId);
        else
            *length = item.ddmId == kIdByteText ? item.capacity : item.capacity / 2;
        return DMA_E_TOO_SMALL;
    }
    // A protected text answers the size query above, but its content is not returned here.
    if (isProtected(publicId))
        return DMA_E_FAILED;
    if (item.ddmId == kIdByteText) {
        if (*length < item.capacity)
            return DMA_E_TOO_SMALL;
        std::memcpy(buffer, item.address, item.capacity);
        return DMA_SUCCESS;
    }
    // Terminator and remainder are converted along with the text, one output byte allowed for each
    // character. Text that needs more bytes in the ANSI code page makes the conversion return 0
    // and the call fail.
    const int chars = int(item.capacity / 2);
    if (*length < DWORD(chars))
        return DMA_E_TOO_SMALL;
    WCHAR* field = static_cast<WCHAR*>(GlobalAlloc(GPTR, SIZE_T(chars) * sizeof(WCHAR)));
    if (field == nullptr)
        return DMA_E_FAILED;
    std::memcpy(field, item.address, SIZE_T(chars) * sizeof(WCHAR));
    const int written = WideCharToMultiByte(CP_ACP, 0, field, chars, buffer, chars, nullptr, nullptr);
    GlobalFree(field);
    if (written <= 0)
        return DMA_E_FAILED;
    // A full field has no terminator of its own.
    if (DWORD(written) < *length)
        buffer[written] = 0;
    return DMA_SUCCESS;
}

// The length is an upper bound; a terminator before it ends the text sooner. For fax texts it is
// not passed on.
LONG DMA_SetStringData(DmaContext* context, DWORD publicId, const char* text, DWORD length)
{
    if (isFaxText(publicId))
        return context == nullptr ? DMA_E_FAILED : dma_SetFaxText(publicId, context->fax, text);
    Item item;
    LONG result = resolveAs(context, publicId, DDM_TYPE_STRING, item);
    if (result != DMA_SUCCESS)
        return result;
    if (text == nullptr)
        return DMA_E_FAILED;
    // Counted in characters for a wide field, in bytes for the 8-bit text and in plain bytes for a
    // protected one.
    DWORD limit = item.capacity / 2;
    if (isProtected(publicId))
        limit = dma_ProtectedPlainLimit(publicId);
    else if (item.ddmId == kIdByteText)
        limit = item.capacity;
    // The stated length is tested, not the text's own: "abc" given with length 40 is refused by a
    // 32-character field.
    if (length > limit)
        return DMA_E_TOO_LONG;

    if (isProtected(publicId))
        return storeProtected(item, text, length);
    if (item.ddmId == kIdByteText) {
        // Cleared first: a shorter text without a terminator must not run into the old one.
        std::memset(item.address, 0, item.capacity);
        // A text as long as the field is accepted and then stored without a terminator; the
        // readers here bound themselves by the capacity.
        std::memcpy(item.address, text, boundedLength(text, length));
        return DMA_SUCCESS;
    }
    LONG chars = 0;
    LPWSTR wide = ansiToWide(text, boundedLength(text, length), &chars);
    if (wide == nullptr)
        return DMA_E_FAILED;
    // storeWide does not check its count, so the cap keeps the copy inside the field.
    storeWide(item.address, item.capacity, wide, chars < LONG(limit) ? chars : LONG(limit));
    GlobalFree(wide);
    return DMA_SUCCESS;
}

LONG DMA_GetLogFontData(DmaContext* context, DWORD publicId, DmaAnsiLogFont* font, DWORD* size)
{
    Item item;
    LONG result = resolveAs(context, publicId, DDM_TYPE_LOGFONT, item);
    if (result != DMA_SUCCESS)
        return result;
    if (size == nullptr)
        return DMA_E_FAILED;
    // Same protocol as the texts: a null font with a size of 0 asks for the size, and a null font
    // with any other size fails.
    if (font == nullptr) {
        if (*size != 0)
            return DMA_E_FAILED;
        *size = sizeof(DmaAnsiLogFont);
        return DMA_E_TOO_SMALL;
    }
    if (*size < sizeof(DmaAnsiLogFont))
        return DMA_E_TOO_SMALL;
    LOGFONTW stored;
    std::memcpy(&stored, item.address, sizeof stored);
    DmaAnsiLogFont out = {};
    // Everything before lfFaceName is copied as one block, which relies on both records having the
    // same layout up to that field.
    std::memcpy(&out, &stored, offsetof(DmaAnsiLogFont, lfFaceName));
    const int chars = fieldChars(reinterpret_cast<const BYTE*>(stored.lfFaceName), sizeof stored.lfFaceName);
    // An empty name skips the conversion, which fails for a count of 0. With an explicit count no
    // terminator is written, so a shorter name is ended by the zeroed record.
    if (chars > 0 &&
        WideCharToMultiByte(CP_ACP, 0, stored.lfFaceName, chars, out.lfFaceName, sizeof out.lfFaceName, nullptr,
                            nullptr) <= 0)
        return DMA_E_FAILED;
    *font = out;
    return DMA_SUCCESS;
}

LONG DMA_SetLogFontData(DmaContext* context, DWORD publicId, const DmaAnsiLogFont* font, DWORD size)
{
    Item item;
    LONG result = resolveAs(context, publicId, DDM_TYPE_LOGFONT, item);
    if (result != DMA_SUCCESS)
        return result;
    if (font == nullptr)
        return DMA_E_FAILED;
    // Together the two size checks accept exactly one size, with separate errors for larger and
    // smaller records.
    if (size > sizeof(DmaAnsiLogFont))
        return DMA_E_TOO_LONG;
    // A smaller record does not hold a whole LOGFONT: nothing of it is read.
    if (size < sizeof(DmaAnsiLogFont))
        return DMA_E_TOO_SMALL;
    LOGFONTW stored;
    std::memcpy(&stored, item.address, sizeof stored);
    std::memcpy(&stored, font, offsetof(DmaAnsiLogFont, lfFaceName));
    const size_t n = boundedLength(font->lfFaceName, sizeof font->lfFaceName);
    // The whole array is stored, zeros included, so a shorter or empty name leaves nothing of the
    // previous one.
    WCHAR face[32] = {};
    if (n > 0 && MultiByteToWideChar(CP_ACP, 0, font->lfFaceName, int(n), face, 32) <= 0)
        return DMA_E_FAILED;
    std::memcpy(stored.lfFaceName, face, sizeof face);
    // The field is written only after the name has been converted; a failed conversion keeps the
    // old font.
    std::memcpy(item.address, &stored, sizeof stored);
    return DMA_SUCCESS;
}

// Kind 1 lists the ids of all ranges, any other kind those of one record's field table. The ids
// come from the tables, not from the context's buffers, so the context only has to be non-null.
LONG DMA_EnumDMAID_ByTargetInfo(DmaContext* context, DWORD kind, DWORD* count, DmaIdKind* pairs)
{
    // The pairs may be null for a size query, but the count is read and written either way.
    if (context == nullptr || count == nullptr)
        return DMA_E_FAILED;
    if (kind == 1)
        return dma_EnumAllPublicIds(count, pairs);
    const DdmItem* table = dma_RecordFieldTable(kind);
    if (table == nullptr)
        return DMA_E_BAD_KIND;
    return dma_EnumRecordPublicIds(table, count, pairs);
}

}  // extern "C"
