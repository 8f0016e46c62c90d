#include "DdiContextDocument.h"

#include "DdiPrinter.h"
#include "Gdi.h"
#include "GdiDraw.h"
#include "GdiPrinter.h"
#include "Path.h"
#include "SpoolerJobs.h"
#include "User.h"

namespace {

HFONT textFont()
{
    LOGFONTW font{};
    font.lfHeight = -DC_TEXT_EM;
    const std::u16string face = u"DejaVu Sans";
    face.copy(reinterpret_cast<char16_t*>(font.lfFaceName), face.size());
    return CreateFontIndirectW(&font);
}

bool drawPages(HDC dc, DcDrawn& drawn, std::string& log)
{
    const std::u16string text = DC_TEXT;
    const auto* wide = reinterpret_cast<LPCWSTR>(text.c_str());
    const int length = static_cast<int>(text.size());
    SIZE extent{};
    if (!GetTextExtentPoint32W(dc, wide, length, &extent)) {
        log += "GetTextExtentPoint32W failed\n";
        return false;
    }
    drawn.textBox = {DC_TEXT_AT.x, DC_TEXT_AT.y, DC_TEXT_AT.x + extent.cx, DC_TEXT_AT.y + extent.cy};
    HPEN widePen = CreatePen(PS_SOLID, DC_WIDE_PEN, RGB(0, 0, 0));
    const char* failed = nullptr;
    if (StartPage(dc) != 1)
        failed = "StartPage 1";
    else if (!TextOutW(dc, DC_TEXT_AT.x, DC_TEXT_AT.y, wide, length))
        failed = "TextOutW";
    else if (!Polygon(dc, DC_QUAD, 4))
        failed = "Polygon";
    else if (EndPage(dc) != 1)
        failed = "EndPage 1";
    else if (StartPage(dc) != 1)
        failed = "StartPage 2";
    else if (!Ellipse(dc, DC_ELLIPSE.left, DC_ELLIPSE.top, DC_ELLIPSE.right, DC_ELLIPSE.bottom))
        failed = "Ellipse";
    if (failed == nullptr) {
        HGDIOBJ old = SelectObject(dc, widePen);
        if (!Polygon(dc, DC_TRIANGLE, 3))
            failed = "the wide Polygon";
        SelectObject(dc, old);
    }
    if (failed == nullptr && EndPage(dc) != 1)
        failed = "EndPage 2";
    DeleteObject(widePen);
    if (failed != nullptr)
        log += std::string(failed) + " failed\n";
    return failed == nullptr;
}

} // namespace

bool DJ_DrawContextDocument(const std::vector<BYTE>& devmode, DcDrawn& drawn, std::string& log)
{
    HDC dc = CreateDCW(u"Zeph", DJ_PrinterName(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (dc == nullptr) {
        log += "CreateDCW failed\n";
        return false;
    }
    drawn.offset = {GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
    const std::u16string name = u"DDI host context document";
    const DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
    const size_t boxes = PLT_MessageBoxLog().size();
    drawn.job = StartDocW(dc, &info);
    HFONT font = textFont();
    bool ok = drawn.job > 0 && font != nullptr;
    // A job the document events cancel tells its user why in a box: its text says it here too.
    if (drawn.job <= 0) {
        log += "StartDocW refused the job\n";
        const std::vector<PltBoxRecord> shown = PLT_MessageBoxLog();
        for (size_t i = boxes; i < shown.size(); ++i)
            log += "  the box shown: " + PLT_WideToUtf8(shown[i].text) + "\n";
    } else if (font == nullptr)
        log += "no font for the text\n";
    if (ok) {
        HGDIOBJ oldFont = SelectObject(dc, font);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        SetBkMode(dc, TRANSPARENT);
        ok = drawPages(dc, drawn, log);
        ok = EndDoc(dc) == 1 && ok;
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBrush);
    }
    DeleteDC(dc);
    if (font != nullptr)
        DeleteObject(font);
    return ok;
}

std::vector<DjSetting> DJ_StampOnly()
{
    // The document's name and the counter: flags 1298 and 1299, positions 353 and 354; the stamp
    // font's height (item 359) in points.
    return {{1298, 1}, {353, DC_STAMP_POSITION}, {1299, 1}, {354, DC_STAMP_POSITION}, {359, DC_STAMP_POINTS}};
}

std::vector<DjSetting> DJ_OverlayAndStamp(LONG overlayColour)
{
    // The overlay's name (297) and text (299), tiled over the page (1288), its colour (301), its
    // font's height (306) in points and weight (307).
    std::vector<DjSetting> settings = {{297, 0, u"Sample"}, {299, 0, DC_OVERLAY_TEXT}, {1288, 1},
                                       {301, overlayColour}, {306, DC_OVERLAY_POINTS},  {307, 700}};
    for (const DjSetting& s : DJ_StampOnly())
        settings.push_back(s);
    return settings;
}

DjResult DJ_PrintContextDocument(const std::string& folder, const std::vector<DjSetting>& settings)
{
    DjResult result;
    std::vector<BYTE> devmode;
    if (!DJ_DcDevmode(folder, devmode, result.log, settings))
        return result;
    DdiPrinterSetup setup;
    setup.library = folder + "libzephren.so";
    GDI_SetPrinterDeviceMaker(DDI_MakePrinterDevice, &setup);
    DcDrawn drawn;
    result.ok = DJ_DrawContextDocument(devmode, drawn, result.log);
    GDI_SetPrinterDeviceMaker(nullptr, nullptr);
    for (const PltJob& job : PLT_Jobs(DJ_PrinterName()))
        if (job.id == DWORD(drawn.job))
            result.job = job.bytes;
    for (const std::string& call : setup.calls)
        result.log += call + "\n";
    return result;
}
