/*
 * Builds a list of pictures from the model file's records of kind 9, one for each record whose
 * conditions hold for the current settings. build walks the records by index from 1 and passes the
 * connectives of their conditions, with testCondition, to pic_ReadClauses, which decides; a
 * selected picture becomes a bitmap and is appended. A Visit carries the settings, record and file
 * into the tests, so its record and file must be set before each reading. The first error ends the
 * walk and discards the pictures made so far.
 */
#include "pic_OptionPictures.h"

#include <cstring>

#include "DMA_ItemTable.h"
#include "Memory.h"
#include "ddd_File.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "pic_Settings.h"
#include "ui_SheetAccess.h"

namespace {

constexpr LONG kInstalledOptionsControl = 1310;
constexpr WORD kFirstInstalledOption = 4097;
constexpr WORD kLastInstalledOption = 4368;
constexpr WORD kInstalledOptionExtra = 5123;
constexpr WORD kItem4114 = 4114;
constexpr DWORD kField26Ignores4114 = 0x100000;
constexpr LONG kFirstRoom = 10;
constexpr LONG kGrowBy = 5;

bool endsClause(BYTE join)
{
    return join == 3 || join == 4;
}

struct Visit {
    const PicSettings* settings;
    DddFile* file;
    DddRecord* record;
    bool installedOnly;
    bool ignore4114;
};

// Whether the current value of the item equals one element of the list.
bool equalsOne(const DddValue& list, WORD type, const BYTE* current)
{
    for (WORD i = 0; i < list.count; ++i) {
        const BYTE* element = static_cast<const BYTE*>(list.data) + static_cast<size_t>(list.length) * i;
        if (type == DDM_TYPE_STRING) {
            LPCWSTR text = nullptr;
            std::memcpy(&text, current, sizeof text);
            size_t n = 0;
            bool same = text != nullptr;
            // A character is read only if both its bytes lie inside the element: with length 6, n
            // is 2 at most. The current text is not read past its zero, since that zero either
            // differs from the element's character or equals the element's own zero, and both end
            // the loop.
            for (; same && n * sizeof(WCHAR) + 1 < list.length; ++n) {
                WCHAR c;
                std::memcpy(&c, element + n * sizeof(WCHAR), sizeof c);
                same = c == text[n];
                if (c == 0)
                    break;
            }
            if (same)
                return true;
            continue;
        }
        // Zeroed because an element may be shorter than 8 bytes. Each side is converted by its own
        // type, so a list stored in one numeric type can match a setting of another.
        BYTE slot[8] = {};
        std::memcpy(slot, element, list.length < sizeof slot ? list.length : sizeof slot);
        if (ddm_ValueAsInt(list.type, slot) == ddm_ValueAsInt(type, current))
            return true;
    }
    return false;
}

int testCondition(void* data, int index)
{
    auto* visit = static_cast<Visit*>(data);
    DddCondition& c = visit->record->picture.conditions.items[index].entry;
    const bool installed = (c.ddmId >= kFirstInstalledOption && c.ddmId <= kLastInstalledOption) ||
                           c.ddmId == kInstalledOptionExtra;
    // With installedOnly, a condition on an item outside 4097-4368 and 5123 counts as not held,
    // without being read. Item 4114 lies inside that range and is still tested there; ignore4114
    // affects just the other controls.
    if ((visit->installedOnly && !installed) || (!visit->installedOnly && visit->ignore4114 && c.ddmId == kItem4114))
        return 0;
    WORD type = 0;
    DWORD size = 0;
    BYTE current[8] = {};
    if (ddm_GetValue(c.ddmId, visit->settings->devmode, visit->settings->printerData, &type, &size, current) != 0)
        return -1;
    // The operand is resolved in place in the record, so the lines below see its values. One that
    // does not resolve counts as held.
    if (ddd_ResolveArrayValue(visit->file, &c.operand) != kDddOk)
        return 1;
    if (c.operand.count == 0 || c.operand.data == nullptr)
        return c.op == 1 ? 0 : 1;
    const bool one = equalsOne(c.operand, type, current);
    // Op 2 asks for none of the values, any other op for one of them: with the list 1, 3 and a
    // current value of 3, op 2 gives 0 and op 1 gives 1.
    return (c.op == 2 ? !one : one) ? 1 : 0;
}

// Adds an item, moving a full list to a block with five more places, so 10 become 15. On failure
// the old list stays valid and the item's bitmap is still the caller's to delete.
bool append(BitmapItem** list, LONG* used, LONG* room, const BitmapItem& item)
{
    if (*used == *room) {
        BitmapItem* grown = bmp_AllocList(*room + kGrowBy);
        if (grown == nullptr)
            return false;
        std::memcpy(grown, *list, sizeof(BitmapItem) * static_cast<size_t>(*used));
        GlobalFree(*list);
        *list = grown;
        *room += kGrowBy;
    }
    (*list)[(*used)++] = item;
    return true;
}

int build(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette)
{
    if (list == nullptr || palette == nullptr)
        return kPicBadArgument;
    *list = nullptr;
    PicSettings settings;
    if (!pic_GetSettings(page, &settings))
        return kPicBadArgument;
    const DddPairRef pair = ddm_Pair(settings.context);
    const DWORD* words = ui_GetCapabilityBits(settings.sheet);
    Visit visit{&settings, nullptr, nullptr, controlId == kInstalledOptionsControl,
                words != nullptr && (words[0] & kField26Ignores4114) != 0};
    LONG used = 0, room = kFirstRoom;
    BitmapItem* made = bmp_AllocList(room);
    if (made == nullptr)
        return kPicNoMemory;
    int code = kPicDone;
    for (WORD index = 1; code == kPicDone; ++index) {
        DddRecord* record = nullptr;
        const uint16_t status = ddd_GetRecordByIndex(TRUE, pair, 9, index, &record);
        if (status != kDddOk) {
            // The index ran out, or the file failed.
            if (index > ddd_GetRecordCount(pair.primary, 9))
                break;
            code = kPicModelFile;
            break;
        }
        visit.record = record;
        visit.file = ddd_FileOfEntry(pair.primary, pair.chained, static_cast<BYTE>(record->fileNumber));
        const auto& conditions = record->picture.conditions;
        const int count = conditions.count;
        // The extra byte keeps the request above zero for a record without conditions. The -2
        // below reports a failed allocation apart from the answers of pic_ReadClauses.
        auto* joins = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<size_t>(count) + 1));
        for (int i = 0; joins != nullptr && i < count; ++i)
            joins[i] = conditions.items[i].join;
        const int selected = joins != nullptr ? pic_ReadClauses(count, joins, testCondition, &visit) : -2;
        GlobalFree(joins);
        if (selected == -2)
            code = kPicNoMemory;
        if (selected == -1) {
            code = kPicUnreadable;
        } else if (selected == 1) {
            WORD x = 0, y = 0;
            BYTE* dib = nullptr;
            DWORD bytes = 0;
            if (ddd_GetPictureData(pair, record, &x, &y, &dib, &bytes) != kDddOk) {
                code = kPicModelFile;
            } else {
                // The record's words are taken as signed, so 0xFFFE places the picture at -2.
                BitmapItem item{nullptr, static_cast<SHORT>(x), static_cast<SHORT>(y)};
                code = bmp_CreateFromPackedDib(resourceModule, page, dib, bytes, palette, &item.bitmap);
                GlobalFree(dib);
                if (code == kPicDone && !append(&made, &used, &room, item)) {
                    DeleteObject(item.bitmap);
                    code = kPicNoMemory;
                }
            }
        }
        // Errors above set code instead of leaving the loop, so the record is still freed before
        // the loop test ends the walk.
        ddd_FreeRecord(&record, 9);
    }
    if (code != kPicDone || used == 0) {
        bmp_FreeObjectTable(made);
        return code != kPicDone ? code : kPicMissing;
    }
    *list = made;
    return kPicDone;
}

}  // namespace

