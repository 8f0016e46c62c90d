/*
 * Keeps the graphics state that recorded commands build up: the last command for each setting, the
 * path under construction and the clip. Apply sorts a command by class and updates the fields;
 * Replay and ReplayBrushes send the state back out as commands; other functions compare two states
 * or test colours. Two forms share the struct: with copy 0 it has no clip storage and drops drawn
 * paths; with copy 1, made by CopyInto or Clone, it keeps both, so that clips can be replayed and
 * shapes compared. Commands must be applied in recording order, because paths and clips collect
 * them.
 */
#include "IMG_DrawingAttribute.h"

#include <cstring>
#include <initializer_list>

#include "IMG_Command.h"
#include "IMG_CommandAttribute.h"
#include "IMG_CurrentClipStorage.h"
#include "IMG_Job.h"
#include "IMG_PathCommandStorage.h"
#include "IMG_Report.h"
#include "IMG_RopDataConversionLib.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_DrawingAttribute";

// The ten command fields in the order of the initial record.
constexpr IMG_Command* IMG_DrawingAttribute::*kFields[] = {
    &IMG_DrawingAttribute::fillRule,   &IMG_DrawingAttribute::drawMode,    &IMG_DrawingAttribute::fillBrush,
    &IMG_DrawingAttribute::strokeBrush, &IMG_DrawingAttribute::capStyle,   &IMG_DrawingAttribute::joinStyle,
    &IMG_DrawingAttribute::miterLimit, &IMG_DrawingAttribute::strokeWidth, &IMG_DrawingAttribute::lineStyle,
    &IMG_DrawingAttribute::matrix,
};
// Entry i here, in kFields and in kInitCodes must stand for the same field: index 9, for instance,
// is the matrix in all three. A new field needs an entry in each table and in kReleaseOrder, and
// the loops in Create count to a fixed 10.
constexpr IMG_Command* IMG_DrawingAttributeInit::*kInitFields[] = {
    &IMG_DrawingAttributeInit::fillRule,   &IMG_DrawingAttributeInit::drawMode,
    &IMG_DrawingAttributeInit::fillBrush,  &IMG_DrawingAttributeInit::strokeBrush,
    &IMG_DrawingAttributeInit::capStyle,   &IMG_DrawingAttributeInit::joinStyle,
    &IMG_DrawingAttributeInit::miterLimit, &IMG_DrawingAttributeInit::strokeWidth,
    &IMG_DrawingAttributeInit::lineStyle,  &IMG_DrawingAttributeInit::matrix,
};
// The 0 at indexes 2 and 3 marks the brushes, which can come from several command codes; Create
// tests those with isBrush instead of by code.
constexpr uint16_t kInitCodes[] = {IMG_CODE_SET_FILL_RULE,    IMG_CODE_SET_DRAW_MODE,   0, 0,
                                   IMG_CODE_SET_CAP_STYLE,    IMG_CODE_SET_JOIN_STYLE,  IMG_CODE_SET_MITER_LIMIT,
                                   IMG_CODE_SET_STROKE_WIDTH, IMG_CODE_SET_LINE_STYLE,  IMG_CODE_SET_MATRIX};

// Release order: draw mode first, then fill rule, then the rest as in the record.
constexpr IMG_Command* IMG_DrawingAttribute::*kReleaseOrder[] = {
    &IMG_DrawingAttribute::drawMode,   &IMG_DrawingAttribute::fillRule,    &IMG_DrawingAttribute::fillBrush,
    &IMG_DrawingAttribute::strokeBrush, &IMG_DrawingAttribute::capStyle,   &IMG_DrawingAttribute::joinStyle,
    &IMG_DrawingAttribute::miterLimit, &IMG_DrawingAttribute::strokeWidth, &IMG_DrawingAttribute::lineStyle,
    &IMG_DrawingAttribute::matrix,     &IMG_DrawingAttribute::lastDrawing,
};

bool isBrush(const IMG_Command* command)
{
    return IMG_Command_BrushTarget(command) >= 0;
}

bool isKnownClipCode(int32_t code)
{
    return code == 0 || code == IMG_CODE_SET_RECTANGLE_CLIP || code == IMG_CODE_CLIP_PATH ||
           code == IMG_CODE_INIT_CLIP;
}

bool isDrawing(const IMG_Command* command)
{
    return command->commandClass == IMG_CMD_GRAPHICS || command->commandClass == IMG_CMD_IMAGE;
}

