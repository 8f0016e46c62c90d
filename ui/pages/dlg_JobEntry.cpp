/*
 * Runs the small dialogs in which a job type's user id, PIN, document name, time or count is
 * typed, checked and stored. The row tables at the end tie controls to bound items and handlers; a
 * handler judges the message first, then passes it on with the parameters it chose to the general
 * edit, scroll or button behaviour. A validation message answered with 1 means the entry was
 * refused and the general behaviour was skipped. The stored values live in the context's devmode
 * and printer data, while short-lived flags sit in the user data of the count and name edits.
 * Option lists are acquired and released in pairs, so their texts are copied out before the
 * release.
 */
#include "dlg_JobEntry.h"

#include <cstdio>
#include <iterator>

#include "CommonControls.h"
#include "Controls.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "User.h"
#include "Window.h"
#include "cfg_Model.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_EditParams.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_SheetContext.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_Slots.h"
#include "ui_Services.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr UINT kCaption = 265;
constexpr UINT kEntryMessage = 701;
// A two-part line that becomes an argument of another message: item name and "not set" text inside
// 701, or list title and option text inside 711.
constexpr UINT kEntryLine = 706;
constexpr UINT kChangedMessage = 711;
constexpr UINT kNotSet = 306;
constexpr UINT kCountMessage = 446;
constexpr UINT kNameMissing = 4723;
constexpr int kMessageChars = 1024;

// Feature 2 selects the 24-character user id and name, 30 the second PIN item. With 46 the user id
// and PIN may stay empty and Cancel keeps the job type.
constexpr DWORD kFeatureLongTexts = 0xFFFF0000u + 2;
constexpr DWORD kFeatureLongPin = 0xFFFF0000u + 30;
constexpr DWORD kFeatureEntryOptional = 0xFFFF0000u + 46;
// With this job type the name may be long without feature 2, and dialog 44 refuses OK while an
// enabled name edit is empty.
constexpr LONG kJobTypeHeld = 3;

constexpr WORD kItemUserId = 5129;
constexpr WORD kItemPin = 5130;
constexpr WORD kItemLongPin = 5159;
constexpr WORD kItemName = 1831;
constexpr WORD kItemCount = 435;

// Characters of the user id and the document name, of a PIN, and their messages.
constexpr UINT kTextRanges[] = {9235, 9220, 9221, 0};
// The lists end with 0, because the class set receives them without a length.
constexpr UINT kTextForbidden[] = {9222, 0};
constexpr UINT kDoubleRule[] = {9233, 0};
constexpr UINT kPinRanges[] = {9219, 0};
constexpr CharClassSet kIdClasses{kTextRanges, kDoubleRule, kTextForbidden, nullptr, kUiNone};
constexpr CharClassSet kNameClasses{kTextRanges, kDoubleRule, kTextForbidden, nullptr, 425};
constexpr CharClassSet kPinClasses{kPinRanges, kDoubleRule, nullptr, nullptr, kUiNone};

constexpr BYTE kValidateAlways = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
// The second value is the greatest length, which editWith also uses as the typing limit.
constexpr EditParams kUserIdShort{0x302, 8, &kIdClasses, nullptr, kValidateAlways, nullptr};
constexpr EditParams kUserIdLong{0x302, 24, &kIdClasses, nullptr, kValidateAlways, nullptr};
constexpr EditParams kPinShort{0x602, 4, &kPinClasses, nullptr, kValidateAlways, nullptr};
constexpr EditParams kPinLong{0x2602, 12, &kPinClasses, nullptr, kValidateAlways, nullptr};
// The count dialog's long PIN takes 20 digits, against 12 for the same feature in dialog 22.
constexpr EditParams kCountPinLong{0x2602, 20, &kPinClasses, nullptr, kValidateAlways, nullptr};
constexpr EditParams kNameShort{0x202, 12, &kNameClasses, nullptr, kValidateAlways, nullptr};
constexpr EditParams kNameLong{0x202, 24, &kNameClasses, nullptr, kValidateAlways, nullptr};
NumberFormat timeFormat{0, 0};
constexpr EditParams kTime{kEditNumeric, 2, nullptr, &timeFormat, kValidateAlways, nullptr};
// The spins find their buddy's parameters in its row.
constexpr const EditParams* kTimeArgs[1] = {&kTime};
// The count is a text item of four characters: digits, judged as a number by its handler.
constexpr EditParams kCount{kEditText, 4, &kPinClasses, nullptr, kValidateAlways, nullptr};
// dlg44_CountHandler compares its parameters with the address of this object to learn whether an
// empty text is acceptable, so a copy would not do.
constexpr EditParams kCountOrEmpty{kEditText | kEditEmptyValid, 4, &kPinClasses, nullptr, kValidateAlways, nullptr};

