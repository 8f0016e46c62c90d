/*
 * Turns the items of a DEVMODE and its printer data into the records a job works from: job
 * settings, page layout, the two papers, and at last the page parameter and page descriptor kept
 * in the channel's decomposer session. The job settings must be read first, because the layout
 * takes poster and booklet from them, and the papers take edge-to-edge and custom margins. The
 * page descriptor then draws on the finished layout, the job settings and the engine's counters. A
 * reader that meets a value it cannot accept answers -1 at once and leaves its record partly
 * filled, so the record is usable only after 0.
 */
#include "pdev_JobSettings.h"

#include <cstring>

#include "System.h"
#include "chn_Channel.h"
#include "ddd_Query.h"
#include "ddm_Value.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"
#include "util_Graphics.h"
#include "xlt_Services.h"

namespace {

constexpr WORD kIdDecomposerVersion = 8205;
constexpr WORD kIdFormVersion = 1332;
constexpr WORD kPaperFollows = 267;
constexpr WORD kPaperCustomSize = 256;
constexpr BYTE kPaperCodeCustom = 255;
constexpr LONG kCustomA4Width = 2100;
constexpr LONG kCustomA4Height = 2970;
constexpr BYTE kPaperCodeA4 = 2;
constexpr int kSourceRecordKind = 5;
constexpr int kPaperRecordKind = 10;

// Narrowing to LONG suits numbers only. An item that holds a text pointer goes through textSet,
// since a 64-bit pointer would lose its upper half here.
LONG effective(BYTE* devmode, BYTE* printerData, WORD id)
{
    return static_cast<LONG>(ddm_GetEffectiveValue(devmode, printerData, id));
}

// Null, -1 and an empty string all count as no text; -1 must be ruled out before the first
// character is read.
bool textSet(BYTE* devmode, BYTE* printerData, WORD id)
{
    const auto text = reinterpret_cast<LPCWSTR>(ddm_GetEffectiveValue(devmode, printerData, id));
    return text != nullptr && reinterpret_cast<LONG_PTR>(text) != -1 && text[0] != 0;
}

// Above 1, these are exactly the counts the grid table in pdev_ReadLayoutSettings has a row for; a
// new count needs both.
bool pagesPerSheetValid(LONG n)
{
    return n == 1 || n == 2 || n == 4 || n == 8 || n == 16 || n == 32;
}

// An inch is 254 tenths of a millimetre, so 2100 tenths at 600 dpi give about 4960.6 pixels. The
// fraction is kept.
float pixels(LONG tenths, LONG dpi)
{
    return static_cast<float>(tenths) * static_cast<float>(dpi) / 254.0f;
}

}

bool pdev_ModelBit(const ModelBits& bits, DWORD n)
{
    return ddd_TestCapabilityBit(bits.words, ddd_CapabilityBit(n)) != 0;
}

// The set is cleared first, so a PDEV without a model gives an empty set instead of leftovers.
void pdev_ReadModelBits(PdevState* pdev, ModelBits* bits)
{
    *bits = ModelBits{};
    if (pdev->model != nullptr)
        ddd_GetCapabilityBits(pdev->model, bits->words);
}

// Clamped to the supported range, so the result passes the version check at the start of
// pdev_ReadJobSettings.
DWORD pdev_DecomposerVersion(PdevState* pdev)
{
    const DWORD v = pdev_GetDdmValue(pdev, kIdDecomposerVersion);
    return v < kDecomposerVersionLow ? kDecomposerVersionLow : v > kDecomposerVersionHigh ? kDecomposerVersionHigh : v;
}

// Unlike the clamp above, a version beyond the high end falls back to the lowest, not the highest.
// So does a version in range when item 1332 is zero.
DWORD pdev_FormDecomposerVersion(PdevState* pdev, DWORD version)
{
    const bool inRange = version >= kDecomposerVersionLow && version <= kDecomposerVersionHigh;
    const bool asked = ddm_ItemNumber(kIdFormVersion, pdev->devmode, pdev->printerData) != 0;
    return inRange && asked ? version : kDecomposerVersionLow;
}

// Clears the names and handles too, which pdev_ReadJobSettings would carry over from an earlier
// reading.
void pdev_ClearJobSettings(JobSettings* settings)
{
    std::memset(settings, 0, sizeof *settings);
}

