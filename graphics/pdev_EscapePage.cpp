// The private escapes of a page's end: where the overlays and the job stamp are due and where
// they go (0x5001), and the escape-driven mode in which the user-interface library draws them
// (0x5003 and 0x5008 around it, 0x5004 moving each repetition of an overlay).
#include <algorithm>

#include "esc_PageEnd.h"
#include "gsf_Filter.h"
#include "imp_Geometry.h"
#include "pdev_Escape.h"
#include "pdev_Job.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"

namespace {

// The answer is copied out whole, so the caller's buffer must have exactly this size.
constexpr DWORD kPagePositionSize = sizeof(PageEndAnswer);

// Gates the sheet overlay in the page-position answer, while kindB gates the page overlay; the
// overlay escapes test both again to decide on clip and axis.
bool kindA(const PdevState* pdev)
{
    return pdev->job.overlayPair != 0;
}

bool kindB(const PdevState* pdev)
{
    return pdev->job.overlaySecond != 0;
}

bool combinedHeaderData(const PdevState* pdev)
{
    return pdev->job.bookletJobAttributes != 0;
}

// The value is narrowed to a signed 16-bit number because a DEVMODE print quality may hold a
// negative quality constant instead of dots per inch; zero and negative values give 600.
LONG resolution(PdevState* pdev)
{
    const LONG dpi = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPrintQuality));
    return dpi > 0 ? dpi : 600;
}

// 254 tenths of a millimetre make an inch. The division is done in integers and drops the fraction
// before the conversion: 100 tenths at 600 dpi give 236, not 236.22.
float tenthsToDots(WORD tenths, LONG dpi)
{
    return static_cast<float>(static_cast<LONG>(tenths) * dpi / 254);
}

// Left, top, right, bottom of a paper's printable box in dots.
void printable(const PaperInfo& p, LONG dpi, float out[4])
{
    out[0] = static_cast<float>(pdev_UnitsToDots(static_cast<LONG>(p.left), dpi));
    out[1] = static_cast<float>(pdev_UnitsToDots(static_cast<LONG>(p.top), dpi));
    out[2] = static_cast<float>(pdev_UnitsToDots(static_cast<LONG>(p.right), dpi));
    out[3] = static_cast<float>(pdev_UnitsToDots(static_cast<LONG>(p.bottom), dpi));
}

}

// A side that lacks any bit of kJobSidePage still succeeds and gets an answer of zeros. An input
// of exactly four bytes supplies the selector a; any other size counts as a = 0.
LONG pdev_EscPagePosition(EscapeCall& c)
{
    if (c.outSize != kPagePositionSize)
        return -1;
    PdevState* pdev = c.pdev;
    const DWORD a = c.inSize == sizeof(DWORD) ? esc_Dword(c.in, 0) : 0;
    PageEndAnswer answer{};
    DWORD& sheetDue = answer.sheetOverlayDue;
    DWORD& pageDue = answer.pageOverlayDue;
    float* box = answer.area;
    const DWORD flags = pdev->jobState.jobFlags;
    if ((flags & kJobSidePage) == kJobSidePage) {
        const EngineCounters& counters = pdev->jobState.counters;
        const JobSettings& job = pdev->job;
        const DWORD n = counters.logicalPages, s = counters.sidesEnded, p = job.pagesPerSheet;
        if (p == 0)
            return -1;
        const bool pageOpen = (flags & kJobPageOpen) != 0;
        DWORD nNext = n, sNext = s;
        bool complete;
        // With a = 0 the counters are taken one page ahead, as if the current page had already
        // ended. With 4 pages a sheet, n = 3 and s = 0 give nNext = 4, a complete side and sNext =
        // 1.
        if (a == 0) {
            nNext = n + 1;
            complete = nNext % p == 0;
            sNext = complete ? s + 1 : s;
        } else {
            // Here the counters are used as they stand and the question is whether a side is left
            // partly filled: with p = 4, n = 5 and s = 1 the side is incomplete, sNext is 2 and
            // the sheet overlay is still due.
            complete = n % p == 0;
            sNext = complete ? s : s + 1;
        }
        // When blank pages are skipped, a page that was not opened does not complete its side.
        const bool ends = complete && (job.skipBlankPages == 0 || pageOpen);
        const bool firstOnly = job.overlayValues[0] != 0;
        sheetDue = (a == 0 ? ends : !ends) ? 1 : 0;
        pageDue = a == 0 ? 1 : 0;
        // The page overlay needs an open page, and under firstOnly it is due on logical page 1
        // alone.
        if (!(kindB(pdev) && pageOpen && !(firstOnly && nNext != 1)))
            pageDue = 0;
        if ((flags & kJobDrawn) == 0)
            sheetDue = 0;
        // The stamp follows the side being due, not the overlay. On side 2 under firstOnly
        // sheetDue drops to 0 below, yet stampDue still takes jobAttributeFlag, so it must be set
        // outside the inner test.
        answer.stampDue = sheetDue;
        if (sheetDue != 0) {
            if (!(kindA(pdev) && !(firstOnly && sNext != 1)))
                sheetDue = 0;
            answer.stampDue = static_cast<DWORD>(job.jobAttributeFlag);
        }
        const LONG dpi = resolution(pdev);
        printable(pdev->requested, dpi, box);
        // The area shrinks by the layout's margins on all four edges, hence added at left and top
        // and subtracted at right and bottom.
        if (pageDue != 0 || combinedHeaderData(pdev)) {
            const PaperHead& m = pdev->layout.physical;
            box[0] += tenthsToDots(m.left, dpi);
            box[1] += tenthsToDots(m.top, dpi);
            box[2] -= tenthsToDots(m.right, dpi);
            box[3] -= tenthsToDots(m.bottom, dpi);
        }
        // The area escape drawings are placed in: a booklet's page itself, which goes into its half
        // whole; otherwise the sheet, as its pages read it.
        if (job.booklet != 0) {
            printable(pdev->requested, dpi, answer.page);
        } else {
            printable(pdev->effective, dpi, answer.page);
            // Left trades with top and right with bottom, so 100, 200, 4900, 6900 becomes 200,
            // 100, 6900, 4900.
            if (imp_SheetIsLandscape(&pdev->layout, false)) {
                std::swap(answer.page[0], answer.page[1]);
                std::swap(answer.page[2], answer.page[3]);
            }
        }
    }
    std::memcpy(c.out, &answer, sizeof answer);
    return 1;
}