bool feature(const MessageContext* context, DWORD bit)
{
    return ui_TestFeature(ui_GetSheetContext(context->window), bit) != 0;
}

// Null when the dialog has no such control; emptyText and countFlags both accept that.
HWND controlOf(const MessageContext* context, const ControlRecord* record)
{
    return GetDlgItem(context->window, record->controlId);
}

// A missing edit does not count as empty, so a dialog without the control is not refused for it.
bool emptyText(HWND edit)
{
    return edit != nullptr && GetWindowTextLengthW(edit) == 0;
}

// The edit behaviour with the parameters chosen; on showing, the typed length is limited to them.
LONG_PTR editWith(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam, const ControlRecord* record,
                  const EditParams* params)
{
    // The edit handler takes an array of parameter pointers, the same shape as kTimeArgs; this one
    // lives on the stack for the length of the call.
    const EditParams* args[1] = {params};
    const LONG_PTR answer = ctl_EditHandler(context, message, wParam, lParam, record, args);
    // EM_LIMITTEXT restricts typing only: text already in the edit, or set by the program, is not
    // shortened.
    if (ctl_IsShowMessage(message, lParam))
        SendDlgItemMessageW(context->window, record->controlId, EM_LIMITTEXT, static_cast<WPARAM>(params->maxLength),
                            0);
    return answer;
}

// The text of an option up to its carriage return (whole), or after it (note).
void optionPart(LPCWSTR text, bool note, WCHAR* out, int chars)
{
    // Terminated before the null test, so the caller has a valid empty string in that case too.
    out[0] = 0;
    if (text == nullptr)
        return;
    LPCWSTR cut = text;
    // "Store\r\nEnter a PIN" stops at the return: the whole part is "Store", and the note starts
    // at the line feed, which the copy drops, giving "Enter a PIN". Without a return the note is
    // empty.
    while (*cut != 0 && *cut != u'\r')
        ++cut;
    LPCWSTR from = note ? (*cut == u'\r' ? cut + 1 : cut) : text;
    LPCWSTR to = note ? from + 0 : cut;
    if (note)
        while (*to != 0)
            ++to;
    int n = 0;
    // One place is kept for the terminator, so longer texts are cut. Only line feeds are dropped;
    // a further carriage return inside the note is copied.
    for (LPCWSTR p = from; p < to && n < chars - 1; ++p)
        if (*p != u'\n')
            out[n++] = *p;
    out[n] = 0;
}

// The job type's list title and the text of its option of that value (the current one when value
// is null); false when the list cannot be had.
struct JobTypeText {
    WCHAR title[128];
    WCHAR whole[128];
    WCHAR note[256];
};

