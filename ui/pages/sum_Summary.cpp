/*
 * Builds two texts from the current option values and writes each into an edit box of the page.
 * For the settings text, sum_BuildSettingsSummary decides which lines are on, sum_BuildLine makes
 * each as a separate allocation, and the lines are joined with a layout line. For the finishing
 * text, sum_BuildFinishingSummary reads its numbers in one go and appends piece after piece to the
 * caller's buffer. Pieces pass through Composer, whose overflow mark stays set once raised, so a
 * long run of appends needs one check at its end. Both texts reach their box through setBoxText,
 * and nothing is kept between calls.
 */
#include "sum_Summary.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "DeviceContext.h"
#include "Edit.h"
#include "Gdi.h"
#include "Loader.h"
#include "Memory.h"
#include "Paint.h"
#include "ScrollBar.h"
#include "Window.h"
#include "ddm_Context.h"
#include "ddm_DeviceOptions.h"
#include "ddm_ItemGroup.h"
#include "ddm_Value.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "rule_Paper.h"
#include "ui_InfoText.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr DWORD kFeatureCovers = 0xFFFF0000u + 27;
constexpr WORD kItemPaper = 8;
constexpr WORD kItemTwoSided = 16;
constexpr WORD kItemPagesPerSheet = 295;
constexpr WORD kItemOrientation = 7;
constexpr WORD kItemCollate = 18;
constexpr WORD kItemPaperSource = 265;
constexpr WORD kItemStaple = 320;
constexpr WORD kItemOutputPaper = 327;
constexpr WORD kItemOutputOrientation = 328;
constexpr WORD kItemBanner = 332;
constexpr WORD kItemBannerOption = 333;
constexpr WORD kItemJobType = 334;
constexpr WORD kItemPunch = 341;
constexpr WORD kItemPunchPosition = 445;
constexpr WORD kItemTray = 448;
constexpr WORD kItemTrayFirst = 449;
constexpr WORD kItemTraySecond = 450;
constexpr WORD kItemBooklet = 1329;
constexpr WORD kItemFrontMark = 1340;
constexpr WORD kItemListFirst = 1834;
// buildList reads this many items with consecutive ids from kItemListFirst on, 1834 to 1853.
constexpr int kListItems = 20;
// With this job type a line keeps just its title and paper parts, and the settings summary drops
// its layout, cover and banner lines.
constexpr LONG kJobTypeNoDetails = 5;
// Either of these two staple values, or the punch value kPunchBooklet, adds the booklet line with
// both papers to the finishing summary.
constexpr LONG kStapleBooklet1 = 9;
constexpr LONG kStapleBooklet2 = 10;
constexpr LONG kPunchBooklet = 5;
// The conflict list kind that punchPositionHidden reports as hidden.
constexpr LONG kHiddenState = 6;

constexpr UINT kStringPaperTitle = 5321;
constexpr UINT kStringMark = 5320;
constexpr UINT kStringUncollated = 9432;
constexpr UINT kStringCollated = 9433;
constexpr UINT kStringBooklet = 9434;
constexpr UINT kStringSmaller = 9435;
constexpr UINT kStringPunch = 9446;

constexpr int kTextRoom = 128;   // a title or an item text must stay below this
constexpr int kLineRoom = 1024;  // a whole line
constexpr char16_t kSeparator[] = u", ";
constexpr char16_t kLineBreak[] = u"\r\n";

// The cover lines 2-4 and the banner line: the item that switches the line on and its main item.
struct LineItems {
    WORD title;
    WORD main;
};
// Indexed by line type, so the order matters and entry 0 just fills the place below type 1. Entry
// 1 has no title item because buildTitle takes the title of the paper line from a string resource.
constexpr LineItems kLines[6] = {{0, 0}, {0, kItemPaperSource}, {404, 407}, {405, 408}, {406, 409}, {kItemBanner, kItemBannerOption}};

// A null text counts as empty, so callers may pass on a lookup result without testing it first.
size_t lengthOf(LPCWSTR text)
{
    size_t n = 0;
    while (text != nullptr && text[n] != 0)
        ++n;
    return n;
}

