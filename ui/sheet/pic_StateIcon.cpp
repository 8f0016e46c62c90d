/*
 * Chooses an icon from a control's id and the stored settings, then hands it to the static
 * control. pic_SetStateIcon reads only the two items its control needs, and pic_StateIconId does
 * the choosing without touching a window. On a failure the control keeps its picture, since the
 * message is sent last.
 */
#include "pic_StateIcon.h"

#include "Controls.h"
#include "Dialog.h"
#include "Message.h"
#include "ResourceImages.h"
#include "bmp_Bitmap.h"
#include "pic_Settings.h"
#include "util_Module.h"

namespace {

constexpr LONG kShiftA = 1199;
constexpr LONG kShiftB = 1205;
constexpr LONG kBookletA = 1508;
constexpr LONG kBookletB = 1531;

// Per shift position 0-8: the icons of 1199, 1199's second column, 1205, 1205's second column.
struct ShiftRow {
    LONG icons[4];
};
constexpr ShiftRow kShiftRows[9] = {
    {{363, 363, 363, 363}},  // 0
    {{359, 999, 364, 369}},  // 1
    {{360, 997, 365, 370}},  // 2
    {{359, 999, 364, 369}},  // 3
    {{361, 996, 366, 372}},  // 4
    {{362, 998, 367, 371}},  // 5
    {{362, 998, 367, 371}},  // 6
    {{360, 997, 365, 370}},  // 7
    {{361, 996, 366, 372}},  // 8
};

}  // namespace

LONG pic_StateIconId(LONG controlId, LONG shift, LONG side, LONG booklet1291, LONG booklet322)
{
    if (controlId == kShiftA || controlId == kShiftB) {
        if (shift < 0 || shift > 8)
            return -1;
        // side works as two bits: 2 selects the second column for 1199, 1 for 1205, and 3 for
        // both. Control 1205 with shift 4 and side 3 gives index 2 + 1, icon 372.
        const bool second = controlId == kShiftA ? side == 2 || side == 3 : side == 1 || side == 3;
        return kShiftRows[shift].icons[(controlId == kShiftA ? 0 : 2) + (second ? 1 : 0)];
    }
    if (controlId == kBookletA || controlId == kBookletB) {
        const bool a = booklet1291 != 0, b = booklet322 != 0;
        const LONG icons[4][2] = {{806, 807}, {805, 801}, {804, 808}, {803, 802}};  // by a·2 + b
        // With booklet1291 set and booklet322 zero the row is 2, so 1508 gets 804 and 1531 gets
        // 808.
        return icons[(a ? 2 : 0) + (b ? 1 : 0)][controlId == kBookletA ? 0 : 1];
    }
    return -1;
}

int pic_SetStateIcon(HWND page, LONG controlId)
{
    PicSettings settings;
    HWND control = GetDlgItem(page, controlId);
    if (control == nullptr || !pic_GetSettings(page, &settings))
        return kPicFailed;
    LONG shift = 0, side = 0, a = 0, b = 0;
    const bool shiftControl = controlId == kShiftA || controlId == kShiftB;
    const bool read = shiftControl ? pic_ReadNumber(settings, 267, &shift) && pic_ReadNumber(settings, 437, &side)
                                   : pic_ReadNumber(settings, 1291, &a) && pic_ReadNumber(settings, 322, &b);
    if (!read)
        return kPicUnreadable;
    const LONG id = pic_StateIconId(controlId, shift, side, a, b);
    // An id of -1 skips the load and ends as kPicMissing.
    HICON icon = id > 0 ? LoadIconW(util_GetResourceModule(), MAKEINTRESOURCEW(id)) : nullptr;
    if (icon == nullptr)
        return kPicMissing;
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    return kPicDone;
}
