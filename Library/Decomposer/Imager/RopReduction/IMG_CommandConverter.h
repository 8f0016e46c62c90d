// Command converters: links of a chain that a replay hands every command to. A converter
// rewrites the commands it is made for and forwards the rest; behind the last one commands
// replay themselves to the next filter. Converters are reference counted and live for one
// replay. Results are 0 or -1.
#pragma once
#include <cstdint>

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandFilter;
struct IMG_DrawingAttribute;
struct IMG_CommandSequence;

struct IMG_CommandConverter {
    // Once at the end of the replay.
    int32_t (*finish)(IMG_CommandConverter* converter, IMG_CommandFilter* next);
    int32_t (*destroy)(IMG_CommandConverter* converter);
    int32_t (*execute)(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute, IMG_Command* command,
                       IMG_CommandFilter* next, uint8_t handOver);
    IMG_JobContext* context;
    IMG_CommandConverter* next;  // held by reference
    uint8_t references;
};

bool IMG_CommandConverter_IsValid(const IMG_CommandConverter* converter);
// Applies a colour, pattern or attribute command to the attribute, then runs the execute slot.
int32_t IMG_CommandConverter_Execute(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute,
                                     IMG_Command* command, IMG_CommandFilter* next, uint8_t handOver);
// Hands the command to the next converter, or replays it when there is none.
int32_t IMG_CommandConverter_Forward(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute,
                                     IMG_Command* command, IMG_CommandFilter* next, uint8_t handOver);
// The finish of the whole chain from this converter on.
int32_t IMG_CommandConverter_Finish(IMG_CommandConverter* converter, IMG_CommandFilter* next);
// Puts other (with a reference) behind the chain's last converter.
int32_t IMG_CommandConverter_Append(IMG_CommandConverter* converter, IMG_CommandConverter* other);
int32_t IMG_CommandConverter_Release(IMG_CommandConverter* converter);

// The shared start of every kind: a cleared record with one reference and the default
// finish; reports typeName and answers null when the heap is short.
[[nodiscard]] void* IMG_CommandConverter_New(IMG_JobContext* context, uint32_t bytes, const char* typeName,
                                             int32_t (*execute)(IMG_CommandConverter*, IMG_DrawingAttribute*,
                                                                IMG_Command*, IMG_CommandFilter*, uint8_t));
// Releases the next converter and frees the record; the kinds' destroys end with it.
int32_t IMG_CommandConverter_DestroyPlain(IMG_CommandConverter* converter);