// The value comes as a pointer so that 0 can be asked for as well as "the current one". When the
// list is there but no option matches, the answer is false although the title is already filled.
bool jobTypeText(HWND window, const LONG* value, JobTypeText* out)
{
    *out = JobTypeText{};
    UiContext* ui = ui_GetUiContext(window);
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    if (ui == nullptr || ui->sheet == nullptr || !ui_GetSettings(window, &devmode, &printerData))
        return false;
    // 0 means the list was acquired, and only then is it released below. The texts are copied into
    // the caller's struct before that, so nothing points into the list afterwards.
    const int acquired = ui_AcquireOptionList(window, util_GetResourceModule(), ui->sheet->context, kItemJobType);
    const DdmOptionList* list = acquired == 0 ? ui_GetCachedOptionList(window, kItemJobType) : nullptr;
    const LONG wanted = value != nullptr ? *value : ddm_ItemNumber(kItemJobType, devmode, printerData);
    bool found = false;
    if (list != nullptr) {
        LPCWSTR title = ddm_GetOptionListTitle(list);
        optionPart(title, false, out->title, 128);
        // The first option with the wanted value wins and ends the loop; options without a value
        // slot are passed over.
        for (LONG i = 0; i < ddm_GetOptionCount(list) && !found; ++i) {
            const DdmValueSlot* slot = ddm_GetOptionValue(list, i);
            if (slot == nullptr || ddm_ValueAsInt(list->valueType, slot) != wanted)
                continue;
            optionPart(ddm_GetOptionText(list, i), false, out->whole, 128);
            optionPart(ddm_GetOptionText(list, i), true, out->note, 256);
            found = true;
        }
    }
    if (acquired == 0)
        ui_ReleaseOptionList(window, kItemJobType);
    return found;
}

// When no option matches the current job type, the static keeps the text it had.
void showJobTypeNote(HWND window)
{
    JobTypeText text;
    if (jobTypeText(window, nullptr, &text))
        SetDlgItemTextW(window, kJobTypeNote, text.note);
}

INT_PTR entryProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId)
{
    // The page procedure goes first, so the note is written after its initialisation and is not
    // overwritten by it.
    const INT_PTR answer = ui_PageProcedure(window, message, wParam, lParam, pageId, kUiProcDialog);
    if (message == WM_INITDIALOG)
        showJobTypeNote(window);
    return answer;
}

// Message 701 for an entry the job type needs: the job type, its option, and the item's line.
void showEntryMessage(MessageContext* context, WORD item)
{
    // Without the job type's texts no message appears, but the callers refuse the entry all the
    // same.
    JobTypeText job;
    if (!jobTypeText(context->window, nullptr, &job))
        return;
    // jobTypeText has succeeded, which already needed a UI context with a sheet, so the sheet can
    // be read here.
    UiContext* ui = ui_GetUiContext(context->window);
    LPCWSTR name = ui != nullptr ? ui_GetItemDisplayName(context->window, util_GetResourceModule(),
                                                         ui->sheet->context, item)
                                 : nullptr;
    const std::u16string notSet = ui_ResourceText(kNotSet);
    // Both strings start as null, so one cleanup serves whichever of the two loads fails. The
    // second load embeds the first one's result and therefore has to follow it.
    LPWSTR line = nullptr;
    LPWSTR body = nullptr;
    if (ui_LoadFormattedString(util_GetResourceModule(), &line, kMessageChars, kEntryLine, name != nullptr ? name : u"",
                               notSet.c_str()) &&
        ui_LoadFormattedString(util_GetResourceModule(), &body, kMessageChars, kEntryMessage, job.title, job.whole,
                               line))
        ui_ShowResourceMessage(context->window, kCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kUiNoString, body);
    GlobalFree(line);
    GlobalFree(body);
}

// A PIN is required when the first option of the PIN item holds a positive number.
bool pinRequired(MessageContext* context, WORD pinItem)
{
    DddRecord* option = nullptr;
    const DddValue* value = nullptr;
    WORD type = 0;
    // The tests run left to right: the fields are read only from an option that was found, and the
    // number only from data that exists and is not a string. A failure anywhere means that no PIN
    // is required.
    const bool read = ddm_GetItemOption(context->context, pinItem, 1, &option, nullptr) &&
                      ddm_GetOptionFields(option, &value, nullptr, &type, nullptr) && value->data != nullptr &&
                      type != DDM_TYPE_STRING && ddm_ValueAsInt(type, value->data) > 0;
    ddm_ReleaseItemOption(&option);
    return read;
}

// Rests on the same feature as pinEdit's choice, so the item checked for a required PIN is the one
// the edit is bound to.
WORD pinItemOf(const MessageContext* context)
{
    return feature(context, kFeatureLongPin) ? kItemLongPin : kItemPin;
}