// Lets go of everything, stopping at the first failure; what is let go is cleared.
int32_t releaseFields(IMG_DrawingAttribute* a)
{
    for (IMG_Command* IMG_DrawingAttribute::*field : kReleaseOrder) {
        if (a->*field != nullptr) {
            if (IMG_Command_Release(a->*field) != 0)
                return -1;
            // Cleared after its release has succeeded, so after a failure the pointers still set
            // are those not yet let go.
            a->*field = nullptr;
        }
    }
    for (IMG_PathCommandStorage** path : {&a->currentPath, &a->lastDrawnPath}) {
        if (*path != nullptr) {
            if (IMG_PathCommandStorage_Destroy(*path) != 0)
                return -1;
            *path = nullptr;
        }
    }
    if (a->clip != nullptr) {
        if (IMG_CurrentClipStorage_Destroy(a->clip) != 0)
            return -1;
        a->clip = nullptr;
    }
    return 0;
}

// Overwrites the pointers without releasing them, so it must be given memory that holds no
// references.
void clearFields(IMG_DrawingAttribute* a, IMG_JobContext* context)
{
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->context = context;
}

int32_t destroyPath(IMG_PathCommandStorage** path)
{
    if (*path == nullptr)
        return 0;
    const int32_t result = IMG_PathCommandStorage_Destroy(*path);
    *path = nullptr;
    return result;
}

int32_t drawModeOf(const IMG_DrawingAttribute* a)
{
    if (a->drawMode == nullptr || a->drawMode->code != IMG_CODE_SET_DRAW_MODE)
        return -1;
    return reinterpret_cast<const IMG_Command_SetDrawMode*>(a->drawMode)->value;
}

// The brushes the draw mode uses all pass the test; false for an unknown mode.
template <typename Test>
int32_t usedBrushesPass(const IMG_DrawingAttribute* a, bool* out, Test test)
{
    if (!IMG_DrawingAttribute_IsValid(a) || out == nullptr)
        return -1;
    // A brush the mode does not use is not looked at: with a black fill brush and a red stroke
    // brush, mode fill passes the black test and mode fill-and-stroke does not.
    const int32_t mode = drawModeOf(a);
    *out = false;
    if (mode == IMG_DRAW_FILL)
        *out = test(a->fillBrush);
    else if (mode == IMG_DRAW_STROKE)
        *out = test(a->strokeBrush);
    else if (mode == IMG_DRAW_FILL_STROKE)
        *out = test(a->fillBrush) && test(a->strokeBrush);
    return 0;
}

// Kind 1 is a single ink byte, where 0xFF is black and 0 white; other kinds are read as three
// bytes with the scale the other way round. So kind 1 with 0xFF and another kind with 0, 0, 0 are
// both black, while 0, 0, 1 is neither black nor white.
bool inkOrRgb(int32_t kind, const uint8_t* color, uint8_t ink, uint8_t rgb)
{
    return kind == 1 ? color[0] == ink : color[0] == rgb && color[1] == rgb && color[2] == rgb;
}

bool isBlackColor(int32_t kind, const uint8_t* color)
{
    return inkOrRgb(kind, color, 0xFF, 0);
}

bool isWhiteColor(int32_t kind, const uint8_t* color)
{
    return inkOrRgb(kind, color, 0, 0xFF);
}

bool isBlackBrush(const IMG_Command* brush)
{
    if (brush == nullptr || brush->code != IMG_CODE_SET_SOLID_COLOR)
        return false;
    const auto* solid = reinterpret_cast<const IMG_Command_SetSolidColor*>(brush);
    return isBlackColor(solid->colorKind, solid->color);
}

bool isBlackWhitePatternBrush(const IMG_Command* brush)
{
    if (brush == nullptr)
        return false;
    if (brush->code == IMG_CODE_SET_RASTER_PATTERN) {
        IMG_RopImageDesc image;
        bool blackWhite = false;
        // A pattern the classifiers cannot read does not qualify.
        return IMG_Command_DescribeRasterPattern(brush, &image) == 0 &&
               IMG_RopDataConversionLib_IsBlackWhite(&image, &blackWhite) == 0 && blackWhite;
    }
    if (brush->code == IMG_CODE_SET_MASK_PATTERN) {
        const IMG_MaskPattern& p = reinterpret_cast<const IMG_Command_SetMaskPattern*>(brush)->pattern;
        // A pattern whose opaque is not 1 fails whatever its two colours are. With 1, one colour
        // must be black and the other white, in either order; black on black fails.
        if (p.opaque != 1)
            return false;
        return (isBlackColor(p.foregroundMode, p.foregroundColor) && isWhiteColor(p.backgroundMode, p.backgroundColor)) ||
               (isWhiteColor(p.foregroundMode, p.foregroundColor) && isBlackColor(p.backgroundMode, p.backgroundColor));
    }
    return false;
}

