/*
 * Loads one picture stored in the model file and returns it as a one-item list. The two public
 * builders call loadList with their own field number; loadList makes the list and has loadField
 * fetch the record and turn it into a bitmap. On success the caller owns the list and its bitmap,
 * and after a failure *list is null.
 */
#include "pic_ModelPicture.h"

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "pic_Settings.h"

namespace {

constexpr int kAboutPictureField = 1;
constexpr int kPagePictureField = 40;

// The bitmap of the data record named by the field: 0, 5 none, or the loader's code.
int loadField(HMODULE resourceModule, HWND page, int field, HBITMAP* bitmap, HPALETTE* palette)
{
    PicSettings settings;
    if (!pic_GetSettings(page, &settings))
        return kPicMissing;
    WORD first = 0, second = 0;
    DWORD bytes = 0;
    BYTE* dib = ddd_GetDataRecord(ddm_Pair(settings.context), field, &first, &second, &bytes);
    if (dib == nullptr)
        return kPicMissing;
    const int code = bmp_CreateFromPackedDib(resourceModule, page, dib, bytes, palette, bitmap);
    // The record is a block this function owns, so it is freed whether or not a bitmap came of it.
    GlobalFree(dib);
    return code;
}

int loadList(HMODULE resourceModule, HWND page, int field, BitmapItem** list, HPALETTE* palette)
{
    if (list == nullptr || palette == nullptr)
        return kPicBadArgument;
    *list = nullptr;
    BitmapItem* made = bmp_AllocList(1);
    if (made == nullptr)
        return kPicNoMemory;
    const int code = loadField(resourceModule, page, field, &made[0].bitmap, palette);
    if (code != kPicDone) {
        GlobalFree(made);
        return code;
    }
    *list = made;
    return kPicDone;
}

}  // namespace

int pic_AboutPicture(HMODULE resourceModule, HWND page, LONG, BitmapItem** list, HPALETTE* palette)
{
    return loadList(resourceModule, page, kAboutPictureField, list, palette);
}

int pic_ModelPicture(HMODULE resourceModule, HWND page, LONG, BitmapItem** list, HPALETTE* palette)
{
    const int code = loadList(resourceModule, page, kPagePictureField, list, palette);
    // Settings that cannot be had and a missing record both arrive as kPicMissing, so both become
    // kPicFailed here.
    return code == kPicMissing ? kPicFailed : code;
}