// A PIN edit: with feature 30 its second bound item in the long format, else its first in four
// digits; the item is chosen before the edit shows it.
LONG_PTR pinEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam, const ControlRecord* record,
                 const EditParams* longFormat)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const bool longPin = feature(context, kFeatureLongPin);
    // Index 1 is the second entry of kPins or kCountPins; those tables must keep the four-digit
    // item first and the long one second.
    if (ctl_IsShowMessage(message, lParam))
        ui_SetControlActiveItem(context->window, record, longPin ? 1 : 0);
    return editWith(context, message, wParam, lParam, record, longPin ? longFormat : &kPinShort);
}

// The window data of the count edit: its format takes an empty text (feature 46, set once a number
// was accepted), a message of it is up, and Cancel is under way.
constexpr LONG_PTR kCountEmptyValid = 1;
constexpr LONG_PTR kCountMessageUp = 2;
constexpr LONG_PTR kCountCancelling = 4;

// A new window's user data is 0, so all three flags start cleared. A null edit reads as no flags.
LONG_PTR countFlags(HWND edit)
{
    return edit != nullptr ? GetWindowLongPtrW(edit, GWLP_USERDATA) : 0;
}

// Changes one bit and keeps the others: setting 2 on flags 1 gives 3, clearing it gives 1 again.
void setCountFlag(HWND edit, LONG_PTR flag, bool on)
{
    const LONG_PTR flags = countFlags(edit);
    SetWindowLongPtrW(edit, GWLP_USERDATA, on ? flags | flag : flags & ~flag);
}

// Accepts digits alone: "0012" reads as 12, while an empty text, a sign or a space gives false and
// leaves the value untouched.
bool readCount(HWND edit, LONG* value)
{
    WCHAR text[16] = {};
    GetWindowTextW(edit, text, 16);
    if (text[0] == 0)
        return false;
    long long n = 0;
    for (const WCHAR* p = text; *p != 0; ++p) {
        if (*p < u'0' || *p > u'9' || n > 1000000000)
            return false;
        n = n * 10 + (*p - u'0');
    }
    *value = static_cast<LONG>(n);
    return true;
}

// Rewrites the edit's text from the stored item when that is a single digit, so 7 appears as "07".
// From 10 up the edit already shows two digits and is left alone.
void twoDigits(MessageContext* context, LONG editId, WORD item)
{
    LONG value = 0;
    if (!ddm_ReadItemNumber(item, context->devmode, context->printerData, &value) || value < 0 || value >= 10)
        return;
    WCHAR text[4] = {u'0', static_cast<WCHAR>(u'0' + value), 0, 0};
    SetDlgItemTextW(context->window, editId, text);
}

}  // namespace

// The four dialog procedures differ only in the page id they hand on.
INT_PTR dlg22_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return entryProcedure(window, message, wParam, lParam, 22);
}

INT_PTR dlg42_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return entryProcedure(window, message, wParam, lParam, 42);
}

INT_PTR dlg43_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return entryProcedure(window, message, wParam, lParam, 43);
}

INT_PTR dlg44_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return entryProcedure(window, message, wParam, lParam, 44);
}

// Called on Cancel when a required entry is still empty: the job type could not be used as it
// stands, so the user is told and it goes back to value 0.
void dlg_JobTypeFallback(MessageContext* context)
{
    if (context == nullptr)
        return;
    JobTypeText job;
    // Passed by address, this asks for the option of value 0 rather than the current one.
    const LONG none = 0;
    if (jobTypeText(context->window, &none, &job)) {
        LPWSTR line = nullptr;
        LPWSTR body = nullptr;
        if (ui_LoadFormattedString(util_GetResourceModule(), &line, kMessageChars, kEntryLine, job.title, job.whole) &&
            ui_LoadFormattedString(util_GetResourceModule(), &body, kMessageChars, kChangedMessage, line))
            ui_ShowResourceMessage(context->window, kCaption, nullptr, MB_OK | MB_ICONINFORMATION, kUiNoString, body);
        GlobalFree(line);
        GlobalFree(body);
    }
    // A missing context or missing model data counts as not enforced.
    const bool enforced = context->context != nullptr && context->context->special1 != nullptr &&
                          cfg_IsSpecial1Enforced(kItemJobType, context->context->special1);
    // The item is set even if the message could not be built or shown; enforcement alone holds it
    // back.
    if (!enforced)
        ddm_SetItemNumber(kItemJobType, context->devmode, context->printerData, 0);
}

