/*
 * Finds the bitmap that belongs to the current value of a control's active item and loads it as a
 * one-picture list. The public callbacks differ only in the table they choose; valuePicture does
 * the shared work: page id, control record, active value, table row, bitmap. Two of them first
 * look at a capability bit to choose between an on and an off table. Tables with an orientation
 * column need the page's settings as well, and a value without a row fails instead of showing a
 * substitute.
 */
#include "pic_ValuePicture.h"

#include <cstring>

#include "Message.h"
#include "ddd_Query.h"
#include "pic_Settings.h"
#include "ui_ControlState.h"
#include "ui_PageData.h"
#include "ui_SheetAccess.h"

namespace {

constexpr DWORD kFeatureWord0Bit31 = 0x80000000;
constexpr WORD kItemOrientation = 7;
constexpr WORD kItemSourceKind = 390;

// Takes the row count from the array type, so a table can grow without a count to keep in step.
template <LONG N>
constexpr LONG countOf(const PictureMapRow (&)[N])
{
    return N;
}

constexpr PictureMapRow k3499On[] = {{0, 5663}, {1, 5662}};
constexpr PictureMapRow k3499Off[] = {{0, 5664}, {1, 5665}};
constexpr PictureMapRow k3465On[] = {{1, 5648}, {2, 5647}};
constexpr PictureMapRow k3465Off[] = {{1, 5649}, {2, 5650}};
constexpr PictureMapRow kColourMode[] = {{0, 5314}, {1, 5315}, {2, 5316}};
// 1025 has the same bitmap as 1 in this table and in k2233B; the other values have one each.
constexpr PictureMapRow k2233A[] = {{264, 5341}, {513, 5342}, {1, 5343},   {8, 5344},    {769, 5345},
                                    {257, 5346}, {776, 5347}, {1032, 5348}, {1288, 5349}, {1025, 5343}};
constexpr PictureMapRow k2233B[] = {{264, 5400}, {513, 5401}, {1, 5402},   {8, 5403},    {769, 5404},
                                    {257, 5405}, {776, 5406}, {1032, 5407}, {1288, 5408}, {1025, 5402}};
constexpr PictureMapRow k2234[] = {{1, 5317}, {2, 5318}, {3, 5399}, {4, 5320}};
constexpr PictureMapRow k2234Alt[] = {{0, 5407}, {1, 5405}};
// 5 and 7 have no row, so the callback fails for these values.
constexpr PictureMapRow k2235[] = {{0, 5321}, {1, 5322}, {2, 5323}, {3, 5324},
                                   {4, 5325}, {6, 5327}, {8, 5329}, {9, 5330}};
constexpr PictureMapRow k2236[] = {{0, 5334}, {3, 5337}, {4, 5338}, {5, 5339}, {6, 5340}};
constexpr PictureMapRow k3772[] = {{0, 5393}, {1, 5394}, {2, 5395}, {3, 5396}, {4, 5397}, {5, 5398}};
constexpr PictureMapRow k3836[] = {{0, 5352}, {1, 5353}, {2, 5354}, {3, 5356}, {4, 5355}, {5, 5357}};
constexpr PictureMapRow k4917[] = {{0, 5657}, {1, 5659}, {2, 5660}};
constexpr OrientedPictureRow k3838[] = {{1, 5358, 5646}, {2, 5359, 5360}, {3, 5361, 5362}};
// Rows 0, 9, 10 and 11 repeat one bitmap in both columns, so orientation makes no difference to
// them.
constexpr OrientedPictureRow k3850[] = {
    {0, 5363, 5363},  {1, 5364, 5365},  {2, 5366, 5367}, {3, 5368, 5369},  {4, 5370, 5371},  {5, 5372, 5373},
    {6, 5374, 5375},  {7, 5376, 5377},  {8, 5378, 5379}, {9, 5380, 5380},  {10, 5381, 5381}, {11, 5382, 5382},
};
constexpr OrientedPictureRow k3851[] = {{0, 5383, 5383}, {1, 5384, 5385}, {2, 5386, 5387},
                                        {3, 5388, 5389}, {4, 5390, 5391}, {5, 5392, 5392}};

// The table a callback looks in: two columns, or three by orientation.
struct Lookup {
    // Either rows or oriented is set and the other is null; valuePicture takes the three-column
    // way whenever oriented is not null.
    const PictureMapRow* rows;
    LONG count;
    const OrientedPictureRow* oriented;
    LONG orientedCount;
    WORD onlyWhileItem;  // 0, or the id the active item must have
};

int valuePicture(HMODULE module, HWND page, LONG controlId, BitmapItem** list, HPALETTE* palette,
                 const Lookup& lookup)
{
    // Both outputs are required. list is cleared before the lookups start, so an early failure
    // leaves a null list and not an old pointer.
    if (list == nullptr || palette == nullptr)
        return kPicFailed;
    *list = nullptr;
    // The page writes its id through the pointer in the message; kUiNoPage remains if it writes
    // nothing.
    LONG pageId = kUiNoPage;
    SendMessageW(page, kUiMsgPageId, 0, reinterpret_cast<LPARAM>(&pageId));
    const ControlRecord* record = ui_FindControlRecord(page, pageId, controlId);
    ItemValue* active = record != nullptr ? ui_GetControlActiveValue(page, record) : nullptr;
    // The id test guards tables that fit one item only: a control whose active item is another one
    // fails, even if its value happens to have a row.
    if (active == nullptr || (lookup.onlyWhileItem != 0 && active->id != lookup.onlyWhileItem))
        return kPicFailed;
    WORD value = 0;
    // The table keys are WORDs, so only the first two bytes of the active value take part in the
    // lookup.
    std::memcpy(&value, active->value, sizeof value);
    DWORD id = 0;
    if (lookup.oriented != nullptr) {
        PicSettings settings;
        LONG orientation = 0;
        // Orientation is read from the page's settings, not from the control, and an unreadable
        // one fails here instead of falling back to a column.
        if (!pic_GetSettings(page, &settings) || !pic_ReadNumber(settings, kItemOrientation, &orientation))
            return kPicFailed;
        id = pic_FindOrientedPictureId(lookup.oriented, lookup.orientedCount, value, orientation);
    } else {
        id = pic_FindPictureId(lookup.rows, lookup.count, value);
    }
    // 0 is the lookups' answer for no row, so no table may use 0 as a bitmap id.
    if (id == 0)
        return kPicFailed;
    return bmp_LoadControlBitmap(module, page, controlId, id, list, palette);
}

// Keeps only the address of the rows, so the table must outlive the lookup; the constant tables
// above do.
Lookup twoColumns(const PictureMapRow* rows, LONG count, WORD onlyWhileItem = 0)
{
    return Lookup{rows, count, nullptr, 0, onlyWhileItem};
}

template <LONG N>
Lookup threeColumns(const OrientedPictureRow (&rows)[N])
{
    return Lookup{nullptr, 0, rows, N, 0};
}

bool featureOn(HWND page)
{
    PicSettings settings;
    // Settings or capability words that cannot be read count as off, so the callbacks then use
    // their off tables.
    const DWORD* words = pic_GetSettings(page, &settings) ? ui_GetCapabilityBits(settings.sheet) : nullptr;
    return words != nullptr && (words[0] & kFeatureWord0Bit31) != 0;
}

}  // namespace