void pdev_ClearLayout(LayoutRecord* layout)
{
    std::memset(layout, 0, sizeof *layout);
}

// Order matters inside: later settings build on earlier ones, for example manual two-sided
// printing on the side count a poster may have lowered, and the page mark on the form file mode.
// Items with a closed set of values fail the reading when outside it, while plain switches just
// count as off.
int pdev_ReadJobSettings(JobSettings* s, DWORD version, BYTE* dm, BYTE* pd, const ModelBits& bits)
{
    // The names and handles a document gives survive a reading.
    JobSettings kept;
    std::memcpy(kept.documentName, s->documentName, sizeof kept.documentName);
    std::memcpy(kept.outputName, s->outputName, sizeof kept.outputName);
    kept.printer = s->printer;
    kept.job = s->job;
    kept.bookletStacking = s->bookletStacking;
    kept.singleSidedCover = s->singleSidedCover;
    // The clear stops at documentName, so fields declared before it start from zero. Values set
    // only inside a branch, such as bookletKind or overlayPair, rely on that zero when the branch
    // is not taken.
    std::memset(s, 0, offsetof(JobSettings, documentName));
    s->bookletStacking = kept.bookletStacking;
    s->singleSidedCover = kept.singleSidedCover;
    std::memcpy(s->documentName, kept.documentName, sizeof kept.documentName);
    std::memcpy(s->outputName, kept.outputName, sizeof kept.outputName);
    s->printer = kept.printer;
    s->job = kept.job;

    if (version < kDecomposerVersionLow || version > kDecomposerVersionHigh)
        return -1;
    s->decomposerVersion = version;
    OSVERSIONINFOW os{};
    // Windows needs the structure size filled in before the call. If the call fails, both version
    // numbers keep their cleared values.
    os.dwOSVersionInfoSize = sizeof os;
    if (GetVersionExW(&os)) {
        s->osMajor = static_cast<SHORT>(os.dwMajorVersion);
        s->osMinor = static_cast<SHORT>(os.dwMinorVersion);
    }
    const LONG colour = ddm_ItemNumber(270, dm, pd);
    const bool detection = ddm_ItemNumber(1289, dm, pd) != 0;
    // Value 3 leaves the choice open and is settled here: mode 0 when item 1289 allows detection,
    // else mode 2. No later code sees a 3 in colourMode.
    switch (colour) {
    case 0: case 1: case 2: s->colourMode = colour; break;
    case 3: s->colourMode = detection ? 0 : 2; break;
    default: return -1;
    }
    s->colourDetectionAllowed = detection ? 1 : 0;
    // Tested after the switch, so a setting of 3 that became mode 0 can qualify as well.
    s->automaticColour =
        effective(dm, pd, 4129) == 1 && effective(dm, pd, 5153) == 1 && s->colourMode == 0 ? 1 : 0;
    if (s->automaticColour) {
        // The low byte is the detection value and bits 8 to 11 are a flag that may only be 0 or 1.
        // So 0x132 gives byte 50 with the flag on, and 0x200 fails the reading.
        const LONG v = ddm_ItemNumber(5126, dm, pd);
        const LONG high = (v >> 8) & 0xF;
        if (high > 1)
            return -1;
        s->detectionByte = static_cast<SHORT>(v & 0xFF);
        s->detectionFlag = high != 0 ? 1 : 0;
    }
    const LONG duplex = ddm_ItemNumber(kIdDuplex, dm, pd);
    if (duplex < 1 || duplex > 3)
        return -1;
    // Values 2 and 3 both mean two sides here; the layout's duplexSideMode keeps them apart.
    s->twoSided = duplex == 1 ? 1 : 2;
    const LONG perSheet = ddm_ItemNumber(295, dm, pd);
    if (!pagesPerSheetValid(perSheet))
        return -1;
    s->pagesPerSheet = static_cast<WORD>(perSheet);
    s->skipBlankPages = ddm_ItemNumber(1334, dm, pd);
    const LONG kind321 = ddm_ItemNumber(321, dm, pd);
    s->poster = kind321 == 1 ? 1 : 0;
    if (s->poster) {
        const LONG size = ddm_ItemNumber(296, dm, pd);
        // The size code gives the tiles each way: 771 makes 3 columns and 3 rows, nine tiles in
        // all. An unlisted code fails instead of falling back to a default.
        const SHORT n = size == 514 ? 2 : size == 771 ? 3 : size == 1028 ? 4 : 0;
        if (n == 0)
            return -1;
        s->posterColumns = s->posterRows = n;
        s->posterMarks = ddm_ItemNumber(1285, dm, pd);
        // Each tile is a sheet of its own: a poster prints one-sided.
        s->twoSided = 1;
    }
    // One item selects poster (1), booklet (2) or neither (0), so the two flags are never set
    // together.
    if (kind321 != 0 && kind321 != 1 && kind321 != 2)
        return -1;
    s->booklet = kind321 == 2 ? 1 : 0;
    if (s->booklet) {
        const LONG kind = ddm_ItemNumber(446, dm, pd);
        if (kind < 0 || kind > 2)
            return -1;
        s->bookletKind = kind;
        // The sheet count comes from a different item for each kind; kind 0 has none and keeps the
        // cleared 0.
        if (kind == 1)
            s->sheetsPerSubBooklet = static_cast<SHORT>(ddm_ItemNumber(4364, dm, pd));
        else if (kind == 2)
            s->sheetsPerSubBooklet = static_cast<SHORT>(ddm_ItemNumber(323, dm, pd));
        s->bookletInPrinter = pdev_ModelBit(bits, 26) && kind == 1 && ddm_ItemNumber(1328, dm, pd) == 1 ? 1 : 0;
    }
    // An overlay needs both texts. Item 1288 then picks one of the two flags, never both, and
    // pdev_OverlayJob accepts either.
    if (textSet(dm, pd, 297) && textSet(dm, pd, 299)) {
        if (effective(dm, pd, 1288) != 0)
            s->overlayPair = 1;
        else
            s->overlaySecond = 1;
        s->overlayValues[0] = ddm_ItemNumber(1286, dm, pd);
        s->overlayValues[1] = ddm_ItemNumber(1287, dm, pd);
    }
    // A poster is not excluded here, only booklets and several pages on a sheet.
    const bool single = s->pagesPerSheet == 1 && !s->booklet;
    s->paperFollowsApplication = single && ddm_ItemNumber(262, dm, pd) == kPaperFollows ? 1 : 0;
    s->onePagePerSheet = single ? 1 : 0;
    s->graphicsModeValues[0] = ddm_ItemNumber(1293, dm, pd) == 1 ? 1 : 0;
    s->graphicsModeValues[1] = ddm_ItemNumber(1294, dm, pd) == 1 ? 1 : 0;
    s->formFileMode = ddm_ItemNumber(336, dm, pd) == 1 ? 1 : 0;
    s->stateReset = ddm_ItemNumber(339, dm, pd) == 1 ? 1 : 0;
    const bool coverItems = pdev_ModelBit(bits, 38);
    // With the model's cover items in use the mode is 1, or 2 when item 1340 is zero, and never 0.
    // The older items in the else branch supply 0 to 2 directly and can therefore mean no cover.
    if (coverItems && effective(dm, pd, 404) == 1) {
        s->coverMode = 1 + (effective(dm, pd, 1340) == 0 ? 1 : 0);
        s->coverSource = static_cast<WORD>(effective(dm, pd, 407));
    } else {
        const LONG mode = effective(dm, pd, 332);
        if (mode < 0 || mode > 2)
            return -1;
        s->coverMode = mode;
        s->coverSource = static_cast<WORD>(effective(dm, pd, 333));
    }
    if (coverItems) {
        s->backCover = effective(dm, pd, 405) == 1 ? 1 : 0;
        s->backCoverSource = static_cast<WORD>(effective(dm, pd, 408));
        s->insertedSheets = effective(dm, pd, 406) == 1 ? 1 : 0;
        s->insertSource = static_cast<WORD>(effective(dm, pd, 409));
        // The twenty sheet numbers lie in consecutive items, 1834 to 1853.
        for (WORD i = 0; i < 20; ++i)
            s->sheetNumbers[i] = static_cast<WORD>(effective(dm, pd, static_cast<WORD>(1834 + i)));
    }
    // Switches 1296 to 1301 pair with values 351 to 356. A switched-off entry holds -1, so a
    // chosen value of 0 stays distinct from it.
    for (WORD i = 0; i < 6; ++i) {
        const bool on = effective(dm, pd, static_cast<WORD>(1296 + i)) == 1;
        s->jobAttributeValues[i] = on ? static_cast<SHORT>(ddm_ItemNumber(static_cast<WORD>(351 + i), dm, pd)) : -1;
        if (on)
            s->jobAttributeFlag = 1;
    }
    // While this is set, pdev_EscapeModeDraws answers 0 when the second escape mode is on.
    s->bookletJobAttributes = s->jobAttributeFlag && kind321 == 2 && pdev_ModelBit(bits, 53) ? 1 : 0;
    s->edgeToEdge = effective(dm, pd, 383) == 1 ? 1 : 0;
    s->customMargins = effective(dm, pd, 387) == 1 ? 1 : 0;
    s->linkValues[0] = static_cast<SHORT>(effective(dm, pd, 326));
    s->linkValues[1] = static_cast<SHORT>(effective(dm, pd, 344));
    s->copies = static_cast<SHORT>(effective(dm, pd, kIdCopies));
    s->collate = effective(dm, pd, 18) == 1 ? 1 : 0;
    // Beyond several collated copies and model bit 16, either item 1344 must be zero, or both 4123
    // and 4099 must be.
    s->hostCollation = s->copies > 1 && pdev_ModelBit(bits, 16) && s->collate &&
                               (effective(dm, pd, 1344) == 0 ||
                                (effective(dm, pd, 4123) == 0 && effective(dm, pd, 4099) == 0))
                           ? 1
                           : 0;
    s->reverseOrder = effective(dm, pd, 1312) == 1 ? 1 : 0;
    // twoSided was already lowered to 1 for a poster, so a poster never takes the manual two-sided
    // path.
    s->manualTwoSided = s->twoSided == 2 && pdev_ModelBit(bits, 55) ? 1 : 0;
    // Each of these three changes the order or number of sides sent, so any one of them makes the
    // job replay from the host.
    s->hostReplay = s->hostCollation || s->reverseOrder || s->manualTwoSided ? 1 : 0;
    s->pageMark = effective(dm, pd, 5149) == 1 && !s->formFileMode ? 1 : 0;
    s->modelBit18 = pdev_ModelBit(bits, 18) ? 1 : 0;
    s->item1320 = effective(dm, pd, 1320) == 1 ? 1 : 0;
    const LONG output = effective(dm, pd, 334);
    // Values 1 to 3 pass unchanged and 5 becomes 4; anything else, 4 included, gives 0.
    s->outputKind = output >= 1 && output <= 3 ? output : output == 5 ? 4 : 0;
    s->secureKind = effective(dm, pd, 1313) != 0 ? (effective(dm, pd, 441) != 0 ? 2 : 1) : 0;
    return 0;
}