// The same object, or equal by the first one's compare; null never matches.
int32_t match(const IMG_Command* a, const IMG_Command* b, bool* equal)
{
    *equal = false;
    if (a == nullptr || b == nullptr)
        return 0;
    if (a == b) {
        *equal = true;
        return 0;
    }
    if (!IMG_Command_IsValid(a))
        return -1;
    return a->compare(a, b, equal);
}

// A null command or one outside the mask counts as success, so callers can pass optional fields
// without testing them. The cast is there because replay takes a non-const command.
int32_t replayIf(const IMG_Command* command, int32_t classMask, IMG_CommandFilter* next)
{
    if (command == nullptr || (command->commandClass & classMask) == 0)
        return 0;
    IMG_Command* c = const_cast<IMG_Command*>(command);
    return c->replay(c, next, 0) == 0 ? 0 : -1;
}

int32_t applyAttribute(IMG_DrawingAttribute* a, IMG_Command* command)
{
    switch (command->code) {
    case IMG_CODE_SET_FILL_RULE:
        return IMG_Command_Assign(&a->fillRule, command);
    case IMG_CODE_SET_DRAW_MODE:
        return IMG_Command_Assign(&a->drawMode, command);
    case IMG_CODE_SET_CAP_STYLE:
        return IMG_Command_Assign(&a->capStyle, command);
    case IMG_CODE_SET_JOIN_STYLE:
        return IMG_Command_Assign(&a->joinStyle, command);
    case IMG_CODE_SET_MITER_LIMIT:
        return IMG_Command_Assign(&a->miterLimit, command);
    case IMG_CODE_SET_STROKE_WIDTH:
        return IMG_Command_Assign(&a->strokeWidth, command);
    case IMG_CODE_SET_LINE_STYLE:
        return IMG_Command_Assign(&a->lineStyle, command);
    case IMG_CODE_SET_SOLID_COLOR:
    case IMG_CODE_SET_HATCH_PATTERN:
    case IMG_CODE_SET_MASK_PATTERN:
    case IMG_CODE_SET_RASTER_PATTERN:
        switch (IMG_Command_BrushTarget(command)) {
        case IMG_TARGET_FILL:
            return IMG_Command_Assign(&a->fillBrush, command);
        case IMG_TARGET_STROKE:
            return IMG_Command_Assign(&a->strokeBrush, command);
        // One command fills both fields here; ReplayBrushes sends a command once when both fields
        // hold the same pointer.
        case IMG_TARGET_BOTH:
            return IMG_Command_Assign(&a->fillBrush, command) == 0 &&
                           IMG_Command_Assign(&a->strokeBrush, command) == 0
                       ? 0
                       : -1;
        default:
            return -1;
        }
    // The matrix is also written into the open path and the clip storage, because both are
    // replayed as lists and coordinates recorded after the change depend on it. A path begun under
    // M1 becomes M1, p1, M2, p2 when M2 arrives between the path commands p1 and p2.
    case IMG_CODE_SET_MATRIX:
        if (IMG_Command_Assign(&a->matrix, command) != 0)
            return -1;
        if (a->currentPath != nullptr && IMG_PathCommandStorage_Append(a->currentPath, command) != 0)
            return -1;
        if (a->clip != nullptr && IMG_CurrentClipStorage_SetMatrix(a->clip, command) != 0)
            return -1;
        return 0;
    default:
        return 0;
    }
}

