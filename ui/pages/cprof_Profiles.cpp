/*
 * Keeps two combo boxes in step with the flag and path items of two colour profiles. A combo
 * handler sorts the message into a moment, replaces the file entry from the stored path, settles
 * the selection and writes the flags back from it. The index of an entry carries its meaning, so
 * the strings must be added in a fixed order. A file chosen in a dialog reaches the accept
 * callbacks, which store path and flags; the combo takes them over at its next show message.
 */
#include "DMA_ItemTable.h"
#include "cprof_Profiles.h"

#include <cstring>
#include <string>

#include "CodePage.h"
#include "ComboBox.h"
#include "Controls.h"
#include "Memory.h"
#include "Window.h"
#include "clr_Adjust.h"
#include "ctl_Display.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_MessageContext.h"
#include "ui_Text.h"

namespace {

constexpr UINT kStringNone = 79;
constexpr UINT kStringDefault = 80;
constexpr UINT kStringMissing = 381;
constexpr UINT kStringUnusable = 388;
constexpr UINT kStringCaption = 265;
constexpr LONG kFirstCombo = 1081;
constexpr LONG kSecondCombo = 1082;
// 129 two-byte characters make 258 bytes, terminator included.
constexpr int kPathBytes = kProfilePathChars * 2;

// The part after the last backslash; empty for a path without one.
std::u16string fileNameOf(const std::u16string& path)
{
    // A path that ends in a backslash gives an empty name too. The combo handlers take an empty
    // name as no profile: no file entry and no validation.
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(slash + 1);
}

std::u16string readPath(const MessageContext* context, WORD id)
{
    // The result of the read is not tested; the zeroed buffer makes the path empty when nothing is
    // written to it.
    WCHAR text[kProfilePathChars + 1] = {};
    ddm_ReadItemText(id, context->devmode, context->printerData, text, kProfilePathChars + 1);
    return text;
}

bool writePath(const MessageContext* context, WORD id, const std::u16string& path)
{
    WCHAR text[kProfilePathChars] = {};
    // The terminator needs the last place: 128 characters fit, 129 are refused and the item keeps
    // its old value.
    if (path.size() >= kProfilePathChars)
        return false;
    path.copy(text, path.size());
    // A string value is passed as the address of a pointer to the text, not as the text itself,
    // hence this extra variable.
    LPCWSTR pointer = text;
    return ddm_SetValue(id, context->devmode, context->printerData, DDM_TYPE_STRING, kPathBytes, &pointer) == 0;
}

LONG flag(const MessageContext* context, WORD id)
{
    LONG value = 0;
    // A failed read counts as 0 and any nonzero value becomes 1, so callers can compare the result
    // directly with 0 and 1.
    return ddm_ReadItemNumber(id, context->devmode, context->printerData, &value) && value != 0 ? 1 : 0;
}

void setFlag(const MessageContext* context, WORD id, LONG value)
{
    ddm_SetItemNumber(id, context->devmode, context->printerData, value);
}

void addString(HWND combo, UINT id)
{
    const std::u16string text = ui_ResourceText(id);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LONG entryCount(HWND combo)
{
    return static_cast<LONG>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
}

// The file entry at index `at`: replaced by the name, or removed when there is none.
void setFileEntry(HWND combo, LONG at, const std::u16string& name)
{
    // Deleting before inserting keeps repeated calls from piling up entries. It relies on `at`
    // being the last place, after the fixed strings: 1 in the first combo, 2 in the second.
    if (entryCount(combo) > at)
        SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
    if (!name.empty())
        SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name.c_str()));
}

LONG selection(HWND combo)
{
    return static_cast<LONG>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

void select(HWND combo, LONG index)
{
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Activation and refresh: the control shows its first item's state.
void showState(MessageContext* context, const ControlRecord* record)
{
    ui_SetControlActiveItem(context->window, record, 0);
    ctl_UpdateDisplayState(context, record);
}

// The user's choice in the combo is a change of the items it stands for.
void recordChange(MessageContext* context, const ControlRecord* record, std::initializer_list<WORD> ids)
{
    // GPTR zero-fills the block, so the extra word ends the list: {1303, 1832} is stored as 1303,
    // 1832, 0. The list is not freed here after it is handed to ui_SetPendingChanges. If the
    // allocation fails, the items keep their new values but no change is recorded.
    auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * (ids.size() + 1)));
    if (list == nullptr)
        return;
    size_t n = 0;
    for (WORD id : ids)
        list[n++] = id;
    ui_SetPendingChanges(context, list, record);
}

enum class Moment { Init, Show, Command, Other };