// Expects settings that pdev_ReadJobSettings has accepted, read from the same DEVMODE and printer
// data. It fills the fields item by item, then lets poster, booklet and several pages per sheet
// override some of them, so the corrections at the end must stay after the reads.
int pdev_ReadLayoutSettings(LayoutRecord* l, const JobSettings* s, BYTE* dm, BYTE* pd, const ModelBits& bits)
{
    const bool whole = s->poster || s->booklet; // poster or booklet
    const LONG mode437 = effective(dm, pd, 437);
    if (mode437 < 0 || mode437 > 3)
        return -1;
    l->item437Mode = static_cast<BYTE>(mode437);
    const LONG duplex = effective(dm, pd, kIdDuplex);
    if (duplex < 1 || duplex > 3)
        return -1;
    // Values 2 and 3 change to side modes 2 and 1. A booklet gets 0 although it has two sides,
    // which is why pdev_FillPageDescriptor tests for a booklet separately.
    l->duplexSideMode = whole ? 0 : duplex == 1 ? 0 : duplex == 2 ? 2 : 1;
    // Folds the nine settings into modes 0 to 4: settings 5 and 6 both give mode 3, for example.
    static constexpr SHORT kGutter[9] = {0, 1, 2, 1, 4, 3, 3, 2, 4};
    const LONG gutter = effective(dm, pd, 267);
    if (gutter < 0 || gutter > 8)
        return -1;
    l->item267Mode = static_cast<DWORD>(kGutter[gutter]);
    // This must precede the two value reads below, which store 0 once the mode is off.
    if (whole || (pdev_ModelBit(bits, 42) && effective(dm, pd, 334) == 3))
        l->item267Mode = 0;
    l->item267Values[0] = l->item267Mode != 0 ? static_cast<WORD>(effective(dm, pd, 268)) : 0;
    l->item267Values[1] = l->item267Mode != 0 ? static_cast<WORD>(effective(dm, pd, 269)) : 0;
    const LONG shift = effective(dm, pd, 459);
    l->shiftMode = shift == 1 || shift == 2 ? static_cast<DWORD>(shift) : 0;
    // Only mode 1 carries distances of its own; mode 2 leaves both at zero.
    l->shift[0] = l->shiftMode == 1 ? static_cast<SHORT>(effective(dm, pd, 460)) : 0;
    l->shift[1] = l->shiftMode == 1 ? static_cast<SHORT>(effective(dm, pd, 461)) : 0;
    l->zoomOn = effective(dm, pd, 1281) != 0 ? 1 : 0;
    // With zoom off the factor is 100 whatever item 263 holds, so a stray value there cannot fail
    // the reading.
    const LONG zoom = l->zoomOn ? effective(dm, pd, 263) : 100;
    if (zoom < 25 || zoom > 400)
        return -1;
    l->zoom = static_cast<WORD>(zoom);
    l->item1283Flag = effective(dm, pd, 1283) != 0 ? 1 : 0;
    const LONG order = effective(dm, pd, 264);
    if (order < 0 || order > 6)
        return -1;
    l->item264Mode = static_cast<DWORD>(order);
    const LONG perSheet = effective(dm, pd, 295);
    if (!pagesPerSheetValid(perSheet))
        return -1;
    l->pagesPerSheet = static_cast<WORD>(perSheet);
    // Item 294 overrides the DEVMODE's orientation unless it is zero.
    const LONG orientation = effective(dm, pd, 294) != 0 ? effective(dm, pd, 294) : effective(dm, pd, kIdOrientation);
    if (orientation != 1 && orientation != 2)
        return -1;
    l->landscapeOrientation = orientation == 2 ? 1 : 0;
    const LONG mode382 = effective(dm, pd, 382);
    // A value outside 1 to 4 turns this mode off instead of failing the layout.
    l->item382Mode = mode382 >= 1 && mode382 <= 4 ? static_cast<DWORD>(mode382) : 0;
    l->posterColumns = l->posterRows = 1;
    if (s->poster) {
        if (s->posterColumns < 1 || s->posterColumns > 4 || s->posterRows < 1 || s->posterRows > 4)
            return -1;
        l->posterColumns = static_cast<WORD>(s->posterColumns);
        l->posterRows = static_cast<WORD>(s->posterRows);
    }
    l->item1291Flag = l->item1292Flag = 0;
    l->item324Value = 0;
    l->item322Mode = 0;
    if (s->booklet) {
        l->item1291Flag = effective(dm, pd, 1291) != 0 ? 1 : 0;
        if (l->item1291Flag) {
            l->item1292Flag = effective(dm, pd, 1292) != 0 ? 1 : 0;
            l->item324Value = static_cast<WORD>(effective(dm, pd, 324));
        }
        const LONG binding = effective(dm, pd, 322);
        if (binding != 0 && binding != 1)
            return -1;
        // Stored one higher than the item, so that 0 keeps meaning no booklet.
        l->item322Mode = binding == 0 ? 1 : 2;
    }
    // Posters and booklets place their pages by other means, so the layout treats them as one page
    // per sheet. This has to come before the grid lookup: a booklet with item 295 at 4 must still
    // get a 1 by 1 grid.
    if (whole) {
        l->item264Mode = 0;
        l->pagesPerSheet = 1;
    }
    static constexpr struct {
        WORD perSheet, columns, rows;
    } kGrids[] = {{2, 1, 2}, {4, 2, 2}, {8, 2, 4}, {16, 4, 4}, {32, 4, 8}};
    l->gridColumns = l->gridRows = 1;
    // One page per sheet matches no row and keeps the 1 by 1 grid set just before.
    for (const auto& g : kGrids)
        if (g.perSheet == l->pagesPerSheet) {
            l->gridColumns = g.columns;
            l->gridRows = g.rows;
        }
    // In these grids there are twice as many rows as columns, so the sheet lies the other way
    // round from its pages. Two portrait pages give a landscape sheet (0 xor 1 = 1), two landscape
    // pages a portrait one, and four pages keep their own orientation.
    l->turnedCells = l->pagesPerSheet == 2 || l->pagesPerSheet == 8 || l->pagesPerSheet == 32 ? 1 : 0;
    l->landscapeSheet = l->landscapeOrientation ^ l->turnedCells;
    // Zoom is dropped before the next test looks at it, so item 1283 stays in force on a sheet
    // with several pages even if a zoom was set.
    if (l->pagesPerSheet != 1) {
        l->zoomOn = 0;
        l->zoom = 100;
    }
    if (l->zoomOn)
        l->item1283Flag = 0;
    if (s->poster)
        l->item382Mode = 0;
    return 0;
}

