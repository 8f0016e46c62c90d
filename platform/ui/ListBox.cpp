/*
 * Implements the list box, both standing alone and as the drop-down list of a combo box.
 * UI_ListBoxProc makes a ListState at WM_NCCREATE, looks it up for each later message and drops it
 * at WM_NCDESTROY; the helpers work on that state and on the window's style. Changes of the
 * entries, the entry height or the window size end in updateBar, which keeps the first shown entry
 * in range. A program's LB_ messages change the selection silently, while keys and clicks go
 * through userSelect, which also notifies the parent. Messages to the parent can destroy the list,
 * so the state may be used after them only once IsWindow has confirmed it.
 */
#include "ListBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ComboBox.h"
#include "ControlDraw.h"
#include "Controls.h"
#include "DeviceContext.h"
#include "Dialog.h"
#include "ScrollBar.h"
#include "WindowTable.h"

namespace {

constexpr int kTextIndent = 2;
constexpr int kDefaultTabStop = 32;  // dialog units: every eight average characters

// An entry of a list with strings starts with data 0 until LB_SETITEMDATA; without strings the
// text stays empty and data holds what was added.
struct Item {
    std::u16string text;
    ULONG_PTR data;
};

struct ListState {
    std::vector<Item> items;
    // -1 while nothing is selected.
    int sel = -1;
    // The entry that keys move from and that wears the focus rectangle. It follows the selection
    // but stays where it is when the selection is cleared, and is 0 in an empty list.
    int caret = 0;
    // The first entry shown; updateBar holds it between 0 and the entry count less the whole rows
    // that fit.
    int top = 0;
    // In pixels. Row counts and hit tests divide by it, so it must stay above zero.
    int itemHeight = 16;
    std::vector<int> tabs;  // quarters of the average character width
    HFONT font = nullptr;
    HWND combo = nullptr;  // the combo box whose drop-down this list is
    // Drop-down only: the button went down on an entry, so its release may choose one.
    bool pressed = false;
    int asked = 0;         // the client height the list was made or sized to
    bool fitting = false;  // the list is sizing itself to whole entries
    UiTypeAhead typeAhead;
};

DWORD styleOf(HWND w)
{
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
}

bool ownerDrawn(HWND w)
{
    return (styleOf(w) & LBS_OWNERDRAWFIXED) != 0;
}

// Owner-drawn lists without LBS_HASSTRINGS keep no text: what is added is the item data.
bool hasStrings(HWND w)
{
    return !ownerDrawn(w) || (styleOf(w) & LBS_HASSTRINGS) != 0;
}

int count(const ListState& s)
{
    return static_cast<int>(s.items.size());
}

// An index of -1 arrives as a huge WPARAM; the cast makes it negative again, and it is refused.
bool valid(const ListState& s, WPARAM index)
{
    return static_cast<int>(index) >= 0 && static_cast<int>(index) < count(s);
}

// Who draws the entries and hears of them: the parent, or the combo box's parent.
struct Owner {
    HWND window;
    UINT type;
    UINT id;
    HWND item;
};

Owner ownerOf(HWND w, const ListState& s)
{
    if (s.combo != nullptr)
        return {GetParent(s.combo), ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(s.combo)), s.combo};
    return {GetParent(w), ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(w)), w};
}

// Focus changes are told even without LBS_NOTIFY, other codes only with it. A drop-down list sends
// nothing from here; its clicks reach the combo box through UI_ComboListClicked.
void notify(HWND w, const ListState& s, WORD code)
{
    if (s.combo == nullptr && (code == LBN_SETFOCUS || code == LBN_KILLFOCUS || (styleOf(w) & LBS_NOTIFY)))
        UI_Notify(w, code);
}

int visibleRows(HWND w, const ListState& s);