Moment momentOf(UINT message, WPARAM wParam, LPARAM lParam, const ControlRecord* record)
{
    if (message == WM_INITDIALOG)
        return Moment::Init;
    if (ctl_IsShowMessage(message, lParam))
        return Moment::Show;
    // The notification code is not looked at here, so any WM_COMMAND from the control counts as
    // Command; the handlers test for CBN_SELCHANGE themselves before they record a change.
    if (message == WM_COMMAND && static_cast<LONG>(LOWORD(wParam)) == record->controlId)
        return Moment::Command;
    return Moment::Other;
}

// Checks come before writes: the profile is validated, then the path is stored, and only then is
// the flag set, so a refusal leaves the flags as they were. For the second profile the default
// flag must be cleared as well, or its combo would not regard the file as the chosen entry. The
// change is recorded without a control record, since it comes from a file dialog.
int accept(MessageContext* context, LPCWSTR path, WORD flagId, WORD pathId, bool second)
{
    if (context == nullptr || path == nullptr || !cprof_ValidateProfile(context->window, path))
        return 0;
    if (!writePath(context, pathId, path))
        return 0;
    setFlag(context, flagId, 1);
    if (second)
        setFlag(context, kProfileSecondDefault, 0);
    recordChange(context, nullptr, {flagId, pathId});
    return 1;
}

// A path longer than the item holds is refused as too long.
constexpr FileDialogSpec profileSpec(FileDialogCallback callback)
{
    // The limits are 129 - 1 = 128 characters, the longest path that writePath accepts.
    return FileDialogSpec{kUiNone, kUiNone, 1, kProfilePathChars - 1, kProfilePathChars - 1, kProfilePathChars - 1,
                          kFileStringLength, 0, 0, kUiNone, 0, kUiNone, -1, kUiNone, callback, 0, 0, 0,
                          kFileCheckPathLength, nullptr, nullptr};
}
constexpr FileDialogSpec kFirstSpec = profileSpec(cprof_AcceptFirst);
constexpr FileDialogSpec kSecondSpec = profileSpec(cprof_AcceptSecond);

}  // namespace

// A constexpr object would by itself have internal linkage; extern lets other source files refer
// to these actions through the header.
extern constexpr ButtonAction cprof_BrowseFirst{kButtonOpenFile, &kFirstSpec};
extern constexpr ButtonAction cprof_BrowseSecond{kButtonOpenFile, &kSecondSpec};

int cprof_ValidateProfile(HWND page, LPCWSTR path)
{
    if (path == nullptr)
        return 0;
    // Room for two bytes per character and the terminator: 260 * 2 + 1 = 521 bytes. A length of -1
    // makes the conversion include the terminator. A failed conversion returns 0 and is treated
    // like a file that cannot be opened (-2).
    char ansi[MAX_PATH * 2 + 1] = {};
    const int converted = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, nullptr, nullptr);
    const int check = converted > 0 ? clr_CheckIccProfileHeader(ansi) : -2;
    if (check == 0)
        return 1;
    std::u16string text = ui_ResourceText(check == -2 ? kStringMissing : kStringUnusable);
    if (check == -2)
        text += u"\n" + fileNameOf(path);
    ui_ShowResourceMessage(page, kStringCaption, nullptr, MB_OK | MB_ICONWARNING, kUiNoString, text.c_str());
    return 0;
}

int cprof_AcceptFirst(MessageContext* context, LPCWSTR path, WORD, WORD)
{
    return accept(context, path, kProfileFirstFlag, kProfileFirstPath, false);
}

int cprof_AcceptSecond(MessageContext* context, LPCWSTR path, WORD, WORD)
{
    return accept(context, path, kProfileSecondFlag, kProfileSecondPath, true);
}