// There are 18432 units to 254 tenths of a millimetre, one inch, and adding 9216 rounds to the
// nearest. 152391 units give 2100, the width of A4. The 64-bit product keeps large sizes from
// overflowing before the division.
WORD pdev_UnitsToTenthsRounded(DWORD units)
{
    return static_cast<WORD>((static_cast<ULONGLONG>(units) * 254 + 9216) / 18432);
}

namespace {

// Size, printable size and centred offsets of a paper; edge-to-edge prints the whole sheet.
void fillHead(PaperHead* h, const PaperInfo& paper, bool swap, bool edgeToEdge)
{
    WORD w = pdev_UnitsToTenthsRounded(paper.width);
    WORD ht = pdev_UnitsToTenthsRounded(paper.length);
    WORD pw = pdev_UnitsToTenthsRounded(paper.right - paper.left);
    WORD ph = pdev_UnitsToTenthsRounded(paper.bottom - paper.top);
    if (swap) {
        std::swap(w, ht);
        std::swap(pw, ph);
    }
    h->width = w;
    h->height = ht;
    h->printableWidth = pw;
    h->printableHeight = ph;
    // Only the size of the printable area is used, not its real position. An odd rest rounds up:
    // 2100 wide with 2015 printable gives an offset of 43, leaving 42 on the far side.
    h->offsetX = static_cast<WORD>((w - pw + 1) / 2);
    h->offsetY = static_cast<WORD>((ht - ph + 1) / 2);
    // A custom size keeps its printable area even with edge-to-edge on. The test reads paperId, so
    // the caller must set it before calling.
    if (edgeToEdge && h->paperId != kPaperCustomSize) {
        h->offsetX = h->offsetY = 0;
        h->printableWidth = w;
        h->printableHeight = ht;
    }
}

}