// Text put together in a buffer of fixed room (terminator included); an append that does not fit
// marks it overflowed and adds nothing.
struct Composer {
    LPWSTR chars;
    // Counted in characters, not bytes; used below leaves the terminator out.
    int room;
    int used = 0;
    bool overflow = false;

    void add(LPCWSTR text, size_t count)
    {
        // The terminator needs a place of its own, so a count equal to the free room is refused:
        // with room 128 and used 120, seven characters fit and eight do not. A null text also
        // raises the mark, which lets a missing option text fail the whole summary without a test
        // at the call. Once the mark is set, later appends add nothing, so no text appears with a
        // gap in its middle.
        if (overflow || text == nullptr || count >= static_cast<size_t>(room - used)) {
            overflow = true;
            return;
        }
        std::memcpy(chars + used, text, count * sizeof(WCHAR));
        used += static_cast<int>(count);
        chars[used] = 0;
    }
    void add(LPCWSTR text) { add(text, lengthOf(text)); }
    bool empty() const { return used == 0; }
};

template <int Room>
struct Text : Composer {
    // The base stores the address of this object's own buffer. A copied object would still point
    // into the buffer of its source, which is why copying is deleted.
    Text() : Composer{buffer, Room} {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    WCHAR buffer[Room] = {};
};

bool loadString(UINT id, LPWSTR buffer, int capacity)
{
    // The buffer is emptied first, so a failed load leaves an empty text behind instead of old
    // content. An empty resource string counts as a failure too.
    buffer[0] = 0;
    return LoadStringW(util_GetResourceModule(), id, buffer, capacity) > 0;
}

// Every refresh writes the summary again: a box that already shows the text is not laid out anew.
// The box's scroll bar shows only while its text has more lines than the box has room for: two
// short lines need none. The lines are counted without the bar, which leaves the text the most
// width; a text that does not fit then wraps at the narrower width, with the bar beside it.
void fitScrollBar(HWND box)
{
    if ((GetWindowLongW(box, GWL_STYLE) & ES_MULTILINE) == 0)
        return;
    // The bar takes width from the text, so it has to be off before the lines are counted;
    // otherwise a bar left from the last text would cause extra wraps and could keep itself on.
    ShowScrollBar(box, SB_VERT, FALSE);
    RECT room{};
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    const auto lines = static_cast<LONG>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
    TEXTMETRICW metrics{};
    HDC dc = GetDC(box);
    if (dc == nullptr)
        return;
    // A null answer means the box uses the system font. Nothing is selected then, and the device
    // context is measured with the font it already has.
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0));
    HGDIOBJ before = font != nullptr ? SelectObject(dc, font) : nullptr;
    const bool measured = GetTextMetricsW(dc, &metrics) != 0 && metrics.tmHeight > 0;
    // The box's font has to leave the device context before the context is released.
    if (before != nullptr)
        SelectObject(dc, before);
    ReleaseDC(box, dc);
    // With a line height of 16 and a box 40 high, two lines take 32 and need no bar, while three
    // take 48 and get one. If the font could not be measured, the bar stays hidden.
    if (measured && lines * metrics.tmHeight > room.bottom - room.top)
        ShowScrollBar(box, SB_VERT, TRUE);
}

bool setBoxText(HWND box, LPCWSTR text)
{
    constexpr int kRoom = kLineRoom * 4;
    WCHAR shown[kRoom];
    const int length = GetWindowTextW(box, shown, kRoom);
    // A length of kRoom - 1 may be a text that was cut to fit, so it is not accepted as equal and
    // the box is written again.
    const bool same = length >= 0 && length < kRoom - 1 && static_cast<size_t>(length) == lengthOf(text) &&
                      std::memcmp(shown, text, static_cast<size_t>(length) * sizeof(WCHAR)) == 0;
    if (!same && SetWindowTextW(box, text) == 0)
        return false;
    // Runs for an unchanged text as well, so the bar is fitted to the box as it is now.
    fitScrollBar(box);
    return true;
}

