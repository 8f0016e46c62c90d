// What a user sees drawn cut or over something else, on the windows up on the screen: a control
// whose text does not fit it in its own font (a word wider than the room the control draws it in,
// or more lines than it is high), a list entry that runs past the list's right edge, a text an
// owner-drawn combo's field or list entry draws past its item's right edge, and a control that
// overlaps a sibling, unless one is a group box, static or tab strip the other lies in. One line
// each, named by the window's caption, the control's class, id and text.
#pragma once
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ComboBox.h"
#include "Controls.h"
#include "Gdi.h"
#include "GdiDevice.h"
#include "ListBox.h"
#include "Message.h"
#include "Paint.h"
#include "Path.h"
#include "User.h"
#include "Window.h"

namespace fit_check {

constexpr int kCheckMark = 17;   // a check box's or radio's square and the gap before its text
constexpr int kButtonEdges = 4;  // a push button's raised edges, both sides
constexpr int kGroupIndent = 12; // a group box's label starts this far in

inline std::u16string classOf(HWND w)
{
    WCHAR name[32] = {};
    GetClassNameW(w, name, 32);
    return name;
}

inline std::u16string textOf(HWND w)
{
    WCHAR text[1024] = {};
    GetWindowTextW(w, text, 1024);
    return text;
}

// The room a control needs for its text: DrawText's measure in the control's font, wrapped to
// width when wrap is set.
inline RECT measure(HWND w, const std::u16string& text, int width, bool wrap, bool prefix)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
    RECT need{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | (wrap ? DT_WORDBREAK : DT_SINGLELINE) | (prefix ? 0 : DT_NOPREFIX));
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return need;
}

inline std::string name(HWND w)
{
    return PLT_WideToUtf8(classOf(w)) + " #" + std::to_string(GetDlgCtrlID(w)) + " \"" + PLT_WideToUtf8(textOf(w)) + "\"";
}

// The text a control shows and the room it has for it (width, height); false for a control that
// shows no text of its own to measure.
struct Room {
    std::u16string text;
    int width, height;
    bool wrap, prefix;
};

inline bool roomOf(HWND c, Room* room)
{
    RECT r{};
    GetClientRect(c, &r);
    const std::u16string cls = classOf(c);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
    *room = {textOf(c), r.right, r.bottom, false, true};
    if (cls == u"Static") {
        const DWORD kind = style & SS_TYPEMASK;
        room->wrap = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
        room->prefix = (style & SS_NOPREFIX) == 0;
        return room->wrap || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
    }
    if (cls == u"Button") {
        const DWORD kind = style & BS_TYPEMASK;
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
            room->width -= kButtonEdges;
        } else if (kind == BS_GROUPBOX) {
            room->width -= kGroupIndent;
            room->wrap = false;
        } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
                   kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            room->width -= kCheckMark;
        } else {
            return false;
        }
        return true;
    }
    if (cls == u"ComboBox") {
        // The field left of the arrow, one pixel in.
        COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
        // A box with an edit part shows its text in the edit, measured as an edit is not.
        if (!GetComboBoxInfo(c, &info) || (info.hwndItem != nullptr && info.hwndItem != c))
            return false;
        room->width = info.rcItem.right - info.rcItem.left - 1;
        room->height = info.rcItem.bottom - info.rcItem.top;
        room->prefix = false;
        return true;
    }
    return false;
}

inline void checkTexts(HWND c, std::vector<std::string>* out)
{
    Room room;
    // A check box or radio as narrow as its mark is a mark alone: its text is its name, not shown.
    if (!roomOf(c, &room) || room.text.empty() || room.width <= 0)
        return;
    const RECT need = measure(c, room.text, std::max(room.width, 0), room.wrap, room.prefix);
    if (need.right <= room.width && need.bottom <= room.height)
        return;
    // A wrapped text that runs out of height says how wide it is on one line.
    const std::string line =
        room.wrap ? " (one line " + std::to_string(measure(c, room.text, 0, false, room.prefix).right) + ")" : "";
    out->push_back(name(c) + " needs " + std::to_string(need.right) + " x " + std::to_string(need.bottom) + line +
                   ", has " + std::to_string(room.width) + " x " + std::to_string(room.height));
}

