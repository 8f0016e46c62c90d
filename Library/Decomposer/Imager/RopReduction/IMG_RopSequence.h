// Sequence matchers: candidates that follow the recorded steps of a ROP reduction against one
// sequence of a step table, judge every recorded command with their checks, tell when their
// idiom is complete and then send one equivalent drawing in place of the steps they consumed.
// Five kinds share this record and its operations; each brings its table, completion test and
// emitter. Results are 0 or -1; a rejected step or command is a status, not an error.
#pragma once
#include <cstdint>

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandFilter;
struct IMG_CommandCheck;
struct IMG_CommandSequence;
struct IMG_DrawingAttribute;
struct IMG_RopReducer;

// Role bits of a row.
constexpr int32_t IMG_ROLE_SHAPE = 1;
constexpr int32_t IMG_ROLE_MASK = 2;
constexpr int32_t IMG_ROLE_PATTERN_MASK = 4;
constexpr int32_t IMG_ROLE_NO_DRAW = 8;

// Check types of a row.
constexpr int32_t IMG_ROW_CHECK_NONE = 0;
constexpr int32_t IMG_ROW_CHECK_COLOR = 1;
constexpr int32_t IMG_ROW_CHECK_PATTERN = 2;
constexpr int32_t IMG_ROW_CHECK_EQUAL = 3;
constexpr int32_t IMG_ROW_CHECK_SHAPE = 4;
constexpr int32_t IMG_ROW_CHECK_NO_CLIP = 5;

struct IMG_RopRowCheck {
    int32_t type;
    int32_t reference;  // an earlier step of the candidate, or -1
};

struct IMG_RopStepRow {
    int32_t ropKind;
    int32_t ropValue;
    uint8_t required;
    IMG_RopRowCheck checks[2];
    int32_t role;
    int32_t maskMode;  // 0 black pixels paint, 1 white ones, 2 no conversion
};

// Kind codes.
constexpr int32_t IMG_ROPSEQ_1STEP = 1;
constexpr int32_t IMG_ROPSEQ_1STEP_NODRAW = 2;
constexpr int32_t IMG_ROPSEQ_2STEP = 3;
constexpr int32_t IMG_ROPSEQ_3STEP = 4;
constexpr int32_t IMG_ROPSEQ_4STEP = 5;

constexpr int32_t IMG_ROPSEQ_MAX_STEPS = 4;

// Status of a step or command offered to a candidate.
constexpr int32_t IMG_ROPSEQ_MATCHING = 0;
constexpr int32_t IMG_ROPSEQ_REJECTED = 1;
constexpr int32_t IMG_ROPSEQ_COMPLETE = 2;

struct IMG_RopStatus {
    int32_t status;
    const char* message;   // when rejected
    IMG_Command* command;  // the command a check rejected
};

struct IMG_RopMatchedStep {
    const IMG_RopStepRow* row;
    IMG_CommandSequence* step;
};

struct IMG_RopSequence {
    int32_t (*destroy)(IMG_RopSequence* matcher);
    int32_t (*emit)(IMG_RopSequence* matcher, IMG_CommandFilter* next);
    int32_t (*completionTest)(IMG_RopSequence* matcher, bool* complete);
    const uint8_t* (*shapeMasks)(const IMG_RopSequence* matcher, int32_t sequence, int32_t checkIndex);
    IMG_JobContext* context;
    int32_t kind;
    const IMG_RopStepRow* firstRow;
    int32_t rows;
    int32_t sequence;
    int32_t lastStep;
    uint8_t spent;
    uint8_t complete;
    IMG_RopMatchedStep matched[IMG_ROPSEQ_MAX_STEPS];
    IMG_RopReducer* reducer;
    IMG_Command* stopCommand;            // the last one the emission replays
    IMG_DrawingAttribute* snapshot;      // the working attribute when the candidate completed
    IMG_CommandCheck* checks[2];         // of the last matched step
};

// What a kind gives the shared create-all.
struct IMG_RopSequenceKind {
    const char* name;
    int32_t kind;
    const IMG_RopStepRow* table;
    int32_t rows;
    int32_t sequences;
    int32_t (*emit)(IMG_RopSequence* matcher, IMG_CommandFilter* next);
    int32_t (*completionTest)(IMG_RopSequence* matcher, bool* complete);
    const uint8_t* (*shapeMasks)(const IMG_RopSequence* matcher, int32_t sequence, int32_t checkIndex);
};