// The client less the two-pixel sunken edge a list with WS_EX_CLIENTEDGE draws in it, as an edit
// does.
RECT insideEdge(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    // The maxima keep a tiny client from turning inside out: 3 pixels wide gives left 2 and right
    // 2, an empty area.
    if (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
        r = {r.left + 2, r.top + 2, std::max(r.left + 2, r.right - 2), std::max(r.top + 2, r.bottom - 2)};
    return r;
}

// The entries' area: inside the edge, less the bar while some entries do not fit.
RECT listRect(HWND w, const ListState& s)
{
    RECT r = insideEdge(w);
    if ((styleOf(w) & WS_VSCROLL) && count(s) > visibleRows(w, s))
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    return r;
}

RECT barRect(HWND w)
{
    RECT r = insideEdge(w);
    r.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
    return r;
}

// Counts whole rows, at least one: an area 134 pixels high with entries of 16 gives 8. It measures
// insideEdge and not listRect, because listRect calls this to decide whether the bar is needed;
// the bar takes width only, so the height is the same.
int visibleRows(HWND w, const ListState& s)
{
    const RECT r = insideEdge(w);
    const int rows = (r.bottom - r.top) / s.itemHeight;
    return rows > 0 ? rows : 1;
}

// Pulls top back into range and gives the bar its new figures; needed after anything that alters
// the entry count or the rows that fit. With 20 entries and 8 rows, top ends at 12, while the
// range is 0 to 19 with a page of 8.
void updateBar(HWND w, ListState& s)
{
    const int rows = visibleRows(w, s);
    const int most = count(s) > rows ? count(s) - rows : 0;
    s.top = std::clamp(s.top, 0, most);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, count(s) > 0 ? count(s) - 1 : 0,
                    static_cast<UINT>(rows), s.top, 0};
    SetScrollInfo(w, SB_VERT, &info, FALSE);
}

// In client coordinates, also for entries scrolled out of view, whose rectangle then lies above or
// below the area. With top 5 and height 16, entry 7 starts 32 pixels below the area's top.
RECT itemRect(HWND w, const ListState& s, int index)
{
    const RECT r = listRect(w, s);
    const int y = r.top + (index - s.top) * s.itemHeight;
    return {r.left, y, r.right, y + s.itemHeight};
}

// Tests against whole rows; a row cut off at the bottom does not count as shown.
bool shownNow(HWND w, const ListState& s, int index)
{
    return index >= s.top && index < s.top + visibleRows(w, s) && index < count(s);
}

