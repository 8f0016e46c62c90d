// The tree view: items under items, each a text and a value, a branch shown open or closed.
// The rows a user sees are the items whose ancestors are all open, from the first visible row
// down; TVS_HASLINES draws the lines between them, TVS_HASBUTTONS the +/- box of every item that
// has children, which a click opens or closes. The keys move the selection over the rows and open
// and close branches. The window tree lists the visible rows under the control's line ("-" open,
// "+" closed, "*" selected).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CommonControls.h"
#include "CommonControlDraw.h"
#include "Path.h"
#include "View.h"

// An HTREEITEM is the address of one of these. Each item owns its children through unique_ptr, so
// its address holds while the vector around it grows or shifts, and handles stay good until the
// item is deleted. parent is a plain back pointer and is null only for the root.
struct PltTreeItem {
    PltTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<PltTreeItem>> children;
    std::u16string text;
    LPARAM param = 0;
    UINT state = 0;
};

namespace {

constexpr int kRowHeight = 16;
constexpr int kIndent = 19;

// root is never shown as a row; its children are the top level. selected and top point into the
// tree without owning anything, so they have to be cleared before their item is destroyed, which
// forget does.
struct TreeState {
    PltTreeItem root;
    HTREEITEM selected = nullptr;
    HTREEITEM top = nullptr;  // the first visible row; null the first row
};

DWORD styleOf(HWND w)
{
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
}

// Looks through the whole subtree below under, which itself does not count. It compares addresses
// and never reads through item, so a handle whose item is gone can be passed in.
bool contains(const PltTreeItem& under, const PltTreeItem* item)
{
    for (const auto& c : under.children)
        if (c.get() == item || contains(*c, item))
            return true;
    return false;
}

// A handle this tree made and still holds; TVI_ROOT and null are the root.
PltTreeItem* itemOf(TreeState& s, HTREEITEM h, bool rootAllowed)
{
    // rootAllowed is set where the root can serve as a parent, in insert and for TVGN_CHILD.
    // Elsewhere the root gives null, so callers may rely on item->parent being there.
    if (h == nullptr || h == TVI_ROOT)
        return rootAllowed ? &s.root : nullptr;
    return contains(s.root, h) ? h : nullptr;
}

bool expanded(const PltTreeItem& item)
{
    return (item.state & TVIS_EXPANDED) != 0;
}

// Walks depth first and appends to out, giving each item ahead of its open children. An open A
// holding B, followed by C, gives (A, 0), (B, 1), (C, 0). Whether from itself is open is not
// checked, which lets the root serve as a start.
void visibleRows(const PltTreeItem& from, int depth, std::vector<std::pair<PltTreeItem*, int>>* out)
{
    for (const auto& c : from.children) {
        out->emplace_back(c.get(), depth);
        if (expanded(*c))
            visibleRows(*c, depth + 1, out);
    }
}

// The rows from the first visible one down.
std::vector<std::pair<PltTreeItem*, int>> shownRows(TreeState& s)
{
    std::vector<std::pair<PltTreeItem*, int>> rows;
    visibleRows(s.root, 0, &rows);
    auto first = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == s.top; });
    // When top is null or not among the visible rows nothing is cut and the list starts at the
    // first item. Paint and click both take this list, so row n is drawn and hit at n *
    // kRowHeight.
    if (first != rows.end())
        rows.erase(rows.begin(), first);
    return rows;
}

// TVS_LINESATROOT gives the top level a column of its own for lines and boxes: depth 2 is indented
// 38 pixels without it and 57 with it.
int indentOf(HWND w, int depth)
{
    return (depth + ((styleOf(w) & TVS_LINESATROOT) ? 1 : 0)) * kIndent;
}

// The item must have a parent, so the root may not be passed. The list's size comes back when the
// item is not found.
size_t indexIn(const PltTreeItem& item)
{
    const auto& list = item.parent->children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &item)
            return i;
    return list.size();
}