// Needs the job settings read beforehand. On a bad orientation it answers -1 after the size is
// filled but before the margins are.
int pdev_ReadPhysicalPaper(PdevState* pdev)
{
    PaperHead* h = &pdev->layout.physical;
    *h = PaperHead{};
    // The paper id the page-margins escape supplied; before any, the DEVMODE's paper code.
    const DdmPaperMargins& sent = pdev->pageMargins;
    h->paperId = sent.paperId != 0 ? sent.paperId : pdev_GetDdmShort(pdev, kIdPaperSize);
    fillHead(h, pdev->requested, pdev->requested.rotated != 0, pdev->job.edgeToEdge != 0);
    h->twoSidedAllowed = 1;
    const LONG orientation = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdOrientation));
    if (orientation != 1 && orientation != 2)
        return -1;
    pdev->layout.landscape = orientation == 2 ? 1 : 0;
    h->left = h->offsetX;
    h->top = h->offsetY;
    // The right and bottom margins take what is left over, so margins and printable size add up to
    // the paper even when the offset was rounded up.
    h->right = static_cast<WORD>(h->width - h->printableWidth - h->left);
    h->bottom = static_cast<WORD>(h->height - h->top - h->printableHeight);
    // Custom margins as sent, unless they leave no room on the paper.
    const bool fits = LONG{sent.left} + sent.right < h->width && LONG{sent.top} + sent.bottom < h->height;
    // Without a paper id from the escape no margins were sent, and unset zeros would pass the fit
    // test and wipe out the centred margins. The sums are taken as LONG, so two large margins
    // cannot wrap around and seem to fit.
    if (pdev->job.customMargins != 0 && sent.paperId != 0 && h->paperId != kPaperCustomSize && fits) {
        h->left = sent.left;
        h->right = sent.right;
        h->top = sent.top;
        h->bottom = sent.bottom;
    }
    return 0;
}

