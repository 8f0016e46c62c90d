// The order of the stored sides at the end of a job: the page sequence (reverse order, the two
// passes of manual two-sided printing), booklets and sub-booklets with the pages in each half of
// a side, the covers around each copy, and the counting pass of manual two-sided printing. It
// decides only; the engine sends what it is told through its visitor, and so can a test.
#pragma once
#include "WinTypes.h"

constexpr WORD kPlanNoPage = 0x8000; // a half with no page

enum : int {
    kPlanStoredSide = 0,  // page: a stored side, sent whole
    kPlanBookletSide = 1, // halves[0], halves[1] (kPlanNoPage when blank), sideOfSheet
    kPlanBlankSide = 2,   // a booklet side with both halves blank
    kPlanCoverSide = 3,   // the blank cover side (cover mode 2)
    kPlanBackCover = 4,   // the blank back cover
    kPlanBookletDone = 5, // after a booklet's last side
};

// Passes: all sides at once, the backs, the fronts, counting only.
enum : int { kPlanAllSides = 0, kPlanBacks = 1, kPlanFronts = 2, kPlanCounting = 4 };

struct PlanItem {
    int kind;
    int pass;
    WORD page;
    WORD halves[2];
    WORD sideOfSheet;
    bool coverPaper; // a booklet side of the cover sheet (cover mode 1): the cover source's media
};

struct ReplayPlan {
    WORD base;  // first stored side
    WORD count; // stored sides
    int copies; // collated copies the host makes (1 when the printer makes them)
    bool reverse;
    bool manual;       // manual two-sided printing
    bool hostReplay;
    bool booklet;
    int bookletKind;   // 0 one booklet, 1 evenly divided, 2 fixed sheet count
    int sheetsPerSub;
    int stacking;      // booklet stacking as set (1 without model capability bit 10)
    int binding;       // 1 or 2
    bool singleCover;  // a single-sided cover
    int coverMode;     // 1: the outer sheet on cover paper; 2: a blank cover side leads each copy
    bool backCover;
};

// The visitor answers 0 or -1; a failure does not stop the walk, the walk answers -1.
using PlanVisit = int (*)(void* context, const PlanItem& item);

// Every pass and copy of a stored job, covers included.
int plan_ReplayJob(const ReplayPlan& plan, PlanVisit visit, void* context);
// The stored sides of one pass, or the booklets of one pass.
int plan_PageSequence(const ReplayPlan& plan, int pass, PlanVisit visit, void* context);
int plan_Booklets(const ReplayPlan& plan, int pass, PlanVisit visit, void* context);
// One booklet over stored sides first..last (absolute numbers); -1 when last is below first.
int plan_Booklet(const ReplayPlan& plan, WORD first, WORD last, int pass, PlanVisit visit, void* context);
// The sides a booklet over first..last prints (counting its all-blank sides).
[[nodiscard]] int plan_BookletSideCount(const ReplayPlan& plan, WORD first, WORD last);
// Sheets of the first pass of manual two-sided printing, all copies.
[[nodiscard]] WORD plan_FirstPassSheets(const ReplayPlan& plan);
// Whether the stored sides from base to base + count make a full sub-booklet of a fixed sheet
// count (sent before the job ends when the host does not replay the job).
[[nodiscard]] bool plan_SubBookletFull(const ReplayPlan& plan);
