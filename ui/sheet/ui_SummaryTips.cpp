/*
 * Keeps the tool tips that sum up the current print settings next to a control of the page.
 * ui_CreateSummaryToolTips allocates the record of entries, stores it in the sheet and registers
 * one tool per entry. ui_UpdateSummaryToolTips, which needs both record and tip window to exist,
 * reads the layout state, rebuilds the texts and lays each tool over its cell.
 * ui_FreeSummaryRecord ends the record's life.
 */
#include "ui_SummaryTips.h"

#include <string>

#include "Loader.h"
#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "pic_Layout.h"
#include "ui_InfoText.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_ToolTip.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr UINT kStringNameValue = 5314;
constexpr UINT kStringJoin = 5315;
constexpr UINT kStringStampShown = 5316;
constexpr UINT kStringWatermark = 481;
constexpr UINT kStringStamp = 5122;
constexpr WORD kItemWatermarkText = 297;
constexpr DWORD kFeatureFinishingList = 27;


// The entries as they are built: false once a part of the current entry failed.
class EntryBuilder {
public:
    explicit EntryBuilder(MessageContext* context) : context_(context) {}

    // Has to open every entry: it drops the text and the failure of the one before, so a part that
    // was not found hides its own entry and not the following ones.
    void begin() { text_.clear(), ok_ = true; }
    // The item's name, the separator and the text of its option of that value.
    void item(WORD id, LONG value)
    {
        // The name is a copy owned here and freed below on both paths; GlobalFree accepts the null
        // of a failed copy. The option text is only borrowed.
        LPWSTR name = ui_CopyItemName(context_->context, id);
        const LPCWSTR option = optionText(id, value);
        if (name == nullptr || option == nullptr)
            ok_ = false;
        else
            part(name + ui_ResourceText(kStringNameValue) + std::u16string(option).substr(0, crAt(option)));
        GlobalFree(name);
    }
    void part(const std::u16string& text)
    {
        // The separator goes in front of the second and later parts, so an entry neither starts
        // nor ends with one.
        if (!text_.empty())
            text_ += ui_ResourceText(kStringJoin);
        text_ += text;
    }
    // Into the entry: shown when it holds a text and every part was found; the text is cut at
    // its slot.
    void end(SummaryEntry* entry) const
    {
        // One missing part hides the whole entry; an incomplete summary is not shown.
        const bool shown = ok_ && !text_.empty();
        const std::u16string kept = shown ? text_.substr(0, kSummaryTextChars - 1) : std::u16string();
        entry->shown = shown ? 1 : 0;
        // The terminator is copied along, which is why the text was cut to one character less than
        // its slot. A hidden entry gets an empty string.
        std::char_traits<char16_t>::copy(entry->text, kept.c_str(), kept.size() + 1);
    }

private:
    // Without a carriage return this is npos, and substr then keeps the whole text.
    static size_t crAt(LPCWSTR text) { return std::u16string_view(text).find(u'\r'); }
    LPCWSTR optionText(WORD id, LONG value) const { return ui_GetInfoOptionText(context_, id, value); }

    MessageContext* context_;
    std::u16string text_;
    bool ok_ = true;
};

// Tells whether item 437 is worth a mention. Value 2 counts in portrait (orientation 1), value 1
// in any other orientation, and 3 in both; with orientation 1, 2 gives true and 1 gives false.
bool sideFlag(const LayoutPreviewState& s)
{
    const bool portrait = s.orientation == 1;
    return (s.side437 == 2 && portrait) || (s.side437 == 1 && !portrait) || s.side437 == 3;
}

// Empty when the value cannot be read or has no text, which makes the caller leave the watermark
// part out.
std::u16string watermarkText(MessageContext* context)
{
    DdmValueSlot slot{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(kItemWatermarkText, context->devmode, context->printerData, &type, &size, &slot) != 0 ||
        slot.pointer == nullptr)
        return {};
    return static_cast<LPCWSTR>(slot.pointer);
}