int pdev_ReadLogicalPaper(PdevState* pdev)
{
    PaperHead* h = &pdev->layout.logical;
    *h = PaperHead{};
    const WORD id = static_cast<WORD>(effective(pdev->devmode, pdev->printerData, 262));
    // Id 267 stands for the application's paper, so the DEVMODE's paper code takes its place here.
    h->paperId = id == kPaperFollows ? pdev_GetDdmShort(pdev, kIdPaperSize) : id;
    fillHead(h, pdev->effective, false, pdev->job.edgeToEdge != 0);
    h->twoSidedAllowed = 1;
    // A paper of a size range prints on both sides only while it lies within the range.
    const DddRecord* record = pdev->effective.model != nullptr ? pdev->effective.model : pdev->requested.model;
    // Two equal pairs describe a fixed size, for which no range test is made. For a range, one
    // side length outside its limits is enough to withdraw two-sided printing.
    if (record != nullptr && record->kind == kPaperRecordKind) {
        const DddPair& low = record->paper.pairs[0];
        const DddPair& high = record->paper.pairs[1];
        if (std::memcmp(&low, &high, sizeof low) != 0 &&
            (h->width < low.first || h->width > high.first || h->height < low.second || h->height > high.second))
            h->twoSidedAllowed = 0;
    }
    // Both sides get the same rounded offset, so with an odd rest the margins and printable size
    // exceed the paper by one tenth, unlike on the physical paper.
    h->left = h->right = h->offsetX;
    h->top = h->bottom = h->offsetY;
    return 0;
}