HTREEITEM insert(TreeState& s, const TVINSERTSTRUCTW* in)
{
    if (in == nullptr)
        return nullptr;
    PltTreeItem* parent = itemOf(s, in->hParent, true);
    if (parent == nullptr)
        return nullptr;
    auto item = std::make_unique<PltTreeItem>();
    item->parent = parent;
    const TVITEMW& from = in->item;
    if ((from.mask & TVIF_TEXT) && from.pszText != nullptr)
        item->text = from.pszText;
    if (from.mask & TVIF_PARAM)
        item->param = from.lParam;
    // Only the state bits named in stateMask are taken; the rest start at zero.
    if (from.mask & TVIF_STATE)
        item->state = from.state & from.stateMask;
    auto& list = parent->children;
    size_t at = list.size();
    if (in->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (in->hInsertAfter == TVI_SORT) {
        at = 0;
        // Equal texts are passed over, so a second "b" lands after the first. The order is that of
        // the UTF-16 units, which puts "Zoo" before "apple", and it relies on the siblings being
        // sorted already.
        while (at < list.size() && list[at]->text <= item->text)
            ++at;
    } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter != nullptr) {
        PltTreeItem* after = itemOf(s, in->hInsertAfter, false);
        // An item under another parent, or an unknown handle, leaves the new item at the end.
        if (after != nullptr && after->parent == parent)
            at = indexIn(*after) + 1;
    }
    // The address is taken first because the move into the list empties item.
    PltTreeItem* made = item.get();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return made;
}

// Clears the selection and the first visible row when they are the item about to go or lie
// anywhere below it. It has to run before the erase, as it walks the item's children.
void forget(TreeState& s, const PltTreeItem* gone)
{
    if (s.selected != nullptr && (s.selected == gone || contains(*gone, s.selected)))
        s.selected = nullptr;
    if (s.top != nullptr && (s.top == gone || contains(*gone, s.top)))
        s.top = nullptr;
}

BOOL remove(TreeState& s, HTREEITEM h)
{
    // Null and TVI_ROOT both mean the whole tree here, and the call succeeds even when the tree is
    // empty.
    if (h == nullptr || h == TVI_ROOT) {
        s.root.children.clear();
        s.selected = s.top = nullptr;
        return TRUE;
    }
    PltTreeItem* item = itemOf(s, h, false);
    if (item == nullptr)
        return FALSE;
    forget(s, item);
    auto& list = item->parent->children;
    // Erasing the owning pointer destroys the item and everything under it, so item must not be
    // used after this.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(indexIn(*item)));
    return TRUE;
}