int32_t applyDrawing(IMG_DrawingAttribute* a, IMG_Command* command)
{
    switch (command->code) {
    case IMG_CODE_DRAW_PATH:
        // Drawing ends the open path, so the next path command starts a new one. A copy hands it
        // over to lastDrawnPath for CompareShape; the pointer moves without duplication, and
        // currentPath must be cleared or two fields would own one path. A working attribute just
        // destroys it.
        if (a->currentPath != nullptr) {
            if (a->copy != 0) {
                if (destroyPath(&a->lastDrawnPath) != 0)
                    return -1;
                a->lastDrawnPath = a->currentPath;
                a->currentPath = nullptr;
            } else if (destroyPath(&a->currentPath) != 0) {
                return -1;
            }
        }
        break;
    case IMG_CODE_DRAW_SCANLINE:
    case IMG_CODE_DRAW_LINE:
    case IMG_CODE_DRAW_RECTANGLE:
    case IMG_CODE_DRAW_RECTANGLE_SET:
    case IMG_CODE_DRAW_IMAGE:
        if (destroyPath(&a->lastDrawnPath) != 0)
            return -1;
        break;
    default:
        break;
    }
    return IMG_Command_Assign(&a->lastDrawing, command);
}

int32_t applyPath(IMG_DrawingAttribute* a, IMG_Command* command)
{
    if (a->currentPath == nullptr) {
        IMG_PathCommandStorage* path = IMG_PathCommandStorage_Create(a->context);
        if (path == nullptr)
            return -1;
        // The path starts with the matrix it was begun under, so that replaying it reproduces it.
        if (a->matrix != nullptr && IMG_PathCommandStorage_Append(path, a->matrix) != 0) {
            IMG_PathCommandStorage_Destroy(path);
            return -1;
        }
        a->currentPath = path;
    }
    return IMG_PathCommandStorage_Append(a->currentPath, command);
}

// The clip storage exists in copies alone; in a working attribute these cases update clipCode and,
// for ClipPath, drop the open path.
int32_t applyClip(IMG_DrawingAttribute* a, IMG_Command* command)
{
    switch (command->code) {
    case IMG_CODE_SET_RECTANGLE_CLIP:
        if (a->clip != nullptr && IMG_CurrentClipStorage_SetRectangle(a->clip, command) != 0)
            return -1;
        break;
    case IMG_CODE_CLIP_PATH:
        if (a->currentPath != nullptr) {
            if (a->clip != nullptr) {
                const int32_t moved = IMG_CurrentClipStorage_ClipPath(a->clip, command, &a->currentPath);
                if (moved != 0)
                    return -1;
            } else if (destroyPath(&a->currentPath) != 0) {
                return -1;
            }
        }
        break;
    case IMG_CODE_INIT_CLIP:
        if (a->clip != nullptr && IMG_CurrentClipStorage_InitClip(a->clip, command) != 0)
            return -1;
        break;
    default:
        return -1;
    }
    a->clipCode = command->code;
    return 0;
}

}  // namespace

bool IMG_DrawingAttribute_IsValid(const IMG_DrawingAttribute* a)
{
    if (a == nullptr || a->context == nullptr)
        return false;
    if (a->lastDrawing != nullptr && !isDrawing(a->lastDrawing))
        return false;
    // Copies have a clip storage and working attributes have none, so the clip pointer has to
    // agree with copy, which may be 0 or 1.
    if ((a->clip != nullptr) != (a->copy == 1) || a->copy > 1)
        return false;
    // Fill rule, draw mode and the two brushes are required; the line settings and the matrix may
    // be null. An attribute whose fields were released therefore fails this test.
    return isKnownClipCode(a->clipCode) && a->fillRule != nullptr && a->drawMode != nullptr &&
           a->fillBrush != nullptr && a->strokeBrush != nullptr;
}

// On success the attribute takes over the references in the initial record, with no retain of its
// own, and lets them go when it is released. On failure they stay with the caller. The result has
// copy 0 and no clip storage.
IMG_DrawingAttribute* IMG_DrawingAttribute_Create(IMG_JobContext* context, const IMG_DrawingAttributeInit* initial)
{
    if (context == nullptr || context->memoryManager == nullptr || initial == nullptr)
        return nullptr;
    for (int i = 0; i < 10; ++i) {
        const IMG_Command* command = initial->*kInitFields[i];
        if (command == nullptr)
            continue;
        const bool fits = kInitCodes[i] != 0 ? command->code == kInitCodes[i] : isBrush(command);
        if (!IMG_Command_IsValid(command) || !fits)
            return nullptr;
    }
    auto* a = static_cast<IMG_DrawingAttribute*>(MEM_Alloc(context->memoryManager, sizeof(IMG_DrawingAttribute)));
    if (a == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_DrawingAttribute", kUnit, __LINE__);
        return nullptr;
    }
    clearFields(a, context);
    for (int i = 0; i < 10; ++i)
        a->*kFields[i] = initial->*kInitFields[i];
    if (!IMG_DrawingAttribute_IsValid(a)) {
        // Frees the memory alone: releasing the fields would drop references that still belong to
        // the caller.
        MEM_Free(context->memoryManager, a);
        return nullptr;
    }
    return a;
}