// Entry 0 means no profile and entry 1 is the file. With flag 1303 set and a valid path ending in
// "\a.icm", WM_INITDIALOG rebuilds the list with entry 0, inserts "a.icm" at 1, selects it and
// stores the flag as 1 again. The flag is rewritten from the selection at every handled moment, so
// a wrong selection would also change the item.
LONG_PTR cprof_FirstComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND combo = GetDlgItem(context->window, record->controlId);
    const Moment moment = momentOf(message, wParam, lParam, record);
    if (combo == nullptr || moment == Moment::Other)
        return 0;
    if (moment == Moment::Init) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        addString(combo, kStringNone);
        select(combo, 0);
    }
    // Read before setFileEntry, because deleting the selected string loses the selection.
    LONG chosen = selection(combo);
    const std::u16string path = readPath(context, kProfileFirstPath);
    const std::u16string name = fileNameOf(path);
    setFileEntry(combo, 1, name);
    if (moment == Moment::Init && !name.empty()) {
        if (!cprof_ValidateProfile(context->window, path.c_str())) {
            // Clearing the path along with the flag keeps later messages from inserting the
            // rejected file again.
            writePath(context, kProfileFirstPath, u"");
            setFlag(context, kProfileFirstFlag, 0);
            setFileEntry(combo, 1, u"");
            chosen = 0;
        } else if (flag(context, kProfileFirstFlag)) {
            chosen = 1;
        }
    }
    // After a file dialog has stored a profile, the flag is set while the combo still shows its
    // old entry; this moves the selection to the file.
    if (moment == Moment::Show && flag(context, kProfileFirstFlag))
        chosen = 1;
    // Catches the -1 of a combo without a selection and an index whose entry is gone. A set flag
    // with an empty path gives chosen 1 but only one entry, so it falls back to 0 and the flag is
    // cleared below.
    if (chosen < 0 || chosen >= entryCount(combo))
        chosen = 0;
    // Must be read before the flag is overwritten, otherwise picking a different entry would never
    // look like a change.
    const LONG before = flag(context, kProfileFirstFlag);
    setFlag(context, kProfileFirstFlag, chosen == 1 ? 1 : 0);
    select(combo, chosen);
    if (moment == Moment::Command && HIWORD(wParam) == CBN_SELCHANGE && before != (chosen == 1 ? 1 : 0))
        recordChange(context, record, {kProfileFirstFlag});
    if (moment == Moment::Show)
        showState(context, record);
    return 0;
}

// The three entries stand for pairs of flags (1304, 1305): entry 0, the default, is (1, 1); entry
// 1, none, is (0, 0); entry 2, the file, is (1, 0). The steps follow the first combo's handler,
// with the file entry one place further down.
LONG_PTR cprof_SecondComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND combo = GetDlgItem(context->window, record->controlId);
    const Moment moment = momentOf(message, wParam, lParam, record);
    if (combo == nullptr || moment == Moment::Other)
        return 0;
    LONG chosen = selection(combo);
    if (moment == Moment::Init) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        addString(combo, kStringDefault);
        addString(combo, kStringNone);
        // Either flag selects the default for now; the file entry does not exist yet and replaces
        // this choice below once its profile has passed the check.
        chosen = flag(context, kProfileSecondFlag) || flag(context, kProfileSecondDefault) ? 0 : 1;
    }
    const std::u16string path = readPath(context, kProfileSecondPath);
    const std::u16string name = fileNameOf(path);
    setFileEntry(combo, 2, name);
    const bool ownProfile = flag(context, kProfileSecondFlag) && !flag(context, kProfileSecondDefault);
    if (moment == Moment::Init && !name.empty()) {
        if (!cprof_ValidateProfile(context->window, path.c_str())) {
            writePath(context, kProfileSecondPath, u"");
            setFileEntry(combo, 2, u"");
            chosen = 0;
        } else if (ownProfile) {
            chosen = 2;
        }
    }
    if (moment == Moment::Show && ownProfile && !name.empty())
        chosen = 2;
    if (chosen < 0 || chosen >= entryCount(combo))
        chosen = 0;
    // For example, chosen 2 gives first 1 and second 0, which is the pair that ownProfile tests
    // for at the next message.
    const LONG first = chosen == 1 ? 0 : 1;
    const LONG second = chosen == 0 ? 1 : 0;
    const bool changed = flag(context, kProfileSecondFlag) != first || flag(context, kProfileSecondDefault) != second;
    setFlag(context, kProfileSecondFlag, first);
    setFlag(context, kProfileSecondDefault, second);
    select(combo, chosen);
    if (moment == Moment::Command && HIWORD(wParam) == CBN_SELCHANGE && changed)
        recordChange(context, record, {kProfileSecondFlag, kProfileSecondDefault});
    if (moment == Moment::Show)
        showState(context, record);
    return 0;
}

LONG_PTR cprof_StateTextHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                                const ControlRecord* record, const void*)
{
    if (context != nullptr && record != nullptr && ctl_IsShowMessage(message, lParam))
        showState(context, record);
    return 0;
}

LONG_PTR cprof_RestoreButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const ControlHandler kindDefault = ui_GetKindHandler(context);
    const LONG_PTR answer = kindDefault != nullptr ? kindDefault(context, message, wParam, lParam, record, args) : 0;
    // Runs after the button's kind handler. The combos never move from the file entry back to 0
    // because a flag was cleared, so a stale selection would set the flag again at the next show
    // message. CB_SETCURSEL sends no CBN_SELCHANGE, so this records no change by itself.
    if (ctl_IsCommand(message, wParam, BN_CLICKED))
        for (LONG id : {kFirstCombo, kSecondCombo})
            select(GetDlgItem(context->window, id), 0);
    return answer;
}
