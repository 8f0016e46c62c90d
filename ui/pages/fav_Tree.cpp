/*
 * Fills a tree view with the settings held in a favourite's DEVMODE and marks those that differ
 * from the model's defaults. fav_ShowSettingsTree empties the control, builds a default DEVMODE
 * and printer block to compare with, and starts fav_FillSettingsTree at the root rows. That
 * function walks the static row tables recursively and asks fav_ItemValueText for the text of the
 * value lines; the paper margins, which live in the registry and not in the DEVMODE, get a filler
 * of their own. The differ flags travel the other way, from the lines up through their parents,
 * and decide which branches are expanded. FavTreeValues carries the favourite and the defaults
 * side by side and must stay valid for the whole fill.
 */
#include "fav_Tree.h"

#include <cstring>

#include "Format.h"
#include "Memory.h"
#include "Window.h"
#include "ctl_Edit.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_DeviceOptions.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "reg_Favorites.h"
#include "reg_PaperMargins.h"
#include "stamp_Store.h"
#include "ui_InfoText.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_Units.h"
#include "ui_UiContext.h"
#include "util_Module.h"
#include "util_OsVersion.h"
#include "util_Scramble.h"

namespace {

// Answers of fav_ItemValueText and its helpers. The filler inserts a line for kOk alone, so
// kLeftOut drops the row together with any children it would have chosen.
constexpr LONG kOk = 1;
constexpr LONG kLeftOut = 3;
constexpr DWORD kFeatureRevealPins = 0x40000000;  // feature bit 30
constexpr int kDeviceClassWithExtras = 4;
constexpr UINT kStringNone = 79;
constexpr UINT kStringPrinterDefault = 80;
constexpr WORD kRgbItem = 301;
constexpr WORD kPaperItem = 8;
constexpr WORD kCustomPaperItem = 262;
constexpr WORD kStampNameItem = 297;
constexpr WORD kStampFaceItem = 305;
constexpr WORD kJobStampFaceItem = 358;
constexpr WORD kOrientationItem = 7;
constexpr WORD kCustomMarginsItem = 387;
constexpr LONG kPaperMarginsHeading = 5133;
// The margin lines under a paper: items 1825 to 1828 show sides 3, 2, 0 and 1 of its margins.
constexpr struct {
    // The item supplies the label and the decimals of the line, while side indexes the margins
    // array. The array order fixes the display order, so margins[3] comes first, under the name of
    // item 1825.
    WORD id;
    int side;
} kMarginLines[] = {{1825, 3}, {1826, 2}, {1827, 0}, {1828, 1}};
// Lengths, which lengthText converts to the sheet's unit before they are shown.
constexpr WORD kLengthItems[] = {268, 269, 324, 460, 461};
// Items shown as numbers whatever control kind they report; generic overrides the kind for them.
constexpr WORD kNumberItems[] = {306, 359, 385};
// Parts that case 1834 joins into one list. The array order is the order of the numbers shown and
// is not ascending at its end: 414 comes before 412 and 411, 447 before 413.
constexpr WORD kSequenceItems[] = {1840, 1841, 1842, 1843, 1844, 1845, 1846, 1847, 1848, 1849,
                                   1850, 1851, 1852, 1853, 410,  414,  412,  411,  447,  413};

template <size_t N>
bool among(const WORD (&ids)[N], WORD id)
{
    for (WORD i : ids)
        if (i == id)
            return true;
    return false;
}

// One item as read from a DEVMODE and printer block pair. The type decides which reading of the
// slot is valid: number() converts by type, whereas text() takes the pointer as it is and so needs
// isText() checked first.
struct Value {
    bool ok = false;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    LONG number() const { return ddm_ValueAsInt(type, &slot); }
    LPCWSTR text() const { return static_cast<LPCWSTR>(slot.pointer); }
    bool isText() const { return type == DDM_TYPE_STRING; }
};

// ddm_GetValue answers 0 for success, unlike the neighbouring calls that answer 1. A failed read
// is kept in ok and not reported otherwise, so callers decide whether to drop the line.
Value read(WORD id, BYTE* devmode, BYTE* printerData)
{
    Value v;
    v.ok = ddm_GetValue(id, devmode, printerData, &v.type, &v.size, &v.slot) == 0;
    return v;
}

// Equality behind the "*" marker. Two unreadable values count as the same, and one readable value
// against an unreadable one counts as different, so an item missing on both sides is not marked.
bool same(const Value& a, const Value& b)
{
    if (!a.ok || !b.ok || a.type != b.type)
        return a.ok == b.ok;
    // Texts and fonts are compared by content: their slots hold pointers, and the favourite and
    // the defaults come from separate blocks, so comparing the pointers would say nothing about
    // the values.
    if (a.type == DDM_TYPE_STRING)
        return ddm_CompareText(a.slot.pointer, b.slot.pointer) == 0;
    if (a.type == DDM_TYPE_LOGFONT)
        return std::memcmp(a.slot.pointer, b.slot.pointer, a.size) == 0;
    return a.number() == b.number();
}

Value current(const FavTreeValues* values, WORD id)
{
    return read(id, values->devmode, values->printerData);
}

Value byDefault(const FavTreeValues* values, WORD id)
{
    return read(id, values->defaults, values->defaultPrinterData);
}

bool differs(const FavTreeValues* values, WORD id)
{
    return !same(current(values, id), byDefault(values, id));
}

// The item's name, cut at its first line feed; empty when it cannot be read or begins with "!".
std::u16string itemName(DdmContext* context, WORD id, WORD* kind = nullptr, bool keepLines = false)
{
    // Everything from here to the release works on the record that ddm_GetItemInfo hands out. The
    // record is released on the success path alone; a failed call returns before it.
    WORD controlKind = 0;
    DWORD options = 0;
    LPCWSTR name = nullptr;
    DddRecord* record = nullptr;
    uint16_t status = 0;
    if (ddm_GetItemInfo(context, id, &controlKind, &options, &name, &record, &status) != 1)
        return {};
    // The name is copied into a string of its own before the record is released, so the result
    // doesn't depend on the record's lifetime.
    std::u16string text = name != nullptr ? std::u16string(name) : std::u16string();
    (void)ddm_ReleaseItemInfo(record);
    if (kind != nullptr)
        *kind = controlKind;
    if (!text.empty() && text[0] == u'!')
        return {};
    // Joins the lines instead of cutting at the first one: "Left\nside" becomes "Leftside" here
    // and "Left" otherwise. The feeds have to go because the filler splits its text at them and
    // would insert two tree lines.
    if (keepLines) {
        std::erase(text, u'\n');
        return text;
    }
    const size_t feed = text.find(u'\n');
    return feed == std::u16string::npos ? text : text.substr(0, feed);
}

// Formats value as a decimal text with the given count of digits. The buffer comes back through
// out and is freed here after copying; a failed format gives an empty text.
std::u16string number(LONG value, int digits)
{
    LPWSTR out = nullptr;
    std::u16string text;
    if (ui_FormatDecimal(&out, digits, 1, kUiDecimalRequired, value) == 1 && out != nullptr)
        text = out;
    GlobalFree(out);
    return text;
}

// The option text of the value, up to its last carriage return.
std::u16string optionText(MessageContext* context, WORD id, LONG value)
{
    // The cut is made at the last carriage return, so earlier ones stay in the text: "A\rB\rC"
    // gives "A\rB". A missing option text becomes an empty string and the line is still made.
    LPCWSTR text = ui_GetInfoOptionText(context, id, value);
    std::u16string shown = text != nullptr ? text : u"";
    const size_t last = shown.rfind(u'\r');
    return last == std::u16string::npos ? shown : shown.substr(0, last);
}

// A length in the sheet's unit with the item's decimals.
std::u16string lengthText(MessageContext* context, WORD id, LONG value)
{
    // The conversion rewrites value in place and sets the number of decimals in format, so both
    // must be read after the call. Without a sheet, unit 0 is used.
    SheetContext* sheet = ui_GetSheetContext(context->window);
    NumberFormat format{0, 0};
    WORD flags = 0;
    (void)ctl_ConvertLengthForUnit(id, sheet != nullptr ? sheet->unit : 0, kUiStoredToShown, &value, &format, &flags);
    return number(value, format.fractionDigits);
}

// Lengths depend on the sheet's unit and take their decimals from the conversion. Other numbers
// are converted by item and type and shown whole, except item 385, which gets one decimal.
std::u16string shownNumber(MessageContext* context, WORD id, const Value& v)
{
    if (among(kLengthItems, id))
        return lengthText(context, id, v.number());
    return number(ctl_ConvertItemNumber(kUiStoredToShown, id, v.type, v.number()), id == 385 ? 1 : 0);
}

// The line of a setting: marked when the favourite's value is not the default, labelled by the
// row's string or else the item's name.
int markedLine(const FavTreeValues* values, const FavTreeRow* row, const std::u16string& name,
               const std::u16string& shown, std::u16string* text, int* differ)
{
    *differ = differs(values, row->id) ? 1 : 0;
    // A positive label is a string id and wins over the item's name, which lets a row rename its
    // setting. The marker goes in front of the label, as in "*Label : value".
    const std::u16string label = row->label > 0 ? ui_ResourceText(static_cast<UINT>(row->label)) : name;
    *text = (*differ ? u"*" : u"") + label + u" : " + shown;
    return kOk;
}

// The line of an ordinary item, its value text chosen by the item's control kind. An item without
// a usable name, with an unreadable value or of a kind not handled below is left out.
int generic(MessageContext* context, const FavTreeValues* values, const FavTreeRow* row, std::u16string* text,
            int* differ)
{
    WORD kind = 0;
    const std::u16string name = itemName(context->context, row->id, &kind);
    const Value v = current(values, row->id);
    if (name.empty() || !v.ok)
        return kLeftOut;
    // Must come after itemName, which has just stored the item's real kind in the same variable.
    if (among(kNumberItems, row->id))
        kind = 4;
    std::u16string shown;
    switch (kind) {
    case 1:
    case 2:
        shown = optionText(context, row->id, v.number());
        break;
    // Shows the item's first option text and not one looked up by the value, which still decides
    // the marker in markedLine.
    case 3:
        shown = ui_GetFirstOptionText(context->context, row->id);
        break;
    case 4:
        shown = shownNumber(context, row->id, v);
        break;
    case 6:
        shown = v.isText() && v.text() != nullptr ? v.text() : u"";
        break;
    default:
        return kLeftOut;
    }
    return markedLine(values, row, name, shown, text, differ);
}

// Folds unreadable, non-text and null values into an empty string, so callers can test for "no
// text" with empty() alone.
std::u16string textOf(const FavTreeValues* values, WORD id)
{
    const Value v = current(values, id);
    return v.ok && v.isText() && v.text() != nullptr ? std::u16string(v.text()) : std::u16string();
}

// The model's papers with their texts from the favourite's settings: its custom sizes, not the
// sheet's. Null when the list cannot be built.
DdmOptionList* favouritePapers(SheetContext* sheet, const FavTreeValues* values)
{
    // The sheet's unit options are passed along so that sizes in the paper texts follow its
    // display unit, while the sizes themselves come from values. The caller owns the list and
    // frees it with ddm_FreeOptionList.
    DWORD switches[2] = {0, 0};
    ui_GetUnitOptions(sheet, switches);
    const DdmUnitSetting units{switches[0], switches[1]};
    return ddm_BuildOptionListChecked(sheet->printer, sheet->context, kPaperItem, util_GetResourceModule(), 0, nullptr,
                                      values->devmode, values->printerData, &units);
}

// A paper line: with the printer's device options the option's name of the paper code (item 8
// only); the custom size and the custom slots by their sizes as the favourite holds them (their
// texts are made from the settings); any other paper as every item.
int paperLine(MessageContext* context, const FavTreeValues* values, const FavTreeRow* row, std::u16string* text,
              int* differ)
{
    SheetContext* sheet = ui_GetSheetContext(context->window);
    const std::u16string name = itemName(context->context, row->id);
    const Value v = current(values, row->id);
    if (sheet == nullptr || name.empty() || !v.ok)
        return kLeftOut;
    const LONG code = v.number();
    std::u16string shown;
    bool found = false;
    // The device option's name has first claim. When the lookup fails or gives no text, found
    // stays false and the code goes on to the custom papers and then to generic.
    if (row->id == kPaperItem && ddm_HasDeviceOptions(context->context)) {
        const WORD key = static_cast<WORD>(code);
        LPCWSTR option = nullptr;
        found = ddm_FindDeviceOption(context->context, 1, &key, 3, &option) == kDdmDoOk && option != nullptr;
        if (found)
            shown = option;
    }
    // The entry is found by its paper code, not by its position. The text is copied into shown,
    // since the list that holds it is freed right after the loop.
    if (!found && ddm_IsUserPaperCode(code)) {
        DdmOptionList* papers = favouritePapers(sheet, values);
        for (LONG p = 0; papers != nullptr && p < papers->count && !found; ++p) {
            LPCWSTR option = ddm_GetOptionText(papers, p);
            if (ddm_ValueAsInt(papers->valueType, ddm_GetOptionValue(papers, p)) == code && option != nullptr) {
                shown = option;
                found = true;
            }
        }
        ddm_FreeOptionList(papers);
    }
    if (!found)
        return generic(context, values, row, text, differ);
    return markedLine(values, row, name, shown, text, differ);
}

// The face a stamp's font is marked against: for the overlay's stamp that of the built-in stamp
// the favourite names (the fallback record when it names none), for the job stamp the default
// stamp font's.
std::u16string referenceFace(const FavTreeValues* values, WORD id)
{
    LOGFONTW font{};
    if (id == kJobStampFaceItem)
        return stamp_GetDefaultFont(&font) == 1 ? std::u16string(font.lfFaceName) : std::u16string();
    // Searches the built-in stamps from the last row down to row 1 by name. Row 0 is kept out of
    // the loop because it is the fallback for a name that matches none of them.
    const std::u16string named = textOf(values, kStampNameItem);
    StampRecord record{};
    for (DWORD i = kStampBuiltinCount; i > 0; --i)
        if (stamp_LoadBuiltin(&record, stamp_BuiltinRow(i)) == 1 && named == record.name)
            return record.font.lfFaceName;
    return stamp_LoadBuiltin(&record, stamp_BuiltinRow(0)) == 1 ? std::u16string(record.font.lfFaceName)
                                                                : std::u16string();
}

// The control takes a writable text pointer, hence the local copy. TVI_LAST appends, so the tree
// shows the lines in the order of the calls. Null means the insertion failed.
HTREEITEM insertLine(HWND tree, HTREEITEM parent, const std::u16string& text)
{
    std::u16string copy = text;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = copy.data();
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void expand(HWND tree, HTREEITEM item)
{
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// The favourite's own paper margins (heading 5133) as the last child of parent: every model paper
// with four lines, its margins from the favourite's key or else the defaults. Nothing while item
// 387 holds its default; a paper or the heading is expanded when one of its margins is not the
// default.
void fillPaperMargins(MessageContext* context, HWND tree, const FavTreeValues* values, HTREEITEM parent, LONG slot,
                      const std::u16string& heading, int* differ)
{
    // The checks come before the paper list and the registry key are obtained, so the early return
    // has nothing to release. The defaults are fetched for the favourite's orientation, the same
    // one used later to query the stored margins.
    SheetContext* sheet = ui_GetSheetContext(context->window);
    const Value orientation = current(values, kOrientationItem);
    LONG defaults[4] = {};
    if (sheet == nullptr || !differs(values, kCustomMarginsItem) || !orientation.ok ||
        reg_GetDefaultMarginsOriented(defaults, orientation.number()) != kMarginOk)
        return;
    // The four labels are the same under all papers and are read once, ahead of the loop.
    std::u16string labels[std::size(kMarginLines)];
    for (size_t i = 0; i < std::size(kMarginLines); ++i)
        labels[i] = itemName(context->context, kMarginLines[i].id);
    DdmOptionList* papers = favouritePapers(sheet, values);
    HKEY key = nullptr;
    // The count is asked first, and the key is opened just when the favourite has stored margins.
    // A null key means that the papers below show the defaults and stay unmarked.
    if (reg_ReadFavoriteMarginCount(sheet->printer, sheet->context, static_cast<int>(slot)) == 0 ||
        reg_OpenFavoriteMarginKey(sheet->printer, sheet->context, &key, static_cast<int>(slot)) != 1)
        key = nullptr;
    // The heading is inserted when there is at least one paper. A null top also skips the loop, so
    // no paper ends up without a parent.
    HTREEITEM top = papers != nullptr && papers->count > 0 ? insertLine(tree, parent, heading) : nullptr;
    bool any = false;
    for (LONG p = 0; top != nullptr && p < papers->count; ++p) {
        const LONG code = ddm_ValueAsInt(papers->valueType, ddm_GetOptionValue(papers, p));
        LPCWSTR name = ddm_GetOptionText(papers, p);
        WCHAR valueName[12] = {};
        // The stored margins are named by the paper code in unsigned decimal, so code 256 is
        // looked up as "256". After the cast to WORD five digits are the most possible, which fits
        // the twelve characters.
        wsprintfW(valueName, u"%u", static_cast<unsigned>(static_cast<WORD>(code)));
        LONG margins[4] = {};
        // A paper without a stored value falls back to the defaults, which makes its four
        // comparisons equal and leaves it collapsed.
        if (key == nullptr || reg_QueryMarginValue(key, valueName, orientation.number(), margins) != 1)
            std::memcpy(margins, defaults, sizeof margins);
        HTREEITEM paper = insertLine(tree, top, name != nullptr ? name : u"");
        bool marked = false;
        for (size_t i = 0; paper != nullptr && i < std::size(kMarginLines); ++i) {
            // An item without a name gets no line, and since the comparison is skipped too, its
            // side can't mark the paper.
            if (labels[i].empty())
                continue;
            const int side = kMarginLines[i].side;
            // Compared as stored, before lengthText converts and rounds for display. A small
            // difference can therefore show "*" beside a number that looks like the default.
            const bool off = margins[side] != defaults[side];
            (void)insertLine(tree, paper,
                             (off ? u"*" : u"") + labels[i] + u" : " + lengthText(context, kMarginLines[i].id, margins[side]));
            marked |= off;
        }
        if (marked)
            expand(tree, paper);
        any |= marked;
    }
    // The differ flag goes back to the filler, which passes it on, so the branches above the
    // heading open as well.
    if (any) {
        expand(tree, top);
        *differ = 1;
    }
    if (key != nullptr)
        RegCloseKey(key);
    ddm_FreeOptionList(papers);
}

} // namespace

int fav_ItemValueText(MessageContext* context, const FavTreeValues* values, const FavTreeRow* row,
                      std::u16string* text, int* differ)
{
    if (context == nullptr || values == nullptr || row == nullptr || text == nullptr || differ == nullptr)
        return 0;
    *differ = 0;
    // The text must start empty: the line helper below puts a line feed before whatever follows
    // existing text.
    text->clear();
    SheetContext* sheet = ui_GetSheetContext(context->window);
    const WORD id = row->id;
    // Appends one marked or unmarked line. *differ is set by a marked line and not cleared by a
    // later unmarked one, so one differing part is enough to mark the whole row.
    const auto line = [&](bool marked, const std::u16string& label, const std::u16string& value) {
        if (marked)
            *differ = 1;
        if (!text->empty())
            *text += u'\n';
        *text += (marked ? u"*" : u"") + label + u" : " + value;
    };
    switch (id) {
    // Left out unless the system version query succeeds.
    case 23: {
        DWORD flag = 0;
        if (util_GetOsVersionFlag(&flag) != 1)
            return kLeftOut;
        return generic(context, values, row, text, differ);
    }
    case kRgbItem: {
        const std::u16string name = itemName(context->context, id);
        const Value v = current(values, id), d = byDefault(values, id);
        if (!v.ok || name.empty())
            return kLeftOut;
        // The colour is one number with red in the lowest byte. For 0xFF8000 the loop gives R : 0,
        // G : 128 and B : 255. Each channel is compared by itself, so against a default of
        // 0xFF0000 just the G line is marked.
        const auto value = static_cast<DWORD>(v.number());
        const auto fallback = static_cast<DWORD>(d.ok ? d.number() : 0);
        const char16_t* parts[3] = {u"R", u"G", u"B"};
        for (int i = 0; i < 3; ++i) {
            const DWORD byte = value >> (8 * i) & 0xFF;
            line(byte != (fallback >> (8 * i) & 0xFF), parts[i], number(static_cast<LONG>(byte), 0));
        }
        return kOk;
    }
    case kPaperItem:
    case kCustomPaperItem:
        return paperLine(context, values, row, text, differ);
    // Item 303 has a line while item 1288 is zero.
    case 303:
        if (current(values, 1288).number() != 0)
            return kLeftOut;
        return generic(context, values, row, text, differ);
    case kStampFaceItem:
    case kJobStampFaceItem: {
        const std::u16string name = itemName(context->context, id);
        if (name.empty() || !current(values, id).ok)
            return kLeftOut;
        // The marker compares face names alone, against referenceFace and not against the default
        // DEVMODE, so other differences in the font don't mark the line.
        const std::u16string face = textOf(values, id);
        line(face != referenceFace(values, id), ui_ResourceText(5131), face);
        return kOk;
    }
    case 436:
    case 5130: {
        const std::u16string name = itemName(context->context, id);
        if (name.empty())
            return kLeftOut;
        // The value serves just for its length, one asterisk per character, so "abcd" appears as
        // "****". With the capability bit set, the length is taken from the companion text, item
        // 1858 for 436 and 5159 for 5130, after util_ScrambleText; if that call fails, the line
        // shows no asterisks.
        std::u16string secret = textOf(values, id);
        if (sheet != nullptr && ddd_TestCapabilityBit(ui_GetCapabilityBits(sheet), kFeatureRevealPins)) {
            LPWSTR revealed = nullptr;
            const std::u16string hidden = textOf(values, id == 436 ? 1858 : 5159);
            secret = util_ScrambleText(0, hidden.c_str(), &revealed) == 1 && revealed != nullptr ? revealed : u"";
            GlobalFree(revealed);
        }
        // A PIN is never shown in clear.
        line(differs(values, id), name, std::u16string(secret.size(), u'*'));
        return kOk;
    }
    // Item 1303 supplies the label and the marker and acts as the switch: nonzero shows the text
    // of item 1832, zero the string for none.
    case 1832: {
        const std::u16string label = itemName(context->context, 1303);
        const bool set = current(values, 1303).number() != 0;
        line(differs(values, 1303), label, set ? textOf(values, 1832) : ui_ResourceText(kStringNone));
        return kOk;
    }
    // Three items decide this line. Item 1305 is looked at first and shows the printer default
    // string when nonzero; otherwise item 1304 chooses between the text of 1833 and the string for
    // none. The label is 1304's name and the marker follows 1305.
    case 1833: {
        const std::u16string label = itemName(context->context, 1304);
        const bool all = current(values, 1305).number() != 0;
        const bool set = current(values, 1304).number() != 0;
        line(differs(values, 1305), label,
             all ? ui_ResourceText(kStringPrinterDefault) : set ? textOf(values, 1833) : ui_ResourceText(kStringNone));
        return kOk;
    }
    case 1834: {
        const std::u16string name = itemName(context->context, id);
        if (name.empty())
            return kLeftOut;
        // Zeros ahead of the first number are skipped, and the first zero after one ends the list.
        // Values 0, 3, 5, 0, 7 give "3,5".
        std::u16string joined;
        bool seen = false;
        for (WORD part : kSequenceItems) {
            const LONG value = current(values, part).number();
            if (value == 0 && seen)
                break;
            if (value == 0)
                continue;
            joined += (seen ? u"," : u"") + number(value, 0);
            seen = true;
        }
        line(differs(values, id), name, joined);
        return kOk;
    }
    // Shows the name without a value and leaves *differ at 0, so such a row can open through its
    // children alone.
    case 1854: {
        const std::u16string name = itemName(context->context, id);
        if (name.empty())
            return kLeftOut;
        *text = name;
        return kOk;
    }
    default:
        return generic(context, values, row, text, differ);
    }
}

// Calls itself for the children of a row. *differs is only ever set here, so the caller has to
// start it at 0. Missing arguments or a missing control end the fill early, still with the answer
// 1.
int fav_FillSettingsTree(MessageContext* context, HWND window, const FavTreeValues* values, const FavTreeRow* rows,
                         HTREEITEM parent, LONG treeId, LONG slot, int* differs)
{
    HWND tree = GetDlgItem(window, treeId);
    SheetContext* sheet = ui_GetSheetContext(window);
    if (context == nullptr || values == nullptr || rows == nullptr || tree == nullptr || sheet == nullptr)
        return 1;
    const auto insert = [tree, parent](const std::u16string& text) { return insertLine(tree, parent, text); };
    // The list ends at the label kFavTreeEnd, not at a zero id, because id 0 marks a heading.
    for (const FavTreeRow* row = rows; row->label != kFavTreeEnd; ++row) {
        std::u16string text;
        int differ = 0;
        const FavTreeRow* children = row->children;
        if (row->id == 0) {
            text = ui_ResourceText(static_cast<UINT>(row->label));
            if (text.empty())
                continue;
            // This heading has no row table: fillPaperMargins inserts the heading and its papers
            // itself, so the rest of the loop body is skipped and the flag is passed up here.
            if (row->label == kPaperMarginsHeading) {
                fillPaperMargins(context, tree, values, parent, slot, text, &differ);
                *differs |= differ;
                continue;
            }
            // The stamp heading is left out while item 297 names no stamp. Otherwise item 1857
            // picks the children, 1 with a text and 0 without.
            if (row->label == 5121) {
                if (textOf(values, 297).empty())
                    continue;
                children = fav_TreeChoice(row->choice, textOf(values, 1857).empty() ? 0 : 1);
            } else if (row->choice == FavTreeChoice::PageVariant) {
                children = fav_TreeChoice(row->choice,
                                          ui_GetPageVariant(1, values->devmode, values->printerData, sheet));
                if (children == nullptr)
                    continue;
            } else if (row->choice == FavTreeChoice::ColourClass) {
                // The two scales differ: class 1 from the sheet selects choice value 2, and
                // anything else selects 1.
                children = fav_TreeChoice(row->choice, ui_GetModelColorClass(sheet->context) == 1 ? 2 : 1);
            }
            if (row->label == 9400 && ddd_GetDeviceClass(sheet->context->primary) != kDeviceClassWithExtras)
                continue;
        } else if (row->choice == FavTreeChoice::TriState || (row->children != nullptr)) {
            text = itemName(sheet->context, row->id, nullptr, true);
            if (text.empty())
                continue;
            if (row->choice == FavTreeChoice::TriState) {
                DWORD state = 0;
                (void)ui_GetFeatureTriState(sheet, &state);
                children = fav_TreeChoice(row->choice, static_cast<LONG>(state));
            }
        } else {
            // An ordinary value line. Its children, if it has a choice, are picked by the
            // favourite's own value, so the tree shows the branch that belongs to the stored
            // setting.
            if (fav_ItemValueText(context, values, row, &text, &differ) != kOk)
                continue;
            if (row->choice != FavTreeChoice::None)
                children = fav_TreeChoice(row->choice, current(values, row->id).number());
        }
        // Several lines (item 301) are siblings of one another.
        size_t start = 0;
        HTREEITEM item = nullptr;
        // Inserts one tree item per line of text. Afterwards item is the last one inserted, and
        // any children are attached to that one.
        for (;;) {
            const size_t feed = text.find(u'\n', start);
            item = insert(text.substr(start, feed == std::u16string::npos ? std::u16string::npos : feed - start));
            if (feed == std::u16string::npos || item == nullptr)
                break;
            start = feed + 1;
        }
        if (item == nullptr)
            continue;
        if (children != nullptr) {
            // Kept apart from differ because a branch is expanded for differences below it, not
            // for one on its own line. The result is then merged, so the levels above open too.
            int below = 0;
            (void)fav_FillSettingsTree(context, window, values, children, item, treeId, slot, &below);
            if (below != 0)
                expand(tree, item);
            differ |= below;
        }
        *differs |= differ;
    }
    // A parent whose rows were all left out is taken away again, so no empty heading remains. The
    // root has no item of its own and is exempt.
    if (parent != TVI_ROOT &&
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)) == 0)
        SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(parent));
    // Runs once, in the outermost call after all branches have been expanded, and puts the first
    // item at the top of the view.
    if (parent == TVI_ROOT) {
        const LRESULT first = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        if (first != 0)
            SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, first);
    }
    return 1;
}