// A list's entries, each drawn with its tabs at the list's stops, end inside the entries' area
// (an owner-drawn list draws itself and is not measured).
inline void checkEntries(HWND c, std::vector<std::string>* out)
{
    if (classOf(c) != u"ListBox")
        return;
    const LRESULT count = SendMessageW(c, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        int textRight = 0, areaRight = 0;
        if (!PLT_ListEntryExtent(c, i, &textRight, &areaRight) || textRight <= areaRight)
            continue;
        WCHAR text[512] = {};
        if (SendMessageW(c, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < 512)
            SendMessageW(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        std::u16string shown = text;
        std::replace(shown.begin(), shown.end(), u'\t', u'|');
        out->push_back(name(c) + " entry " + std::to_string(i) + " \"" + PLT_WideToUtf8(shown) + "\" ends at " +
                       std::to_string(textRight) + ", has " + std::to_string(areaRight));
    }
}

// The texts the owner draws for one item on a recording context in the control's font: each that
// ends past the item's right edge, after the control's name.
inline void checkOwnerDrawnItem(HWND c, DRAWITEMSTRUCT item, const std::string& what, std::vector<std::string>* out)
{
    HDC screen = GetDC(c);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(c, screen);
    RECT client{};
    GetClientRect(c, &client);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    if (GDI_StartRecording(dc)) {
        item.hDC = dc;
        SendMessageW(GetParent(c), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        if (font != nullptr)
            SelectObject(dc, font);
        std::istringstream lines(GDI_Recorded(dc));
        for (std::string line; std::getline(lines, line);) {
            int x = 0, y = 0, count = 0;
            const size_t open = line.find('"');
            if (line.rfind("TextOutW ", 0) != 0 || open == std::string::npos ||
                std::sscanf(line.c_str() + 9, "%d %d %d", &x, &y, &count) != 3)
                continue;
            const std::u16string text = PLT_Utf8ToWide(line.substr(open + 1, line.size() - open - 2));
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            if (!text.empty() && x + size.cx > item.rcItem.right)
                out->push_back(name(c) + " " + what + " draws \"" + PLT_WideToUtf8(text) + "\" to " +
                               std::to_string(x + size.cx) + ", has " + std::to_string(item.rcItem.right));
        }
    }
    if (oldFont != nullptr)
        SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// An owner-drawn combo's closed field (its chosen entry) and an owner-drawn list's entries, drawn
// as the control draws them and measured.
inline void checkOwnerDrawn(HWND c, std::vector<std::string>* out)
{
    const std::u16string cls = classOf(c);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
    const auto id = static_cast<UINT>(GetDlgCtrlID(c));
    if (cls == u"ComboBox" && (style & CBS_OWNERDRAWFIXED) != 0) {
        COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
        const LRESULT chosen = SendMessageW(c, CB_GETCURSEL, 0, 0);
        if (chosen < 0 || !GetComboBoxInfo(c, &info))
            return;
        const auto data = static_cast<ULONG_PTR>(SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
        checkOwnerDrawnItem(c, {ODT_COMBOBOX, id, static_cast<UINT>(chosen), ODA_DRAWENTIRE, ODS_COMBOBOXEDIT, c, nullptr,
                                info.rcItem, data},
                            "field", out);
    } else if (cls == u"ListBox" && (style & LBS_OWNERDRAWFIXED) != 0) {
        const LRESULT count = SendMessageW(c, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            RECT r{};
            if (SendMessageW(c, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
                continue;
            const auto data = static_cast<ULONG_PTR>(SendMessageW(c, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            checkOwnerDrawnItem(c, {ODT_LISTBOX, id, static_cast<UINT>(i), ODA_DRAWENTIRE, 0, c, nullptr, r, data},
                                "entry " + std::to_string(i), out);
        }
    }
}

inline bool inside(const RECT& a, const RECT& b)
{
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

// What may hold other controls on it: a group box, a static (a frame or an area), a tab strip.
// A control inside any other sibling (a list over a field, an icon on a drop-down) is drawn over.
inline bool holdsControls(HWND w)
{
    const std::u16string cls = classOf(w);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
    return cls == u"Static" || cls == u"SysTabControl32" || (cls == u"Button" && (style & 0xF) == BS_GROUPBOX);
}

// An anchor the pages place controls by (an empty static one dialog unit across): it draws
// nothing.
inline bool isMarker(HWND w, const RECT& r)
{
    return classOf(w) == u"Static" && textOf(w).empty() && (r.right - r.left <= 3 || r.bottom - r.top <= 3);
}

inline std::vector<HWND> visibleChildren(HWND parent)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c))
            out.push_back(c);
    return out;
}

// The window and every control in it.
inline void checkWindow(HWND w, std::vector<std::string>* out)
{
    const std::vector<HWND> children = visibleChildren(w);
    std::vector<RECT> rects(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        GetWindowRect(children[i], &rects[i]);
        checkTexts(children[i], out);
        checkEntries(children[i], out);
        checkOwnerDrawn(children[i], out);
        checkWindow(children[i], out);
    }
    for (size_t i = 0; i < children.size(); ++i)
        for (size_t j = i + 1; j < children.size(); ++j) {
            const RECT &a = rects[i], &b = rects[j];
            const bool meet = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            if (meet && !isMarker(children[i], a) && !isMarker(children[j], b) && !(inside(a, b) && holdsControls(children[j])) && !(inside(b, a) && holdsControls(children[i])))
                out->push_back(name(children[i]) + " overlaps " + name(children[j]));
        }
}

// Every visible top-level window, each fault after its window's caption.
inline std::vector<std::string> screenFaults()
{
    std::vector<std::string> out;
    HWND any = GetActiveWindow();
    for (HWND top = any != nullptr ? GetWindow(any, GW_HWNDFIRST) : nullptr; top != nullptr;
         top = GetWindow(top, GW_HWNDNEXT)) {
        if (!IsWindowVisible(top))
            continue;
        std::vector<std::string> faults;
        checkWindow(top, &faults);
        for (std::string& f : faults)
            out.push_back("\"" + PLT_WideToUtf8(textOf(top)) + "\": " + f);
    }
    return out;
}

}  // namespace fit_check