const SheetContext* sheetOf(const MessageContext* context)
{
    return ui_GetSheetContext(context->window);
}

bool readNumber(const MessageContext* context, WORD id, LONG* value)
{
    return ddm_ReadItemNumber(id, context->devmode, context->printerData, value) != 0;
}

LONG numberOr(const MessageContext* context, WORD id, LONG fallback)
{
    // The fallback also covers a read that fails after touching value. Callers pass the number
    // that means nothing to show, so an unreadable item simply adds no text.
    LONG value = fallback;
    return readNumber(context, id, &value) ? value : fallback;
}

// The current option's text of the item, with its bracketed suffix removed in mode (-1 keeps
// it), cut to the room of out.
void optionText(MessageContext* context, WORD id, int mode, Composer* out)
{
    LPCWSTR text = ui_GetInfoCurrentText(context, id);
    if (text == nullptr)
        return;
    // Unlike Composer::add this cuts a long text and leaves the overflow mark alone: with room
    // 128, a name of 200 characters keeps its first 127.
    const size_t n = std::min(lengthOf(text), static_cast<size_t>(out->room - 1));
    std::memcpy(out->chars, text, n * sizeof(WCHAR));
    out->chars[n] = 0;
    if (mode >= 0)
        ui_StripNameSuffix(out->chars, mode, util_GetResourceModule());
    // The text was written straight into the buffer and may have lost its suffix, so the length is
    // counted afresh. Without this, empty() would report no text and a later add would overwrite
    // it.
    out->used = static_cast<int>(lengthOf(out->chars));
}

// Paper names keep their size suffix when the model lists its own device options.
int paperMode(const MessageContext* context)
{
    return ddm_HasDeviceOptions(context->context) ? -1 : 1;
}

// Title, paper, mark, item and list parts of one line.
bool buildTitle(int type, MessageContext* context, Text<kTextRoom>* title)
{
    // The resource string is the whole title here and gets no colon. It is loaded directly into
    // the buffer, so used is set by hand.
    if (type == kSumLinePaper) {
        if (!loadString(kStringPaperTitle, title->chars, kTextRoom))
            return false;
        title->used = static_cast<int>(lengthOf(title->chars));
        return true;
    }
    LPCWSTR name = ui_GetItemDisplayName(context->window, util_GetResourceModule(), context->context, kLines[type].title);
    if (name == nullptr)
        return false;
    title->add(name);
    title->add(u": ");
    return !title->overflow;
}

// Puts the main option's text and up to two detail texts together, as "main(a, b)", or "main(a)"
// when one detail is there. An item without a current text succeeds with an empty part, which
// sum_BuildLine then skips.
bool buildItem(int type, MessageContext* context, Text<kTextRoom>* item)
{
    const WORD main = kLines[type].main;
    LPCWSTR text = ui_GetInfoCurrentText(context, main);
    if (text == nullptr)
        return true;
    item->add(text);
    LONG value = 0;
    WORD first = 0;
    WORD second = 0;
    // If the number cannot be read, both ids stay 0 and the main text stands without brackets.
    if (readNumber(context, main, &value))
        sum_DetailItems(context, value, &first, &second);
    Text<kTextRoom> a;
    Text<kTextRoom> b;
    if (first != 0)
        optionText(context, first, 1, &a);
    if (second != 0)
        optionText(context, second, 2, &b);
    // The details were cut to fit their own buffers, but here they share 128 characters with the
    // main text and brackets. A sum that is too long marks the item as overflowed and fails the
    // line.
    if (!a.empty() || !b.empty()) {
        item->add(u"(");
        item->add(a.chars);
        if (!a.empty() && !b.empty())
            item->add(kSeparator);
        item->add(b.chars);
        item->add(u")");
    }
    return !item->overflow;
}

