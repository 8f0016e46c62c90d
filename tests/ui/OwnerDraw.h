// Owner-drawn entries of a page's lists as the recorder of a memory context sees them drawn.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "DeviceContext.h"
#include "GdiDevice.h"
#include "ListBox.h"
#include "Message.h"
#include "Paint.h"
#include "Window.h"

namespace page_fixture {

// What the page's owner draw of an item puts down: the texts of its TextOutW calls in order, as
// the recorder of a 600 x 40 memory context in the control's font saw them. On the UI thread; the
// caller fills in everything but the context.
inline std::vector<std::string> ownerDrawnTexts(HWND page, DRAWITEMSTRUCT item)
{
    HDC window = GetDC(item.hwndItem);
    HDC dc = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, 600, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)))
        SelectObject(dc, font);
    GDI_StartRecording(dc);
    item.hDC = dc;
    SendMessageW(page, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    std::istringstream lines(GDI_Recorded(dc));
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("TextOutW ", 0) == 0) {
            const size_t open = line.find('"');
            texts.push_back(line.substr(open + 1, line.size() - open - 2));
        }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(item.hwndItem, window);
    return texts;
}

}  // namespace page_fixture