void buildEntries(MessageContext* context, SheetContext* sheet, const LayoutPreviewState& s, SummaryRecord* record)
{
    // others[]: 332, 458, 339, 1330, 448, 449, 450, 404, 1340, 405, 406
    const LONG i332 = s.others[0], i458 = s.others[1], i339 = s.others[2], i1330 = s.others[3];
    // Items 449, 450 and 1340, at indexes 5, 6 and 8, are not used in the summary.
    const LONG i448 = s.others[4], i404 = s.others[7], i405 = s.others[9], i406 = s.others[10];
    EntryBuilder b(context);

    b.begin();
    b.item(7, s.orientation);
    if (sideFlag(s))
        b.item(437, s.side437);
    b.end(&record->entries[0]);

    b.begin();
    // When the check answers 1, item 18 is left out; the entry then has no text and end() marks it
    // hidden.
    if (context->context == nullptr || ddm_CheckDeviceClass2(context->context->primary, context->devmode) != 1)
        b.item(18, s.item18);
    b.end(&record->entries[1]);

    b.begin();
    if (s.item1313 != 0)
        b.item(1313, s.item1313);
    // With the capability bit set, items 404, 405 and 406 are listed separately, each only when it
    // is 1: values 1, 0, 1 give two parts. Without it, item 332 stands for them and is listed when
    // not 0.
    if (ddd_TestCapabilityBit(ui_GetCapabilityBits(sheet), ddd_CapabilityBit(kFeatureFinishingList))) {
        for (const auto& [id, value] : {std::pair<WORD, LONG>{404, i404}, {405, i405}, {406, i406}})
            if (value == 1)
                b.item(id, value);
    } else if (i332 != 0) {
        b.item(332, i332);
    }
    if (i458 == 1)
        b.item(458, i458);
    b.end(&record->entries[2]);

    b.begin();
    // The watermark is free text and not an option of a list, so its part is put together here in
    // the name, separator, value form that item() produces.
    const std::u16string watermark = watermarkText(context);
    if (!watermark.empty())
        b.part(ui_ResourceText(kStringWatermark) + ui_ResourceText(kStringNameValue) + watermark);
    if (s.first1296 != 0)
        b.part(ui_ResourceText(kStringStamp) + ui_ResourceText(kStringNameValue) + ui_ResourceText(kStringStampShown));
    if (i339 == 1)
        b.item(339, i339);
    b.end(&record->entries[3]);

    b.begin();
    // Only these values are mentioned; with any other, the item leaves no trace in the entry.
    if (s.item320 == 9 || s.item320 == 10)
        b.item(320, s.item320);
    if (s.item341 == 5)
        b.item(341, s.item341);
    if (i1330 != 0)
        b.item(1330, i1330);
    b.end(&record->entries[4]);

    b.begin();
    if (i448 != 0)
        b.item(448, i448);
    b.end(&record->entries[5]);
}

}  // namespace

// Entries fill a column from top to bottom before the next one starts: entry 0 is at the top of
// the first column, entry kSummaryRows at the top of the second.
RECT ui_SummaryCell(int entry, LONG left, LONG top)
{
    const LONG x = left + (entry / kSummaryRows) * kSummaryColumnStep + kSummaryColumnIndent;
    const LONG y = top + (entry % kSummaryRows) * kSummaryCell;
    return RECT{x, y, x + kSummaryCell, y + kSummaryCell};
}

int ui_CreateSummaryToolTips(MessageContext* context)
{
    SheetContext* sheet = context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
    if (sheet == nullptr)
        return 0;
    SummaryRecord* record = ui_GetSummaryRecord(sheet);
    if (record == nullptr) {
        // GPTR zeroes the memory, so every entry starts hidden and with an empty text until the
        // first update.
        record = static_cast<SummaryRecord*>(GlobalAlloc(GPTR, sizeof(SummaryRecord)));
        if (record == nullptr)
            return 0;
        // The sheet owns the record from here on. If a later step fails, the record stays there,
        // and the next call takes it up again instead of allocating another.
        ui_SetSummaryRecord(sheet, record);
    }
    HWND tip = ui_GetToolTipWindow(sheet, context->kind);
    if (tip == nullptr) {
        tip = ui_CreateToolTipWindow(context->window, kSummaryTextChars);
        if (tip == nullptr)
            return 0;
        ui_SetToolTipWindow(sheet, context->kind, tip);
    }
    // The update addresses the tools by these same ids, so both loops must number them alike.
    for (int i = 0; i < kSummaryEntries; ++i)
        if (ui_AddToolTip(context->window, tip, kSummaryFirstTool + i, 0, record->entries[i].text) == 0)
            return 0;
    return 1;
}

int ui_UpdateSummaryToolTips(MessageContext* context, LONG anchorId)
{
    SheetContext* sheet = context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
    SummaryRecord* record = ui_GetSummaryRecord(sheet);
    HWND tip = ui_GetToolTipWindow(sheet, context != nullptr ? context->kind : 0);
    HWND anchor = context != nullptr ? GetDlgItem(context->window, anchorId) : nullptr;
    LayoutPreviewState state{};
    if (record == nullptr || tip == nullptr || anchor == nullptr || !pic_ReadLayoutState(context->window, &state))
        return 0;
    buildEntries(context, sheet, state, record);
    RECT placed{};
    GetWindowRect(anchor, &placed);
    // GetWindowRect answers in screen coordinates, but tool rectangles are relative to the client
    // area of the page.
    POINT corner{placed.left, placed.top};
    ScreenToClient(context->window, &corner);
    for (int i = 0; i < kSummaryEntries; ++i) {
        // A hidden entry gets an empty rectangle, which the mouse cannot hit, so its tool can stay
        // registered.
        const RECT cell = record->entries[i].shown != 0 ? ui_SummaryCell(i, corner.x, corner.y) : RECT{};
        ui_SetToolRect(context->window, tip, kSummaryFirstTool + i, 0, &cell);
        ui_UpdateToolTipText(context->window, tip, kSummaryFirstTool + i, 0, record->entries[i].text);
    }
    return 1;
}

void ui_FreeSummaryRecord(SheetContext* sheet)
{
    GlobalFree(ui_GetSummaryRecord(sheet));
    // Clearing the pointer keeps a later update from using the freed record.
    ui_SetSummaryRecord(sheet, nullptr);
}