// A first option "Count\r999" gives 999. "Count" without a note, "Count\r12a" and "Count\r0" all
// give the default of 500, as does a list that cannot be acquired.
LONG dlg44_CountMaximum(MessageContext* context)
{
    if (context == nullptr)
        return kDefaultMaximumCount;
    UiContext* ui = ui_GetUiContext(context->window);
    if (ui == nullptr || ui->sheet == nullptr)
        return kDefaultMaximumCount;
    const int acquired = ui_AcquireOptionList(context->window, util_GetResourceModule(), ui->sheet->context, kItemCount);
    const DdmOptionList* list = acquired == 0 ? ui_GetCachedOptionList(context->window, kItemCount) : nullptr;
    LONG maximum = kDefaultMaximumCount;
    WCHAR note[32] = {};
    // A null text yields an empty note, so a missing list needs no branch of its own.
    optionPart(list != nullptr ? ddm_GetOptionText(list, 0) : nullptr, true, note, 32);
    LONG n = 0;
    bool digits = note[0] != 0;
    for (const WCHAR* p = note; *p != 0 && digits; ++p) {
        digits = *p >= u'0' && *p <= u'9' && n < 100000000;
        n = n * 10 + (*p - u'0');
    }
    if (digits && n > 0)
        maximum = n;
    if (acquired == 0)
        ui_ReleaseOptionList(context->window, kItemCount);
    return maximum;
}

// Serves dialogs 22 and 42 and checks the PIN as well as the user id. Both checks come before the
// edit behaviour, so a refused validation never reaches it.
LONG_PTR dlg22_UserIdHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const bool optional = feature(context, kFeatureEntryOptional);
    // Dialog 42 shares this handler but has no PIN row, so the PIN is looked at only where its
    // edit exists.
    const bool pinShown = GetDlgItem(page, kPinEdit) != nullptr;
    if (message == kUiMsgValidate && !optional) {
        if (emptyText(controlOf(context, record))) {
            showEntryMessage(context, kItemUserId);
            return 1;
        }
        // Reached only with a user id present, so the user sees one message at a time, the user
        // id's first.
        if (pinShown && pinRequired(context, pinItemOf(context)) && emptyText(GetDlgItem(page, kPinEdit))) {
            showEntryMessage(context, pinItemOf(context));
            return 1;
        }
    }
    // Cancelling with a required entry still empty resets the job type; the notification then goes
    // on to the edit behaviour as usual.
    if (ctl_NotifyCode(message, lParam) == PSN_RESET && !optional &&
        (emptyText(controlOf(context, record)) ||
         (pinShown && pinRequired(context, pinItemOf(context)) && emptyText(GetDlgItem(page, kPinEdit)))))
        dlg_JobTypeFallback(context);
    // Must come before the test below, which looks at the text the edit has just been given. An
    // empty user id then clears the stored PIN of the format in use.
    const LONG_PTR answer =
        editWith(context, message, wParam, lParam, record, feature(context, kFeatureLongTexts) ? &kUserIdLong : &kUserIdShort);
    // The size counts the terminator: the empty text takes one character.
    if (ctl_IsShowMessage(message, lParam) && emptyText(controlOf(context, record)))
        ddm_SetValueArg(context->devmode, context->printerData, pinItemOf(context), DDM_TYPE_STRING, sizeof(WCHAR),
                        u"");
    return answer;
}

LONG_PTR dlg22_PinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void*)
{
    return pinEdit(context, message, wParam, lParam, record, &kPinLong);
}

LONG_PTR dlg22_NameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // Worked out anew for each message from the stored job type, but the typing limit follows only
    // when the edit is next shown.
    const bool longName = feature(context, kFeatureLongTexts) ||
                          ddm_ItemNumber(kItemJobType, context->devmode, context->printerData) == kJobTypeHeld;
    return editWith(context, message, wParam, lParam, record, longName ? &kNameLong : &kNameShort);
}

