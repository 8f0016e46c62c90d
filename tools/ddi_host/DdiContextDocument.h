// The DDI host's printer-context document: a printer context of the host's printer, whose device
// prints through the graphics library (DdiPrinter.h), draws two pages with the calls that reach the
// driver: page 1 a line of text and a quadrilateral of a cosmetic pen, page 2 an ellipse of a
// cosmetic pen and a triangle of a geometric pen, all in black, the brush hollow. Places are in
// surface pixels.
#pragma once
#include <string>
#include <vector>

#include "DdiJob.h"
#include "DeviceContext.h"

inline constexpr POINT DC_TEXT_AT{600, 500};
inline constexpr const char16_t* DC_TEXT = u"Front page";
inline constexpr int DC_TEXT_EM = 160;
inline constexpr POINT DC_QUAD[4] = {{500, 1600}, {3000, 1500}, {3200, 3000}, {700, 3200}};
inline constexpr RECT DC_ELLIPSE{600, 700, 2401, 1901};
inline constexpr POINT DC_TRIANGLE[3] = {{800, 2500}, {2600, 2500}, {1700, 3600}};
inline constexpr int DC_WIDE_PEN = 15;

struct DcDrawn {
    int job = 0;         // the spooler job StartDocW answered
    RECT textBox{};      // the text's cell
    POINT offset{};      // the surface's corner on the page (PHYSICALOFFSETX, PHYSICALOFFSETY)
};

// The job's tiled overlay and stamp, as the user sets them on the overlay page: the text overlay
// DC_OVERLAY_TEXT repeated over the page in a DC_OVERLAY_POINTS font; the document's name and the
// page counter joined in one stamp at the printable area's right bottom corner, in a
// DC_STAMP_POINTS font.
inline constexpr const char16_t* DC_OVERLAY_TEXT = u"SAMPLE";
inline constexpr int DC_OVERLAY_POINTS = 36;
inline constexpr int DC_STAMP_POINTS = 14;
inline constexpr WORD DC_STAMP_POSITION = 0x303;
inline constexpr LONG DC_OVERLAY_GREY = 0xC0C0C0;
// The overlay's colour is a COLORREF (black by default).
std::vector<DjSetting> DJ_OverlayAndStamp(LONG overlayColour = 0);
// The same stamp alone.
std::vector<DjSetting> DJ_StampOnly();

// Draws the document on a printer context of the host's printer made with the DC DEVMODE; the
// caller has made printer contexts' devices the driver's. False at the first call that failed,
// named in log.
bool DJ_DrawContextDocument(const std::vector<BYTE>& devmode, DcDrawn& drawn, std::string& log);
// The whole road for a host: the folder's printer and DC DEVMODE (with the settings written),
// devices of the folder's library, the document; the job's bytes. The printer's user-interface
// library (when the folder has one) answers the context's document events and draws what the
// settings ask for.
DjResult DJ_PrintContextDocument(const std::string& folder, const std::vector<DjSetting>& settings = {});
