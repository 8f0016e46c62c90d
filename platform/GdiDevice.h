// The seam behind a context: a recorder that lists every call made on the context with its
// arguments, and the device of a printer context, which receives the document and page
// brackets, the escapes and each drawing call with the context's state.
#pragma once
#include <vector>

#include "DeviceContext.h"

// TextOut as a device that draws text itself receives it: each glyph of the font's face (its
// index) with its origin on the baseline, in device pixels, the run turned by the escapement
// (cos, sin: along (cos, -sin), y down).
struct GdiGlyphPlace {
    uint32_t glyph;
    uint32_t character;
    double x, y;
};
struct GdiTextRun {
    struct GdiFont* font;
    std::vector<GdiGlyphPlace> glyphs;
    double cos, sin;
    COLORREF colour;
    int32_t rop2;
};

// A Polygon (points) or an Ellipse (its box, right and bottom excluded) in device pixels, with
// the context's pen.
struct GdiShape {
    enum Kind { Polygon, Ellipse } kind;
    std::vector<POINT> points;
    RECT box;
    COLORREF penColour;
    int32_t penWidth;
    int32_t rop2;
};

// A device's operation slots, filled by whoever makes the device (a printer context's maker).
struct GdiDevice {
    // One drawing or state call, after the recorder has it.
    void (*call)(GdiDevice* device, const GdiContext& context, const char* name, const char* arguments);
    // ExtEscape: the device's answer (> 0 done, 0 not supported, < 0 failure).
    int (*escape)(GdiDevice* device, const GdiContext& context, int code, int inSize, const char* in, int outSize,
                  char* out);
    // GDI_DOC_* steps; > 0 succeeded.
    int (*document)(GdiDevice* device, const GdiContext& context, int step, const void* argument);
    int (*caps)(GdiDevice* device, int index);
    // The raster the page's drawing lands in while a page is open, or null (the calls alone):
    // the context selects it at the page's start and deletes it after GDI_DOC_END_PAGE.
    GdiBitmap* (*page)(GdiDevice* device);
    // The context is deleted: the device frees itself.
    void (*close)(GdiDevice* device);
    // The context's DEVMODE (as the document events gave it), kept current by the context.
    const BYTE* devmode;
    uint32_t devmodeSize;
    // Drawing the device takes itself (null: the recorder alone has it); false refuses the call.
    bool (*text)(GdiDevice* device, const GdiContext& context, const GdiTextRun& run);
    bool (*shape)(GdiDevice* device, const GdiContext& context, const GdiShape& shape);
    // The context's printer handle and the spooler job its document runs (0: none).
    HANDLE printer;
    DWORD job;
};
constexpr int GDI_DOC_START = 1;
constexpr int GDI_DOC_START_PAGE = 2;
constexpr int GDI_DOC_END_PAGE = 3;
constexpr int GDI_DOC_END = 4;
constexpr int GDI_DOC_ABORT = 5;
// After CREATEDCPRE with the DEVMODE it gave: the device is made ready for the context (a
// failure refuses the context).
constexpr int GDI_DOC_ENABLE = 6;

// Records a call made on the context when it has a recorder or a device: printf-style arguments.
void GDI_Record(GdiContext& context, const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Starts listing the context's calls; false for a missing context.
bool GDI_StartRecording(HDC dc);
// The calls listed so far, one "name arguments" a line; empty when not recording. The text stays
// valid until the next call on the context.
const char* GDI_Recorded(HDC dc);
// Frees the recorder and closes the device of a context being deleted.
void GDI_CloseDevice(GdiContext& context);
// The device's answer to GetDeviceCaps.
int GDI_DeviceCaps(const GdiContext& context, int index);
// Ends a printer context's job and printer (DELETEDC, the library and the printer handle).
void GDI_ClosePrinter(GdiContext& context);