LONG_PTR dlg43_TimeEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // The edit behaviour goes first, because twoDigits reads the stored item and not the text just
    // typed.
    const LONG_PTR answer = editWith(context, message, wParam, lParam, record, &kTime);
    const WORD item = ui_GetControlActiveItemId(context->window, record);
    if (ctl_IsShowMessage(message, lParam) || ctl_IsCommand(message, wParam, EN_KILLFOCUS))
        twoDigits(context, record->controlId, item);
    // Selects both digits, so that typing replaces the old number.
    if (ctl_IsCommand(message, wParam, EN_SETFOCUS))
        SendDlgItemMessageW(context->window, record->controlId, EM_SETSEL, 0, 2);
    return answer;
}

// Makes the spin wrap round at the ends of its range, then lets the general scroll behaviour
// handle the position and pads the buddy edit.
LONG_PTR dlg43_TimeSpinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    const bool scroll = message == WM_VSCROLL || message == WM_HSCROLL;
    // The held value must be read before ctl_ScrollHandler runs, since it is compared with the
    // position that is only now arriving.
    if (scroll && LOWORD(wParam) == SB_THUMBPOSITION) {
        LONG minimum = 0;
        LONG maximum = 0;
        LONG held = 0;
        const WORD item = ui_GetControlActiveItemId(context->window, record);
        // The position is the signed high word, so the cast keeps a negative one negative.
        const LONG position = static_cast<SHORT>(HIWORD(wParam));
        if (ui_GetControlRange(context, record, &minimum, &maximum) &&
            ddm_ReadItemNumber(item, context->devmode, context->printerData, &held)) {
            // A position equal to the limit already held means an arrow was pressed at the end.
            // With a range of 0 to 23, holding 0 and getting 0 turns into 23; going from 22 to 23
            // holds 22 and is left as it is.
            if (position == minimum && held == minimum)
                wParam = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(maximum));
            else if (position == maximum && held == maximum)
                wParam = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(minimum));
            // After a wrap the control itself must be moved too, or its next step would start from
            // the old end.
            if (wParam != MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)))
                SendDlgItemMessageW(context->window, record->controlId, UDM_SETPOS32, 0,
                                    static_cast<SHORT>(HIWORD(wParam)));
        }
    }
    const LONG_PTR answer = ctl_ScrollHandler(context, message, wParam, lParam, record, args);
    // The edit's id is one below its spin's: 3371 for 3372 and 3374 for 3375. New rows must keep
    // this.
    if (scroll)
        twoDigits(context, record->controlId - 1, ui_GetControlActiveItemId(context->window, record));
    return answer;
}

