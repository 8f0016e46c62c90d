/*
 * Turns the window records into something to read: pixels composed with cairo and written through
 * libpng, or one text line a window. Both walks look a handle up through UI_WindowAnyThread and
 * skip it if it has no record. Pictures are built from the surfaces the top-level windows already
 * have, so no window is asked to paint here. The PNG writer and the screen's context share one
 * composing step, and the text walk lets a class add rows of its own. The list of those describers
 * is the one state kept here, behind its own mutex.
 */
#include "View.h"

#include <cairo.h>
#include <png.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "DeviceContext.h"
#include "Edit.h"
#include "WindowTable.h"

namespace {

// UTF-8 made by hand: below 0x80 one byte, below 0x800 two, else three, with six bits in each
// following byte. 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
std::string narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Paints a top-level window's surface onto the picture at its screen place less the origin.
void paintSurface(cairo_t* cr, const UiWindow& top, double dx, double dy)
{
    // The lock spans the lookup and the drawing, because cairo reads the bitmap's own pixels and
    // not a copy.
    GdiLock lock;
    auto* bitmap = reinterpret_cast<GdiBitmap*>(GDI_LookUpObject(top.surface, GDI_KIND_BITMAP));
    if (bitmap == nullptr)
        return;
    cairo_surface_t* source = cairo_image_surface_create_for_data(bitmap->bits, CAIRO_FORMAT_RGB24, bitmap->width,
                                                                  bitmap->height, bitmap->stride);
    cairo_set_source_surface(cr, source, top.rect.left + dx, top.rect.top + dy);
    cairo_paint(cr);
    // Frees cairo's wrapper only; the pixels stay with the bitmap.
    cairo_surface_destroy(source);
}

// The ids in a 3 x 5 pixel digit font of our own: no font service, the same on every machine.
void drawNumber(cairo_t* cr, long value, double x, double y)
{
    // Fifteen bits a digit, row by row from the top left: bit 14 is row 0, column 0 and bit 0 is
    // row 4, column 2, so row 1, column 2 is bit 14 - 3 - 2 = 9.
    static constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    // Three pixels and a gap of one make the advance of 4. The text holds digits and perhaps a
    // minus, so the table index stays within 0 to 9.
    for (const char* c = text; *c != 0; ++c, x += 4) {
        if (*c == '-') {
            cairo_rectangle(cr, x, y + 2, 3, 1);
            continue;
        }
        const uint16_t bits = kDigits[*c - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (bits >> (14 - row * 3 - col) & 1)
                    cairo_rectangle(cr, x + col, y + row, 1, 1);
    }
    cairo_fill(cr);
}

// A parent is drawn before its children, so inner outlines lie over outer ones. A hidden child
// ends its branch: nothing below it is drawn, whatever its own style says.
void overlayIds(cairo_t* cr, const UiWindow& w, double dx, double dy)
{
    for (HWND child : w.children) {
        const UiWindow* k = UI_WindowAnyThread(child);
        if (k == nullptr || !(k->style & WS_VISIBLE))
            continue;
        const RECT s = UI_ScreenRect(*k);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_set_line_width(cr, 1);
        // The half pixel centres a line of width 1 on a row of pixels, so it comes out sharp; a
        // width and height less 1 keep the right and bottom edges inside the window.
        cairo_rectangle(cr, s.left + dx + 0.5, s.top + dy + 0.5, s.right - s.left - 1, s.bottom - s.top - 1);
        cairo_stroke(cr);
        drawNumber(cr, static_cast<long>(k->id), s.left + dx + 2, s.top + dy + 2);
        overlayIds(cr, *k, dx, dy);
    }
}

std::mutex describersMutex;
std::vector<std::pair<std::u16string, PltRowsDescriber>> describers;

// Names are compared exactly, case included. The pointer is copied out, so the describer runs
// after the mutex is released.
PltRowsDescriber describerOf(const UiClass& cls)
{
    std::lock_guard<std::mutex> guard(describersMutex);
    for (const auto& [name, describer] : describers)
        if (name == cls.name)
            return describer;
    return nullptr;
}

// A password edit is described as it shows, so that no listing keeps what was typed in it.
bool hidesText(const UiWindow& w)
{
    return (w.style & ES_PASSWORD) != 0 && w.cls->name == u"Edit";
}

// Depth first: the window's line, then its describer's rows, then its children one level deeper.
// Hidden windows are listed too.
void describe(const UiWindow& w, int depth, std::string* out)
{
    char line[512];
    const std::string text = hidesText(w) ? std::string(w.text.size(), '*') : narrow(w.text);
    std::snprintf(line, sizeof line, "%*s%s #%ld \"%s\" [%d,%d,%d,%d] style=0x%08X ex=0x%08X %s %s%s\n", depth * 2, "",
                  narrow(w.cls->name).c_str(), static_cast<long>(w.id), text.c_str(), w.rect.left, w.rect.top,
                  w.rect.right, w.rect.bottom, w.style, w.exStyle, (w.style & WS_VISIBLE) ? "visible" : "hidden",
                  (w.style & WS_DISABLED) ? "disabled" : "enabled", GetFocus() == w.handle ? " focus" : "");
    out->append(line);
    if (PltRowsDescriber rows = describerOf(*w.cls))
        rows(w.handle, depth + 1, out);
    for (HWND child : w.children)
        if (const UiWindow* k = UI_WindowAnyThread(child))
            describe(*k, depth + 1, out);
}

std::vector<HWND> topLevels()
{
    // The first call counts, the second fills. Just the calling thread's windows are counted, and
    // no other thread can create or destroy those, so both calls see the same number.
    std::vector<HWND> tops(static_cast<size_t>(PLT_TopLevelWindows(nullptr, 0)));
    tops.resize(static_cast<size_t>(PLT_TopLevelWindows(tops.data(), static_cast<int32_t>(tops.size()))));
    return tops;
}

// The desktop colour and the windows' surfaces over it, bottom first; frame in screen points.
void compose(cairo_t* cr, const RECT& frame, const std::vector<HWND>& shown, bool visibleOnly)
{
    // A COLORREF has red in its lowest byte, then green, then blue; cairo wants each as 0 to 1.
    const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
    cairo_set_source_rgb(cr, (desktop & 0xFF) / 255.0, (desktop >> 8 & 0xFF) / 255.0, (desktop >> 16 & 0xFF) / 255.0);
    cairo_paint(cr);
    // With the frame at 130,90 a top-level window at 100,50 has its surface drawn at -30,-40,
    // which leaves just the frame's part inside the picture.
    for (HWND top : shown) {
        const UiWindow* t = UI_WindowAnyThread(top);
        if (t != nullptr && (!visibleOnly || (t->style & WS_VISIBLE)))
            paintSurface(cr, *t, -frame.left, -frame.top);
    }
}

} // namespace

namespace {

// An RGB24 surface as an 8-bit RGB PNG, compressed for speed: the views are written often and
// read once.
bool writePng(cairo_surface_t* surface, const char* path)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Opened only once there are pixels to write, so a failed surface leaves an existing file at
    // that path as it was.
    FILE* file = data != nullptr ? std::fopen(path, "wb") : nullptr;
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports an error by jumping back here with a non-zero value; the block is then
    // skipped, written is still false and the clean-up below runs.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, 3);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        // Cairo keeps a pixel as a native 32-bit word 0x00RRGGBB: little-endian bytes B, G, R, unused.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(data + static_cast<size_t>(y) * static_cast<size_t>(stride)));
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // The close comes first in the test so that it happens after a failed write too. Its own
    // failure counts, as buffered data may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool PLT_WriteWindowPng(HWND window, const char* path, bool ids)
{
    if (path == nullptr)
        return false;
    RECT frame{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::vector<HWND> shown;
    if (window != nullptr) {
        UiWindow* w = UI_Window(window, "PLT_WriteWindowPng");
        if (w == nullptr)
            return false;
        frame = UI_ScreenRect(*w);
        shown.push_back(UI_TopLevel(w)->handle);
    } else {
        shown = topLevels();
    }
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0)
        return false;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(picture);
    // A window asked for by its handle is drawn even when hidden; on the desktop only visible ones
    // are.
    compose(cr, frame, shown, window == nullptr);
    if (ids)
        for (HWND top : shown)
            if (const UiWindow* t = UI_WindowAnyThread(top))
                overlayIds(cr, *t, -frame.left, -frame.top);
    cairo_destroy(cr);
    const bool written = writePng(picture, path);
    cairo_surface_destroy(picture);
    return written;
}

std::string PLT_WindowTree(HWND window)
{
    std::string out;
    if (window != nullptr) {
        if (const UiWindow* w = UI_Window(window, "PLT_WindowTree"))
            describe(*w, 0, &out);
        return out;
    }
    for (HWND top : topLevels())
        if (const UiWindow* t = UI_WindowAnyThread(top))
            describe(*t, 0, &out);
    return out;
}

// Registering a name again adds an entry behind the first one, which stays the one in use.
void UI_SetRowsDescriber(const char16_t* className, PltRowsDescriber describer)
{
    std::lock_guard<std::mutex> guard(describersMutex);
    describers.emplace_back(className, describer);
}

HDC UI_ScreenContext()
{
    const RECT frame{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GdiBitmap* bitmap = GDI_NewBitmap(frame.right, frame.bottom, 32, true);
    if (bitmap == nullptr)
        return nullptr;
    bitmap->device = 1;
    cairo_surface_t* picture = cairo_image_surface_create_for_data(bitmap->bits, CAIRO_FORMAT_RGB24, bitmap->width,
                                                                   bitmap->height, bitmap->stride);
    cairo_t* cr = cairo_create(picture);
    compose(cr, frame, topLevels(), true);
    cairo_destroy(cr);
    // Pending drawing must reach the bitmap's pixels before the wrapper goes, since the context
    // made below reads those.
    cairo_surface_flush(picture);
    cairo_surface_destroy(picture);
    return GDI_CreateBitmapContext(bitmap);
}