int32_t IMG_DrawingAttribute_CopyInto(IMG_DrawingAttribute* storage, const IMG_DrawingAttribute* source)
{
    if (storage == nullptr || storage == source || !IMG_DrawingAttribute_IsValid(source))
        return -1;
    // The storage may be uninitialised memory but must not hold references, which would be
    // overwritten here without a release. This is also why copying an attribute onto itself is
    // refused above.
    clearFields(storage, source->context);
    storage->copy = 1;
    // The loop covers the ten settings; lastDrawing and lastDrawnPath stay null, so a copy starts
    // with no drawing of its own and CompareShape sees just what was applied to it since.
    for (IMG_Command* IMG_DrawingAttribute::*field : kFields) {
        if (IMG_Command_Assign(&(storage->*field), source->*field) != 0) {
            releaseFields(storage);
            return -1;
        }
    }
    // Duplicated because both attributes go on appending to their open path, and disposing of it,
    // independently.
    if (source->currentPath != nullptr) {
        storage->currentPath = IMG_PathCommandStorage_Duplicate(source->currentPath);
        if (storage->currentPath == nullptr) {
            releaseFields(storage);
            return -1;
        }
    }
    // A copy brings its recorded clip along. A working attribute has none, so the storage starts
    // empty at the current matrix, which must therefore be set before such an attribute can be
    // copied.
    storage->clip = source->clip != nullptr ? IMG_CurrentClipStorage_Duplicate(source->clip)
                                            : IMG_CurrentClipStorage_Create(source->context, storage->matrix);
    if (storage->clip == nullptr) {
        releaseFields(storage);
        return -1;
    }
    storage->clipCode = source->clipCode;
    return 0;
}

IMG_DrawingAttribute* IMG_DrawingAttribute_Clone(const IMG_DrawingAttribute* source)
{
    if (!IMG_DrawingAttribute_IsValid(source))
        return nullptr;
    MEM_Manager* memory = source->context->memoryManager;
    auto* copy = static_cast<IMG_DrawingAttribute*>(MEM_Alloc(memory, sizeof(IMG_DrawingAttribute)));
    if (copy == nullptr) {
        IMG_ReportError(source->context, IMG_NO_OBJECT_FORMAT, "IMG_DrawingAttribute", kUnit, __LINE__);
        return nullptr;
    }
    // When CopyInto fails it has already let go of what it took, so the memory is all that is left
    // to free.
    if (IMG_DrawingAttribute_CopyInto(copy, source) != 0) {
        MEM_Free(memory, copy);
        return nullptr;
    }
    return copy;
}

// Serves an attribute whose memory belongs to someone else, such as one filled by CopyInto. After
// success the required fields are null, so a second call returns -1.
int32_t IMG_DrawingAttribute_Release(IMG_DrawingAttribute* attribute)
{
    if (!IMG_DrawingAttribute_IsValid(attribute))
        return -1;
    return releaseFields(attribute);
}

int32_t IMG_DrawingAttribute_Destroy(IMG_DrawingAttribute* attribute)
{
    if (!IMG_DrawingAttribute_IsValid(attribute))
        return -1;
    // releaseFields leaves the context pointer in place, which the free below needs. The memory
    // goes back even when a release failed, so the attribute is gone whichever result is returned
    // from here.
    const int32_t result = releaseFields(attribute);
    MEM_Free(attribute->context->memoryManager, attribute);
    return result;
}

int32_t IMG_DrawingAttribute_Apply(IMG_DrawingAttribute* attribute, IMG_Command* command)
{
    if (!IMG_DrawingAttribute_IsValid(attribute) || !IMG_Command_IsValid(command))
        return -1;
    switch (command->commandClass) {
    case IMG_CMD_BRUSH:
    case IMG_CMD_ATTRIBUTE:
        return applyAttribute(attribute, command);
    case IMG_CMD_GRAPHICS:
    case IMG_CMD_IMAGE:
        return applyDrawing(attribute, command);
    case IMG_CMD_PATH:
        return applyPath(attribute, command);
    case IMG_CMD_CLIP:
        return applyClip(attribute, command);
    default:
        return -1;
    }
}