// Checks the count when the dialog validates or the edit loses the focus. A good count goes on to
// the edit behaviour; a bad one brings the message, gets the last accepted text back and keeps the
// focus.
LONG_PTR dlg44_CountHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND edit = controlOf(context, record);
    const bool optional = feature(context, kFeatureEntryOptional);
    // Even with feature 46 an empty text is refused at first; once a number such as 5 has been
    // accepted the flag is set, and from the next message on the edit may be emptied.
    const EditParams* params = (countFlags(edit) & kCountEmptyValid) != 0 ? &kCountOrEmpty : &kCount;
    if (ctl_NotifyCode(message, lParam) == PSN_RESET && !optional && emptyText(edit))
        dlg_JobTypeFallback(context);
    // Cancel (its reset comes before its kill-active) and leaving the edit for the Cancel button
    // drop the count instead of checking or committing it.
    if (edit != nullptr && message == kUiMsgResetControls)
        setCountFlag(edit, kCountCancelling, true);
    else if (edit != nullptr && ctl_IsShowMessage(message, lParam))
        setCountFlag(edit, kCountCancelling, false);
    // The null test keeps a missing focus from matching a missing Cancel button.
    const bool toCancel = GetFocus() != nullptr && GetFocus() == GetDlgItem(context->window, 1091);
    const bool leaving = message == kUiMsgValidate || ctl_NotifyCode(message, lParam) == PSN_KILLACTIVE ||
                         ctl_IsCommand(message, wParam, EN_KILLFOCUS);
    // Focus on Cancel matters only for the edit's own focus loss; a validation arriving then is
    // still checked unless the cancelling flag is set. Returning here keeps the text from reaching
    // the edit behaviour.
    if (leaving && ((countFlags(edit) & kCountCancelling) != 0 || (toCancel && message == WM_COMMAND)))
        return 0;
    // Deactivation without Cancel is not checked here and goes straight to the edit behaviour.
    const bool check = message == kUiMsgValidate || ctl_IsCommand(message, wParam, EN_KILLFOCUS);
    if (!check || edit == nullptr)
        return editWith(context, message, wParam, lParam, record, params);
    // The message box takes the focus and can cause another focus loss, which would otherwise open
    // a second box.
    if ((countFlags(edit) & kCountMessageUp) != 0)
        return 0;
    const LONG maximum = dlg44_CountMaximum(context);
    LONG count = 0;
    const bool empty = emptyText(edit);
    // With a maximum of 500, "1" and "500" pass while "0" and "501" are refused. An empty text
    // passes only with the empty-valid parameters, since readCount rejects it.
    if ((empty && params == &kCountOrEmpty) || (readCount(edit, &count) && count >= 1 && count <= maximum)) {
        if (optional)
            setCountFlag(edit, kCountEmptyValid, true);
        return editWith(context, message, wParam, lParam, record, params);
    }
    // Stays set while the box is open and is cleared before the focus returns, so the next time
    // the edit is left it is checked again.
    setCountFlag(edit, kCountMessageUp, true);
    UiContext* ui = ui_GetUiContext(context->window);
    LPCWSTR title = ui != nullptr ? ui_GetItemDisplayName(context->window, util_GetResourceModule(),
                                                          ui->sheet->context, kItemCount)
                                  : nullptr;
    LPWSTR body = nullptr;
    if (ui_LoadFormattedString(util_GetResourceModule(), &body, kMessageChars, kCountMessage,
                               title != nullptr ? title : u"", 1L, maximum))
        ui_ShowResourceMessage(context->window, kCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kUiNoString, body);
    GlobalFree(body);
    setCountFlag(edit, kCountMessageUp, false);
    // Done even when the message could not be loaded, so a refused count does not stay in the
    // edit.
    ctl_RestoreAcceptedText(context, record, params);
    SetFocus(edit);
    // Validation is told of the refusal; a focus loss has nothing to stop, as the focus has
    // already been taken back.
    return message == kUiMsgValidate ? 1 : 0;
}

LONG_PTR dlg44_PinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void*)
{
    return pinEdit(context, message, wParam, lParam, record, &kCountPinLong);
}

// For job type 3 a click on OK is held back until the name is filled in. A disabled or absent name
// edit is not asked for, and other messages go to the push button behaviour unchanged.
LONG_PTR dlg44_OkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND name = GetDlgItem(context->window, kNameEdit);
    if (ctl_IsCommand(message, wParam, BN_CLICKED) &&
        ddm_ItemNumber(kItemJobType, context->devmode, context->printerData) == kJobTypeHeld && name != nullptr &&
        IsWindowEnabled(name) && emptyText(name)) {
        // The name edit's user data serves as a guard, so a click arriving while the box is open
        // does not open another.
        if (GetWindowLongPtrW(name, GWLP_USERDATA) == 0) {
            SetWindowLongPtrW(name, GWLP_USERDATA, 1);
            ui_ShowResourceMessage(context->window, kCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kNameMissing,
                                   nullptr);
            SetWindowLongPtrW(name, GWLP_USERDATA, 0);
        }
        // Puts the stored name back, or an empty text if none can be read; in that case the next
        // click is refused again.
        WCHAR stored[64] = {};
        ddm_ReadItemText(kItemName, context->devmode, context->printerData, stored, 64);
        SetWindowTextW(name, stored);
        SetFocus(name);
        // Returning without the push button behaviour keeps OK from taking effect.
        return 0;
    }
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
}

