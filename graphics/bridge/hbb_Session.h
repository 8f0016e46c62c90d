// The decomposer bridge: one DecomposerSession per document, hung on the output channel. It holds
// the parameter blocks, the handle HB_Initialize gave, the table of the decomposer's entry
// points, an image or mask that waits for its data, and the pattern background.
#pragma once
#include "HB_Api.h"
#include "WinTypes.h"
#include "hbb_BlockFill.h"

struct OutputChannel;
struct PdevState;

// A job header or trailer: total length (text length + 8), text length, then the text bytes.
struct JobTextBlock {
    DWORD totalLength;
    DWORD textLength;
    BYTE text[1];
};
constexpr DWORD kJobTextHeadSize = 8;

// The 59 entry points the graphics library binds, in slot order (slot 0 is the module).
#define HBB_SLOTS(X)                                                                                     \
    X(SetAxis) X(InitClip) X(SetRectangleClip) X(ClipPath) X(SetLineWidth) X(SetLineCap) X(SetLineJoin)   \
    X(SetMiterLimit) X(SetLineType) X(AdjustStroke) X(SetFillMode) X(SetDrawMode) X(SetRopMode)          \
    X(SetSolidColor) X(SetHatchPattern) X(SetMaskPattern) X(SetRasterPattern) X(SetGraphicsMode)         \
    X(InitPath) X(ClosePath) X(DrawPath) X(AddLinePath) X(AddRectanglePath) X(DrawLine) X(DrawScanline)  \
    X(DrawRectangle) X(DrawImageMask) X(DrawImage) X(DrawFont) X(StartJob) X(EndJob) X(StartPage)        \
    X(EndPage) X(ShowPage) X(SetPatternResolution) X(SetColorParameter) X(MovePoint) X(Initialize)       \
    X(Finalize) X(GetMemSize) X(AddEllipseArcPath) X(AddEllipseChordPath) X(AddEllipsePiePath)           \
    X(AddBezierPath) X(AddRoundRectanglePath) X(DrawCircleArc) X(DrawEllipseArc) X(DrawEllipseChord)     \
    X(DrawCirclePie) X(DrawEllipsePie) X(DrawBezier) X(DrawRoundRectangle) X(SetLogFont)                 \
    X(DrawCodeFont) X(DrawDataFont) X(SendJobHeader) X(SendJobTrailer) X(ErrorFinalize)                  \
    X(SetRasterSmoothingMode)

struct HbFunctionTable {
    HMODULE module;
#define HBB_SLOT(name) decltype(&HB_##name) name;
    HBB_SLOTS(HBB_SLOT)
#undef HBB_SLOT
};
static_assert(sizeof(HbFunctionTable) == 60 * sizeof(void*));
static_assert(offsetof(HbFunctionTable, Initialize) == 38 * sizeof(void*));
static_assert(offsetof(HbFunctionTable, SetRasterSmoothingMode) == 59 * sizeof(void*));

enum : WORD { kHbbPendingNone = 0, kHbbPendingMask = 1, kHbbPendingImage = 2 };

struct DecomposerSession {
    HB_FormatBlock* formatBlock;
    HB_SpoolBlock* spoolBlock;
    HB_ColorBlock* colourBlock;
    HB_InitBlock* initBlock;
    JobTextBlock* jobHeader;
    JobTextBlock* jobTrailer;
    HB_PageParameter pageParameter;   // first word 48, filled at every page start
    HB_PageDescriptor pageDescriptor; // first word 20
    HbbDebugBlock* debugBlock;
    HB_Handle handle;
    void* pendingImage; // the header copy (HbbMaskHeader or HbbImageHeader)
    WORD pendingKind;
    BYTE* pendingData;  // the pieces gathered, taken with the first piece; data in one piece is not copied
    DWORD pendingExpected;
    DWORD pendingReceived;
    BYTE backgroundColourSpace; // 3 grey, 4 RGB
    BYTE backgroundTransparency; // 1 or 2
    DWORD backgroundColour;      // 0x00RRGGBB
    HbFunctionTable* table;
};

// Start: the blocks, the library bound, HB_Initialize; 0 or -1 (what was built stays for
// hbb_Stop). Stop: HB_Finalize's answer, or 0 without a channel or session; every block, the
// pending image, the table and the session freed and the library let go.
int hbb_Start(PdevState* pdev);
int hbb_Stop(OutputChannel* channel);
int hbb_Load(PdevState* pdev);
int hbb_Initialize(PdevState* pdev);
int hbb_Finalize(OutputChannel* channel);

// Zero-filled global memory counted in *counter; none for 0 bytes.
void* hbb_Alloc(OutputChannel* channel, LONG* counter, DWORD bytes);
// Frees a block of hbb_Alloc and lowers the count it raised; null is ignored.
void hbb_Free(OutputChannel* channel, LONG* counter, void* block);
// The bridge's diagnostic hook: it does nothing.
void hbb_Trace(const char* context, const char* detail);

// The decomposer's name rule on a full path, in place: the first "?" found searching backwards
// from the fourth character from the end (not the first character) followed by "S" or "s"
// becomes "zd". 1 when that "?" is followed by anything else (the path stays), else 0.
int hbb_ApplyNameRule(LPWSTR path);
// The spool library's rule on model string 12: its last "?" (not the first character) becomes "I".
void hbb_ApplySpoolRule(LPWSTR name);
