// The ROP reducer: records one run of raster-operation drawing step by step (one step per
// SetRopMode), follows it with the candidate matchers of the step tables, and either sends the
// winning candidate's single drawing or replays everything unchanged. The RopReduction filter
// creates one per run and destroys it once an outcome is written. Results are 0 or -1.
#pragma once
#include <cstdint>

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandFilter;
struct IMG_CommandCheck;
struct IMG_CommandSequence;
struct IMG_DrawingAttribute;
struct IMG_RopSequence;

// Outcomes; the filter relies on the numbers.
constexpr int32_t IMG_ROP_REDUCED = 0;   // a replacement was sent; re-arm at the next command
constexpr int32_t IMG_ROP_REPLAYED = 1;  // everything was replayed unchanged
constexpr int32_t IMG_ROP_CONTINUE = 2;  // still recording

constexpr int32_t IMG_ROP_STEPS = 4;
constexpr int32_t IMG_ROP_CANDIDATES = 4;
// Share of the list heap that recording may hold.
constexpr double IMG_ROP_BUDGET_SHARE = 0.3725;

struct IMG_RopReducer {
    IMG_JobContext* context;
    int32_t openStep;
    int32_t filterNumber;
    IMG_DrawingAttribute* start;    // as the filter handed it over
    IMG_DrawingAttribute* working;  // every recorded command applied
    IMG_CommandSequence* steps[IMG_ROP_STEPS];
    IMG_RopSequence* candidates[IMG_ROP_CANDIDATES];  // creation order is the tie-break order
};

bool IMG_RopReducer_IsSequenceStart(int32_t kind, int32_t value);
// Always takes over start: on every failure it is destroyed.
[[nodiscard]] IMG_RopReducer* IMG_RopReducer_Create(IMG_JobContext* context, IMG_DrawingAttribute* start,
                                                    int32_t filterNumber, int32_t kind, int32_t value);
int32_t IMG_RopReducer_SetRopMode(IMG_RopReducer* reducer, int32_t kind, int32_t value, IMG_CommandFilter* next,
                                  int32_t* outcome);
// Always takes over command.
int32_t IMG_RopReducer_AddCommand(IMG_RopReducer* reducer, IMG_Command* command, IMG_CommandFilter* next,
                                  int32_t* outcome);
int32_t IMG_RopReducer_End(IMG_RopReducer* reducer, IMG_CommandFilter* next);
int32_t IMG_RopReducer_Cancel(IMG_RopReducer* reducer, IMG_CommandFilter* next);
// Frees the reducer even when a part fails; then -1.
int32_t IMG_RopReducer_Destroy(IMG_RopReducer* reducer);

// For the candidates.
int32_t IMG_RopReducer_RemoveStep(IMG_RopReducer* reducer, IMG_CommandSequence* step);
int32_t IMG_RopReducer_FindSharedCheck(const IMG_RopReducer* reducer, const IMG_CommandCheck* check,
                                       IMG_CommandCheck** found);