HTREEITEM next(TreeState& s, UINT relation, HTREEITEM h)
{
    PltTreeItem* item = itemOf(s, h, relation == TVGN_CHILD);
    // These three relations do not depend on h, so they are answered before an unknown handle is
    // turned away.
    switch (relation) {
    case TVGN_ROOT:
        return s.root.children.empty() ? nullptr : s.root.children.front().get();
    case TVGN_CARET:
        return s.selected;
    case TVGN_FIRSTVISIBLE: {
        const auto rows = shownRows(s);
        return rows.empty() ? nullptr : rows.front().first;
    }
    default:
        break;
    }
    if (item == nullptr)
        return nullptr;
    switch (relation) {
    case TVGN_CHILD:
        return item->children.empty() ? nullptr : item->children.front().get();
    case TVGN_PARENT:
        // The root has no handle of its own for callers, so a top-level item reports no parent.
        return item->parent == &s.root ? nullptr : item->parent;
    case TVGN_NEXT: {
        const size_t i = indexIn(*item);
        return i + 1 < item->parent->children.size() ? item->parent->children[i + 1].get() : nullptr;
    }
    case TVGN_PREVIOUS: {
        const size_t i = indexIn(*item);
        return i > 0 ? item->parent->children[i - 1].get() : nullptr;
    }
    case TVGN_NEXTVISIBLE: {
        std::vector<std::pair<PltTreeItem*, int>> rows;
        // The full list is used instead of shownRows so that items scrolled off above the first
        // row still find their neighbour. An item inside a closed branch is not in the list and
        // gives null.
        visibleRows(s.root, 0, &rows);
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            if (rows[i].first == item)
                return rows[i + 1].first;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

BOOL expand(HWND w, TreeState& s, UINT action, HTREEITEM h)
{
    PltTreeItem* item = itemOf(s, h, false);
    if (item == nullptr)
        return FALSE;
    const UINT before = item->state;
    // The action sits in the low two bits; flags above them are ignored.
    switch (action & 3) {
    case TVE_EXPAND: item->state |= TVIS_EXPANDED; break;
    case TVE_COLLAPSE: item->state &= ~TVIS_EXPANDED; break;
    case TVE_TOGGLE: item->state ^= TVIS_EXPANDED; break;
    default: return FALSE;
    }
    // A closed branch takes the first visible row or the selection to itself when they were inside.
    if (!expanded(*item)) {
        if (s.top != nullptr && contains(*item, s.top))
            s.top = item;
        if (s.selected != nullptr && contains(*item, s.selected))
            s.selected = item;
    }
    // Asking for the state an item already has succeeds but draws nothing anew.
    if (before != item->state)
        InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

BOOL getItem(TreeState& s, TVITEMW* out)
{
    if (out == nullptr)
        return FALSE;
    PltTreeItem* item = itemOf(s, out->hItem, false);
    if (item == nullptr)
        return FALSE;
    if ((out->mask & TVIF_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
        // One unit is held back for the terminating zero: "Folder" into a buffer of 4 gives "Fol".
        const size_t n = std::min(item->text.size(), static_cast<size_t>(out->cchTextMax - 1));
        item->text.copy(out->pszText, n);
        out->pszText[n] = 0;
    }
    if (out->mask & TVIF_PARAM)
        out->lParam = item->param;
    // An open item reports TVIS_EXPANDED even when the caller's stateMask leaves it out.
    if (out->mask & TVIF_STATE)
        out->state = item->state & (out->stateMask | TVIS_EXPANDED | TVIS_SELECTED);
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = item->children.empty() ? 0 : 1;
    return TRUE;
}

BOOL setItem(HWND w, TreeState& s, const TVITEMW* in)
{
    PltTreeItem* item = in != nullptr ? itemOf(s, in->hItem, false) : nullptr;
    if (item == nullptr)
        return FALSE;
    if ((in->mask & TVIF_TEXT) && in->pszText != nullptr)
        item->text = in->pszText;
    if (in->mask & TVIF_PARAM)
        item->param = in->lParam;
    // Bits outside stateMask keep their value: state 0110 with mask 0011 and new bits 0001 becomes
    // 0101.
    if (in->mask & TVIF_STATE)
        item->state = (item->state & ~in->stateMask) | (in->state & in->stateMask);
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

// Counts every item below from, closed branches included, but not from itself. Called on the root
// it gives the number of items in the tree.
size_t countAll(const PltTreeItem& from)
{
    size_t n = from.children.size();
    for (const auto& c : from.children)
        n += countAll(*c);
    return n;
}

void paint(HWND w, TreeState& s)
{
    UiCommonPaint p(w);
    if (p.dc == nullptr)
        return;
    const DWORD style = styleOf(w);
    UI_FillSys(p.dc, p.r, COLOR_WINDOW);
    SetTextColor(p.dc, GetSysColor(IsWindowEnabled(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    int y = 0;
    for (const auto& [item, depth] : shownRows(s)) {
        if (y >= p.r.bottom)
            break;
        const int x = indentOf(w, depth);
        const int mid = y + kRowHeight / 2;
        if (style & TVS_HASLINES) {
            // The short line runs from the middle of the indent column to the label. At depth 1
            // with TVS_LINESATROOT x is 38, so it goes from 29 to 38. Without a column at the
            // root, x is 0 for the top level and the line would fall left of the client.
            if (depth > 0 || (style & TVS_LINESATROOT))
                UI_FillSys(p.dc, {x - kIndent / 2, mid, x, mid + 1}, COLOR_BTNSHADOW);
            // The upright goes through the row's full height when another sibling follows and
            // stops at the middle for the last one, which forms the corner.
            if (depth > 0 || (style & TVS_LINESATROOT))
                UI_FillSys(p.dc, {x - kIndent / 2, y, x - kIndent / 2 + 1, indexIn(*item) + 1 < item->parent->children.size() ? y + kRowHeight : mid},
                           COLOR_BTNSHADOW);
        }
        if ((style & TVS_HASBUTTONS) && !item->children.empty() && (depth > 0 || (style & TVS_LINESATROOT))) {
            // Nine pixels square around the upright's pixel: for x at 38 it spans 25 to 34 with 29
            // in the middle. It is filled after the lines so that they do not show through.
            const RECT box{x - kIndent / 2 - 4, mid - 4, x - kIndent / 2 + 5, mid + 5};
            UI_FillSys(p.dc, box, COLOR_WINDOW);
            UI_Edge(p.dc, box, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
            UI_FillSys(p.dc, {box.left + 2, mid, box.right - 2, mid + 1}, COLOR_WINDOWTEXT);
            // The bar across is drawn for both states; this upright turns the minus into a plus
            // for a closed branch.
            if (!expanded(*item))
                UI_FillSys(p.dc, {x - kIndent / 2, box.top + 2, x - kIndent / 2 + 1, box.bottom - 2}, COLOR_WINDOWTEXT);
        }
        const SIZE size = UI_TextSize(w, item->text);
        // The label reaches two pixels past the text on either side: the text starts at x + 4 and
        // ends at x + 4 + size.cx.
        const RECT label{x + 2, y, x + 6 + size.cx, y + kRowHeight};
        if (item == s.selected) {
            UI_FillSys(p.dc, label, COLOR_HIGHLIGHT);
            SetTextColor(p.dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        UI_TextLine(p.dc, {label.left + 2, label.top, label.right, label.bottom}, item->text, 0);
        if (item == s.selected && GetFocus() == w)
            DrawFocusRect(p.dc, &label);
        // Puts back the plain colour, or the rows after the selected one would be drawn in the
        // highlight's text colour.
        SetTextColor(p.dc, GetSysColor(IsWindowEnabled(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        y += kRowHeight;
    }
    UI_Edge(p.dc, p.r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}

void click(HWND w, TreeState& s, POINT at, bool twice)
{
    const auto rows = shownRows(s);
    const size_t row = static_cast<size_t>(at.y / kRowHeight);
    // The sign has to be tested separately, since integer division rounds toward zero: a y of -5
    // would come out as row 0.
    if (at.y < 0 || row >= rows.size())
        return;
    auto [item, depth] = rows[row];
    const int x = indentOf(w, depth);
    // The whole indent column before the label counts as the box, which makes it wider to hit than
    // the square that is drawn.
    const bool onBox = at.x >= x - kIndent && at.x < x;
    if ((onBox && !item->children.empty()) || twice) {
        // Opening or closing leaves the selection alone, unless expand moves it up out of the
        // branch it closes.
        expand(w, s, TVE_TOGGLE, item);
        return;
    }
    if (s.selected != item) {
        s.selected = item;
        InvalidateRect(w, nullptr, TRUE);
    }
}

// The selection on a row a user can see: the first visible row follows it up or down.
void selectRow(HWND w, TreeState& s, PltTreeItem* item)
{
    // The item must be a visible row, because its index in all is used below without a check. The
    // keys pass only such items.
    const auto rows = shownRows(s);
    std::vector<std::pair<PltTreeItem*, int>> all;
    visibleRows(s.root, 0, &all);
    const auto at = [&](const std::vector<std::pair<PltTreeItem*, int>>& list, const PltTreeItem* i) {
        return static_cast<size_t>(std::find_if(list.begin(), list.end(), [i](const auto& r) { return r.first == i; }) -
                                   list.begin());
    };
    RECT r;
    GetClientRect(w, &r);
    // At least one row is assumed to fit, so a window lower than a row still scrolls to the item.
    const size_t room = std::max<size_t>(1, static_cast<size_t>(r.bottom / kRowHeight));
    // The first row shown is looked up through shownRows and not s.top, which may be null or
    // hidden in a closed branch.
    const size_t row = at(all, item), top = rows.empty() ? 0 : at(all, rows.front().first);
    if (row < top)
        s.top = item;
    else if (row >= top + room)
        s.top = all[row + 1 - room].first;
    s.selected = item;
    InvalidateRect(w, nullptr, TRUE);
}

// The keys of a tree: up and down a row, Home and End, right opens a branch or goes into it, left
// closes it or goes to its parent; + and - of the number pad open and close.
bool treeKey(HWND w, TreeState& s, UINT key)
{
    std::vector<std::pair<PltTreeItem*, int>> rows;
    visibleRows(s.root, 0, &rows);
    // An empty tree handles no key, so the caller passes it on to the default.
    if (rows.empty())
        return false;
    PltTreeItem* item = s.selected != nullptr ? s.selected : rows.front().first;
    size_t at = 0;
    while (at < rows.size() && rows[at].first != item)
        ++at;
    // A selection set by TVM_SELECTITEM can lie inside a closed branch and so have no row. The
    // keys then start from the first row, and from here on item and at name a visible one.
    if (at == rows.size())
        at = 0, item = rows.front().first;
    switch (key) {
    // The index is unsigned, so it has to be held at 0 before subtracting. At either end the key
    // selects the end row again and still counts as handled.
    case VK_UP: selectRow(w, s, rows[at > 0 ? at - 1 : 0].first); return true;
    case VK_DOWN: selectRow(w, s, rows[std::min(at + 1, rows.size() - 1)].first); return true;
    case VK_HOME: selectRow(w, s, rows.front().first); return true;
    case VK_END: selectRow(w, s, rows.back().first); return true;
    // The first press opens a closed branch and the next one goes to its first child, which is
    // then a visible row as selectRow needs.
    case VK_RIGHT:
        if (!item->children.empty() && !expanded(*item))
            expand(w, s, TVE_EXPAND, item);
        else if (!item->children.empty())
            selectRow(w, s, item->children.front().get());
        return true;
    case VK_LEFT:
        // Closing comes before leaving: an open branch is closed first, and only a closed or
        // childless item hands the selection to its parent. The top level stops here because the
        // root is not a row.
        if (!item->children.empty() && expanded(*item))
            expand(w, s, TVE_COLLAPSE, item);
        else if (item->parent != nullptr && item->parent != &s.root)
            selectRow(w, s, item->parent);
        return true;
    case VK_ADD:
    case VK_SUBTRACT:
        expand(w, s, key == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE, item);
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK_tree(HWND w, TreeState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    TreeState* s = &state;
    switch (message) {
    case TVM_INSERTITEMW: {
        HTREEITEM made = insert(*s, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
        if (made != nullptr)
            InvalidateRect(w, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(made);
    }
    case TVM_DELETEITEM: {
        const BOOL done = remove(*s, reinterpret_cast<HTREEITEM>(lParam));
        // Drawn anew even when the handle was unknown and nothing went.
        InvalidateRect(w, nullptr, TRUE);
        return done;
    }
    case TVM_EXPAND:
        return expand(w, *s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(countAll(s->root));
    case TVM_GETVISIBLECOUNT: {
        RECT r;
        GetClientRect(w, &r);
        // This is how many whole rows fit in the client, whatever the tree holds: a height of 100
        // gives 6.
        return r.bottom / kRowHeight;
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(next(*s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
        auto* item = reinterpret_cast<HTREEITEM>(lParam);
        // The handle is checked before the loop below reads its parent. Null is let through: it
        // clears the selection, or sends the view back to the first row.
        if (item != nullptr && itemOf(*s, item, false) == nullptr)
            return FALSE;
        if (wParam == TVGN_CARET) {
            // Unlike the keys, this neither scrolls to the item nor needs its ancestors to be
            // open.
            s->selected = item;
        } else if (wParam == TVGN_FIRSTVISIBLE) {
            // Only a row a user can see can be the first one.
            for (PltTreeItem* up = item != nullptr ? item->parent : nullptr; up != nullptr && up != &s->root; up = up->parent)
                if (!expanded(*up))
                    return FALSE;
            s->top = item;
        } else {
            return FALSE;
        }
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETITEMW:
        return getItem(*s, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW:
        return setItem(w, *s, reinterpret_cast<const TVITEMW*>(lParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(w);
        click(w, *s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
        // Keys the tree has no use for go on to the default handling.
        if (treeKey(w, *s, static_cast<UINT>(wParam)))
            return 0;
        return UI_ControlDefault(w, message, wParam, lParam);
    default:
        return UI_ControlDefault(w, message, wParam, lParam);
    }
}

void describeRows(HWND w, int depth, std::string* out)
{
    // Only the window is passed in, so the state is fetched from it; without one there is nothing
    // to list.
    TreeState* s = UI_ControlState<TreeState>(w);
    if (s == nullptr)
        return;
    for (const auto& [item, level] : shownRows(*s)) {
        // Two spaces for each level, on top of the control's own depth: depth 1 and level 2 give
        // 6. Items without children get two blanks in place of the mark so that the texts line up.
        out->append(static_cast<size_t>(2 * (depth + level)), ' ');
        out->append(item->children.empty() ? "  " : expanded(*item) ? "- " : "+ ");
        out->append(PLT_WideToUtf8(item->text));
        out->append(item == s->selected ? " *\n" : "\n");
    }
}

} // namespace

WNDPROC UI_TreeViewProc()
{
    // Ties describeRows to the tree view's class name at the point where its window procedure is
    // handed out.
    UI_SetRowsDescriber(WC_TREEVIEWW, describeRows);
    return UI_ControlProc<TreeState, CALLBACK_tree, paint>;
}