// Alternatives bind tighter than joins, and one true clause is enough. Joins 2, 1, 3 read as (0 or
// 1) and 2: if 0 holds, 1 is skipped and 2 decides; if 0 fails, 1 is tested in its place.
int pic_ReadClauses(int count, const BYTE* joins, int (*test)(void* data, int index), void* data)
{
    if (count <= 0)
        return 1;
    bool lastHeld = false;
    int i = 0;
    while (i < count) {
        const int held = test(data, i);
        if (held < 0)
            return -1;
        const BYTE join = joins[i];
        lastHeld = held != 0;
        if (held) {
            if (endsClause(join) || i == count - 1)
                return 1;
            if (join == 2) {
                // The rest of the alternatives is passed, up to the first that is no alternative.
                int j = i + 1;
                while (j < count && joins[j] == 2)
                    ++j;
                if (j >= count || endsClause(joins[j]))
                    return 1;
                // j is the last alternative, whose own connective joins the group to what follows,
                // so testing resumes after it.
                i = j + 1;
            } else {
                ++i;
            }
            continue;
        }
        if (join == 2) {
            ++i;
            continue;
        }
        int end = i;
        while (end < count && !endsClause(joins[end]))
            ++end;
        // Joined conditions must all hold: a false one without a clause end after it leaves no
        // clause that could still hold.
        if (end >= count)
            return 0;
        i = end + 1;
    }
    // Reached when the conditions run out without an earlier answer: 0 if the last one tested
    // failed, 1 if a group of alternatives that held ended the list.
    return lastHeld ? 1 : 0;
}

int pic_OptionPictures(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette)
{
    return build(resourceModule, page, controlId, list, palette);
}

int pic_InstalledOptionPictures(HMODULE resourceModule, HWND page, LONG, BitmapItem** list, HPALETTE* palette)
{
    return build(resourceModule, page, kInstalledOptionsControl, list, palette);
}
