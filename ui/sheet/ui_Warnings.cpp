/*
 * Finds user papers whose stored margins use up the sheet, resets those margins and builds up to
 * two texts that report it and other changed settings. ui_BuildWarningTexts runs the steps in
 * order: the settings check, then ui_FindMarginConflicts, resetMargins and marginLines, and last
 * the paper-size warning. ui_CheckMarginChange applies the same fit test, sideFits, to one value
 * being changed. The finished texts belong to the caller until ui_FreeWarningTexts.
 */
#include "ui_Warnings.h"

#include <cstring>
#include <string>

#include "Loader.h"
#include "LastError.h"
#include "Memory.h"
#include "ui_UiContext.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "reg_PaperMargins.h"
#include "rule_Paper.h"
#include "ui_SettingsCheck.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_PageTypes.h"
#include "ui_Text.h"

namespace {

constexpr WORD kItemOrientation = 7;
constexpr WORD kItemPaper = 8;
constexpr WORD kItemPerUserMargins = 463;
constexpr WORD kUserPaper = 256;
constexpr int kLineChars = 1024;

// Frees its text at the end of the scope, so early returns need no cleanup. It must not be copied,
// since both copies would free the same block.
struct Owned {
    LPWSTR text = nullptr;
    ~Owned() { GlobalFree(text); }
};

// With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
// copying it. That text need not end in a zero, so the returned length sets the size of the
// string. A missing string gives an empty one.
std::u16string loadString(HMODULE resources, UINT id)
{
    LPCWSTR text = nullptr;
    const int n = LoadStringW(resources, id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 && text != nullptr ? std::u16string(text, static_cast<size_t>(n)) : std::u16string();
}

std::u16string decimal(unsigned value)
{
    std::u16string text;
    for (char c : std::to_string(value))
        text += static_cast<char16_t>(c);
    return text;
}

LPWSTR dup(const std::u16string& text)
{
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (copy != nullptr)
        text.copy(copy, text.size());
    return copy;
}

// The user papers of item 8's options, in option order, at most kUiMarginPapers.
int userPapers(DdmContext* context, WORD* ids)
{
    int count = 0;
    // Positions count from 1, and the first one without an option ends the list. The count is
    // tested before each lookup, so ids never needs more than kUiMarginPapers entries.
    for (WORD position = 1; count < kUiMarginPapers; ++position) {
        DddRecord* option = nullptr;
        uint16_t status = 0;
        if (!ddm_GetItemOption(context, kItemPaper, position, &option, &status) || option == nullptr)
            break;
        const DddValue* value = nullptr;
        LPCWSTR text = nullptr;
        WORD type = 0;
        WORD picture = 0;
        if (ddm_GetOptionFields(option, &value, &text, &type, &picture) && value != nullptr && value->data != nullptr) {
            const LONG code = ddm_ValueAsInt(type, value->data);
            if (ddm_IsUserPaperCode(code))
                ids[count++] = static_cast<WORD>(code);
        }
        // Reached for each option obtained, whether or not it was a user paper, so none is left
        // held.
        ddm_ReleaseItemOption(&option);
    }
    return count;
}

// How one paper is named in the margin warning.
std::u16string paperDescription(HMODULE resources, DdmContext* context, BYTE* devmode, BYTE* printerData, WORD paper)
{
    std::u16string name;
    // Paper 256 takes its name from the model's option record, while a custom slot takes its name
    // and size from the settings.
    if (paper == kUserPaper) {
        int kind = 0;
        uint16_t status = 0;
        DddRecord* record = ddm_GetOptionTarget(context, kItemPaper, paper, &kind, &status);
        const DddText* text = record != nullptr ? ddd_GetRecordName(record) : nullptr;
        if (text != nullptr && text->text != nullptr)
            name = text->text;
        // name holds its own copy of the characters, so the record can go now but not earlier.
        ddd_FreeRecord(&record, -1);
    } else {
        // The slot is the common offset into three runs of items, the names, widths and lengths,
        // so one number reaches all the data of a custom paper.
        const WORD slot = ddm_CustomPaperSlotOfCode(paper);
        DdmValueSlot value{};
        WORD type = 0;
        DWORD size = 0;
        if (ddm_GetValue(static_cast<WORD>(kDdmCustomName0 + slot), devmode, printerData, &type, &size, &value) == 0 &&
            value.pointer != nullptr) {
            WCHAR copy[64];
            ddm_CopyText(value.pointer, size, copy, 64);
            name = copy;
        }
        LONG width = 0;
        LONG height = 0;
        ddm_ReadItemNumber(static_cast<WORD>(kDdmCustomWidth0 + slot), devmode, printerData, &width);
        ddm_ReadItemNumber(static_cast<WORD>(kDdmCustomLength0 + slot), devmode, printerData, &height);
        const std::u16string millimetres = loadString(resources, kUiStringMillimetres);
        // Sizes are in tenths of a millimetre and the division drops the fraction: 2100 by 2970 is
        // shown as 210 and 297.
        name += u" (" + decimal(static_cast<unsigned>(width) / 10) + loadString(resources, kUiStringSizeSeparator) +
                decimal(static_cast<unsigned>(height) / 10) + millimetres + u")";
    }
    return name + u" " + loadString(resources, kUiStringCustomSuffix);
}

// The warning's list: one line of string 706 per paper. Empty on failure.
std::u16string marginLines(HMODULE resources, DdmContext* context, BYTE* devmode, BYTE* printerData, const WORD* ids,
                           int count)
{
    Owned value;
    if (!ui_FormatDecimal(&value.text, 1, 0, kUiDecimalRequired, kMarginDefault))
        return {};
    // One margin text serves all lines, because the caller has just reset each listed paper to the
    // same defaults.
    const std::u16string margin = std::u16string(value.text) + u" " + loadString(resources, kUiStringMillimetres);
    std::u16string lines;
    for (int i = 0; i < count; ++i) {
        const std::u16string description = paperDescription(resources, context, devmode, printerData, ids[i]);
        // Declared inside the loop so that each pass frees its own line.
        Owned line;
        if (!ui_LoadFormattedString(resources, &line.text, kLineChars, kUiStringMarginLine, description.c_str(),
                                    margin.c_str()))
            return {};
        lines += line.text;
    }
    return lines;
}

// The papers' stored margins back to the defaults: per user in a fix mode, else in the printer's
// list. false on failure.
bool resetMargins(HANDLE printer, DdmContext* context, int fixMode, const WORD* ids, int count)
{
    LONG defaults[4];
    reg_InitDefaultMargins(defaults);
    if (fixMode != 0) {
        LPWSTR base = nullptr;
        ddd_GetModelStringB(context->primary, 0, &base);
        bool ok = true;
        // Stops at the first paper that cannot be written; papers already written keep the
        // defaults.
        for (int i = 0; i < count && ok; ++i)
            ok = reg_WriteUserPaperMargin(printer, context, base, ids[i], defaults) == kMarginOk;
        GlobalFree(base);
        return ok;
    }
    PaperMarginList* list = reg_LoadPaperMarginArray(printer);
    if (list == nullptr)
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = reg_SetPaperMargin(printer, list, ids[i], defaults) == kMarginOk;
    // The list is saved once, after all papers are set, and not at all when one of them fails. It
    // is freed in both cases.
    ok = ok && reg_SavePaperMarginArray(printer, list) == kMarginOk;
    reg_FreePaperMarginArray(list);
    return ok;
}

// Sides 0 and 2 lie along the width in portrait, along the height in landscape; a side fits
// when it and its opposite side leave some of their dimension.
bool sideFits(const LONG margins[4], LONG width, LONG height, LONG orientation, int side)
{
    // In landscape, a paper of width 2100 and height 2970 gives sides 0 and 2 together 2970, and
    // sides 1 and 3 together 2100. The comparison is strict, so margins that add up to exactly the
    // dimension do not fit.
    const LONG across = orientation == 2 ? height : width;
    const LONG along = orientation == 2 ? width : height;
    return side % 2 == 0 ? margins[0] + margins[2] < across : margins[1] + margins[3] < along;
}

}  // namespace

int ui_FindMarginConflicts(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData, WORD* ids,
                           int* count)
{
    if (context == nullptr || devmode == nullptr || printerData == nullptr || ids == nullptr || count == nullptr)
        return 0;
    *count = 0;
    const RuleSettings settings{context, devmode, printerData};
    LONG perUser = 0;
    LONG orientation = 0;
    if (!ddm_ReadItemNumber(kItemPerUserMargins, devmode, printerData, &perUser) ||
        !ddm_ReadItemNumber(kItemOrientation, devmode, printerData, &orientation))
        return 0;
    // The list and the model string are fetched once for all papers and released after the loop,
    // so the loop must be left by break and not by return.
    PaperMarginList* list = reg_LoadPaperMarginArray(printer);
    if (list == nullptr)
        return 0;
    LPWSTR base = nullptr;
    ddd_GetModelStringB(context->primary, 0, &base);
    WORD papers[kUiMarginPapers];
    const int paperCount = userPapers(context, papers);
    int answer = 1;
    // A conflict sets -1 and the loop goes on, so that all papers that do not fit are collected.
    // An error sets 0 and ends it.
    for (int i = 0; i < paperCount && answer != 0; ++i) {
        LONG width = 0;
        LONG height = 0;
        LONG margins[4];
        if (!rule_GetPaperDimensions(&settings, papers[i], &width, &height) ||
            reg_GetPaperMargin(printer, context, papers[i], margins, base, list, perUser == 1 ? 1 : 0,
                               orientation == 2 ? 2 : 1) != kMarginOk) {
            answer = 0;
            break;
        }
        // Opposite sides share one sum, so testing sides 0 and 1 covers all four.
        if (!sideFits(margins, width, height, orientation, 0) || !sideFits(margins, width, height, orientation, 1)) {
            ids[(*count)++] = papers[i];
            answer = -1;
        }
    }
    GlobalFree(base);
    reg_FreePaperMarginArray(list);
    // Papers found before an error are withdrawn, so a count above 0 goes only with the answer -1.
    if (answer == 0)
        *count = 0;
    return answer;
}

int ui_BuildWarningTexts(HMODULE resources, HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                         DWORD which, int marginCheck, UINT messageId, const RuleUnitOptions* units, HWND window,
                         UiWarningTexts** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (context == nullptr || devmode == nullptr || printerData == nullptr)
        return 0;
    auto* texts = static_cast<UiWarningTexts*>(GlobalAlloc(GPTR, sizeof(UiWarningTexts)));
    if (texts == nullptr)
        return 0;
    // Releases the record with any text already in it. *out was cleared at the start, so the
    // caller sees null after a failure.
    auto fail = [&texts]() {
        ui_FreeWarningTexts(&texts);
        return 0;
    };
    if ((which & kUiWarnConstraints) != 0) {
        LPWSTR text = nullptr;
        if (ui_CheckCurrentSettings(1, resources, printer, context, devmode, printerData, kUiStringConstraintText,
                                    units, &text) == kUiCheckWarning)
            texts->texts[0] = text;
        else
            GlobalFree(text);
    }
    LONG perUser = 0;
    if (!ddm_ReadItemNumber(kItemPerUserMargins, devmode, printerData, &perUser))
        return fail();
    int fixMode = 0;
    bool check = marginCheck != 0;
    if (window != nullptr) {
        const SheetContext* sheet = ui_GetSheetContext(window);
        fixMode = ui_MatchSheetTitle(window, sheet != nullptr ? sheet->printerName : nullptr,
                                     sheet != nullptr ? sheet->sheetMode : 0) != kUiTitleNoMatch
                      ? 1
                      : 0;
    } else {
        // Without a window, item 463 supplies the mode and also decides whether the margin check
        // runs at all.
        fixMode = static_cast<int>(perUser);
        check = check && perUser == 1;
    }
    if (check) {
        WORD ids[kUiMarginPapers];
        int count = 0;
        const int fit = ui_FindMarginConflicts(printer, context, devmode, printerData, ids, &count);
        if (fit == 0)
            return fail();
        if (fit < 0) {
            // ui_FindMarginConflicts hands item 463 to its margin lookup, so storing the mode
            // there keeps later lookups in step with the place that was just reset.
            if (!resetMargins(printer, context, fixMode, ids, count) ||
                ddm_SetItemNumber(kItemPerUserMargins, devmode, printerData, fixMode) != 0)
                return fail();
            const std::u16string lines = marginLines(resources, context, devmode, printerData, ids, count);
            // At least one paper is listed here, so an empty result is treated as a failure and
            // not as nothing to say.
            if (lines.empty())
                return fail();
            LPWSTR text = nullptr;
            // The lines are added to an existing constraint text without the messageId frame. The
            // frame is used when the lines stand alone, with room for their length plus
            // kLineChars.
            if (texts->texts[0] != nullptr)
                text = dup(std::u16string(texts->texts[0]) + lines);
            else if (messageId == kUiNoString)
                text = dup(lines);
            else
                ui_LoadFormattedString(resources, &text, static_cast<int>(lines.size()) + kLineChars, messageId,
                                       lines.c_str());
            if (text == nullptr)
                return fail();
            // The old text has been copied into the new one by now. Had the copy failed, fail()
            // would still have found the old text in the record and freed it.
            GlobalFree(texts->texts[0]);
            texts->texts[0] = text;
        }
    }
    if ((which & kUiWarnPaperSize) != 0) {
        LPWSTR text = nullptr;
        // Goes to slot 0 when that is free and otherwise to slot 1, so slot 1 is not filled while
        // slot 0 is empty.
        if (ui_BuildPaperSizeWarning(resources, printer, context, devmode, printerData, units, &text) ==
            kUiPaperWarningMade)
            texts->texts[texts->texts[0] != nullptr ? 1 : 0] = text;
        else
            GlobalFree(text);
    }
    // Freeing also clears the local pointer, so the caller gets null together with the result 1.
    if (texts->texts[0] == nullptr && texts->texts[1] == nullptr)
        ui_FreeWarningTexts(&texts);
    *out = texts;
    return 1;
}

// The text stays the property of the record and ends with it. Another index than 0 or 1, or a null
// record, gives null.
LPCWSTR ui_GetWarningText(const UiWarningTexts* texts, int index)
{
    return texts != nullptr && (index == 0 || index == 1) ? texts->texts[index] : nullptr;
}

// Accepts null at both levels and clears the caller's pointer, so a repeated call does nothing.
void ui_FreeWarningTexts(UiWarningTexts** texts)
{
    if (texts == nullptr || *texts == nullptr)
        return;
    GlobalFree((*texts)->texts[0]);
    GlobalFree((*texts)->texts[1]);
    GlobalFree(*texts);
    *texts = nullptr;
}

// The answer starts at 0 and changes only once a fit test has run, so a failed size or margin
// lookup reports an error while the list is still freed. margins may be null in mode 1, which
// reads the stored ones instead.
int ui_CheckMarginChange(const MessageContext* message, const LONG margins[4], WORD paper, int side, LONG value,
                         int mode)
{
    if (message == nullptr || message->context == nullptr || message->devmode == nullptr ||
        message->printerData == nullptr || side < 0 || side > 3 || (mode == 0 && margins == nullptr))
        return 0;
    const SheetContext* sheet = ui_GetSheetContext(message->window);
    HANDLE printer = sheet != nullptr ? sheet->printer : nullptr;
    DdmContext* context = message->context;
    LONG perUser = 0;
    LONG orientation = 0;
    if (!ddm_ReadItemNumber(kItemPerUserMargins, message->devmode, message->printerData, &perUser) ||
        !ddm_ReadItemNumber(kItemOrientation, message->devmode, message->printerData, &orientation))
        return 0;
    PaperMarginList* list = reg_LoadPaperMarginArray(printer);
    if (list == nullptr)
        return 0;
    const RuleSettings settings{context, message->devmode, message->printerData};
    LONG width = 0;
    LONG height = 0;
    LONG tested[4] = {0, 0, 0, 0};
    int answer = 0;
    if (rule_GetPaperDimensions(&settings, paper, &width, &height)) {
        if (mode == 0) {
            std::memcpy(tested, margins, sizeof tested);
            // With portrait width 2100, an opposite margin of 100 and a new value of 2000, the sum
            // is 2100, which is not below the width, so the answer is -1.
            tested[side] = value;
            answer = sideFits(tested, width, height, orientation, side) ? 1 : -1;
        } else {
            LPWSTR base = nullptr;
            ddd_GetModelStringB(context->primary, 0, &base);
            if (reg_GetPaperMargin(printer, context, paper, tested, base, list, perUser == 1 ? 1 : 0,
                                   orientation == 2 ? 2 : 1) == kMarginOk) {
                // A new width (side 0) or height (side 1); the sides along it are tested.
                (side == 0 ? width : height) = value;
                // The width limits sides 0 and 2 in portrait but sides 1 and 3 in landscape. For
                // side 0 with orientation 2 this compares true with false, so side 1 is tested.
                const bool widthSide = (side == 0) == (orientation != 2);
                answer = sideFits(tested, width, height, orientation, widthSide ? 0 : 1) ? 1 : -1;
            }
            GlobalFree(base);
        }
    }
    reg_FreePaperMarginArray(list);
    return answer;
}