// The numbers of the list items in order, up to the first 0 after a number, as "(1,3,5)".
void buildList(MessageContext* context, Composer* list)
{
    bool any = false;
    for (int i = 0; i < kListItems; ++i) {
        const LONG n = numberOr(context, static_cast<WORD>(kItemListFirst + i), 0);
        // Zeros before the first number are passed over and the first one after it ends the list:
        // 0, 3, 5, 0, 7 gives "(3,5)".
        if (n == 0) {
            if (any)
                break;
            continue;
        }
        WCHAR digits[16] = {};
        int d = 0;
        // Digits come out lowest first, so 120 is stored as 0, 2, 1 and written from the back. The
        // negation is done on the unsigned value because the lowest LONG has no positive
        // counterpart.
        for (ULONG v = n < 0 ? 0u - static_cast<ULONG>(n) : static_cast<ULONG>(n); d == 0 || v != 0; v /= 10)
            digits[d++] = static_cast<WCHAR>(u'0' + v % 10);
        list->add(any ? u"," : u"(");
        if (n < 0)
            list->add(u"-");
        while (d > 0)
            list->add(&digits[--d], 1);
        any = true;
    }
    // The opening bracket came with the first number, so without a number the list stays empty and
    // adds no part to the line.
    if (any)
        list->add(u")");
}

}  // namespace

// Maps a main value to the items whose texts go into its brackets. Three values have fixed detail
// items; other values are looked up as item groups. A return of 1 with both ids 0 is a success
// that has no details to show.
int sum_DetailItems(MessageContext* context, LONG value, WORD* first, WORD* second)
{
    if (context == nullptr || first == nullptr || second == nullptr)
        return 0;
    *first = 0;
    *second = 0;
    // Value 4 names its detail item without a test. For 7 and 264 the detail is named just when
    // its item reads as something other than the number given as fallback, so an unreadable item
    // counts as no detail.
    switch (value) {
    case 4:
        *first = 388;
        return 1;
    case 7:
        if (numberOr(context, 453, 48) != 48)
            *first = 453;
        return 1;
    case 264:
        if (numberOr(context, 447, 0) != 0)
            *first = 447;
        return 1;
    default:
        break;
    }
    uint16_t ids[kDdmGroupIds] = {};
    // The range test comes before the cast, because narrowing to 16 bits would turn 65541 into 5
    // and find the wrong group.
    if (value < 0 || value > 0xFFFF || !ddm_GetItemGroupIds(static_cast<uint16_t>(value), ids))
        return 0;
    // The group's paper size and media type.
    if (numberOr(context, ids[0], 273) != 273)
        *first = ids[0];
    // As with the first id, the fallback equals the number compared against, so this value and a
    // failed read both leave the id 0.
    if (numberOr(context, ids[2], 28) != 28)
        *second = ids[2];
    return 1;
}

// Makes one line in the order title, paper, mark, item, list, leaving out the empty parts. The
// caller owns the result and releases it with GlobalFree. Null stands for failure, while a line
// without parts is a valid empty text.
LPWSTR sum_BuildLine(int type, MessageContext* context, LONG jobType, int withTitle)
{
    if (context == nullptr || type < kSumLinePaper || type > kSumLineBanner)
        return nullptr;
    Text<kTextRoom> title;
    if (withTitle && !buildTitle(type, context, &title))
        return nullptr;
    Text<kTextRoom> paper;
    if (type == kSumLinePaper)
        optionText(context, kItemPaper, paperMode(context), &paper);
    Text<kTextRoom> mark;
    Text<kTextRoom> item;
    // Twenty numbers of at most eleven characters, nineteen commas and two brackets make 241
    // characters, so a list fits its 256.
    Text<kTextRoom * 2> list;
    if (jobType != kJobTypeNoDetails) {
        const bool marked = (type == 2 && numberOr(context, kItemFrontMark, 0) != 0) ||
                            (type == kSumLineBanner && numberOr(context, kItemBanner, 0) == 1);
        if (marked && !loadString(kStringMark, mark.chars, kTextRoom))
            return nullptr;
        // Without a mark the buffer is still zeroed and this gives 0.
        mark.used = static_cast<int>(lengthOf(mark.chars));
        if (!buildItem(type, context, &item))
            return nullptr;
        if (type == 4)
            buildList(context, &list);
    }
    Text<kLineRoom> line;
    // The title already ends in its own punctuation, so it is added outside the loop and no
    // separator follows it.
    line.add(title.chars);
    bool first = true;
    for (LPCWSTR part : {static_cast<LPCWSTR>(paper.chars), static_cast<LPCWSTR>(mark.chars),
                         static_cast<LPCWSTR>(item.chars), static_cast<LPCWSTR>(list.chars)}) {
        if (part[0] == 0)
            continue;
        if (!first)
            line.add(kSeparator);
        line.add(part);
        first = false;
    }
    if (line.overflow)
        return nullptr;
    // A fixed block's handle is its address, so the same value serves as the text and as the
    // argument of GlobalFree.
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, (static_cast<size_t>(line.used) + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, line.chars, (static_cast<size_t>(line.used) + 1) * sizeof(WCHAR));
    return out;
}