// Asks the owner to draw one entry. The index must be valid, as it is used unchecked to fetch the
// item data. The structure lives on this stack frame, so the owner can use it only while handling
// the message.
void drawItem(HWND w, const ListState& s, HDC dc, int index, UINT action)
{
    const Owner o = ownerOf(w, s);
    UINT state = 0;
    if (index == s.sel)
        state |= ODS_SELECTED;
    if (index == s.caret && GetFocus() == w)
        state |= ODS_FOCUS;
    if (!IsWindowEnabled(w))
        state |= ODS_DISABLED;
    DRAWITEMSTRUCT d{o.type, o.id, static_cast<UINT>(index), action, state, o.item, dc, itemRect(w, s, index),
                     s.items[static_cast<size_t>(index)].data};
    if (o.window != nullptr)
        SendMessageW(o.window, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

// Text with its tabs moved to the stops (measured only without draw); answers where it ends.
int drawText(const ListState& s, HDC dc, int x, int y, const std::u16string& text, bool draw = true)
{
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // A width for when the metrics give none; a zero would put all stops at x.
    const int average = tm.tmAveCharWidth > 0 ? static_cast<int>(tm.tmAveCharWidth) : 7;
    size_t at = 0;
    int column = 0;  // the next stop to use
    int pen = x;
    for (;;) {
        const size_t tab = text.find(u'\t', at);
        const size_t end = tab == std::u16string::npos ? text.size() : tab;
        if (draw)
            TextOutW(dc, pen, y, text.data() + at, static_cast<int>(end - at));
        pen += UI_TextWidth(dc, std::u16string_view(text).substr(at, end - at));
        if (tab == std::u16string::npos)
            break;
        // The first stop right of the pen; past the last listed one, every interval of it.
        int stop = 0;
        // Without listed stops and with an average width of 6, the stops lie 48, 96 and 144 pixels
        // right of x, so a pen at 50 moves to 96. Listed stops 20 and 60 go on with 100 and 140; a
        // single stop 40 goes on with 80. The column is kept between tabs, so a later tab begins
        // with the next unused stop.
        for (;;) {
            int units;
            if (s.tabs.empty())
                units = kDefaultTabStop * (column + 1);
            else if (column < static_cast<int>(s.tabs.size()))
                units = s.tabs[static_cast<size_t>(column)];
            else
                units = s.tabs.back() + (s.tabs.size() == 1 ? s.tabs.back() : s.tabs.back() - s.tabs[s.tabs.size() - 2]) *
                                            (column - static_cast<int>(s.tabs.size()) + 1);
            ++column;
            stop = x + units * average / 4;
            // A stop at or left of x also ends the search; the pen then stays put and the tab has
            // no width. Without this the single stop 0 would loop for ever.
            if (stop > pen || units <= 0)
                break;
        }
        pen = stop > pen ? stop : pen;
        at = tab + 1;
    }
    return pen;
}

void paint(HWND w, ListState& s)
{
    UiControlPaint paint(w, s.font);
    HDC dc = paint.dc;
    if (dc == nullptr)
        return;
    const RECT client = paint.client;
    const bool enabled = paint.enabled;
    // A drop-down list asks for its colours in the combo box's name.
    const HBRUSH brush = UI_ControlColours(s.combo != nullptr ? s.combo : w, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW,
                                           enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    FillRect(dc, &client, brush);
    if (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
        UI_SunkenField(dc, client);
    const RECT r = listRect(w, s);
    if (r.right < insideEdge(w).right)
        UI_DrawScrollBar(dc, barRect(w), true, UI_Window(w, "ListBox")->bars[SB_VERT], enabled);
    // One row more than fits whole, so the cut-off row at the bottom is painted too; the clip
    // region below keeps it inside the area and off the bar.
    const int last = std::min(count(s), s.top + visibleRows(w, s) + 1);
    // Read after UI_ControlColours and kept, because a selected row changes the text colour and
    // the rows after it need this one back.
    const COLORREF textColour = GetTextColor(dc);
    SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    for (int i = s.top; i < last; ++i) {
        const RECT item = itemRect(w, s, i);
        if (item.top >= r.bottom)
            break;
        // The owner draws the whole entry, selection and focus included, guided by the state flags
        // from drawItem.
        if (ownerDrawn(w)) {
            drawItem(w, s, dc, i, ODA_DRAWENTIRE);
            continue;
        }
        SetBkMode(dc, TRANSPARENT);
        if (i == s.sel) {
            UI_FillSys(dc, item, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, textColour);
        }
        drawText(s, dc, item.left + kTextIndent, item.top, s.items[static_cast<size_t>(i)].text);
        if (i == s.caret && GetFocus() == w)
            DrawFocusRect(dc, &item);
    }
    RestoreDC(dc, -1);
}

// An entry whose look changed: drawn at once by its owner, or painted again with the list.
void redrawItem(HWND w, ListState& s, int index)
{
    if (index < 0 || !shownNow(w, s, index))
        return;
    UiWindow* record = UI_Window(w, "ListBox");
    // With the redraw flag off or the window hidden, an owner-drawn entry is invalidated like any
    // other instead of drawn at once.
    if (ownerDrawn(w) && record->redraw && IsWindowVisible(w)) {
        if (HDC dc = GetDC(w)) {
            drawItem(w, s, dc, index, ODA_SELECT);
            ReleaseDC(w, dc);
        }
        return;
    }
    const RECT r = itemRect(w, s, index);
    InvalidateRect(w, &r, TRUE);
}

// Any value may be asked for: updateBar clamps it, and the list is repainted only if the clamped
// value differs from the old one.
void setTop(HWND w, ListState& s, int top)
{
    const int old = s.top;
    s.top = top;
    updateBar(w, s);
    if (s.top != old)
        InvalidateRect(w, nullptr, TRUE);
}

void showIndex(HWND w, ListState& s, int index)
{
    if (index < 0)
        return;
    // Scrolls as little as possible: an entry above becomes the first row, one below the last
    // whole row. With 8 rows and top 0, entry 10 makes top 3, so 3 to 10 are shown.
    const int rows = visibleRows(w, s);
    if (index < s.top)
        setTop(w, s, index);
    else if (index >= s.top + rows)
        setTop(w, s, index - rows + 1);
}

// Makes index the selection (-1 none); true when it changed.
bool select(HWND w, ListState& s, int index)
{
    // An index past the end clears the selection.
    if (index >= count(s))
        index = -1;
    // The caret moves even when the selection already is this entry; clearing leaves it alone.
    if (index >= 0)
        s.caret = index;
    if (index == s.sel)
        return false;
    const int old = s.sel;
    s.sel = index;
    // Scrolling comes first, so that both redraws compute their rectangles from the new top.
    showIndex(w, s, index);
    redrawItem(w, s, old);
    redrawItem(w, s, index);
    return true;
}

// Upper case for a to z and for the Latin-1 letters E0 to FE, which lie 32 above their capitals:
// E9 becomes C9. F7 is the division sign and has no capital. Other characters compare as they are.
char16_t fold(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    return c;
}

int compareNoCase(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text begins the other, the shorter sorts first.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The first entry after start (wrapping round) whose text begins with, or is, the text.
int find(const ListState& s, int start, std::u16string_view text, bool exact)
{
    const int n = count(s);
    if (n == 0)
        return static_cast<int>(LB_ERR);
    // The entry at start is looked at last: with 5 entries and start 3 the order is 4, 0, 1, 2, 3.
    // A start of -1 or out of range begins at entry 0.
    const int from = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        const std::u16string& t = s.items[static_cast<size_t>(i)].text;
        if (exact ? compareNoCase(t, text) == 0 : t.size() >= text.size() && compareNoCase(std::u16string_view(t).substr(0, text.size()), text) == 0)
            return i;
    }
    return static_cast<int>(LB_ERR);
}

// Adds one entry and answers its index, LB_ERR for an index past the end, or LB_ERRSPACE when the
// list is full or memory runs out. A negative index appends; with sorted, a list with strings
// ignores the index and finds the place itself.
LRESULT insert(HWND w, ListState& s, int index, LPARAM lParam, bool sorted)
{
    if (count(s) >= UI_LIST_CAPACITY)
        return LB_ERRSPACE;
    Item item{};
    if (hasStrings(w))
        item.text = lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
    else
        item.data = static_cast<ULONG_PTR>(lParam);
    if (sorted && hasStrings(w)) {
        // After the entries it equals, before the first that sorts after it.
        const auto after = std::upper_bound(s.items.begin(), s.items.end(), item, [](const Item& a, const Item& b) {
            return compareNoCase(a.text, b.text) < 0;
        });
        index = static_cast<int>(after - s.items.begin());
    }
    if (index < 0)
        index = count(s);
    if (index > count(s))
        return LB_ERR;
    try {
        s.items.insert(s.items.begin() + index, std::move(item));
    } catch (const std::bad_alloc&) {
        // The selection and caret have not been touched yet, so they still fit the entries.
        return LB_ERRSPACE;
    }
    // The selection stays with its entry: with entry 2 selected, an insertion at 1 makes it 3.
    if (s.sel >= index)
        ++s.sel;
    // The count already includes the new entry. The test for more than one keeps the caret at 0
    // when the first entry enters an empty list.
    if (s.caret >= index && count(s) > 1)
        ++s.caret;
    updateBar(w, s);
    InvalidateRect(w, nullptr, TRUE);
    return index;
}

// A user's move to index: selected, shown, and told to the parent or the combo box.
void userSelect(HWND w, ListState& s, int index)
{
    if (index < 0 || index >= count(s))
        return;
    // Choosing the entry that is already selected moves nothing and sends no LBN_SELCHANGE.
    const bool moved = select(w, s, index);
    if (moved)
        notify(w, s, LBN_SELCHANGE);
}

// Where a key moves the selection from an entry; false for keys that do not move it.
bool keyTarget(HWND w, const ListState& s, UINT key, int from, int* to)
{
    // A page is one row less than fits, so one entry stays in view as a landmark: 8 rows move by
    // 7. The result is clamped to the list; in an empty list it is 0, which userSelect refuses.
    const int page = visibleRows(w, s) > 1 ? visibleRows(w, s) - 1 : 1;
    switch (key) {
    case VK_UP:
    case VK_LEFT: *to = from - 1; break;
    case VK_DOWN:
    // With nothing selected, Down takes the starting entry itself, so the first press in a fresh
    // list selects entry 0 and not 1.
    case VK_RIGHT: *to = s.sel < 0 ? from : from + 1; break;
    case VK_HOME: *to = 0; break;
    case VK_END: *to = count(s) - 1; break;
    case VK_PRIOR: *to = from - page; break;
    case VK_NEXT: *to = from + page; break;
    default: return false;
    }
    *to = std::clamp(*to, 0, count(s) > 0 ? count(s) - 1 : 0);
    return true;
}

// Answers an entry even for a point that hits none, and sets outside then. With top 4 and height
// 16, a point 40 pixels below the area's top is in row 2, entry 6. Below the last entry it answers
// the last one; in an empty list it answers 0 with outside set.
int indexAt(HWND w, const ListState& s, POINT p, bool* outside)
{
    const RECT r = listRect(w, s);
    *outside = p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom;
    const int row = p.y >= r.top ? (p.y - r.top) / s.itemHeight : -1;
    const int index = s.top + row;
    if (row < 0 || index >= count(s)) {
        *outside = true;
        return count(s) > 0 ? std::clamp(index, 0, count(s) - 1) : 0;
    }
    return index;
}

// Starts from the font's line height. The owner of an owner-drawn list is offered that height in
// WM_MEASUREITEM, so an owner that leaves the message alone keeps it. A drop-down list does not
// ask.
void measure(HWND w, ListState& s)
{
    s.itemHeight = UI_LineHeight(s.font);
    if (!ownerDrawn(w) || s.combo != nullptr)
        return;
    const Owner o = ownerOf(w, s);
    RECT r;
    GetClientRect(w, &r);
    MEASUREITEMSTRUCT m{o.type, o.id, 0, static_cast<UINT>(r.right - r.left), static_cast<UINT>(s.itemHeight), 0};
    if (o.window != nullptr)
        SendMessageW(o.window, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
    // Zero would break the divisions by the entry height; a height out of range leaves the font's
    // line height in force.
    if (m.itemHeight > 0 && m.itemHeight <= 255)
        s.itemHeight = static_cast<int>(m.itemHeight);
}

// A list without LBS_NOINTEGRALHEIGHT shows whole entries only: its height is the most whole
// entries that fit the height it was given (one at least). The height asked for is kept, so a
// later font or entry height fits from it again.
void fitHeight(HWND w, ListState& s)
{
    if ((styleOf(w) & LBS_NOINTEGRALHEIGHT) || s.combo != nullptr || s.fitting || s.asked <= 0 || s.itemHeight <= 0)
        return;
    // An asked height of 100 with entries of 16 gives 6 rows, 96 pixels.
    const int want = std::max(1, s.asked / s.itemHeight) * s.itemHeight;
    const RECT area = insideEdge(w);
    RECT window;
    GetWindowRect(w, &window);
    if (area.bottom - area.top == want)
        return;
    // SetWindowPos comes back as WM_SIZE. The flag stops that message from fitting again and from
    // recording the fitted height as the asked one: 100 pixels fitted to 96 must still give 5 rows
    // when entries become 20 high, where 96 would give 4.
    s.fitting = true;
    // The window changes by the difference in the inner area, so its frame and edge keep their
    // thickness.
    SetWindowPos(w, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + want - (area.bottom - area.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.fitting = false;
}

void askedHeight(HWND w, ListState& s)
{
    if (s.fitting)
        return;
    const RECT area = insideEdge(w);
    s.asked = area.bottom - area.top;
}

} // namespace

bool PLT_ListEntryExtent(HWND list, int index, int* textRight, int* areaRight)
{
    // On a false answer neither output is written. On true both are client x coordinates, and a
    // textRight beyond areaRight means the entry's text is cut off.
    const auto* s = IsWindow(list) ? UI_ControlState<ListState>(list) : nullptr;
    if (s == nullptr || ownerDrawn(list) || index < 0 || index >= count(*s))
        return false;
    HDC dc = GetDC(list);
    // Measured in the list's own font and through drawText, so tabs count just as they do in
    // painting. The old font goes back before the DC is released.
    HGDIOBJ old = UI_SelectControlFont(dc, s->font);
    const RECT area = listRect(list, *s);
    *textRight = drawText(*s, dc, area.left + kTextIndent, 0, s->items[static_cast<size_t>(index)].text, false);
    *areaRight = area.right;
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return true;
}

LRESULT UI_ListBoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = UI_ControlState<ListState>(w);
    // Messages before WM_NCCREATE or after WM_NCDESTROY find no state and get the default
    // handling.
    if (s == nullptr && message != WM_NCCREATE)
        return DefWindowProcW(w, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        s = UI_MakeControlState<ListState>(w);
        // FALSE here makes the window's creation fail.
        if (s == nullptr)
            return FALSE;
        WCHAR name[16] = {};
        GetClassNameW(w, name, 16);
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The drop-down list is told apart by its class name; its creation parameter is then the
        // combo box's window, which switches the helpers to the combo box.
        if (std::u16string_view(name) == u"ComboLBox" && cs != nullptr)
            s->combo = static_cast<HWND>(cs->lpCreateParams);
        return DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_CREATE:
        // The order matters: fitting needs the entry height and the asked height, and the bar
        // needs the height that results.
        measure(w, *s);
        askedHeight(w, *s);
        fitHeight(w, *s);
        updateBar(w, *s);
        return 0;
    case WM_NCDESTROY:
        UI_DropControlState<ListState>(w);
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_GETDLGCODE:
        // Tells a dialog to leave the arrow keys and characters to the list instead of using them
        // to move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
        return insert(w, *s, -1, lParam, (styleOf(w) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        return insert(w, *s, static_cast<int>(wParam), lParam, false);
    case LB_DELETESTRING: {
        if (!valid(*s, wParam))
            return LB_ERR;
        const int index = static_cast<int>(wParam);
        s->items.erase(s->items.begin() + index);
        // Deleting the selected entry leaves nothing selected; a selection further down moves up
        // with its entry.
        if (s->sel == index)
            s->sel = -1;
        else if (s->sel > index)
            --s->sel;
        // The caret follows its entry too, or steps back when it stood on a deleted last one: of 3
        // entries with caret 2, deleting entry 2 gives 1.
        if (s->caret > index || s->caret >= count(*s))
            s->caret = s->caret > 0 ? s->caret - 1 : 0;
        updateBar(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return count(*s);
    }
    case LB_RESETCONTENT:
        s->items.clear();
        // Font, tab stops and entry height survive a reset.
        s->sel = -1;
        s->caret = s->top = 0;
        updateBar(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case LB_SETCURSEL:
        // Clearing the selection answers LB_ERR although it succeeds, as Windows does.
        if (static_cast<int>(wParam) == -1) {
            select(w, *s, -1);
            return LB_ERR;
        }
        if (!valid(*s, wParam))
            return LB_ERR;
        select(w, *s, static_cast<int>(wParam));
        // select returns early for the entry already selected, so this brings it back into view if
        // it was scrolled away.
        showIndex(w, *s, static_cast<int>(wParam));
        return static_cast<LRESULT>(wParam);
    case LB_GETCURSEL:
        return s->sel;
    case LB_GETSEL:
        return valid(*s, wParam) ? (static_cast<int>(wParam) == s->sel ? 1 : 0) : LB_ERR;
    case LB_GETCARETINDEX:
        return s->caret;
    case LB_GETCOUNT:
        return count(*s);
    case LB_GETTEXT: {
        if (!valid(*s, wParam) || lParam == 0)
            return LB_ERR;
        const Item& item = s->items[wParam];
        if (!hasStrings(w)) {
            *reinterpret_cast<ULONG_PTR*>(lParam) = item.data;
            return sizeof(ULONG_PTR);
        }
        // The caller's buffer must hold the text and its ending zero, one character more than
        // LB_GETTEXTLEN answers.
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        std::copy(item.text.begin(), item.text.end(), out);
        out[item.text.size()] = 0;
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN:
        if (!valid(*s, wParam))
            return LB_ERR;
        return hasStrings(w) ? static_cast<LRESULT>(s->items[wParam].text.size()) : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_SELECTSTRING: {
        if (lParam == 0)
            return LB_ERR;
        const int found = find(*s, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
        if (found >= 0)
            select(w, *s, found);
        return found;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        if (lParam == 0)
            return LB_ERR;
        return find(*s, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), message == LB_FINDSTRINGEXACT);
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted in an empty list. Near the end of a list the clamp in setTop can
        // leave the entry below the first row.
        if (!valid(*s, wParam) && !(wParam == 0 && count(*s) == 0))
            return LB_ERR;
        setTop(w, *s, static_cast<int>(wParam));
        return 0;
    case LB_SETTABSTOPS: {
        const auto* stops = reinterpret_cast<const int*>(lParam);
        if (wParam > 0 && stops == nullptr)
            return FALSE;
        // The stops are copied, so the caller's array may go. A count of 0 empties them and brings
        // back the default stops.
        s->tabs.assign(stops, stops + (stops != nullptr ? wParam : 0));
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case LB_GETITEMRECT:
        if (!valid(*s, wParam) || lParam == 0)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = itemRect(w, *s, static_cast<int>(wParam));
        return TRUE;
    case LB_GETITEMDATA:
        return valid(*s, wParam) ? static_cast<LRESULT>(s->items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(*s, wParam))
            return LB_ERR;
        s->items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_SETITEMHEIGHT:
        // The same range as WM_MEASUREITEM answers; zero must be refused because the height is a
        // divisor.
        if (lParam <= 0 || lParam > 255)
            return LB_ERR;
        s->itemHeight = static_cast<int>(lParam);
        fitHeight(w, *s);
        updateBar(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT:
        return s->itemHeight;
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        const int index = indexAt(w, *s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        // The low word is the entry, the high word 1 when the point hit none.
        return static_cast<LRESULT>(MAKELPARAM(index, outside ? 1 : 0));
    }
    case WM_KEYDOWN: {
        int from = s->caret;
        if ((styleOf(w) & LBS_WANTKEYBOARDINPUT) && s->combo == nullptr) {
            const LRESULT answer = SendMessageW(GetParent(w), WM_VKEYTOITEM, MAKEWPARAM(static_cast<int>(wParam), s->caret),
                                                reinterpret_cast<LPARAM>(w));
            // -2 means the parent has dealt with the key. The parent may also have destroyed the
            // list, and then the state must not be touched.
            if (answer == -2 || !IsWindow(w))
                return 0;
            // The key acts from the entry the parent names; -1 leaves it acting from the caret.
            if (answer >= 0)
                from = static_cast<int>(answer);
        }
        int to = 0;
        if (!keyTarget(w, *s, static_cast<UINT>(wParam), from, &to))
            return DefWindowProcW(w, message, wParam, lParam);
        userSelect(w, *s, to);
        return 0;
    }
    case WM_CHAR: {
        if (!hasStrings(w) || wParam < 0x20)
            return 0;
        bool fromCurrent = false;
        const std::u16string prefix = UI_TypeAhead(s->typeAhead, static_cast<char16_t>(wParam), &fromCurrent);
        // find begins after its start, so one less lets the caret's own entry match: with caret 3
        // and start 2, entry 3 is tried first. Caret 0 gives -1, which begins at 0.
        const int found = find(*s, fromCurrent ? s->caret - 1 : s->caret, prefix, false);
        if (found >= 0)
            userSelect(w, *s, found);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool outside = false;
        const int index = indexAt(w, *s, p, &outside);
        if (s->combo != nullptr) {
            // The open drop-down holds the mouse: a press outside it closes it unchosen.
            RECT client;
            GetClientRect(w, &client);
            if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom) {
                UI_ComboListClicked(s->combo, -1);
                return 0;
            }
            s->pressed = !outside;
            return 0;
        }
        SetFocus(w);
        // The focus change sends messages that may destroy the list.
        if (!IsWindow(w))
            return 0;
        if ((styleOf(w) & WS_VSCROLL) && listRect(w, *s).right <= p.x) {
            const int hit = UI_ScrollBarHit(barRect(w), true, UI_Window(w, "ListBox")->bars[SB_VERT], p);
            // A press carries no thumb position, and as SB_THUMBTRACK its high word 0 would jump
            // to the top. SB_ENDSCROLL is ignored by the WM_VSCROLL case.
            SendMessageW(w, WM_VSCROLL, static_cast<WPARAM>(hit == SB_THUMBTRACK ? SB_ENDSCROLL : hit), 0);
            return 0;
        }
        if (outside)
            return 0;
        userSelect(w, *s, index);
        // The notification of the first step may have destroyed the list, so the window is tested
        // before the state is used.
        if (message == WM_LBUTTONDBLCLK && IsWindow(w))
            notify(w, *s, LBN_DBLCLK);
        return 0;
    }
    case WM_LBUTTONUP:
        // A drop-down list chooses on release, and only if the press was on an entry. The entry
        // under the release counts, even if the press was on another.
        if (s->combo != nullptr && s->pressed) {
            s->pressed = false;
            bool outside = false;
            const int index = indexAt(w, *s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
            if (!outside)
                UI_ComboListClicked(s->combo, index);
        }
        return 0;
    case WM_VSCROLL: {
        const int rows = visibleRows(w, *s);
        int top = s->top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        case SB_PAGEUP: top -= rows; break;
        case SB_PAGEDOWN: top += rows; break;
        case SB_TOP: top = 0; break;
        // Past the end on purpose: setTop clamps it to the last page, as it does the steps above.
        case SB_BOTTOM: top = count(*s); break;
        case SB_THUMBPOSITION:
        // Read as signed, so a negative position ends at 0 instead of far down.
        case SB_THUMBTRACK: top = static_cast<SHORT>(HIWORD(wParam)); break;
        default: return 0;
        }
        setTop(w, *s, top);
        return 0;
    }
    case WM_SETFOCUS:
        // The caret's entry shows the focus rectangle only while the list has the focus, so it is
        // redrawn on both focus changes.
        redrawItem(w, *s, s->caret);
        notify(w, *s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        redrawItem(w, *s, s->caret);
        notify(w, *s, LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SIZE:
        // In the WM_SIZE that fitHeight itself causes, these two calls do nothing, but the bar is
        // still updated.
        askedHeight(w, *s);
        fitHeight(w, *s);
        updateBar(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        // An owner-drawn list keeps the height its owner measured or set.
        if (!ownerDrawn(w))
            s->itemHeight = UI_LineHeight(s->font);
        fitHeight(w, *s);
        updateBar(w, *s);
        // lParam tells whether to repaint at once.
        if (lParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_PAINT:
        paint(w, *s);
        return 0;
    case WM_ERASEBKGND:
        // Nothing to erase: paint fills the whole client itself.
        return 1;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}
