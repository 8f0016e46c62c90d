// The page events: the page's margins at its start; the text overlay and the job stamp drawn by
// this library at a page's end, and on one extra page at the document's end.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "GdiPrinter.h"
#include "Memory.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "System.h"
#include "ddm_Forms.h"
#include "ddm_Value.h"
#include "draw_Overlay.h"
#include "evt_Events.h"
#include "evt_Node.h"
#include "util_Message.h"

namespace {

// Sends a page's margins to the graphics library when the page starts, and draws the text overlay
// and the job stamp when a page or the document ends. At an end the graphics library is first
// asked which drawings are due; at the document's end the sheet overlay and the stamp share one
// extra page. The node found by printer handle supplies the settings and keeps the stamp record
// from page to page. Each drawing runs between an opening and a closing bracket escape, so once a
// bracket is open no path may leave without closing it.
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemResolution = 20;
constexpr WORD kItemUserMargins = 463;
constexpr WORD kItemOverlayPosition = 303;
constexpr WORD kItemOverlaySecondArea = 1288;
constexpr WORD kItemOverlayFont = 304;
constexpr WORD kItemOverlayText = 299;
constexpr WORD kItemOverlayColour = 301;
constexpr WORD kItemOverlayFrame = 302;
constexpr WORD kItemStampColour = 373;
constexpr WORD kItemStampFont = 357;
constexpr WORD kItemStampPlace = 321;
// Flag and position are read as base plus index, so the date, index 4, uses items 1300 and 355.
// The same index picks the text in itemText, so all three orders must stay in step.
constexpr WORD kItemStampFlags = 1296;    // 1296..1301: user, owner, document, counter, date, time
constexpr WORD kItemStampPositions = 351; // 351..356 in the same order
constexpr UINT kStringCounter = 5145;
constexpr int kStampFirstAreaFeature = 53;
constexpr WCHAR kSeparator[] = u" : ";

// The font stays all zero when the item cannot be read, has another type or carries no data; the
// callers hand it to the drawing as it is.
void readFont(WORD id, BYTE* devmode, BYTE* printerData, LOGFONTW* font)
{
    std::memset(font, 0, sizeof *font);
    DdmValueSlot slot{};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) == 0 && type == DDM_TYPE_LOGFONT &&
        slot.pointer != nullptr)
        std::memcpy(font, slot.pointer, sizeof *font);
}

// Opens the extra page of the document's end: false (and the page closed again) when the
// graphics library does not take the mark.
bool openExtraPage(HDC dc)
{
    (void)StartPage(dc);
    // 1 sets the extra-page mark once the page is started; 0 takes it back after the page has
    // ended, both on a refusal here and in closeExtraPage.
    DWORD mark = 1;
    if (evt_Escape(dc, kEscExtraPage, &mark, sizeof mark, nullptr, 0) > 0)
        return true;
    (void)EndPage(dc);
    mark = 0;
    (void)evt_Escape(dc, kEscExtraPage, &mark, sizeof mark, nullptr, 0);
    return false;
}

// Only for a page that openExtraPage reported as open, since it ends the page without checking.
void closeExtraPage(HDC dc)
{
    (void)EndPage(dc);
    DWORD mark = 0;
    (void)evt_Escape(dc, kEscExtraPage, &mark, sizeof mark, nullptr, 0);
}

// Keeps the low 16 bits, so 70000 comes out as 4464; a refused escape gives 0.
WORD stampCounter(HDC dc)
{
    DWORD counter = 0;
    return evt_Escape(dc, kEscStampCounter, nullptr, 0, &counter, sizeof counter) > 0 ? WORD(counter & 0xFFFF) : 0;
}

// The stamp item's text as drawn: the counter through its pattern. Each field is read only
// within itself, terminated or not.
void itemText(const JobStampRecord& r, int item, WCHAR* out, size_t chars)
{
    // The copy cuts to one less than its limit, so a 32-character field gets a limit of 33: all 32
    // characters can be copied and nothing behind them is read.
    const auto field = [out, chars](const WCHAR* text, size_t fieldChars) {
        evt_CopyText(out, std::min(chars, fieldChars + 1), text);
    };
    switch (item) {
    case 0: field(r.user, std::size(r.user)); break;
    case 1: field(r.owner, std::size(r.owner)); break;
    case 2: field(r.document, std::size(r.document)); break;
    case 3: {
        WCHAR pattern[64];
        evt_LoadString(kStringCounter, pattern, 64);
        out[0] = 0;
        util_FormatTextV(out, int(chars), pattern, int(r.counter));
        break;
    }
    case 4: field(r.date, std::size(r.date)); break;
    default: field(r.time, std::size(r.time)); break;
    }
}