namespace {

constexpr BoundItem kUserId[] = {{kItemUserId, 3}};
// The order is what pinEdit's index relies on: four-digit item first, long item second.
constexpr BoundItem kPins[] = {{kItemPin, 3}, {kItemLongPin, 3}};
constexpr BoundItem kItem335[] = {{335, 3}};
constexpr BoundItem kName[] = {{kItemName, 3}};
constexpr BoundItem kHour[] = {{451, 3}};
constexpr BoundItem kMinute[] = {{452, 3}};
constexpr BoundItem kCountItem[] = {{kItemCount, 3}};
// Same order as kPins: 436 for the four-digit format, 1858 for the long one.
constexpr BoundItem kCountPins[] = {{436, 3}, {1858, 3}};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr SpinParams kSpin{0};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};
constexpr ButtonAction kDefaults{kButtonDefaults, nullptr};

// Rows that several dialogs use are defined once and copied into their tables.
constexpr ControlRecord kUserIdRow{kUserIdEdit, 1, kUserId, 4, dlg22_UserIdHandler, nullptr, 1545, 9209, nullptr};
constexpr ControlRecord kPinRow{kPinEdit, 2, kPins, 4, dlg22_PinHandler, nullptr, 1546, 9142, nullptr};
constexpr ControlRecord kFolderRow{1553, 1, kItem335, 1, nullptr, &kOptions, 1547, 9210, nullptr};
constexpr ControlRecord kNameRow{kNameEdit, 1, kName, 4, dlg22_NameHandler, nullptr, 1548, 9211, nullptr};
constexpr ControlRecord kDefaultsRow{1090, 0, nullptr, 6, nullptr, &kDefaults, kUiNone, kUiNone, nullptr};
constexpr ControlRecord kOkRow{1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr};
// dlg44_CountHandler looks for this button by the literal id 1091, so the two must change
// together.
constexpr ControlRecord kCancelRow{1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr};

constexpr ControlRecord kRows22[] = {kUserIdRow, kPinRow, kFolderRow, kNameRow, kDefaultsRow, kOkRow, kCancelRow};
// The rows of dialog 22 without the PIN.
constexpr ControlRecord kRows42[] = {kUserIdRow, kFolderRow, kNameRow, kDefaultsRow, kOkRow, kCancelRow};
// An edit and its spin share one bound item, so both work on the same stored number.
constexpr ControlRecord kRows43[] = {
    {kHourEdit, 1, kHour, 4, dlg43_TimeEditHandler, kTimeArgs, 3370, 9022, nullptr},
    {3372, 1, kHour, 9, dlg43_TimeSpinHandler, &kSpin, kUiNone, kUiNone, nullptr},
    {kMinuteEdit, 1, kMinute, 4, dlg43_TimeEditHandler, kTimeArgs, 3373, 9023, nullptr},
    {3375, 1, kMinute, 9, dlg43_TimeSpinHandler, &kSpin, kUiNone, kUiNone, nullptr},
    kFolderRow,
    kNameRow,
    kOkRow,
    kCancelRow,
};
// Uses its own row for button 1092 in place of kOkRow, so that OK passes through the name check.
constexpr ControlRecord kRows44[] = {
    {kCountEdit, 1, kCountItem, 4, dlg44_CountHandler, nullptr, 1551, 9070, nullptr},
    {kCountPinEdit, 2, kCountPins, 4, dlg44_PinHandler, nullptr, 1556, 9071, nullptr},
    kFolderRow,
    kNameRow,
    {1092, 0, nullptr, 6, dlg44_OkHandler, &kOk, kUiNone, kUiNone, nullptr},
    kCancelRow,
};

}  // namespace

// The row counts come from the arrays, so a row can be added without touching these sets. The
// header's extern declarations give these constants external linkage.
const ControlSet dlg_Controls22{kRows22, static_cast<LONG>(std::size(kRows22)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls42{kRows42, static_cast<LONG>(std::size(kRows42)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls43{kRows43, static_cast<LONG>(std::size(kRows43)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls44{kRows44, static_cast<LONG>(std::size(kRows44)), 0, nullptr, nullptr, 0};
