// The outside colour engine a model names (its DLL name 4): seven entry points the colour front
// end takes by name. Pixels are packed three-byte B, G, R, width x height of them; a handle is a
// 32-bit value, 0 when none.
//
// Our stand-in (platform/ruq, libzruq.so, and one variant lacking each entry point) converts by
// copying. What it receives and what it answers live here, in the platform library, so that the
// record outlives the engine library, which its binding loads and frees once per job.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "WinTypes.h"

// The entry points in the order the binding takes them. An answer other than 0 is an engine error,
// except that RUQ_CreateParam_End32 answers 1 when the images need no engine conversion.
using RUQ_LoadRUQ32Proc = DWORD (*)(LPCWSTR dataPath);
using RUQ_FreeRUQ32Proc = int (*)(DWORD handle);
using RUQ_CreateParam_Begin32Proc = int (*)(DWORD handle, int mode);
using RUQ_CreateParam32Proc = int (*)(DWORD handle, const BYTE* pixels, LONG width, LONG height);
using RUQ_CreateParam_End32Proc = int (*)(DWORD handle);
using RUQ_DeleteParam32Proc = int (*)(DWORD handle);
using RUQ_ColorConvert32Proc = int (*)(DWORD handle, const BYTE* source, BYTE* output, LONG width, LONG height);

enum class PltRuqEntry : int { Load, Free, Begin, CreateParam, End, DeleteParam, Convert, Count };

// The exported names, indexed by PltRuqEntry.
extern const char* const PLT_RUQ_ENTRY_NAMES[static_cast<int>(PltRuqEntry::Count)];

// One call as the stand-in received it; fields an entry point does not take stay empty or 0.
struct PltRuqCall {
    PltRuqEntry entry;
    DWORD handle;          // Load: the handle it gave
    std::u16string path;   // Load
    int mode;              // Begin
    LONG width;            // CreateParam, Convert
    LONG height;
    std::vector<BYTE> pixels;  // CreateParam and Convert: the pixels handed in
    int answer;
};

// What the entry points answer unless a queued answer comes first. Load hands out the handle
// (0 refuses); the others answer their value. A call with a handle the engine did not give, or
// one already freed, answers -1.
struct PltRuqAnswers {
    DWORD handle = 0x52A1;
    int free = 0;
    int begin = 0;
    int createParam = 0;
    int end = 0;
    int deleteParam = 0;
    int convert = 0;
    // Every converted byte is XORed with this: 0 converts by copying, anything else lets a test
    // see that the engine's output was used.
    BYTE convertXor = 0;
};

// Back to the default answers, no queued answers, no calls, no live handles.
void PLT_ResetColourEngine();
void PLT_SetColourEngineAnswers(const PltRuqAnswers& answers);
// The next call of the entry point answers value (for Load: the handle); queued answers go first,
// in order.
void PLT_QueueColourEngineAnswer(PltRuqEntry entry, int value);
std::vector<PltRuqCall> PLT_TakeColourEngineCalls();
// Handles given by Load and not yet freed.
int PLT_ColourEngineLiveHandles();

// What the stand-in calls: records the call and gives its answer. Output is written only when the
// answer is 0.
DWORD PLT_RuqLoad(LPCWSTR dataPath);
int PLT_RuqCall(PltRuqEntry entry, DWORD handle, int mode, const BYTE* pixels, BYTE* output, LONG width, LONG height);
