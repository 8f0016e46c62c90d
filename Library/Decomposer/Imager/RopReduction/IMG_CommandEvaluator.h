// A cursor over one step's commands that keeps its own copy of the drawing attribute up to
// date with every command it passes. Lives on the stack or inside a check; moves only forward.
#pragma once
#include <cstdint>

#include "IMG_DrawingAttribute.h"

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandList;
struct IMG_CommandListItem;
struct IMG_CommandSequence;

struct IMG_CommandEvaluator {
    IMG_JobContext* context;
    uint8_t started;
    IMG_CommandSequence* step;
    IMG_CommandList* list;
    IMG_CommandListItem* current;  // null before the start and after the end
    IMG_DrawingAttribute attribute;
};

int32_t IMG_CommandEvaluator_Init(IMG_CommandEvaluator* evaluator, IMG_JobContext* context,
                                  IMG_CommandSequence* step);
int32_t IMG_CommandEvaluator_Finish(IMG_CommandEvaluator* evaluator);
// Stops on the next command whose class has a bit of the mask, applying every command passed.
int32_t IMG_CommandEvaluator_Advance(IMG_CommandEvaluator* evaluator, int32_t classMask);
// Stops on the next of the eleven drawing codes.
int32_t IMG_CommandEvaluator_AdvanceToDrawing(IMG_CommandEvaluator* evaluator);
int32_t IMG_CommandEvaluator_Current(const IMG_CommandEvaluator* evaluator, IMG_Command** command);
int32_t IMG_CommandEvaluator_Last(const IMG_CommandEvaluator* evaluator, IMG_Command** command);
// The first command after the cursor that the given one finds equal, searching up to and
// including the first one with a class in stopMask; the cursor stays.
int32_t IMG_CommandEvaluator_FindEqual(const IMG_CommandEvaluator* evaluator, const IMG_Command* command,
                                       int32_t stopMask, IMG_Command** found);
// The current command gives way to an equal one of another step, counted as shared bytes.
int32_t IMG_CommandEvaluator_ShareCurrent(IMG_CommandEvaluator* evaluator, IMG_Command* command);
// -1 once either has started; equal on the same list with the same attribute commands.
int32_t IMG_CommandEvaluator_Equal(const IMG_CommandEvaluator* a, const IMG_CommandEvaluator* b, bool* equal);

// The codes that draw: DrawPath, the graphics drawings, DrawImageMask and DrawImage.
bool IMG_CommandEvaluator_IsDrawingCode(uint16_t code);