// Reports the mode as it was before the call changes it, so a call without a four-byte input is a
// pure query. An input of 1 enters the mode and any other value leaves it.
LONG pdev_EscOverlayBegin(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (c.outSize >= sizeof(DWORD))
        esc_PutDword(c.out, 0, static_cast<DWORD>(pdev_InEscapeMode(pdev)));
    if (c.inSize != sizeof(DWORD))
        return 1;
    if (esc_Dword(c.in, 0) != 1)
        return pdev_SetEscapeMode(pdev, 0, 0) != 0 ? -1 : 1;
    const JobSettings& job = pdev->job;
    int result = 0;
    if ((kindA(pdev) && combinedHeaderData(pdev)) || (kindB(pdev) && (job.booklet != 0 || job.pagesPerSheet > 1))) {
        GraphicsStateFilter* filter = pdev->drawing.filter;
        const LayoutRecord& layout = pdev->layout;
        const LONG dpi = layout.resolutionX != 0 ? static_cast<LONG>(layout.resolutionX) : 600;
        // Tenths of a millimetre become dots: a width of 2100 at 600 dpi gives 4960.
        LONG w = static_cast<LONG>(layout.logical.width) * dpi / 254;
        LONG h = static_cast<LONG>(layout.logical.height) * dpi / 254;
        if (layout.landscape != 0)
            std::swap(w, h);
        const RECTL slot = {0, 0, w, h};
        // The current matrix is saved before the clip is replaced by the page's own rectangle;
        // pdev_EscOverlayEnd sets it again from escapeAxis.
        result |= gsf_GetState(filter, pdev->escapeAxis);
        result |= gsf_InitClip(filter);
        result |= gsf_SetRectangleClip(filter, &slot);
    }
    // The mode is switched on even if a step above failed; the OR carries that failure into the
    // return value.
    result |= pdev_SetEscapeMode(pdev, 1, 0);
    return result != 0 ? -1 : 1;
}

// Mirrors pdev_EscOverlayBegin but reports escapeSecond, again before anything changes.
LONG pdev_EscOverlayEnd(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (c.outSize >= sizeof(DWORD))
        esc_PutDword(c.out, 0, pdev->jobState.escapeSecond);
    if (c.inSize != sizeof(DWORD))
        return 1;
    if (esc_Dword(c.in, 0) != 1)
        return pdev_SetEscapeMode(pdev, 0, 0) != 0 ? -1 : 1;
    int result = 0;
    // escapeAxis was filled by the begin call, whose condition includes this one, so the begin
    // call has to come first.
    if (kindA(pdev) && combinedHeaderData(pdev)) {
        const float* m = pdev->escapeAxis;
        result |= pdev_SetAxis(pdev, ImpMatrix{m[0], m[1], m[2], m[3], m[4], m[5]});
    }
    result |= pdev_SetEscapeMode(pdev, 0, 1);
    return result != 0 ? -1 : 1;
}

// The offset is read signed, as the sender writes it: an overlay repeated up or left of its first
// place moves by a negative amount.
LONG pdev_EscPageTransform(EscapeCall& c)
{
    if (c.inSize != 2 * sizeof(DWORD))
        return 1;
    PdevState* pdev = c.pdev;
    if ((pdev->jobState.jobFlags & kJobPageOpen) == 0 && pdev_BeginPage(pdev) != 0)
        return -1;
    // Images still queued are sent before the axis changes, so that they go out ahead of the new
    // offset.
    if (pdev_FlushImagesForEscape(pdev) != 1)
        return -1;
    const auto dx = static_cast<LONG>(esc_Dword(c.in, 0));
    const auto dy = static_cast<LONG>(esc_Dword(c.in, 4));
    GraphicsStateFilter* filter = pdev->drawing.filter;
    int result = pdev_SetEscapeAxis(pdev, static_cast<float>(dx), static_cast<float>(dy));
    if (!(kindA(pdev) && combinedHeaderData(pdev))) {
        result |= gsf_InitClip(filter);
        // A booklet's page shares its side with another: what is drawn on it stays on its surface.
        if (pdev->job.booklet != 0) {
            float box[4];
            printable(pdev->requested, resolution(pdev), box);
            const LONG width = static_cast<LONG>(box[2] - box[0]), height = static_cast<LONG>(box[3] - box[1]);
            // The rectangle moves against the offset so that it keeps covering the same page area.
            // For dx = 300, dy = -100 and a page of 4000 by 6000 it is -300, 100, 3700, 6100.
            const RECTL page = {-dx, -dy, width - dx, height - dy};
            result |= gsf_SetRectangleClip(filter, &page);
        }
    }
    return result != 0 ? -1 : 1;
}