bool IMG_RopSequence_IsValid(const IMG_RopSequence* matcher);
// The kind's table has a sequence whose row 0 is (ropKind, ropValue).
bool IMG_RopSequence_KindStarts(const IMG_RopSequenceKind* kind, int32_t ropKind, int32_t ropValue);
// One candidate per sequence of the kind that begins with the first step's ROP, up to capacity.
int32_t IMG_RopSequence_CreateAllOf(const IMG_RopSequenceKind* kind, IMG_JobContext* context,
                                    IMG_RopReducer* reducer, IMG_CommandSequence* first, IMG_RopSequence** out,
                                    int32_t capacity);
int32_t IMG_RopSequence_Init(IMG_RopSequence* matcher, IMG_JobContext* context, const IMG_RopSequenceKind* kind,
                             IMG_RopReducer* reducer, int32_t sequence, IMG_CommandSequence* first);

int32_t IMG_RopSequence_AddStep(IMG_RopSequence* matcher, IMG_CommandSequence* step, IMG_RopStatus* status);
int32_t IMG_RopSequence_Evaluate(IMG_RopSequence* matcher, IMG_RopStatus* status);
int32_t IMG_RopSequence_CheckAtEnd(IMG_RopSequence* matcher, IMG_RopStatus* status);
int32_t IMG_RopSequence_IsComplete(IMG_RopSequence* matcher, bool* complete);
int32_t IMG_RopSequence_Emit(IMG_RopSequence* matcher, IMG_CommandFilter* next);
int32_t IMG_RopSequence_MarkOthersSpent(IMG_RopSequence* matcher);
int32_t IMG_RopSequence_MarkSpent(IMG_RopSequence* matcher);
int32_t IMG_RopSequence_IsSpent(const IMG_RopSequence* matcher, bool* spent);

// The n-th (from 1) matched step whose row has one of the role bits, or null.
IMG_CommandSequence* IMG_RopSequence_FindStep(const IMG_RopSequence* matcher, int32_t roleMask, int32_t n);
const IMG_RopStepRow* IMG_RopSequence_FindRow(const IMG_RopSequence* matcher, const IMG_CommandSequence* step);
// The reducer destroys the step and the candidate forgets it.
int32_t IMG_RopSequence_ConsumeStep(IMG_RopSequence* matcher, IMG_CommandSequence* step);

// What the emitters share: the step's commands of the classes in the mask, through the
// converter chain (or none) on a clone of the step's attribute, removed as they go, up to and
// including stop (null: all).
struct IMG_CommandConverter;
int32_t IMG_RopSequence_ReplayStep(IMG_CommandSequence* step, IMG_CommandFilter* next, int32_t classMask,
                                   IMG_CommandConverter* converter, IMG_Command* stop);
// The shape step drawn once inside the mask step's drawing: the shape's clip state, SaveClip,
// the mask as clip (its commands kept when the shape replaces the clip), the shape's colours
// and attributes, the shape through the chain up to the stop command; then the mask step is
// consumed and RestoreClip closes the bracket, also after a failure inside it.
int32_t IMG_RopSequence_DrawClipped(IMG_RopSequence* matcher, IMG_CommandFilter* next, IMG_CommandSequence* mask,
                                    int32_t maskMode, IMG_CommandSequence* shape, int32_t classMask,
                                    IMG_CommandConverter* chain);
// Each of the two converters that exists, the second behind the first; out is the chain's
// head, without a reference of its own.
int32_t IMG_RopSequence_Chain(IMG_CommandConverter* first, IMG_CommandConverter* second, IMG_CommandConverter** out);

// The kinds.
bool IMG_RopSequence1StepNoDraw_IsStart(int32_t ropKind, int32_t ropValue);
bool IMG_RopSequence1Step_IsStart(int32_t ropKind, int32_t ropValue);
bool IMG_RopSequence2Step_IsStart(int32_t ropKind, int32_t ropValue);
bool IMG_RopSequence3Step_IsStart(int32_t ropKind, int32_t ropValue);
bool IMG_RopSequence4Step_IsStart(int32_t ropKind, int32_t ropValue);
int32_t IMG_RopSequence1StepNoDraw_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer,
                                             IMG_CommandSequence* first, IMG_RopSequence** out, int32_t capacity);
int32_t IMG_RopSequence1Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity);
int32_t IMG_RopSequence2Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity);
int32_t IMG_RopSequence3Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity);
int32_t IMG_RopSequence4Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity);