DWORD pic_FindPictureId(const PictureMapRow* rows, LONG count, WORD value)
{
    // The first matching row wins. A null table is accepted and gives 0.
    for (LONG i = 0; rows != nullptr && i < count; ++i)
        if (rows[i].value == value)
            return rows[i].bitmapId;
    return 0;
}

DWORD pic_FindOrientedPictureId(const OrientedPictureRow* rows, LONG count, WORD value, LONG orientation)
{
    for (LONG i = 0; rows != nullptr && i < count; ++i)
        if (rows[i].value == value)
            return orientation == 1 ? rows[i].portrait : rows[i].landscape;
    return 0;
}

int pic_ValuePicture3499(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    const bool on = featureOn(page);
    // The count is written out because one call serves both tables; each has two rows, and a row
    // added to either needs this number changed too.
    return valuePicture(m, page, id, list, palette, twoColumns(on ? k3499On : k3499Off, 2));
}

int pic_ValuePicture3465(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    const bool on = featureOn(page);
    return valuePicture(m, page, id, list, palette, twoColumns(on ? k3465On : k3465Off, 2));
}

int pic_ValuePictureColourMode(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(kColourMode, countOf(kColourMode)));
}

int pic_ValuePicture2233A(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k2233A, countOf(k2233A)));
}

int pic_ValuePicture2233B(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k2233B, countOf(k2233B)));
}

int pic_ValuePicture2234(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k2234, countOf(k2234)));
}

int pic_ValuePicture2234Alt(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k2234Alt, countOf(k2234Alt)));
}

int pic_ValuePicture2235(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    // The table is used only while the active item is 390; otherwise valuePicture fails before the
    // lookup.
    return valuePicture(m, page, id, list, palette, twoColumns(k2235, countOf(k2235), kItemSourceKind));
}

int pic_ValuePicture2236(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k2236, countOf(k2236)));
}

int pic_ValuePicture3772(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k3772, countOf(k3772)));
}

int pic_ValuePicture3836(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k3836, countOf(k3836)));
}

int pic_ValuePicture4917(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, twoColumns(k4917, countOf(k4917)));
}

int pic_ValuePicture3838(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, threeColumns(k3838));
}

int pic_ValuePicture3850(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, threeColumns(k3850));
}

int pic_ValuePicture3851(HMODULE m, HWND page, LONG id, BitmapItem** list, HPALETTE* palette)
{
    return valuePicture(m, page, id, list, palette, threeColumns(k3851));
}
