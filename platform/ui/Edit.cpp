/*
 * Runs the edit control, one-line and multi-line. UI_EditProc takes the window's messages and
 * works on an EditState kept per window and on the text in the window's record. Typing, erasing
 * and EM_REPLACESEL go through replaceSelection, which keeps the limit and the undo step and ends
 * in changed; caret moves go through setSelection. Both lay out again and invalidate, and paint
 * draws text, selection and caret from the state. Lines are not stored: linesOf breaks the text
 * again whenever they are needed, so all callers must pass it the width of textRect.
 */
#include "Edit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ControlDraw.h"
#include "Controls.h"
#include "DeviceContext.h"
#include "Dialog.h"
#include "ScrollBar.h"
#include "WindowTable.h"

namespace {

constexpr int kDefaultMargin = 1;

// What an edit keeps besides its text. Anchor and caret are indices in UTF-16 units between 0 and
// the text's size; the anchor may lie after the caret, and when they are equal nothing is
// selected.
struct EditState {
    int anchor = 0;  // the selection runs from the anchor to the caret
    int caret = 0;
    int limit = UI_EDIT_DEFAULT_LIMIT;
    // The whole text as it was before the last step, not a difference, so that undo is a plain
    // swap.
    std::u16string undoText;
    int undoCaret = 0;
    bool canUndo = false;
    bool typing = false;  // the last change was typed at the caret: more typing joins its undo step
    WCHAR password = 0;
    int marginLeft = kDefaultMargin;
    int marginRight = kDefaultMargin;
    HFONT font = nullptr;
    bool modified = false;
    int top = 0;    // multi-line: the first line shown
    int first = 0;  // one line: the first character shown
    bool dragging = false;
};

// A line as shown: start is an index into the whole text. The length leaves out the CR LF but
// counts the blank a wrapped line was cut after.
struct Line {
    int start;
    int length;
};

DWORD styleOf(HWND w)
{
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
}

bool multiLine(HWND w)
{
    return (styleOf(w) & ES_MULTILINE) != 0;
}

// Gives the record's own string by reference: writing through it changes the control's text at
// once, without a message, a layout or a repaint.
std::u16string& textOf(HWND w)
{
    return UI_Window(w, "Edit")->text;
}

// A context to measure with, holding the edit's font.
struct Measure {
    explicit Measure(HFONT font) : dc(CreateCompatibleDC(nullptr))
    {
        if (dc != nullptr)
            UI_SelectControlFont(dc, font);
    }
    ~Measure()
    {
        if (dc != nullptr)
            DeleteDC(dc);
    }
    // A copy would delete the same context a second time.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    HDC dc;
};

// What is shown: the text, or as many password characters.
std::u16string shown(const EditState& s, const std::u16string& text)
{
    // One password character for each UTF-16 unit, so an index into the text is the same index
    // into what is shown.
    return s.password != 0 ? std::u16string(text.size(), s.password) : text;
}

// The text's rectangle: the client less the sunken edge, the bar and the margins.
RECT textRect(HWND w, const EditState& s)
{
    RECT r;
    GetClientRect(w, &r);
    if (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (multiLine(w) && (styleOf(w) & WS_VSCROLL))
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    r.left += s.marginLeft;
    r.right -= s.marginRight;
    // A control narrower than its trimmings gets width 0, not a negative one. With the edge, a
    // client 10 wide leaves 2 to 8; a bar of 16 would put the right side at -8, left of the text's
    // start.
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

// The strip at the right inside the sunken edge, as wide as what textRect gives up for it; the two
// must stay in step or text and bar overlap. It does not ask whether the edit has a bar, so
// callers test WS_VSCROLL first.
RECT barRect(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    if (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    r.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
    return r;
}

// The lines of the text: one for a one-line edit; else broken at CR LF and, unless
// ES_AUTOHSCROLL, wrapped at blanks to the width.
std::vector<Line> linesOf(HWND w, HDC dc, const std::u16string& text, int width)
{
    std::vector<Line> lines;
    if (!multiLine(w)) {
        lines.push_back({0, static_cast<int>(text.size())});
        return lines;
    }
    const bool wrap = !(styleOf(w) & ES_AUTOHSCROLL);
    size_t at = 0;
    for (;;) {
        size_t end = text.find(u"\r\n", at);
        if (end == std::u16string::npos)
            end = text.size();
        size_t from = at;
        // Each pass cuts one line off the front until the rest fits. At least one character is
        // taken even at width 0, else the loop would not advance. With one unit a character and
        // width 6, "one two three" becomes {0,4}, {4,4} and {8,5}: "one tw" fits, and the cut goes
        // back to after the blank.
        while (wrap && end > from && UI_TextWidth(dc, std::u16string_view(text).substr(from, end - from)) > width) {
            // The longest run that fits, ended after a blank when there is one.
            size_t fits = from + 1;
            while (fits < end && UI_TextWidth(dc, std::u16string_view(text).substr(from, fits + 1 - from)) <= width)
                ++fits;
            size_t cut = fits;
            // Looks back from the longest run for a blank to end the line after; a word too long
            // for the width has none, and is split at fits.
            for (size_t k = fits; k > from; --k)
                if (text[k - 1] == u' ') {
                    cut = k;
                    break;
                }
            lines.push_back({static_cast<int>(from), static_cast<int>(cut - from)});
            from = cut;
        }
        // Pushed even when empty, so "a" with a CR LF after it gives {0,1} and {3,0}, and an empty
        // text gives one line. Callers index the result without testing for an empty list.
        lines.push_back({static_cast<int>(from), static_cast<int>(end - from)});
        if (end == text.size())
            break;
        at = end + 2;
    }
    return lines;
}

int lineOfChar(const std::vector<Line>& lines, int index)
{
    for (size_t i = lines.size(); i-- > 0;)
        if (index >= lines[i].start)
            return static_cast<int>(i);
    return 0;
}

// Counts whole lines only: 50 pixels at a line height of 16 hold 3. It answers at least 1, so that
// a very low control still has a page to scroll by.
int visibleLines(const RECT& r, int lineHeight)
{
    const int n = (r.bottom - r.top) / lineHeight;
    return n > 0 ? n : 1;
}

// The multi-line edit's vertical range: in lines, the page the lines that fit.
void updateBar(HWND w, EditState& s, int lineCount, int lineHeight)
{
    const RECT r = textRect(w, s);
    const int page = visibleLines(r, lineHeight);
    // The top stops where the last page is full: 10 lines with a page of 4 allow tops 0 to 6.
    const int most = lineCount > page ? lineCount - page : 0;
    s.top = std::clamp(s.top, 0, most);
    // The range ends at the last line's index, not at the count; scrollLines adds the 1 back to
    // learn how many lines there are.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, lineCount - 1, static_cast<UINT>(page), s.top, 0};
    SetScrollInfo(w, SB_VERT, &info, FALSE);
}

// Brings the caret into view and keeps the bar's range; the caller repaints.
void layout(HWND w, EditState& s)
{
    const std::u16string& text = textOf(w);
    Measure m(s.font);
    const RECT r = textRect(w, s);
    const int lineHeight = UI_LineHeight(s.font);
    if (multiLine(w)) {
        const std::vector<Line> lines = linesOf(w, m.dc, text, r.right - r.left);
        const int line = lineOfChar(lines, s.caret);
        const int page = visibleLines(r, lineHeight);
        if (line < s.top)
            s.top = line;
        else if (line >= s.top + page)
            s.top = line - page + 1;
        updateBar(w, s, static_cast<int>(lines.size()), lineHeight);
        return;
    }
    const std::u16string view = shown(s, text);
    // The text may have become shorter since first was set, and substr below needs a start inside
    // it.
    s.first = std::clamp(s.first, 0, static_cast<int>(view.size()));
    if (s.caret < s.first)
        s.first = s.caret;
    // Drops characters at the left until the run up to the caret fits. It stops at the caret at
    // the latest, so a width of 0 ends the loop too.
    while (s.first < s.caret &&
           UI_TextWidth(m.dc, std::u16string_view(view).substr(s.first, s.caret - s.first)) > r.right - r.left)
        ++s.first;
}

// Follows every change of the text made by an edit or an undo. EN_CHANGE goes out last, so that a
// handler which reads the control finds the new caret and scroll position.
void changed(HWND w, EditState& s)
{
    s.modified = true;
    layout(w, s);
    InvalidateRect(w, nullptr, TRUE);
    UI_Notify(w, EN_CHANGE);
}

// Accepts positions outside the text and clamps them. Ending the typing run here means that what
// is typed after a caret move starts an undo step of its own, and the layout scrolls the caret
// into view.
void setSelection(HWND w, EditState& s, int anchor, int caret)
{
    const int n = static_cast<int>(textOf(w).size());
    s.anchor = std::clamp(anchor, 0, n);
    s.caret = std::clamp(caret, 0, n);
    s.typing = false;
    layout(w, s);
    InvalidateRect(w, nullptr, TRUE);
}

// A double click selects the word under it and the blanks after it on its line, as the system's
// edit does, so that what is typed next replaces the word.
void selectWord(HWND w, EditState& s, int at)
{
    const std::u16string& text = textOf(w);
    const int n = static_cast<int>(text.size());
    const auto blank = [&text](int i) { return text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'; };
    int start = std::clamp(at, 0, n);
    int end = start;
    // In "one", two blanks, "two", a click at 1 goes back to 0 and on to 3, then over the blanks
    // to 5. A click at 3 finds the same word, because the character before it is not a blank.
    while (start > 0 && !blank(start - 1))
        --start;
    while (end < n && !blank(end))
        ++end;
    // CR and LF are left out here, though they end a word above: the selection must not join two
    // lines.
    while (end < n && (text[end] == u' ' || text[end] == u'\t'))
        ++end;
    setSelection(w, s, start, end);
}

// Replaces the selection; typed text and EM_REPLACESEL stop at the limit. False when nothing
// changed.
bool replaceSelection(HWND w, EditState& s, std::u16string insert, bool typed, bool limited, bool undoable)
{
    std::u16string& text = textOf(w);
    const int lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
    if (limited) {
        // The selection about to be replaced counts as free room: limit 10, text 9 and 3 selected
        // leave 10 - (9 - 3) = 4, so an insert of 6 is cut to 4. Room is negative when the text is
        // already longer than the limit allows.
        const long long room = static_cast<long long>(s.limit) - (static_cast<long long>(text.size()) - (hi - lo));
        if (room < static_cast<long long>(insert.size())) {
            // The handler may destroy the window, and the state with it, so neither s nor the text
            // may be touched before IsWindow has answered.
            UI_Notify(w, EN_MAXTEXT);
            // What does not fit at all is refused whole: the selection is not lost to it.
            if (!IsWindow(w) || room <= 0)
                return false;
            insert.resize(static_cast<size_t>(room));
        }
    }
    // An empty insert over a selection is a deletion and goes on; with no selection there is
    // nothing to do, and neither an undo step nor EN_CHANGE may come of it.
    if (insert.empty() && lo == hi)
        return false;
    // Typing on at the caret joins the last typed step; every other change is a step of its own.
    const bool joins = typed && lo == hi && s.typing && s.canUndo;
    // A joined character leaves undoText as it was before the first one, so after typing "abc" in
    // one run a single undo takes all three away.
    if (undoable && !joins) {
        s.undoText = text;
        s.undoCaret = s.caret;
        s.canUndo = true;
    }
    text.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), insert);
    s.anchor = s.caret = lo + static_cast<int>(insert.size());
    s.typing = typed;
    changed(w, s);
    return true;
}

// Backspace (back) or Delete: the selection, or the character (a line's CR LF) beside the caret.
void erase(HWND w, EditState& s, bool back)
{
    const std::u16string& text = textOf(w);
    // With no selection the character beside the caret is made the selection, so that one path
    // removes both kinds. At either end of the text from equals to, and nothing is changed or
    // notified.
    if (s.anchor == s.caret) {
        const int n = static_cast<int>(text.size());
        int from = s.caret, to = s.caret;
        // With "ab", CR LF, "cd" and the caret at 4, Backspace moves from to 2: both characters
        // go, and no half of a line break is left.
        if (back && from > 0)
            from -= from >= 2 && text.compare(static_cast<size_t>(from - 2), 2, u"\r\n") == 0 ? 2 : 1;
        if (!back && to < n)
            to += to + 2 <= n && text.compare(static_cast<size_t>(to), 2, u"\r\n") == 0 ? 2 : 1;
        if (from == to)
            return;
        s.anchor = from;
        s.caret = to;
    }
    replaceSelection(w, s, u"", false, false, true);
}

// Filters one typed character by the edit's style before it is inserted. The filters hold for
// typing alone: EM_REPLACESEL and WM_SETTEXT do not pass through here. Backspace comes as a
// character, while Delete is handled in WM_KEYDOWN.
void typeChar(HWND w, EditState& s, WCHAR c)
{
    const DWORD style = styleOf(w);
    if (style & ES_READONLY)
        return;
    if (c == VK_BACK) {
        erase(w, s, true);
        return;
    }
    // Handled before the control characters are dropped, as it is one of them. A one-line edit
    // swallows it.
    if (c == u'\r') {
        if (multiLine(w))
            replaceSelection(w, s, u"\r\n", true, true, true);
        return;
    }
    // Drops the remaining control characters, Tab among them, so a Tab that reaches the edit is
    // not inserted.
    if (c < 0x20)
        return;
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9'))
        return;
    // Changes ASCII letters only, by their fixed distance: a, 97, becomes A, 65. Other letters
    // stay as typed.
    if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z')
        c = static_cast<WCHAR>(c - 32);
    if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z')
        c = static_cast<WCHAR>(c + 32);
    replaceSelection(w, s, std::u16string(1, c), true, true, true);
}

// The character position nearest a client point.
int charAt(HWND w, EditState& s, POINT p)
{
    const std::u16string& text = textOf(w);
    const std::u16string view = shown(s, text);
    Measure m(s.font);
    const RECT r = textRect(w, s);
    const std::vector<Line> lines = linesOf(w, m.dc, text, r.right - r.left);
    int start = s.first, end = static_cast<int>(view.size());
    if (multiLine(w)) {
        // Points above or below the text fall on the first or last line, which a drag outside the
        // window needs. With top 5 and a line height of 16, a point 40 pixels down is on row 5 + 2
        // = 7.
        const int row = std::clamp(s.top + (p.y - r.top) / UI_LineHeight(s.font), 0, static_cast<int>(lines.size()) - 1);
        start = lines[static_cast<size_t>(row)].start;
        end = start + lines[static_cast<size_t>(row)].length;
    }
    for (int i = start; i < end; ++i) {
        const int before = UI_TextWidth(m.dc, std::u16string_view(view).substr(start, i - start));
        const int after = UI_TextWidth(m.dc, std::u16string_view(view).substr(start, i + 1 - start));
        // The boundary is the character's middle: for one from 10 to 18 it is (10 + 18 + 1) / 2 =
        // 14, so x 13 gives the position before it and x 14 goes on to the next.
        if (p.x - r.left < (before + after + 1) / 2)
            return i;
    }
    return end;
}

// The caret's move for a key; false for keys that do not move it.
bool moveFor(HWND w, EditState& s, UINT key, int* to)
{
    const std::u16string& text = textOf(w);
    const int n = static_cast<int>(text.size());
    Measure m(s.font);
    const RECT r = textRect(w, s);
    const std::vector<Line> lines = linesOf(w, m.dc, text, r.right - r.left);
    const int line = lineOfChar(lines, s.caret);
    const Line& here = lines[static_cast<size_t>(line)];
    switch (key) {
    // Left at 0 gives -1 and Right at the end gives n + 1; the clamp after the switch brings both
    // back. A CR LF is stepped over as one, so the caret does not stop inside it.
    case VK_LEFT:
        *to = s.caret - (s.caret >= 2 && text.compare(static_cast<size_t>(s.caret - 2), 2, u"\r\n") == 0 ? 2 : 1);
        break;
    case VK_RIGHT:
        *to = s.caret + (s.caret + 2 <= n && text.compare(static_cast<size_t>(s.caret), 2, u"\r\n") == 0 ? 2 : 1);
        break;
    case VK_HOME:
        *to = multiLine(w) ? here.start : 0;
        break;
    case VK_END:
        *to = multiLine(w) ? here.start + here.length : n;
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!multiLine(w))
            return false;
        const int next = line + (key == VK_UP ? -1 : 1);
        // On the first or last line the key still counts as handled: the caret stays, and without
        // Shift a selection is dropped.
        if (next < 0 || next >= static_cast<int>(lines.size())) {
            *to = s.caret;
            break;
        }
        // Keeps the column in characters, not in pixels: from column 7 to a line of length 3 the
        // caret lands at that line's end. The old column is not remembered for the next key.
        const Line& target = lines[static_cast<size_t>(next)];
        *to = target.start + std::min(s.caret - here.start, target.length);
        break;
    }
    default:
        return false;
    }
    *to = std::clamp(*to, 0, n);
    return true;
}

// Moves the view and leaves the caret where it is, perhaps out of sight, until the next layout
// brings it back. The cases may set a top outside the range, since updateBar clamps it.
void scrollLines(HWND w, EditState& s, WORD code, int thumb)
{
    UiWindow* record = UI_Window(w, "Edit");
    const UiScrollBar& bar = record->bars[SB_VERT];
    const int page = bar.page > 0 ? static_cast<int>(bar.page) : 1;
    int top = s.top;
    switch (code) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    // With 10 lines and a page of 4 this asks for 9, and the clamp makes it 6.
    case SB_BOTTOM: top = bar.max; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = thumb; break;
    default: return;
    }
    s.top = top;
    // The count comes from the range the last updateBar set, which saves breaking the text again;
    // anything that changes the lines must therefore run layout first.
    updateBar(w, s, bar.max + 1, UI_LineHeight(s.font));
    InvalidateRect(w, nullptr, TRUE);
}

