// One step of a ROP reduction: the commands recorded between two SetRopMode calls, counted,
// with the drawing attribute in force when the step opened. Steps leave the reduction only
// through their replay. Results are 0 or -1 (null for the constructor).
#pragma once
#include <cstdint>

#include "IMG_DrawingAttribute.h"

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandFilter;
struct IMG_CommandList;
struct IMG_CommandConverter;
struct IMG_RopSequence;

constexpr int32_t IMG_STEP_MATCHERS = 4;

struct IMG_CommandSequence {
    IMG_JobContext* context;
    int32_t ropKind;   // 0 ROP2, 1 ROP3
    int32_t ropValue;
    uint8_t closed;
    int32_t drawingCount;        // class 16 or 32; never lowered
    int32_t drawPathCount;
    int32_t clipPathCount;       // clip mode 2 only
    int32_t initClipCount;
    int32_t rectangleClipCount;  // clip mode 2 only
    // 64 bits: a few images of hostile size must not wrap the budget.
    int64_t totalBytes;
    int64_t sharedBytes;  // of commands an equal command of an earlier step stands in for
    IMG_CommandList* list;
    IMG_DrawingAttribute attribute;  // the copy made when the step opened
    IMG_RopSequence* matchers[IMG_STEP_MATCHERS];
};

// How a replay passes the commands on.
struct IMG_ReplayOptions {
    int32_t classMask;  // command classes to pass; bit 1 sends the step's SetRopMode first
    int32_t keepMask;   // classMask & keepMask == 0: every command leaves the step and is released
    IMG_DrawingAttribute* attribute;  // kept up to date by the converter
    IMG_CommandConverter* converter;  // first of a chain, or null
    IMG_Command* stopCommand;         // the last one replayed; null for all
};

struct IMG_StepBrushes {
    IMG_Command* fillBrush;    // null when the draw mode does not fill
    IMG_Command* strokeBrush;  // null when it does not stroke
    int32_t drawMode;
};

struct IMG_StepStats {
    int32_t ropKind, ropValue;
    int32_t commands, drawingCommands, stateCommands, clipCommands;
    int32_t bytes, drawingBytes, stateBytes, clipBytes;  // INT32_MAX when larger
};

[[nodiscard]] IMG_CommandSequence* IMG_CommandSequence_Create(IMG_JobContext* context, int32_t ropKind,
                                                              int32_t ropValue,
                                                              const IMG_DrawingAttribute* working);
int32_t IMG_CommandSequence_Destroy(IMG_CommandSequence* step);
bool IMG_CommandSequence_IsValid(const IMG_CommandSequence* step);
int32_t IMG_CommandSequence_Close(IMG_CommandSequence* step);

// Takes the caller's reference to the command when it succeeds, and applies the command to
// the working attribute. On failure the command stays the caller's.
int32_t IMG_CommandSequence_AddCommand(IMG_CommandSequence* step, IMG_Command* command,
                                       IMG_DrawingAttribute* working);
// Removes and releases the commands of the classes in the mask, up to and including last.
int32_t IMG_CommandSequence_RemoveCommands(IMG_CommandSequence* step, int32_t classMask, IMG_Command* last);

int32_t IMG_CommandSequence_Replay(IMG_CommandSequence* step, IMG_CommandFilter* next,
                                   const IMG_ReplayOptions* options);
// Draws the step into the clip region; selector, when given, gets the state classes the
// replay changed in the filter.
int32_t IMG_CommandSequence_ReplayAsClip(IMG_CommandSequence* step, IMG_CommandFilter* next, int32_t maskMode,
                                         uint8_t release, int32_t* selector);
int32_t IMG_CommandSequence_SetCopyMode(const IMG_CommandSequence* step, IMG_CommandFilter* next);
int32_t IMG_CommandSequence_ReplayState(const IMG_CommandSequence* step, IMG_CommandFilter* next,
                                        int32_t selector);

int32_t IMG_CommandSequence_GetLastCommand(const IMG_CommandSequence* step, IMG_Command** command);
// The brushes in force at the first drawing (the step's end without one); no references are
// taken: they live as long as the step.
int32_t IMG_CommandSequence_GetBrushes(IMG_CommandSequence* step, IMG_StepBrushes* brushes);
// Null when the step leaves the clip alone, else a converter that keeps the mask step's clip.
int32_t IMG_CommandSequence_MakeClipConverter(IMG_CommandSequence* step, IMG_CommandSequence* maskStep,
                                              int32_t maskMode, IMG_CommandConverter** converter);
// An InitClip, or a ClipPath or SetRectangleClip that replaces the clip.
bool IMG_CommandSequence_ReplacesClip(const IMG_CommandSequence* step);

int32_t IMG_CommandSequence_AddMatcher(IMG_CommandSequence* step, IMG_RopSequence* matcher);
int32_t IMG_CommandSequence_RemoveMatcher(IMG_CommandSequence* step, IMG_RopSequence* matcher);
// Every other matcher registered with the step is marked spent and leaves the step.
int32_t IMG_CommandSequence_MarkOthersSpent(IMG_CommandSequence* step, IMG_RopSequence* matcher);
// The starting attribute becomes a copy of the given one; the old one stays on failure.
int32_t IMG_CommandSequence_SetAttribute(IMG_CommandSequence* step, const IMG_DrawingAttribute* attribute);
int32_t IMG_CommandSequence_GetStats(const IMG_CommandSequence* step, IMG_StepStats* stats);
int32_t IMG_CommandSequence_AddSharedBytes(IMG_CommandSequence* step, const IMG_Command* replaced);
// What the step counts against the recording budget: total bytes less shared bytes.
int64_t IMG_CommandSequence_BudgetBytes(const IMG_CommandSequence* step);