// Finds the terminator within chars and copies into what is left: with "AB" in 8 characters, the
// copy starts at 2 with room for 6. A text that does not fit is cut, and a buffer without a
// terminator is left alone.
void append(WCHAR* out, size_t chars, LPCWSTR text)
{
    size_t at = 0;
    while (at < chars && out[at] != 0)
        ++at;
    if (at < chars)
        evt_CopyText(out + at, chars - at, text);
}

// The job's record of level 1 (GlobalAlloc), or null.
JOB_INFO_1W* jobRecord(HANDLE printer, DWORD id)
{
    DWORD needed = 0;
    // The call without a buffer is only there to learn the size. The record's strings lie in the
    // same block behind the structure, so they live just as long as the returned block.
    GetJobW(printer, id, 1, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_1W))
        return nullptr;
    auto* job = static_cast<JOB_INFO_1W*>(GlobalAlloc(GPTR, needed));
    if (job != nullptr && !GetJobW(printer, id, 1, reinterpret_cast<BYTE*>(job), needed, &needed)) {
        GlobalFree(job);
        return nullptr;
    }
    return job;
}

} // namespace

int evt_StartPage(HANDLE printer, HDC dc)
{
    DocEventNode* node = evt_FindNode(printer);
    // Without a node the escape still needs a full-size buffer; the default margins are then sent.
    BYTE local[DDM_DEVMODE_SIZE];
    BYTE* devmode = node != nullptr ? node->devmode : local;
    if (evt_Escape(dc, kEscGetDevmode, nullptr, 0, devmode, DDM_DEVMODE_SIZE) <= 0)
        return -1;
    BYTE* printerData = node != nullptr ? node->printerData : nullptr;
    // This record goes out unchanged unless the form maps to a paper and that paper's margins can
    // be read. The conditions below run in that order because the margins need the mapped paper
    // number.
    PageMarginRecord record{kPageMarginNoPaper, {46, 46, 46, 46}};
    DWORD paper = 0;
    WORD margins[4];
    if (node != nullptr &&
        ddm_MapFormToPaper(printer, int(ddm_ItemNumber(kItemPaperSize, devmode, printerData)), &paper) == 1 &&
        evt_GetPaperMargins(printer, node->context, WORD(paper), int(ddm_ItemNumber(kItemUserMargins, devmode, printerData)),
                            margins) == 1)
        record = {SHORT(paper), {margins[0], margins[1], margins[2], margins[3]}};
    return evt_Escape(dc, kEscPageMargins, &record, sizeof record, nullptr, 0) > 0 ? 1 : -1;
}

// Answers -1 without a node, and 1 when nothing is due or the query or the DEVMODE escape is
// refused. Otherwise the last drawing that ran decides the answer.
int evt_EndPageOrDoc(HANDLE printer, HDC dc, int atEnd)
{
    DocEventNode* node = evt_FindNode(printer);
    if (node == nullptr)
        return -1;
    PageEndAnswer page{};
    const DWORD which = atEnd != 0 ? 1 : 0;
    if (evt_Escape(dc, kEscPageEndQuery, &which, sizeof which, &page, sizeof page) <= 0)
        return 1;
    const bool pageOverlay = page.pageOverlayDue != 0, sheetOverlay = page.sheetOverlayDue != 0,
               stamp = page.stampDue != 0;
    if (!pageOverlay && !sheetOverlay && !stamp)
        return 1;
    BYTE* devmode = node->devmode;
    if (evt_Escape(dc, kEscGetDevmode, nullptr, 0, devmode, DDM_DEVMODE_SIZE) <= 0)
        return 1;
    int answer = 1;
    bool extraOpen = false;
    if (pageOverlay)
        answer = evt_DrawOverlayText(dc, devmode, node->printerData, page);
    if (sheetOverlay) {
        // Only at the document's end does the sheet overlay need a page of its own; at a page's
        // end it goes on the page still open.
        if (atEnd != 0) {
            if (!openExtraPage(dc))
                return answer;
            extraOpen = true;
        }
        answer = evt_DrawOverlayText(dc, devmode, node->printerData, page);
    }
    if (stamp) {
        // With both the sheet overlay and the stamp due at the end, the page opened above is used
        // again; with the stamp alone it is opened here. Either way it is closed once below.
        if (atEnd != 0 && !extraOpen) {
            if (!openExtraPage(dc))
                return answer;
            extraOpen = true;
        }
        answer = evt_DrawJobStamp(node, dc, devmode, page);
    }
    if (extraOpen)
        closeExtraPage(dc);
    return answer;
}

