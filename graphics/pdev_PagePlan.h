// The decisions the job engine takes while a job is recorded: the road each side takes (direct,
// held, poster, booklet, kept for replay), the paper source of each side (covers), the changes
// of source or paper that close a sheet, the sheet and side counts, inserted sheets and blank
// backs, blank pages that leave no trace and the slot each logical page takes. It works on the
// engine's plain records only; the blank sides it decides on go to the engine (or to a test)
// through a visitor, which prints them and leaves the counting here.
#pragma once
#include "pdev_State.h"

// How a side is produced: as it comes, held until it ends (automatic colour), a poster page sent
// as its tiles when it ends, a booklet page, or kept for the end of the job.
enum class SideRoad { Direct, Held, Poster, Booklet, Kept };

enum : int {
    kRecordBlankBack = 0,    // the blank back that closes a sheet (stored under host replay)
    kRecordInsertedSide = 1, // a blank side of an inserted sheet
};

struct RecordItem {
    int kind;
    WORD source;
    bool firstOfSheet; // an inserted sheet's first side: the graphics state is reset before it
};

// The visitor prints the blank side (nothing else): 0 or -1. A failure does not stop the plan.
using RecordVisit = int (*)(void* context, const RecordItem& item);

// The source the settings name for a side before covers and layouts choose, and whether it came
// from dmDefaultSource (which switches a cover mode of 1 off).
struct SidePaper {
    WORD source;
    bool fromDevmode;
    bool rotated;       // the surface is rotated: the application's paper is compared page to page
    WORD settingSource; // DDM 265 itself, whichever source the settings name
};

// Whether a source can print the paper on both sides. The engine asks the model (the source, its
// tray unit, the media type); without a check only the paper's own word and the source decide.
struct TwoSidedCheck {
    bool (*canPrint)(void* context, const PaperHead& head, WORD source);
    void* context;
};

[[nodiscard]] SideRoad plan_SideRoad(const JobSettings& job);
[[nodiscard]] bool plan_CanPrintTwoSided(const PaperHead& head, WORD source, const TwoSidedCheck* check = nullptr);
// The paper source of the side about to begin (covers, the document's source for N-up and
// booklets); sets the single-sided cover and switches cover mode 1 off after the cover.
WORD plan_ChooseSource(JobSettings& job, EngineCounters& c, const LayoutRecord& layout, const SidePaper& paper,
                       const TwoSidedCheck* check = nullptr);
// A change of source or of the application's paper since the last side; gives manual two-sided
// printing up at a paper change. The paper is compared with the one the last side took, kept in
// the counters, since a PDEV reset reads both paper heads again before the side begins.
bool plan_DetectSideChanges(JobSettings& job, JobState& state, LayoutRecord& layout, const SidePaper& paper,
                            const TwoSidedCheck* check = nullptr);
// Type 0 a paper change, 1 the end of the job, 2 an inserted sheet.
[[nodiscard]] int plan_NeedBlankBack(const JobSettings& job, const EngineCounters& c, const LayoutRecord& layout,
                                     int type, const TwoSidedCheck* check = nullptr);
void plan_AdvanceSheet(const JobSettings& job, EngineCounters& c, bool changed);
// A side has ended: the next one starts with an empty slot; carriesPage raises the page number
// for escapes (not for added blank sides).
void plan_CountSide(JobState& state, bool carriesPage);
// Closes a sheet whose back is still empty: a blank back (print, or under reverse order or manual
// two-sided printing), else only counted.
int plan_CloseSheet(const JobSettings& job, JobState& state, int print, RecordVisit visit, void* context);
// Everything before a side begins: sheet changes, blank backs, inserted sheets and the side's
// paper source (counters.currentSource). The side is open afterwards.
int plan_BeginSide(JobSettings& job, JobState& state, LayoutRecord& layout, const SidePaper& paper,
                   RecordVisit visit, void* context, const TwoSidedCheck* check = nullptr);
// The colour kind of a side's page start: 1 black, 2 colour, -1 unknown.
[[nodiscard]] LONG plan_SideColourKind(const JobSettings& job, EngineCounters& c);
// A page nothing was drawn on, with skip blank pages set, leaves no trace.
[[nodiscard]] bool plan_PageLeavesNoTrace(const JobSettings& job, bool drawn);
// Counts an ended logical page in its slot; true when the side is full.
[[nodiscard]] bool plan_CountLogicalPage(EngineCounters& c, WORD pagesPerSheet);
// The blank cover printed at the job's first drawing (cover mode 2 when nothing is kept).
[[nodiscard]] bool plan_CoverAtJobStart(const JobSettings& job);
// A blank cover is a sheet of its own: the sheet after it starts afresh. Under host replay it
// is printed at the end, but it is still the job's first sheet when sheets are counted.
void plan_CountCoverSheet(const JobSettings& job, JobState& state, bool printed);
// The end of the recording: the last sheet's blank back and the sheet count.
int plan_EndRecording(const JobSettings& job, JobState& state, const LayoutRecord& layout, RecordVisit visit,
                      void* context, const TwoSidedCheck* check = nullptr);
