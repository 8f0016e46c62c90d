// The drawing state as the RopReduction filter has seen it, held as references to recorded
// commands: the attribute and brush commands in force, the path being built, the last drawing,
// and in copies the path last drawn and the clip. The filter keeps one live attribute; the
// reducer, its steps and matchers keep copies.
#pragma once
#include <cstdint>

struct IMG_JobContext;
struct IMG_Command;
struct IMG_CommandFilter;
struct IMG_PathCommandStorage;
struct IMG_CurrentClipStorage;

// The ten commands an attribute starts from, in this order.
struct IMG_DrawingAttributeInit {
    IMG_Command* fillRule;
    IMG_Command* drawMode;
    IMG_Command* fillBrush;
    IMG_Command* strokeBrush;
    IMG_Command* capStyle;
    IMG_Command* joinStyle;
    IMG_Command* miterLimit;
    IMG_Command* strokeWidth;
    IMG_Command* lineStyle;
    IMG_Command* matrix;
};

struct IMG_DrawingAttribute {
    IMG_JobContext* context;
    uint8_t copy;      // 0 the filter's live attribute, 1 a copy
    int32_t clipCode;  // 0, or the code of the last clip command
    IMG_Command* fillRule;
    IMG_Command* drawMode;
    IMG_Command* fillBrush;
    IMG_Command* strokeBrush;
    IMG_Command* capStyle;
    IMG_Command* joinStyle;
    IMG_Command* miterLimit;
    IMG_Command* strokeWidth;
    IMG_Command* lineStyle;
    IMG_Command* matrix;
    IMG_Command* lastDrawing;                 // class 16 or 32, or null
    IMG_PathCommandStorage* currentPath;      // since the last DrawPath or ClipPath
    IMG_PathCommandStorage* lastDrawnPath;    // copies only
    IMG_CurrentClipStorage* clip;             // exactly in copies
};

// Takes over the ten commands (no references added) when it succeeds; they must be of their
// kinds, and the fill rule, draw mode and both brushes present.
[[nodiscard]] IMG_DrawingAttribute* IMG_DrawingAttribute_Create(IMG_JobContext* context,
                                                                const IMG_DrawingAttributeInit* initial);
// A copy into storage the caller provides; Release undoes it.
int32_t IMG_DrawingAttribute_CopyInto(IMG_DrawingAttribute* storage, const IMG_DrawingAttribute* source);
[[nodiscard]] IMG_DrawingAttribute* IMG_DrawingAttribute_Clone(const IMG_DrawingAttribute* source);
int32_t IMG_DrawingAttribute_Release(IMG_DrawingAttribute* attribute);
int32_t IMG_DrawingAttribute_Destroy(IMG_DrawingAttribute* attribute);
bool IMG_DrawingAttribute_IsValid(const IMG_DrawingAttribute* attribute);

// Brings the state up to date with one recorded command.
int32_t IMG_DrawingAttribute_Apply(IMG_DrawingAttribute* attribute, IMG_Command* command);
// Sends the state of the classes in the mask: clip (8), path (64), draw mode and fill rule,
// brushes (2), the line attributes and the matrix (4).
int32_t IMG_DrawingAttribute_Replay(const IMG_DrawingAttribute* attribute, int32_t classMask,
                                    IMG_CommandFilter* next);
int32_t IMG_DrawingAttribute_ReplayBrushes(const IMG_DrawingAttribute* attribute, IMG_CommandFilter* next);

// The very same commands in the ten fields from fill rule to matrix.
int32_t IMG_DrawingAttribute_IsSame(const IMG_DrawingAttribute* a, const IMG_DrawingAttribute* b, bool* same);
int32_t IMG_DrawingAttribute_GetDrawMode(const IMG_DrawingAttribute* attribute, int32_t* mode);
// Index 0 the fill brush, 1 the stroke brush.
int32_t IMG_DrawingAttribute_GetBrush(const IMG_DrawingAttribute* attribute, int32_t index, IMG_Command** brush);
int32_t IMG_DrawingAttribute_GetClipCode(const IMG_DrawingAttribute* attribute, int32_t* code);
// The brushes the draw mode uses are all solid black.
int32_t IMG_DrawingAttribute_IsBlack(const IMG_DrawingAttribute* attribute, bool* black);
// The brushes the draw mode uses are all black-and-white patterns.
int32_t IMG_DrawingAttribute_IsBlackWhitePattern(const IMG_DrawingAttribute* attribute, bool* blackWhite);
// The states a and b draw with match, as a's draw mode reads them.
int32_t IMG_DrawingAttribute_CompareGraphicsState(const IMG_DrawingAttribute* a, const IMG_DrawingAttribute* b,
                                                  bool* equal);
// The last drawing of a, under a's state, draws the same as b's.
int32_t IMG_DrawingAttribute_CompareShape(const IMG_DrawingAttribute* a, const IMG_DrawingAttribute* b, bool* equal);
