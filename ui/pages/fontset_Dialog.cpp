/*
 * Sets up a modal dialog almost wholly from tables: the rows bind controls to items, and the
 * general handlers do the reading, storing and button work. The one step of its own is at
 * initialisation, when onInitDialog runs the general routine and then writes a note joined from
 * several string resources. fontset_DialogProc picks the handler for each message and puts that
 * step in its slot.
 */
#include "fontset_Dialog.h"

#include <string>

#include "Loader.h"
#include "User.h"
#include "ctl_Button.h"
#include "ctl_EditParams.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "pg_Row.h"
#include "ui_PageInit.h"
#include "ui_Slots.h"
#include "util_Module.h"

namespace {

constexpr UINT kNoteParts[] = {9256, 9257, 9258};

// The note: its first part, then each further part while the whole stays below the limit.
std::u16string noteText()
{
    std::u16string note;
    for (const UINT id : kNoteParts) {
        WCHAR part[kFontSetNoteChars] = {};
        const int length = LoadStringW(util_GetResourceModule(), id, part, kFontSetNoteChars);
        if (length <= 0)
            break;
        // The total must stay at 769 characters or fewer: 400 and 369 are joined, 400 and 370 are
        // not. The first part that is missing or does not fit ends the note, so a shorter one
        // after it is not tried.
        if (note.size() + static_cast<size_t>(length) >= kFontSetNoteChars)
            break;
        note.append(part, static_cast<size_t>(length));
    }
    return note;
}

// The result of the general initialisation is passed on unchanged, since the dialog manager reads
// it to decide about the initial focus.
INT_PTR onInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    const INT_PTR answer = ui_OnInitModal(window, message, wParam, lParam, pageId, call);
    SetDlgItemTextW(window, kFontSetNote, noteText().c_str());
    return answer;
}

constexpr BoundItem kSubstitution[] = {{292, 3}};
constexpr BoundItem kFontType[] = {{1335, 3}};
constexpr BoundItem kDownloadType[] = {{384, 3}};
constexpr BoundItem kOutlineSize[] = {{385, 3}};
constexpr LONG kModeIds[] = {1035, 1036, 1037};
constexpr RadioGroupParams kModes{3, kModeIds};
constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
// Not constexpr itself, but its static storage makes its address a constant that kSizeEdit can
// hold.
NumberFormat sizeFormat{1, 0};
constexpr EditParams kSizeEdit{kEditNumeric | kEditFixedPoint | kEditSpacesInvalid | kEditEmptyValid | kEditHalfDigit,
                               4, nullptr, &sizeFormat,
                               kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep, nullptr};
// The edit part of this combo box follows kSizeEdit, so typed sizes are checked by those rules.
constexpr ListParams kSizeCombo{1, 0, 0, kListEditPart, 0, &kSizeEdit, nullptr, nullptr, nullptr};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};
constexpr ButtonAction kRestore{kButtonDefaults, nullptr};

constexpr ControlRecord kRows[] = {
    pg_Row(1035, 1, kSubstitution, 5, nullptr, &kModes),
    pg_Row(1036, 1, kSubstitution, 5, nullptr, &kModes),
    pg_Row(1037, 1, kSubstitution, 5, nullptr, &kModes),
    pg_Row(3140, 1, kFontType, 7, nullptr, nullptr, 3140, 9273),
    pg_Row(871, 1, kDownloadType, 1, nullptr, &kOptions, 870, 9044),
    pg_Row(kFontSetOutlineSize, 1, kOutlineSize, 1, nullptr, &kSizeCombo, 872, 9034),
    pg_Row(1092, 0, nullptr, 6, nullptr, &kOk),
    pg_Row(1091, 0, nullptr, 6, nullptr, &kCancel),
    pg_Row(1090, 0, nullptr, 6, nullptr, &kRestore),
};
constexpr HelpMapEntry kHelp[] = {
    {1068, 3000}, {3140, 3033}, {1035, 3010}, {1036, 3020}, {1037, 3030}, {1314, 3040}, {869, 3050},
    {870, 3060},  {871, 3060},  {872, 3070},  {1390, 3070}, {1092, 1520}, {1091, 1530}, {1090, 1190},
    {1341, 7777}, {0, 0},
};
// The list is ended by kUiNone, as kHelp is by its pair of zeros.
constexpr LONG kShownDisabled[] = {1314, 1068, kFontSetNote, 1069, 1071, 1073, 869, kUiNone};

}  // namespace

INT_PTR fontset_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcDialog, &handler, &slot);
    // The default handler has been looked up already, so onInitDialog replaces it for the
    // initialisation slot and other messages keep the default.
    ui_SetSlotHandler(onInitDialog, kUiSlotInitDialog, &handler, slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, kFontSetPage, kUiProcDialog, handler);
}

extern constexpr ControlSet fontset_Controls{kRows, static_cast<LONG>(std::size(kRows)), 3080, kHelp, kShownDisabled, 0};
