#include "dlg_TableDialogs.h"

#include <iterator>

#include "ctl_Button.h"
#include "ctl_List.h"
#include "bmp_Control.h"
#include "ctl_OptionIcon.h"
#include "pic_ValuePicture.h"

namespace {

constexpr BoundItem kItem388[] = {{388, 3}};
constexpr BoundItem kItem438[] = {{438, 3}};
constexpr BoundItem kItem1352[] = {{1352, 3}};
constexpr BoundItem kItem453[] = {{453, 3}};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr PictureArgs kPicture3465{pic_ValuePicture3465, 0, nullptr, 0, 1, kPicBackgroundCapturedOrFace, 0};
constexpr IconParams kIcon{1, 0, 0};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// The templates close with OK and Cancel; the tables give them the close actions.
constexpr ControlRecord kRows40[] = {
    {3464, 1, kItem388, 1, nullptr, &kOptions, kUiNone, 9008, nullptr},
    {3462, 1, kItem438, 1, nullptr, &kOptions, 3461, 9083, nullptr},
    {3465, 1, kItem438, 14, nullptr, &kPicture3465, kUiNone, kUiNone, nullptr},
    {3499, 1, kItem1352, 13, nullptr, &kIcon, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

constexpr ControlRecord kRows41[] = {
    {3492, 1, kItem453, 1, nullptr, &kOptions, 3491, 9141, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

const ControlSet dlg_Controls40{kRows40, static_cast<LONG>(std::size(kRows40)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls41{kRows41, static_cast<LONG>(std::size(kRows41)), 0, nullptr, nullptr, 0};