// Width and height stay 0 unless the code is the custom one, since a standard code already implies
// its size. The size comes from the logical paper, so pdev_ReadLogicalPaper must have run.
int pdev_PaperCode(PdevState* pdev, BYTE* code, LONG* width, LONG* height)
{
    *code = 0;
    *width = *height = 0;
    // The logical paper's record, or the application's paper when the output follows it.
    const DddRecord* record = pdev->effective.model != nullptr ? pdev->effective.model : pdev->requested.model;
    const PaperHead& head = pdev->layout.logical;
    if (record == nullptr || record->kind != kPaperRecordKind) {
        // A paper the model does not describe goes as a custom size.
        *code = kPaperCodeCustom;
        *width = head.width;
        *height = head.height;
        return 0;
    }
    *code = record->paper.byte1;
    const DddPair& a = record->paper.pairs[0];
    const DddPair& b = record->paper.pairs[1];
    const bool range = std::memcmp(&a, &b, sizeof a) != 0;
    if (range) {
        // A size range has no size of its own, so its record must carry the custom code; any other
        // code is an error.
        if (*code != kPaperCodeCustom)
            return -1;
        // Exactly 2100 by 2970 within a range is sent as A4, code 2, with no size. One tenth more
        // or less goes out as a custom size.
        if (head.width == kCustomA4Width && head.height == kCustomA4Height) {
            *code = kPaperCodeA4;
            return 0;
        }
        *width = head.width;
        *height = head.height;
    } else if (*code == kPaperCodeCustom) {
        *width = head.width;
        *height = head.height;
    }
    return 0;
}

// Gives 0 when there is no model, no record for the source or no readable byte, so a caller cannot
// tell these from a code of 0. A record that was obtained is freed even when reading its byte
// fails.
BYTE pdev_TrayMediaCode(PdevState* pdev, WORD source)
{
    DddRecord* record = nullptr;
    if (pdev->model == nullptr ||
        ddd_GetRecord(FALSE, DddPairRef{pdev->model, pdev->chainedModel}, kSourceRecordKind, source, 0, &record) != 0)
        return 0;
    BYTE value = 0;
    if (ddd_GetKind5Byte(record, &value) != 0)
        value = 0;
    ddd_FreeRecord(&record, kSourceRecordKind);
    return value;
}

