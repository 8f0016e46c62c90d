// A stored page sent back to the decomposer: its page start from the stored marker, the colour
// parameter from its (and its partner's) colour-usage set, its axis times the placement, its
// recorded commands, ShowPage and EndPage, each as the replay kind asks.
#pragma once
#include "imp_Geometry.h"
#include "pdev_State.h"

// The page-start marker of a stored page (chunk type 0), little-endian.
#pragma pack(push, 1)
struct StartMarker {
    BYTE colourKind;
    BYTE mediaCode;
    BYTE paperCode; // 255: the custom size follows
    BYTE reserved0;
    float customWidth; // millimetres
    float customHeight;
    PaperHead logical;
    WORD source;
    WORD reserved1;
    DWORD colourParameterKind; // 0 for blank sides, else 2
    WORD sideOfSheet;
    WORD reserved2;
};
#pragma pack(pop)
static_assert(sizeof(StartMarker) == 56 && offsetof(StartMarker, logical) == 12 && offsetof(StartMarker, source) == 44 &&
              offsetof(StartMarker, colourParameterKind) == 48 && offsetof(StartMarker, sideOfSheet) == 52);

// Replay kinds: which markers act.
enum : DWORD {
    kReplayStart = 0x01,
    kReplayShow = 0x02,
    kReplayEnd = 0x04,
    kReplayPlace = 0x08,
    kReplayWholeSide = kReplayStart,                                        // 1
    kReplayFirstOfSide = kReplayStart | kReplayPlace,                       // 9
    kReplaySecondOfSide = kReplayShow | kReplayEnd | kReplayPlace,          // 14
    kReplayOnlyOfSide = kReplayStart | kReplayShow | kReplayEnd | kReplayPlace, // 15
};
constexpr WORD kNoPage = 0x8000; // a page number with bit 15 set names no page
constexpr LONG kNoMediaOverride = -1;

// The colour kind of a side from the stored pages' colour-usage sets (other may be kNoPage);
// keeps the side's colour state and colour count in the PDEV. -1 for a colour state the kinds do
// not know or a page record that cannot be read.
[[nodiscard]] int pdev_ChooseColourParameter(PdevState* pdev, WORD page, WORD other, LONG colourMode, LONG* kind);
// Sends stored page with the replay kind, the placement (for kind bit 0x08) and the partner page
// for the colour choice; nothing when no page set is open; -1 before page data, for the same
// real page twice, or when any step fails.
int pdev_SendStoredPage(PdevState* pdev, WORD page, DWORD kind, const ImpMatrix& placement, WORD other,
                        LONG colourMode, LONG mediaOverride);
// The physical page start as sent: the decomposer's page start and the page's record in the
// job-information collector.
int pdev_EmitStartPage(PdevState* pdev, bool custom);