namespace {

// The layout line: two-sided printing and pages per sheet, each as "Name: option" of the items
// the model has; empty when it has neither.
void buildLayoutLine(MessageContext* context, Composer* line)
{
    // The display name is asked for just when the item has a current text, and an item lacking
    // either is skipped together with its separator.
    for (WORD id : {kItemTwoSided, kItemPagesPerSheet}) {
        LPCWSTR value = ui_GetInfoCurrentText(context, id);
        LPCWSTR name = value != nullptr ? ui_GetItemDisplayName(context->window, util_GetResourceModule(),
                                                                context->context, id)
                                        : nullptr;
        if (name == nullptr)
            continue;
        if (!line->empty())
            line->add(kSeparator);
        line->add(name);
        line->add(u": ");
        // An option's text ends at its line break (a note follows it).
        line->add(value, std::min(lengthOf(value), std::u16string_view(value).find(u'\r')));
    }
}

}  // namespace

// Collects the extra lines first, because the paper line needs a title just when others stand
// beside it. The box is written at the very end, so a failure on the way leaves it as it was.
int sum_BuildSettingsSummary(MessageContext* context)
{
    if (context == nullptr)
        return 0;
    HWND box = GetDlgItem(context->window, kSumSettingsBox);
    LONG jobType = 0;
    if (box == nullptr || !readNumber(context, kItemJobType, &jobType))
        return 0;
    const bool covers = ui_TestFeature(sheetOf(context), kFeatureCovers) != 0;
    LPWSTR extra[kSumLineBanner + 1] = {};
    bool failed = false;
    int extras = 0;
    for (int type = 2; type <= kSumLineBanner && !failed; ++type) {
        // Cover lines and the banner line exclude each other: with the cover feature, types 2 to 4
        // show when their title item is 1; without it, the banner line shows when its item is not
        // 0.
        const bool shown = type == kSumLineBanner ? !covers && numberOr(context, kItemBanner, 0) != 0
                                                  : covers && numberOr(context, kLines[type].title, 0) == 1;
        if (!shown)
            continue;
        extra[type] = sum_BuildLine(type, context, jobType, 1);
        // The first line that fails ends the loop. Lines made before it stay in extra and are
        // released below with the rest.
        failed = extra[type] == nullptr;
        extras += failed ? 0 : 1;
    }
    LPWSTR first = failed ? nullptr : sum_BuildLine(kSumLinePaper, context, jobType, extras > 0 ? 1 : 0);
    Text<kLineRoom * 4> text;
    if (first != nullptr) {
        text.add(first);
        Text<kLineRoom> layout;
        if (jobType != kJobTypeNoDetails)
            buildLayoutLine(context, &layout);
        // A layout line that is empty or too long is left out, and the summary goes on without it.
        if (!layout.empty() && !layout.overflow) {
            text.add(kLineBreak);
            text.add(layout.chars);
        }
        for (int type = 2; type <= kSumLineBanner && jobType != kJobTypeNoDetails; ++type) {
            if (extra[type] == nullptr)
                continue;
            text.add(kLineBreak);
            text.add(extra[type]);
        }
    }
    // Releasing comes before the checks so that each way out has freed the lines. GlobalFree
    // accepts null for lines that were not made. After this, first is compared with null but no
    // longer read through.
    GlobalFree(first);
    for (LPWSTR line : extra)
        GlobalFree(line);
    if (first == nullptr || text.overflow)
        return 0;
    return setBoxText(box, text.chars) ? 1 : 0;
}