int evt_DrawOverlayText(HDC dc, BYTE* devmode, BYTE* printerData, const PageEndAnswer& page)
{
    DWORD state = 0;
    DWORD begin = 1;
    if (evt_Escape(dc, kEscOverlayBracket, &begin, sizeof begin, &state, sizeof state) <= 0)
        return -1;
    // A non-zero item 1288 replaces the configured position by 0 and turns the last argument, the
    // first-area switch, from 1 to 0.
    const bool second = ddm_ItemNumber(kItemOverlaySecondArea, devmode, printerData) != 0;
    LOGFONTW font;
    readFont(kItemOverlayFont, devmode, printerData, &font);
    WCHAR text[512];
    ddm_ReadItemText(kItemOverlayText, devmode, printerData, text, 512);
    const int drawn = draw_OverlayText(
        dc, &page, WORD(ddm_ItemNumber(kItemResolution, devmode, printerData)),
        second ? WORD(0) : WORD(ddm_ItemNumber(kItemOverlayPosition, devmode, printerData)), &font, text,
        COLORREF(ddm_ItemNumber(kItemOverlayColour, devmode, printerData)),
        WORD(ddm_ItemNumber(kItemOverlayFrame, devmode, printerData)), second ? 0 : 1);
    // Sent whatever the drawing answered, so the bracket opened above is closed even after a
    // failure.
    DWORD end = 0;
    (void)evt_Escape(dc, kEscOverlayBracket, &end, sizeof end, &state, sizeof state);
    return drawn;
}

int evt_DrawJobStamp(DocEventNode* node, HDC dc, BYTE* devmode, const PageEndAnswer& page)
{
    BYTE* printerData = node->printerData;
    // The record is joined on a copy: the node's own serves the following pages unchanged.
    JobStampRecord r{};
    // The graphics library's own record comes first; the one built from the spooler's job is the
    // fallback, and only when both fail is the answer -1.
    if (evt_Escape(dc, kEscGetJobStamp, nullptr, 0, &r, sizeof r) <= 0 && evt_GetStampData(node, dc, &r) != 1)
        return -1;
    if (r.present == 0)
        return 1;
    DWORD state = 0, begin = 1;
    if (evt_Escape(dc, kEscStampBracket, &begin, sizeof begin, &state, sizeof state) <= 0)
        return -1;
    const COLORREF colour = COLORREF(ddm_ItemNumber(kItemStampColour, devmode, printerData));
    const WORD dpi = WORD(ddm_ItemNumber(kItemResolution, devmode, printerData));
    LOGFONTW font;
    readFont(kItemStampFont, devmode, printerData, &font);
    const WORD firstArea =
        ddm_ItemNumber(kItemStampPlace, devmode, printerData) == 2 && evt_Feature(node->context, kStampFirstAreaFeature)
            ? 1
            : 0;
    int answer = 1;
    // Items with the same position become one text. With positions 2, -1, -1, -1, 2, -1 the user
    // and the date are drawn once as "user : date", and the date's position turns to -1 so that
    // the outer loop passes over it.
    for (int item = 0; item < kStampItems; ++item) {
        if (r.positions[item] == -1)
            continue;
        WCHAR text[1024];
        itemText(r, item, text, 1024);
        for (int later = item + 1; later < kStampItems; ++later) {
            if (r.positions[later] != r.positions[item])
                continue;
            WCHAR more[1024];
            itemText(r, later, more, 1024);
            // An empty owner adds no separator, while the other items are joined even when empty.
            if (later != 1 || more[0] != 0) {
                append(text, 1024, kSeparator);
                append(text, 1024, more);
            }
            r.positions[later] = -1;
        }
        answer = draw_OverlayText(dc, &page, dpi, WORD(r.positions[item]), &font, text, colour, 0, firstArea);
        // Leaves the loop rather than the function, because the stamp bracket must still be
        // closed.
        if (answer == -1)
            break;
    }
    DWORD end = 0;
    (void)evt_Escape(dc, kEscStampBracket, &end, sizeof end, &state, sizeof state);
    return answer;
}

