/*
 * Plays one page from the page store back through the graphics-state filter. pdev_SendStoredPage
 * first settles the colour parameter of the side. replayStoredPage then alternates between
 * rec_Replay, for the recorded commands, and chunk, for the marker that follows them, until the
 * page end. The Replay record carries the kind bits, so two stored pages can share one side: kind
 * 9 sends the page start with the first, kind 14 the ShowPage and EndPage with the second. Job
 * data must have started before a page can be sent.
 */
#include "pdev_Replay.h"

#include "chn_Channel.h"
#include "gsf_Filter.h"
#include "jinfo_Collector.h"
#include "pdev_JobSettings.h"
#include "rec_Replay.h"

namespace {

// What the marker handlers need for one page. colourKind starts at 0 and is set by
// pdev_ChooseColourParameter before the replay begins; it is used in place of the colourKind
// stored in the marker.
struct Replay {
    DWORD kind;
    ImpMatrix placement;
    LONG colourKind;
    LONG mediaOverride;
};

// The stored commands go past the filter: it forgets what it sent, so that what follows is sent
// again.
void forget(GraphicsStateFilter* filter)
{
    gsf_ClearState(filter);
    gsf_Reset(filter);
}

LONG tenths(float millimetres)
{
    return static_cast<LONG>(millimetres * 10.0f + 0.5f);
}

int startMarker(PdevState* pdev, const ChunkHeader& h, const Replay& r)
{
    StartMarker m{};
    // The payload is checked and read before the kind bits are tested, so a marker of the wrong
    // length fails the page even when it is not meant to act.
    if (h.length != sizeof m || chn_ReadChunkData(pdev->channel, sizeof m, &m) != 0)
        return -1;
    if ((r.kind & kReplayStart) == 0)
        return 0;
    EngineCounters& c = pdev->jobState.counters;
    pdev->layout.logical = m.logical;
    c.currentSource = m.source;
    c.colourParameterKind = m.colourParameterKind;
    // In a booklet the counter keeps the value it had before the replay, because the side comes
    // from the booklet's layout and not from the page as it was stored.
    if (!pdev->job.booklet)
        c.sideOfSheet = m.sideOfSheet;
    const BYTE media = r.mediaOverride != kNoMediaOverride ? static_cast<BYTE>(r.mediaOverride) : m.mediaCode;
    const bool custom = m.paperCode == 255;
    const LONG width = custom ? tenths(m.customWidth) : 0, height = custom ? tenths(m.customHeight) : 0;
    if (pdev_FillPageDescriptor(pdev, r.colourKind, media, m.paperCode, width, height) != 0)
        return -1;
    return pdev_EmitStartPage(pdev, custom);
}

int transformMarker(PdevState* pdev, const ChunkHeader& h, const Replay& r)
{
    float s[6];
    if (h.length != sizeof s || chn_ReadChunkData(pdev->channel, sizeof s, s) != 0)
        return -1;
    if ((r.kind & kReplayPlace) == 0)
        return 0;
    // The stored axis comes first and the placement second, so the page keeps its own transform
    // and is then moved as a whole to its place on the side.
    const ImpMatrix m = imp_Compose({s[0], s[1], s[2], s[3], s[4], s[5]}, r.placement);
    const float matrix[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    return gsf_SetAxis(pdev->drawing.filter, matrix);
}

int chunk(PdevState* pdev, const ChunkHeader& h, const Replay& r)
{
    GraphicsStateFilter* filter = pdev->drawing.filter;
    switch (h.type) {
    case kChunkPageStart: return startMarker(pdev, h, r);
    case kChunkShowPage:
        if (h.length != 0)
            return -1;
        return (r.kind & kReplayShow) != 0 ? gsf_ShowPage(filter) : 0;
    case kChunkEndPage:
        if (h.length != 0)
            return -1;
        return (r.kind & kReplayEnd) != 0 ? gsf_EndPage(filter) : 0;
    case kChunkAxis: return transformMarker(pdev, h, r);
    default: return -1;
    }
}

int replayStoredPage(PdevState* pdev, WORD page, const Replay& r)
{
    OutputChannel* channel = pdev->channel;
    GraphicsStateFilter* filter = pdev->drawing.filter;
    if (filter == nullptr || chn_StoreWritable(channel) != 1 || chn_OpenStoredPage(channel, page) != 0)
        return -1;
    // Swapped only once the page is open: the early return above leaves the mode alone, and every
    // path from here on reaches the restore at the end.
    const LONG previous = gsf_SwapStateMode(filter, 0);
    forget(filter);
    BYTE buffer[kReplayBlockSize];
    int result = 0;
    for (;;) {
        if (rec_Replay(channel, kReplayBlockSize, buffer) != 0) {
            result = -1;
            break;
        }
        ChunkHeader h{};
        const int next = chn_NextStoredChunk(channel, &h);
        if (next == kChunkPageEnd)
            break;
        // A header that cannot be read is a damaged page, not its end.
        if (next != 0 || chunk(pdev, h, r) != 0) {
            result = -1;
            break;
        }
    }
    if (channel->cursor.state == kCursorReading)
        chk_ClosePage(channel);
    forget(filter);
    gsf_SwapStateMode(filter, previous);
    return result;
}

}

int pdev_EmitStartPage(PdevState* pdev, bool custom)
{
    // The page is recorded in the collector only after the filter has accepted the page start, so
    // a failed start leaves no page record.
    if (gsf_StartPage(pdev->drawing.filter) != 0)
        return -1;
    return jinfo_AddPage(pdev, custom);
}

int pdev_ChooseColourParameter(PdevState* pdev, WORD page, WORD other, LONG colourMode, LONG* kind)
{
    JobState& state = pdev->jobState;
    const bool first = (page & kNoPage) == 0, second = (other & kNoPage) == 0;
    if (!first && !second) {
        state.counters.sideColourState = 1;
        state.sideColours = 0;
        *kind = colourMode != 0 ? 3 : 1;
        return 0;
    }
    PageRecord a{}, b{};
    if ((first && chn_GetPageRecord(pdev->channel, page, sizeof a, &a) != 0) ||
        (second && chn_GetPageRecord(pdev->channel, other, sizeof b, &b) != 0))
        return -1;
    ColourUsageSet set = first ? a.colours : b.colours;
    LONG colourState = first ? a.colourState : b.colourState;
    // Two pages on one side need one parameter that covers both: their usage sets are merged, and
    // state 2 on either page makes the side 2. States 0 and 2 give 2, states 0 and 0 give 1.
    if (first && second) {
        cus_Merge(&set, &b.colours);
        colourState = a.colourState == 2 || b.colourState == 2 ? 2 : 1;
    }
    LONG k = 0;
    if (colourMode != 0)
        k = 3;
    else if (colourState == 0 || colourState == 1)
        k = 1;
    else if (colourState == 2)
        k = 2;
    else
        return -1;
    // The code starts at 2, so kind 2 stands if the call leaves it unchanged.
    if (k == 2 && set.count > 0) {
        BYTE code = 2;
        cus_PageColourCode(set, 2, &code);
        k = code;
    }
    // Written after the failing returns, so a page record that cannot be read leaves the previous
    // side's state and count in place.
    state.counters.sideColourState = static_cast<DWORD>(colourState);
    state.sideColours = set.active != 0 ? set.count : 0;
    *kind = k;
    return 0;
}

int pdev_SendStoredPage(PdevState* pdev, WORD page, DWORD kind, const ImpMatrix& placement, WORD other,
                        LONG colourMode, LONG mediaOverride)
{
    if (pdev == nullptr || (pdev->jobState.jobFlags & kJobDataStarted) == 0)
        return -1;
    if ((pdev->jobState.pageStoreFlags & kStoreOpen) == 0)
        return 0;
    if ((other & kNoPage) == 0 && other == page)
        return -1;
    Replay r{kind, placement, 0, mediaOverride};
    if (pdev_ChooseColourParameter(pdev, page, other, colourMode, &r.colourKind) != 0)
        return -1;
    return replayStoredPage(pdev, page, r);
}