int32_t IMG_DrawingAttribute_ReplayBrushes(const IMG_DrawingAttribute* a, IMG_CommandFilter* next)
{
    if (!IMG_DrawingAttribute_IsValid(a) || next == nullptr)
        return -1;
    if (a->fillBrush == a->strokeBrush)
        return replayIf(a->fillBrush, IMG_CMD_BRUSH, next);
    // A brush for both goes first, so that the other still wins its own target.
    const bool strokeFirst = IMG_Command_BrushTarget(a->fillBrush) != IMG_TARGET_BOTH;
    // With a fill brush B meant for both targets and a later stroke brush S, B is sent first and
    // sets both, then S replaces the stroke. The other way round B would overwrite S. When the
    // stroke brush is the one for both, it goes first for the same reason.
    const IMG_Command* first = strokeFirst ? a->strokeBrush : a->fillBrush;
    const IMG_Command* second = strokeFirst ? a->fillBrush : a->strokeBrush;
    if (replayIf(first, IMG_CMD_BRUSH, next) != 0)
        return -1;
    return replayIf(second, IMG_CMD_BRUSH, next);
}

int32_t IMG_DrawingAttribute_Replay(const IMG_DrawingAttribute* a, int32_t classMask, IMG_CommandFilter* next)
{
    if (!IMG_DrawingAttribute_IsValid(a) || next == nullptr)
        return -1;
    // The clip goes before the open path, since a ClipPath in the clip list would consume path
    // commands sent ahead of it.
    if ((classMask & IMG_CMD_CLIP) != 0 && a->clip != nullptr && IMG_CurrentClipStorage_Replay(a->clip, next) != 0)
        return -1;
    if ((classMask & IMG_CMD_PATH) != 0 && a->currentPath != nullptr &&
        IMG_PathCommandStorage_Replay(a->currentPath, next) != 0)
        return -1;
    if (replayIf(a->drawMode, classMask, next) != 0 || replayIf(a->fillRule, classMask, next) != 0)
        return -1;
    if ((classMask & IMG_CMD_BRUSH) != 0 && IMG_DrawingAttribute_ReplayBrushes(a, next) != 0)
        return -1;
    // The matrix comes last: replaying the clip and the path sends matrices of their own, and this
    // one leaves the filter with the matrix in force, provided the mask includes its class.
    for (const IMG_Command* command : {a->capStyle, a->joinStyle, a->miterLimit, a->strokeWidth, a->lineStyle,
                                       a->matrix}) {
        if (replayIf(command, classMask, next) != 0)
            return -1;
    }
    return 0;
}

// Compares pointers, not contents: two separately recorded but equal commands make it false. The
// open path, the clip and the last drawing are not looked at.
int32_t IMG_DrawingAttribute_IsSame(const IMG_DrawingAttribute* a, const IMG_DrawingAttribute* b, bool* same)
{
    if (!IMG_DrawingAttribute_IsValid(a) || !IMG_DrawingAttribute_IsValid(b) || same == nullptr)
        return -1;
    *same = true;
    for (IMG_Command* IMG_DrawingAttribute::*field : kFields)
        *same = *same && a->*field == b->*field;
    return 0;
}

int32_t IMG_DrawingAttribute_GetDrawMode(const IMG_DrawingAttribute* attribute, int32_t* mode)
{
    if (!IMG_DrawingAttribute_IsValid(attribute) || mode == nullptr ||
        attribute->drawMode->code != IMG_CODE_SET_DRAW_MODE)
        return -1;
    *mode = drawModeOf(attribute);
    return 0;
}

// Index 0 is the fill brush, 1 the stroke brush. The pointer is handed out without a reference, so
// it must not outlive the attribute's own hold on the command.
int32_t IMG_DrawingAttribute_GetBrush(const IMG_DrawingAttribute* attribute, int32_t index, IMG_Command** brush)
{
    if (!IMG_DrawingAttribute_IsValid(attribute) || brush == nullptr || (index != 0 && index != 1))
        return -1;
    *brush = index == 0 ? attribute->fillBrush : attribute->strokeBrush;
    return 0;
}