void paint(HWND w, EditState& s)
{
    UiControlPaint paint(w, s.font);
    HDC dc = paint.dc;
    if (dc == nullptr)
        return;
    const RECT client = paint.client;
    const DWORD style = styleOf(w);
    const bool enabled = paint.enabled;
    const bool plain = enabled && !(style & ES_READONLY);
    // A disabled or read-only edit asks for its colours as a static control does and gets the
    // button face behind its text.
    const HBRUSH brush = UI_ControlColours(w, dc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                           plain ? COLOR_WINDOW : COLOR_BTNFACE, enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    FillRect(dc, &client, brush);
    if (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
        UI_SunkenField(dc, client);
    if (multiLine(w) && (style & WS_VSCROLL))
        UI_DrawScrollBar(dc, barRect(w), true, UI_Window(w, "Edit")->bars[SB_VERT], enabled);
    const std::u16string& text = textOf(w);
    const std::u16string view = shown(s, text);
    const RECT r = textRect(w, s);
    const std::vector<Line> lines = linesOf(w, dc, text, r.right - r.left);
    const int lineHeight = UI_LineHeight(s.font);
    const bool focused = GetFocus() == w;
    const int lo = std::min(s.anchor, s.caret), hi = std::max(s.anchor, s.caret);
    // Kept because drawing a selection changes the context's colour; each line starts again from
    // this one.
    const COLORREF textColour = GetTextColor(dc);
    SaveDC(dc);
    // Keeps a partly visible last line and a long one-line text off the margins, the edge and the
    // bar. RestoreDC takes the clip away again.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SetBkMode(dc, TRANSPARENT);
    const int firstLine = multiLine(w) ? s.top : 0;
    for (int i = firstLine; i < static_cast<int>(lines.size()); ++i) {
        const int y = r.top + (i - firstLine) * lineHeight;
        if (y >= r.bottom)
            break;
        const int start = multiLine(w) ? lines[static_cast<size_t>(i)].start : s.first;
        const int end = lines[static_cast<size_t>(i)].start + lines[static_cast<size_t>(i)].length;
        auto xOf = [&](int index) {
            return r.left + UI_TextWidth(dc, std::u16string_view(view).substr(start, index - start));
        };
        SetTextColor(dc, textColour);
        TextOutW(dc, r.left, y, view.data() + start, end - start);
        // The part of the selection on this line: 3 to 12 against a line from 5 to 9 gives 5 to 9.
        // It is drawn over the plain text, and an empty overlap draws nothing.
        const int from = std::max(lo, start), to = std::min(hi, end);
        if ((focused || (style & ES_NOHIDESEL)) && from < to) {
            const RECT mark{xOf(from), y, xOf(to), y + lineHeight};
            UI_FillSys(dc, mark, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOutW(dc, mark.left, y, view.data() + from, to - from);
        }
        // At a wrap the caret's index is both the end of one line and the start of the next;
        // asking lineOfChar draws it once, on the later line. The caret is part of the painting,
        // so whatever moves it must invalidate.
        if (focused && s.caret >= start && s.caret <= end && lineOfChar(lines, s.caret) == i) {
            const int x = xOf(s.caret);
            UI_FillSys(dc, {x, y, x + 1, y + lineHeight}, COLOR_WINDOWTEXT);
        }
    }
    RestoreDC(dc, -1);
}

int lineCount(HWND w, EditState& s)
{
    Measure m(s.font);
    const RECT r = textRect(w, s);
    return static_cast<int>(linesOf(w, m.dc, textOf(w), r.right - r.left).size());
}

// Breaks the whole text on each call. The result holds indices, so it is out of date once the
// text, font, size or style changes.
std::vector<Line> currentLines(HWND w, EditState& s)
{
    Measure m(s.font);
    const RECT r = textRect(w, s);
    return linesOf(w, m.dc, textOf(w), r.right - r.left);
}

} // namespace

LRESULT UI_EditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = UI_ControlState<EditState>(w);
    // Messages before WM_NCCREATE, such as WM_GETMINMAXINFO, or after WM_NCDESTROY find no state
    // and get the default handling.
    if (s == nullptr && message != WM_NCCREATE)
        return DefWindowProcW(w, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        s = UI_MakeControlState<EditState>(w);
        // Without state the edit cannot work; FALSE here makes the window's creation fail.
        if (s == nullptr)
            return FALSE;
        if (styleOf(w) & ES_PASSWORD)
            s->password = u'*';
        return DefWindowProcW(w, message, wParam, lParam);
    }
    case WM_CREATE:
        layout(w, *s);
        return 0;
    case WM_NCDESTROY:
        UI_DropControlState<EditState>(w);
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Claims only the Return key, and only when asked about that very message, so that it
        // breaks a line instead of pushing the default button; Tab and Esc stay with the dialog.
        // The message pointer may be null when the question is a general one.
        if (multiLine(w) && (styleOf(w) & ES_WANTRETURN) && msg != nullptr && msg->message == WM_KEYDOWN &&
            msg->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        DefWindowProcW(w, message, wParam, lParam);
        // The old positions may lie past the end of the new text, so they are reset before layout
        // uses them. The undo step belongs to the old text and is dropped.
        s->anchor = s->caret = 0;
        s->top = s->first = 0;
        s->canUndo = s->typing = false;
        s->modified = false;
        layout(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        UI_Notify(w, EN_CHANGE);
        return TRUE;
    }
    case WM_CHAR:
        typeChar(w, *s, static_cast<WCHAR>(wParam));
        return 0;
    case WM_KEYDOWN: {
        if (wParam == VK_DELETE) {
            if (!(styleOf(w) & ES_READONLY))
                erase(w, *s, false);
            return 0;
        }
        int to = 0;
        if (!moveFor(w, *s, static_cast<UINT>(wParam), &to))
            return DefWindowProcW(w, message, wParam, lParam);
        // GetKeyState sets the high bit of its SHORT for a key held down, which makes the value
        // negative.
        const bool extend = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
        // Without Shift, Left and Right first drop a selection at its own end.
        if (!extend && s->anchor != s->caret && (wParam == VK_LEFT || wParam == VK_RIGHT))
            to = wParam == VK_LEFT ? std::min(s->anchor, s->caret) : std::max(s->anchor, s->caret);
        // With Shift the anchor stays and only the caret moves, so the selection grows or shrinks;
        // without it both go to the same place.
        setSelection(w, *s, extend ? s->anchor : to, to);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(w);
        // A refusal the focus change brought up (its box, the focus taken back) ends the press:
        // no selection is dragged and no capture outlives it.
        if (!IsWindow(w) || GetFocus() != w)
            return 0;
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (multiLine(w) && (styleOf(w) & WS_VSCROLL)) {
            const int hit = UI_ScrollBarHit(barRect(w), true, UI_Window(w, "Edit")->bars[SB_VERT], p);
            // A press on the bar ends here whatever part it hit, so it does not move the caret or
            // start a selection.
            if (hit >= 0) {
                if (hit != SB_THUMBTRACK)
                    scrollLines(w, *s, static_cast<WORD>(hit), 0);
                return 0;
            }
        }
        const int at = charAt(w, *s, p);
        if (message == WM_LBUTTONDBLCLK) {
            selectWord(w, *s, at);
            return 0;
        }
        setSelection(w, *s, (wParam & MK_SHIFT) ? s->anchor : at, at);
        s->dragging = true;
        // With the capture, the moves and the release reach the edit even outside its window, so
        // the drag goes on and is ended properly.
        SetCapture(w);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging) {
            const int at = charAt(w, *s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            // Repaints only when the caret reaches another character; setSelection then scrolls
            // after it.
            if (at != s->caret)
                setSelection(w, *s, s->anchor, at);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging) {
            s->dragging = false;
            if (GetCapture() == w)
                ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL:
        if (multiLine(w))
            scrollLines(w, *s, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(w, nullptr, TRUE);
        UI_Notify(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // What is typed after the focus comes back is an undo step of its own.
        s->typing = false;
        InvalidateRect(w, nullptr, TRUE);
        UI_Notify(w, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SIZE:
        layout(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        // The handle is only kept for use: nothing here deletes the font. Layout follows, because
        // line breaks and line height depend on it.
        s->font = reinterpret_cast<HFONT>(wParam);
        layout(w, *s);
        if (lParam)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case EM_GETSEL: {
        const DWORD lo = static_cast<DWORD>(std::min(s->anchor, s->caret)), hi = static_cast<DWORD>(std::max(s->anchor, s->caret));
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = lo;
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = hi;
        // Positions above 65535 do not fit the packed answer, which is then -1; the two pointers
        // still receive the full values.
        return lo > 0xFFFF || hi > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELPARAM(static_cast<int>(lo), static_cast<int>(hi)));
    }
    case EM_SETSEL: {
        const int n = static_cast<int>(textOf(w).size());
        const int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        // A start of -1 drops the selection at the caret. A negative end means the end of the
        // text, so 0 and -1 select everything and leave the caret last.
        if (start == -1)
            setSelection(w, *s, s->caret, s->caret);
        else
            setSelection(w, *s, start < 0 ? n : start, end < 0 ? n : end);
        return 0;
    }
    case EM_REPLACESEL:
        // ES_READONLY is tested where keys come in, not in replaceSelection, so a program can
        // still change a read-only edit this way.
        if (lParam != 0)
            replaceSelection(w, *s, std::u16string(reinterpret_cast<LPCWSTR>(lParam)), false, true, wParam != 0);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. A lower limit does not shorten text already there; it
        // only refuses further input.
        s->limit = wParam == 0 || wParam > static_cast<WPARAM>(UI_EDIT_MAX_LIMIT) ? UI_EDIT_MAX_LIMIT : static_cast<int>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return s->limit;
    case EM_CANUNDO:
        return s->canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
        if (!s->canUndo)
            return FALSE;
        // A second undo takes the first back, as the system's edits do.
        std::u16string& text = textOf(w);
        // The texts change places, and so do the carets below, while canUndo stays set; that is
        // what lets the next undo go forward again.
        std::swap(text, s->undoText);
        const int caret = s->undoCaret;
        s->undoCaret = s->caret;
        s->anchor = s->caret = std::clamp(caret, 0, static_cast<int>(text.size()));
        s->typing = false;
        changed(w, *s);
        return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
        s->canUndo = s->typing = false;
        s->undoText.clear();
        return 0;
    case EM_GETMODIFY:
        return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s->modified = wParam != 0;
        return 0;
    case EM_SETPASSWORDCHAR: {
        s->password = static_cast<WCHAR>(wParam);
        const DWORD style = styleOf(w);
        // Keeps the style bit in step with the character; what is shown goes by the character
        // alone.
        SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(wParam != 0 ? style | ES_PASSWORD : style & ~ES_PASSWORD));
        layout(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return s->password;
    case EM_SETREADONLY: {
        const DWORD style = styleOf(w);
        SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(wParam != 0 ? style | ES_READONLY : style & ~ES_READONLY));
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETMARGINS: {
        const int left = LOWORD(static_cast<uintptr_t>(lParam)), right = HIWORD(static_cast<uintptr_t>(lParam));
        // The whole-message form resets both margins. Otherwise the bits in wParam choose the
        // sides, and EC_USEFONTINFO as one side's width resets just that side.
        if (wParam == EC_USEFONTINFO) {
            s->marginLeft = s->marginRight = kDefaultMargin;
        } else {
            if (wParam & EC_LEFTMARGIN)
                s->marginLeft = left == EC_USEFONTINFO ? kDefaultMargin : left;
            if (wParam & EC_RIGHTMARGIN)
                s->marginRight = right == EC_USEFONTINFO ? kDefaultMargin : right;
        }
        layout(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case EM_GETMARGINS:
        return static_cast<LRESULT>(MAKELPARAM(s->marginLeft, s->marginRight));
    case EM_GETRECT: {
        if (lParam != 0)
            *reinterpret_cast<RECT*>(lParam) = textRect(w, *s);
        return 0;
    }
    case EM_GETLINECOUNT:
        return lineCount(w, *s);
    case EM_GETFIRSTVISIBLELINE:
        return multiLine(w) ? s->top : s->first;
    case EM_LINEFROMCHAR: {
        const int index = static_cast<int>(wParam) < 0 ? std::min(s->anchor, s->caret) : static_cast<int>(wParam);
        return lineOfChar(currentLines(w, *s), index);
    }
    case EM_LINEINDEX: {
        const std::vector<Line> lines = currentLines(w, *s);
        // A negative number asks for the caret's line; one past the last line is answered with -1.
        const int line = static_cast<int>(wParam) < 0 ? lineOfChar(lines, s->caret) : static_cast<int>(wParam);
        return line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)].start : -1;
    }
    case EM_LINELENGTH: {
        const std::vector<Line> lines = currentLines(w, *s);
        // This is a character index, not a line number: the answer is the length of the line that
        // holds it. A negative one means the caret's line.
        const int index = static_cast<int>(wParam);
        if (index > static_cast<int>(textOf(w).size()))
            return 0;
        return lines[static_cast<size_t>(lineOfChar(lines, index < 0 ? s->caret : index))].length;
    }
    case EM_GETLINE: {
        const std::vector<Line> lines = currentLines(w, *s);
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (out == nullptr || wParam >= lines.size())
            return 0;
        const Line& line = lines[wParam];
        // The caller puts the buffer's capacity in its first WORD, which must be read before the
        // copy overwrites it. No terminator is written, so the caller has to go by the returned
        // count.
        const int n = std::min<int>(line.length, *reinterpret_cast<const WORD*>(out));
        std::copy_n(textOf(w).data() + line.start, n, out);
        return n;
    }
    case EM_SCROLL:
        if (!multiLine(w))
            return FALSE;
        scrollLines(w, *s, static_cast<WORD>(wParam), 0);
        return TRUE;
    case EM_LINESCROLL:
        if (!multiLine(w))
            return FALSE;
        // Turns the relative move into an absolute top, which scrollLines then clamps to the
        // range.
        scrollLines(w, *s, SB_THUMBPOSITION, s->top + static_cast<int>(lParam));
        return TRUE;
    case EM_SCROLLCARET:
        layout(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    case EM_CHARFROMPOS: {
        const int at = charAt(w, *s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The character index is in the low word and its line in the high word.
        return static_cast<LRESULT>(MAKELPARAM(at, lineOfChar(currentLines(w, *s), at)));
    }
    case WM_PAINT:
        paint(w, *s);
        return 0;
    // Claims the erasing as done, because paint fills the whole client itself; erasing first would
    // only add flicker.
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}