// Writes into the session's own blocks, so the channel must already have one; without it the
// answer is -1 and nothing is touched. A failure in the size conversion comes later, when the page
// parameter is already replaced.
int pdev_FillPageDescriptor(PdevState* pdev, LONG colourKind, BYTE mediaCode, BYTE paperCode, LONG customWidth,
                            LONG customHeight)
{
    OutputChannel* channel = pdev->channel;
    if (channel == nullptr || channel->session == nullptr)
        return -1;
    DecomposerSession* session = channel->session;
    const HB_InitBlock* init = session->initBlock;
    // Without an init block, or with a resolution of zero or less, 600 dpi is assumed, separately
    // for each direction.
    const LONG dpiX = init != nullptr && init->outputResolutionX > 0 ? init->outputResolutionX : 600;
    const LONG dpiY = init != nullptr && init->outputResolutionY > 0 ? init->outputResolutionY : 600;
    const LayoutRecord& layout = pdev->layout;
    const PaperHead& head = layout.logical.paperId == kPaperFollows ? layout.physical : layout.logical;
    const EngineCounters& c = pdev->jobState.counters;

    HB_PageParameter& p = session->pageParameter;
    p = HB_PageParameter{};
    p.size = sizeof p;
    p.turnFlag = static_cast<uint16_t>(pdev_IsSideTurned(pdev));
    p.attribute6 = paperCode;
    // Only the custom code needs the measured size with it; otherwise these fields stay cleared.
    if (paperCode == kPaperCodeCustom) {
        p.attribute24 = 2;
        p.attribute16 = customWidth;
        p.attribute20 = customHeight;
    }
    p.attribute26 = mediaCode;
    p.attribute28 = static_cast<uint16_t>(effective(pdev->devmode, pdev->printerData, 266));
    p.attribute30 = c.colourParameterKind == 0 ? 1 : 0;
    p.attribute32 = 0;
    // The side is 1 or 2 from the lowest bit of the side counter, so counter 3 gives side 2.
    // One-sided jobs send 0.
    const bool sided = layout.duplexSideMode == 1 || layout.duplexSideMode == 2 || pdev->job.booklet;
    p.pageSide = sided ? static_cast<uint16_t>(1 + (c.sideOfSheet & 1)) : 0;
    p.printableLeft = pixels(head.offsetX, dpiX);
    p.printableTop = pixels(head.offsetY, dpiY);
    // One pixel less than the full extent: 2015 tenths at 600 dpi are about 4759.8 pixels and go
    // out as 4758.8.
    p.printableWidthLess1 = pixels(head.printableWidth, dpiX) - 1.0f;
    p.printableHeightLess1 = pixels(head.printableHeight, dpiY) - 1.0f;
    if (pdev->copyCount > 1 && layout.duplexSideMode != 0)
        p.attribute44 = pdev->storedPages;

    HB_PageDescriptor& d = session->pageDescriptor;
    d = HB_PageDescriptor{};
    d.imagerValue = sizeof d;
    // A job set to mode 1 wins over whatever the side was found to contain, and leaves the format
    // block as it is. Only a side of kind 1 in another job changes the format block too.
    if (effective(pdev->devmode, pdev->printerData, 270) == 1) {
        d.colorMode = 1;
    } else if (colourKind == 1) {
        d.colorMode = 1;
        if (session->formatBlock != nullptr)
            session->formatBlock->colorMode = 4;
    } else {
        // A colour side that counted its colours sends 2 + 16 x their number.
        d.colorMode = static_cast<uint16_t>(colourKind > 3 ? colourKind : 2);
    }
    LONG width = 0, height = 0;
    if (hbb_MulDivRound(head.width, dpiX, 254, &width, &d.extentX) != 0 ||
        hbb_MulDivRound(head.height, dpiY, 254, &height, &d.extentY) != 0)
        return -1;
    d.width = static_cast<uint16_t>(width);
    d.height = static_cast<uint16_t>(height);
    d.orientation = 1;
    ModelBits bits;
    pdev_ReadModelBits(pdev, &bits);
    if (pdev_ModelBit(bits, 61)) {
        const LONG orientation = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdOrientation));
        // With one page per sheet outside a booklet, the side is turned when its orientation
        // disagrees with the feed: landscape (2) with turnFlag 0 gives 3, portrait (1) keeps 1. A
        // booklet reverses the test, so there portrait with turnFlag 0 is turned. With several
        // pages it is the sheet's orientation that counts, not the page's.
        const bool turn = layout.pagesPerSheet == 1
                              ? (orientation == 1 + static_cast<LONG>(p.turnFlag)) == (pdev->job.booklet != 0)
                              : layout.landscapeSheet != p.turnFlag;
        if (turn)
            d.orientation = 3;
    }
    return 0;
}