int32_t IMG_DrawingAttribute_GetClipCode(const IMG_DrawingAttribute* attribute, int32_t* code)
{
    if (!IMG_DrawingAttribute_IsValid(attribute) || code == nullptr)
        return -1;
    *code = attribute->clipCode;
    return 0;
}

int32_t IMG_DrawingAttribute_IsBlack(const IMG_DrawingAttribute* attribute, bool* black)
{
    return usedBrushesPass(attribute, black, isBlackBrush);
}

int32_t IMG_DrawingAttribute_IsBlackWhitePattern(const IMG_DrawingAttribute* attribute, bool* blackWhite)
{
    return usedBrushesPass(attribute, blackWhite, isBlackWhitePatternBrush);
}

int32_t IMG_DrawingAttribute_CompareGraphicsState(const IMG_DrawingAttribute* a, const IMG_DrawingAttribute* b,
                                                  bool* equal)
{
    if (!IMG_DrawingAttribute_IsValid(a) || !IMG_DrawingAttribute_IsValid(b) || equal == nullptr)
        return -1;
    *equal = false;
    // The mode of a alone decides what is compared. That suffices because drawMode is checked
    // first, and a difference there ends the comparison.
    const int32_t mode = drawModeOf(a);
    const bool fills = mode == IMG_DRAW_FILL || mode == IMG_DRAW_FILL_STROKE;
    const bool strokes = mode == IMG_DRAW_STROKE || mode == IMG_DRAW_FILL_STROKE;
    // At most 1 + 2 + 6 + 1 = 10 entries, reached when the mode fills and strokes. Fill alone
    // checks 4 and stroke alone 8, so a differing stroke width does not matter to a fill.
    IMG_Command* IMG_DrawingAttribute::*checked[10];
    int n = 0;
    checked[n++] = &IMG_DrawingAttribute::drawMode;
    if (fills) {
        checked[n++] = &IMG_DrawingAttribute::fillRule;
        checked[n++] = &IMG_DrawingAttribute::fillBrush;
    }
    if (strokes) {
        checked[n++] = &IMG_DrawingAttribute::strokeBrush;
        checked[n++] = &IMG_DrawingAttribute::capStyle;
        checked[n++] = &IMG_DrawingAttribute::joinStyle;
        checked[n++] = &IMG_DrawingAttribute::miterLimit;
        checked[n++] = &IMG_DrawingAttribute::strokeWidth;
        checked[n++] = &IMG_DrawingAttribute::lineStyle;
    }
    checked[n++] = &IMG_DrawingAttribute::matrix;
    for (int i = 0; i < n; ++i) {
        bool same = false;
        if (match(a->*checked[i], b->*checked[i], &same) != 0)
            return -1;
        if (!same)
            return 0;
    }
    *equal = true;
    return 0;
}

int32_t IMG_DrawingAttribute_CompareShape(const IMG_DrawingAttribute* a, const IMG_DrawingAttribute* b, bool* equal)
{
    if (!IMG_DrawingAttribute_IsValid(a) || !IMG_DrawingAttribute_IsValid(b) || equal == nullptr)
        return -1;
    *equal = false;
    if (a->lastDrawing == nullptr || b->lastDrawing == nullptr) {
        *equal = a->lastDrawing == b->lastDrawing;
        return 0;
    }
    bool same = false;
    if (match(a->lastDrawing, b->lastDrawing, &same) != 0)
        return -1;
    if (!same)
        return 0;
    // For an image the brushes and line settings are not compared; the command and the matrix
    // decide.
    if (a->lastDrawing->commandClass == IMG_CMD_IMAGE)
        return match(a->matrix, b->matrix, equal);
    if (IMG_DrawingAttribute_CompareGraphicsState(a, b, &same) != 0)
        return -1;
    if (!same)
        return 0;
    // A DrawPath draws the path gathered before it, so the kept paths have to match too; if just
    // one attribute has one, the shapes differ.
    if (a->lastDrawing->code == IMG_CODE_DRAW_PATH) {
        if (a->lastDrawnPath == nullptr || b->lastDrawnPath == nullptr) {
            *equal = a->lastDrawnPath == b->lastDrawnPath;
            return 0;
        }
        return IMG_PathCommandStorage_Compare(a->lastDrawnPath, b->lastDrawnPath, equal);
    }
    *equal = true;
    return 0;
}