int fav_ShowSettingsTree(MessageContext* context, HWND dialog, BYTE* devmode, LONG slot, LONG treeId)
{
    SheetContext* sheet = ui_GetSheetContext(dialog);
    HWND tree = GetDlgItem(dialog, treeId);
    if (context == nullptr || sheet == nullptr || tree == nullptr || devmode == nullptr)
        return 0;
    // Emptied before the defaults are built, so a failure below leaves an empty tree and not the
    // lines of the previous favourite.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    BYTE* defaults = util_AllocDevmode(2);
    auto* defaultPrinterData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    int answer = 0;
    if (defaults != nullptr && defaultPrinterData != nullptr &&
        ddm_BuildDefaults(sheet->context, defaults, defaultPrinterData, sheet->printerName) == 1) {
        // The favourite supplies just the DEVMODE; the printer-wide block is the one of the
        // current context. The struct holds plain pointers, so both default blocks are freed after
        // the fill has returned.
        const FavTreeValues values{devmode, context->printerData, defaults, defaultPrinterData};
        int differs = 0;
        answer = fav_FillSettingsTree(context, dialog, &values, fav_TreeRoot, TVI_ROOT, treeId, slot, &differs);
    }
    GlobalFree(defaults);
    GlobalFree(defaultPrinterData);
    return answer;
}