int evt_GetStampData(DocEventNode* node, HDC dc, JobStampRecord* record)
{
    JobStampRecord& stamp = node->stamp;
    // A record already built is used again for later pages with only the counter asked for anew. A
    // record with no item switched on keeps present at 0 and is therefore built again on the next
    // call.
    if (stamp.present != 0) {
        stamp.counter = stampCounter(dc);
        *record = stamp;
        return 1;
    }
    BYTE* dm = node->devmode;
    BYTE* pd = node->printerData;
    DWORD id = 0;
    if (evt_Escape(dc, kEscJobId, nullptr, 0, &id, sizeof id) <= 0)
        return -1;
    JOB_INFO_1W* job = jobRecord(node->printer, id);
    if (job == nullptr)
        return -1;
    std::memset(&stamp, 0, sizeof stamp);
    bool due = false;
    for (int item = 0; item < kStampItems; ++item) {
        // -1 means the item is not drawn; the texts below are collected only for items with
        // another position.
        stamp.positions[item] = -1;
        if (ddm_ItemNumber(WORD(kItemStampFlags + item), dm, pd) == 0)
            continue;
        due = true;
        stamp.positions[item] = SHORT(ddm_ItemNumber(WORD(kItemStampPositions + item), dm, pd));
    }
    if (stamp.positions[0] != -1)
        evt_CopyText(stamp.user, 64, job->pUserName);
    if (stamp.positions[1] != -1) {
        // The owner comes from the DC's printer-wide block, not the node's copy. If the block
        // cannot be had, the owner stays empty from the memset above.
        BYTE* jobData = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
        if (jobData != nullptr && evt_Escape(dc, kEscGetPrinterData, nullptr, 0, jobData, DDM_PRINTERDATA_SIZE) > 0)
            evt_FillStampOwner(node->context, dm, jobData, job->pUserName, job->pMachineName, stamp.owner, 32);
        GlobalFree(jobData);
    }
    if (stamp.positions[2] != -1)
        evt_CopyText(stamp.document, 261, job->pDocument);
    if (stamp.positions[3] != -1)
        stamp.counter = stampCounter(dc);
    if (stamp.positions[4] != -1 || stamp.positions[5] != -1) {
        // The spooler keeps the submission time in UTC; the null argument selects the machine's
        // current time zone. If the conversion fails, both texts stay empty.
        SYSTEMTIME local{};
        if (SystemTimeToTzSpecificLocalTime(nullptr, &job->Submitted, &local)) {
            if (stamp.positions[4] != -1)
                evt_FormatStampDate(local, stamp.date, 11);
            if (stamp.positions[5] != -1)
                evt_FormatStampTime(local, stamp.time, 6);
        }
    }
    // Only now, because the user, machine and document names copied above point into this block.
    GlobalFree(job);
    stamp.present = due ? 1 : 0;
    *record = stamp;
    return 1;
}

// Picks one text item by the settings, and falls back to the job's user when no item applies or
// the item's text is empty.
void evt_FillStampOwner(DdmContext* context, BYTE* devmode, BYTE* printerData, LPCWSTR jobUser, LPCWSTR jobMachine,
                        WCHAR* owner, size_t chars)
{
    BYTE* pd = printerData;
    const auto item = [devmode, pd](WORD id) { return ddm_ItemNumber(id, devmode, pd); };
    WORD take = 0;
    const LONG set = item(5163);
    // With feature 25, any non-zero item 5163 takes the second branch; without it only 0 and 1
    // select an item, so a value of 2 goes straight to the job's user.
    if (evt_Feature(context, 25)) {
        if (set == 0)
            take = item(5164) == 1 ? 5174 : item(5127) == 7 ? 5121 : 0;
        else
            take = item(5165) == 1 ? 5174 : item(5178) == 7 ? 5150 : 0;
    } else {
        take = set == 0 && item(5127) == 7 ? 5121 : set == 1 && item(5178) == 7 ? 5150 : 0;
    }
    owner[0] = 0;
    if (take != 0)
        ddm_ReadItemText(take, devmode, pd, owner, chars);
    if (owner[0] != 0)
        return;
    evt_CopyText(owner, chars, jobUser);
    // Without feature 25 the machine follows the user, as in user\machine; the appends cut the
    // text at the buffer's end.
    if (!evt_Feature(context, 25)) {
        append(owner, chars, u"\\");
        append(owner, chars, jobMachine);
    }
}