namespace {

// The finishing items, read at once.
struct Finishing {
    LONG collate, staple, punch, paper, orientation, outputPaper, outputOrientation, tray, booklet;
};

bool readFinishing(const MessageContext* context, Finishing* f)
{
    // The reads stop at the first failure, which ends the finishing summary; a missing number is
    // not taken for 0, since 0 means that the option is off.
    return readNumber(context, kItemCollate, &f->collate) && readNumber(context, kItemStaple, &f->staple) &&
           readNumber(context, kItemPunch, &f->punch) && readNumber(context, kItemPaper, &f->paper) &&
           readNumber(context, kItemOrientation, &f->orientation) &&
           readNumber(context, kItemOutputPaper, &f->outputPaper) &&
           readNumber(context, kItemOutputOrientation, &f->outputOrientation) &&
           readNumber(context, kItemTray, &f->tray) && readNumber(context, kItemBooklet, &f->booklet);
}

void addString(Composer* out, UINT id)
{
    WCHAR text[256];
    // A failed load is recorded as overflow, so the caller sees it in the check it makes at the
    // end anyway.
    if (!loadString(id, text, 256))
        out->overflow = true;
    else
        out->add(text);
}

// The option text with its last comma taken out.
void addWithoutLastComma(Composer* out, LPCWSTR text)
{
    const size_t n = lengthOf(text);
    // Starting at n covers a text without a comma, which is then added whole. Just the comma goes
    // and the space after it stays: "a, b, c" becomes "a, b c".
    size_t comma = n;
    for (size_t i = 0; i < n; ++i)
        if (text[i] == u',')
            comma = i;
    out->add(text, comma);
    if (comma < n)
        out->add(text + comma + 1);
}

// The paper and its orientation: "A4 Portrait", the mark of the smaller paper when asked.
void addPair(MessageContext* context, Composer* out, WORD paper, WORD orientation, bool marked)
{
    Text<kTextRoom> name;
    optionText(context, paper, paperMode(context), &name);
    out->add(name.chars);
    out->add(u" ");
    // An orientation without a current text is null here, which marks out as overflowed and fails
    // the summary.
    out->add(ui_GetInfoCurrentText(context, orientation));
    if (marked)
        addString(out, kStringSmaller);
}

// Runs the rule check for the punch position item and looks at the kind of conflict it reports.
// The return value says whether the check could be made, and the answer itself goes to hidden.
bool punchPositionHidden(MessageContext* context, int* hidden)
{
    const SheetContext* sheet = sheetOf(context);
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    ConflictList* list = rule_NewConflictList();
    if (list == nullptr)
        return false;
    // Both calls return 0 on success. The value is read first because the rule check needs its
    // type, and it is not run if that read fails.
    const bool checked =
        ddm_GetValue(kItemPunchPosition, context->devmode, context->printerData, &type, &size, &value) == 0 &&
        rule_CheckItemChange(0, sheet != nullptr ? sheet->printer : nullptr, context->context, context->devmode,
                             context->printerData, nullptr, kItemPunchPosition, type, nullptr, list, nullptr, 0) == 0;
    *hidden = checked && list->kind == kHiddenState ? 1 : 0;
    // The kind has been read by now, and both outcomes of the check pass through here, so the list
    // is released either way.
    rule_FreeConflictList(list);
    return checked;
}

}  // namespace

// Appends collation, staple, punch, booklet papers and tray to the caller's buffer, in that order.
// A value of 0 leaves out the staple, punch or tray part. Failures on the way set the overflow
// mark, so the steps run on and the result is judged once at the end.
int sum_BuildFinishingSummary(MessageContext* context, LPWSTR buffer, int budget)
{
    if (context == nullptr || buffer == nullptr || budget < static_cast<int>(sizeof(WCHAR)))
        return 0;
    // Emptied before the first read, so a failed read also leaves the caller a valid empty text.
    buffer[0] = 0;
    Finishing f{};
    if (!readFinishing(context, &f))
        return 0;
    // The budget is in bytes: 510 bytes give room for 255 characters, which is 254 and the
    // terminator.
    Composer out{buffer, budget / static_cast<int>(sizeof(WCHAR))};
    addString(&out, f.collate == 0 ? kStringUncollated : kStringCollated);
    if (f.staple != 0) {
        out.add(kSeparator);
        addWithoutLastComma(&out, ui_GetInfoCurrentText(context, kItemStaple));
    }
    if (f.punch != 0) {
        out.add(kSeparator);
        int hidden = 0;
        // A hidden position has a resource string in its place. A check that could not be made
        // fails the summary, since neither text would be known to be right.
        if (!punchPositionHidden(context, &hidden))
            out.overflow = true;
        else if (hidden)
            addString(&out, kStringPunch);
        else
            out.add(ui_GetInfoCurrentText(context, kItemPunchPosition));
        out.add(u" ");
        LPCWSTR punch = ui_GetInfoCurrentText(context, kItemPunch);
        LPCWSTR from = punch;
        // For the booklet punch value just the part from the last opening bracket is kept, so "x
        // (y)" gives "(y)". With no bracket, or with another punch value, from stays at the start
        // and the whole text is added.
        for (LPCWSTR c = punch; f.punch == kPunchBooklet && c != nullptr && *c != 0; ++c)
            if (*c == u'(')
                from = c;
        out.add(from);
    }
    if (f.staple == kStapleBooklet1 || f.staple == kStapleBooklet2 || f.punch == kPunchBooklet) {
        bool outputSmaller = false;
        if (f.booklet != 0) {
            const RuleSettings settings{context->context, context->devmode, context->printerData};
            LONG w1 = 0, h1 = 0, w2 = 0, h2 = 0;
            if (!rule_GetPaperDimensions(&settings, static_cast<WORD>(f.paper), &w1, &h1) ||
                !rule_GetPaperDimensions(&settings, static_cast<WORD>(f.outputPaper), &w2, &h2))
                out.overflow = true;
            // One side is widened before each multiplication, because the product of two LONG
            // sides may not fit in 32 bits. Equal areas count as not smaller.
            outputSmaller = static_cast<LONGLONG>(w2) * h2 < static_cast<LONGLONG>(w1) * h1;
        }
        out.add(kLineBreak);
        addString(&out, kStringBooklet);
        addPair(context, &out, kItemPaper, kItemOrientation, f.booklet != 0 && outputSmaller);
        out.add(kSeparator);
        addPair(context, &out, kItemOutputPaper, kItemOutputOrientation, f.booklet != 0 && !outputSmaller);
    }
    if (f.tray != 0) {
        out.add(kLineBreak);
        out.add(ui_GetInfoCurrentText(context, kItemTray));
        // Tray value 1 takes its detail from the first tray item, 2 to 4 from the second. Other
        // values show the tray text without brackets.
        const WORD detail = f.tray == 1 ? kItemTrayFirst : f.tray >= 2 && f.tray <= 4 ? kItemTraySecond : 0;
        if (detail != 0) {
            out.add(u" (");
            out.add(ui_GetInfoCurrentText(context, detail));
            out.add(u")");
        }
    }
    // Pieces added before the failure are still in the buffer; they are wiped so that the caller
    // does not show half a summary.
    if (out.overflow) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

int sum_ShowFinishingSummary(MessageContext* context)
{
    // The budget is in bytes, so it is divided to size the array and passed on unchanged. If the
    // text cannot be built, the box keeps what it shows.
    WCHAR text[kSumFinishingBudget / sizeof(WCHAR)];
    HWND box = context != nullptr ? GetDlgItem(context->window, kSumFinishingBox) : nullptr;
    return box != nullptr && sum_BuildFinishingSummary(context, text, kSumFinishingBudget) && setBoxText(box, text)
               ? 1
               : 0;
}
