// The exported HB_* functions. Every one but HB_GetMemSize and HB_Initialize takes the
// handle first and returns 0 for success, -1 for failure (and -1 for a null handle).
#pragma once
#include <cstdint>

#include "HB_Blocks.h"

// C linkage exports each function under its plain name, so a caller can look it up by that name.
// It also rules out overloads and hides a changed parameter list from the linker, so a signature
// has to change together with its definition and its callers. Default visibility keeps the symbol
// exported even when the library is built with hidden symbols.
#define HB_API extern "C" __attribute__((visibility("default")))

// Incomplete on purpose for callers: they can carry the pointer but not read through it.
// HB_Gates.cpp takes the session and job members from the record.
struct HB_HandleRecord;
using HB_Handle = HB_HandleRecord*;

struct HB_IntPoint {
    int32_t x, y;
};
// Four bytes a point, each coordinate from -32768 to 32767. HB_DrawLine and HB_DrawScanline take
// these, so larger coordinates have to be clipped or split by the caller.
struct HB_ShortPoint {
    int16_t x, y;
};
// As large as HB_IntPoint, so a cast between the two pointer types goes unnoticed and misreads the
// bits: 1.0f would arrive as the integer 1065353216.
struct HB_FloatPoint {
    float x, y;
};

// Needs no handle, so it can run before HB_Initialize. There are two results only; the init
// block's third arena size, poolArenaSize, has no counterpart here.
HB_API int32_t HB_GetMemSize(uint16_t resolutionX, uint16_t resolutionY, uint32_t* listSize, uint32_t* renderSize);
// Returns the handle itself instead of a status, so the caller tests for null, not for -1. An
// arena size left at 0 in the init block selects its default, for example 0x1800000 bytes (24 MiB)
// for the list arena.
HB_API HB_Handle HB_Initialize(const HB_InitBlock* init, const HB_SpoolBlock* spool, const HB_FormatBlock* format,
                               const HB_ColorBlock* color, const void* debugFile, const HB_ResourceBlock* resource);
HB_API int32_t HB_Finalize(HB_Handle h);
HB_API int32_t HB_ErrorFinalize(HB_Handle h);

HB_API int32_t HB_StartJob(HB_Handle h, uint16_t patternMode);
HB_API int32_t HB_EndJob(HB_Handle h);
// The descriptor is not const because its colorMode is overwritten with 2. A caller that reuses
// one descriptor for several pages must set that field again before each start.
HB_API int32_t HB_StartPage(HB_Handle h, HB_PageDescriptor* descriptor, const HB_SpoolBlock* spool,
                            const HB_PageParameter* parameter);
// Fails when the page in progress failed to render, so this result matters even if the calls
// before it succeeded.
HB_API int32_t HB_EndPage(HB_Handle h, int64_t value);
// Belongs between HB_StartPage and HB_EndPage: the session's page state goes from 1 (started) to 2
// (shown), then to 0 at the end.
HB_API int32_t HB_ShowPage(HB_Handle h);
HB_API int32_t HB_SetColorParameter(HB_Handle h, const HB_ColorBlock* color, const void* unused1, const void* unused2);
HB_API int32_t HB_SetAxis(HB_Handle h, float a, float b, float c, float d, float tx, float ty);
// The payload starts at offset 8 of the record and runs past the one-byte array declared there: 5
// payload bytes fill offsets 8 to 12, so the caller allocates more than sizeof(HB_ByteRecord).
HB_API int32_t HB_SendJobHeader(HB_Handle h, const HB_ByteRecord* header);
HB_API int32_t HB_SendJobTrailer(HB_Handle h, const HB_ByteRecord* trailer);

HB_API int32_t HB_SetPatternResolution(HB_Handle h, uint16_t resolution);
HB_API int32_t HB_SetRasterSmoothingMode(HB_Handle h, uint16_t mode, uint16_t parameter);

HB_API int32_t HB_SetRectangleClip(HB_Handle h, uint16_t clipMode, const HB_IntPoint* point1, const HB_IntPoint* point2);
HB_API int32_t HB_ClipPath(HB_Handle h, uint16_t clipMode);
HB_API int32_t HB_SetLineWidth(HB_Handle h, float width);
HB_API int32_t HB_SetLineCap(HB_Handle h, uint16_t cap);
HB_API int32_t HB_SetLineJoin(HB_Handle h, uint16_t join);
HB_API int32_t HB_SetMiterLimit(HB_Handle h, float limit);
// The dash array carries no length of its own; count has to describe it.
HB_API int32_t HB_SetLineType(HB_Handle h, uint16_t line, float dashOffset, uint16_t count, const float* dashes);
HB_API int32_t HB_AdjustStroke(HB_Handle h, int32_t strokeMode);
HB_API int32_t HB_SetFillMode(HB_Handle h, uint16_t fillMode);
HB_API int32_t HB_SetDrawMode(HB_Handle h, uint16_t drawMethod);
HB_API int32_t HB_SetRopMode(HB_Handle h, int32_t ropModeValue, int32_t ropCode);
HB_API int32_t HB_SetGraphicsMode(HB_Handle h, uint16_t fill, uint16_t line);
HB_API int32_t HB_InitClip(HB_Handle h);
HB_API int32_t HB_SetSolidColor(HB_Handle h, uint16_t drawMethod, uint16_t colorSpace, const uint8_t* data);
HB_API int32_t HB_SetHatchPattern(HB_Handle h, const HB_IntPoint* startPoint, uint16_t drawMethod,
                                  uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity,
                                  const uint8_t* foregroundColor, const uint8_t* backgroundColor,
                                  uint16_t transparency, uint8_t hatch);
// Takes no byte size for the pattern, unlike HB_SetRasterPattern below, so width and height are
// the only description of how much data pattern points to.
HB_API int32_t HB_SetMaskPattern(HB_Handle h, const HB_IntPoint* startPoint, uint16_t drawMethod,
                                 uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity,
                                 const uint8_t* foregroundColor, const uint8_t* backgroundColor,
                                 uint16_t transparency, uint16_t width, uint16_t height, const uint8_t* pattern);
HB_API int32_t HB_SetRasterPattern(HB_Handle h, const HB_IntPoint* startPoint, uint16_t drawMethod,
                                   uint16_t colorSpace, uint16_t depth, uint16_t width, uint16_t height,
                                   uint16_t order, uint32_t size, const uint8_t* pattern);
HB_API int32_t HB_InitPath(HB_Handle h);
HB_API int32_t HB_ClosePath(HB_Handle h);
HB_API int32_t HB_MovePoint(HB_Handle h, float x, float y);
HB_API int32_t HB_DrawPath(HB_Handle h, int32_t unused);
// The count is 16 bits wide. A caller passing 70000 points would have it reduced to 4464 (70000 -
// 65536) by the implicit conversion, so longer lines must be split first.
HB_API int32_t HB_AddLinePath(HB_Handle h, uint16_t count, const HB_FloatPoint* points);
// Takes a single coordinate pair, whereas HB_DrawRectangle takes two.
HB_API int32_t HB_AddRectanglePath(HB_Handle h, float x, float y);
HB_API int32_t HB_AddEllipseArcPath(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle);
HB_API int32_t HB_AddEllipseChordPath(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle);
HB_API int32_t HB_AddEllipsePiePath(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle);
HB_API int32_t HB_AddBezierPath(HB_Handle h, uint16_t count, const HB_FloatPoint* points);
HB_API int32_t HB_AddRoundRectanglePath(HB_Handle h, float x0, float y0, float x1, float y1, float rx, float ry);

HB_API int32_t HB_DrawLine(HB_Handle h, uint16_t count, const HB_ShortPoint* points);
HB_API int32_t HB_DrawScanline(HB_Handle h, uint16_t count, const HB_ShortPoint* points, const uint16_t* lengths);
HB_API int32_t HB_DrawRectangle(HB_Handle h, float x0, float y0, float x1, float y1, uint16_t flag);
HB_API int32_t HB_DrawImageMask(HB_Handle h, float x, float y, float a, float b, float c, float d, float tx, float ty,
                                uint16_t width, uint16_t height, int32_t polarity, uint32_t dataSize,
                                const uint8_t* maskData);
// The mask and image pointers stand together near the end, away from their sizes: maskSize pairs
// with maskData and imageSize with imageData, while the palette's size and pointer are adjacent.
HB_API int32_t HB_DrawImage(HB_Handle h, float x, float y, float a, float b, float c, float d, float tx, float ty,
                            uint16_t width, uint16_t height, int32_t mask, int32_t polarity, uint32_t maskSize,
                            int32_t image, uint16_t colorSpace, uint16_t colorDepth, uint16_t paletteEntries,
                            uint32_t paletteByteSize, const uint8_t* paletteData, uint16_t order,
                            uint16_t imageDataDepth, uint16_t compressionMethod, uint32_t imageSize,
                            const uint8_t* maskData, const uint8_t* imageData, const char* dataFileName);
HB_API int32_t HB_DrawFont(HB_Handle h, const HB_IntPoint* position, const void* text, int32_t value);
HB_API int32_t HB_DrawCircleArc(HB_Handle h, float x, float y, float r, float sangle, float eangle);
HB_API int32_t HB_DrawCirclePie(HB_Handle h, float x, float y, float r, float sangle, float eangle);
HB_API int32_t HB_DrawEllipseArc(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle);
HB_API int32_t HB_DrawEllipseChord(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle);
HB_API int32_t HB_DrawEllipsePie(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle);
// The start point is passed apart from the array; HB_AddBezierPath has no such pair.
HB_API int32_t HB_DrawBezier(HB_Handle h, uint16_t count, float startX, float startY, const HB_FloatPoint* points);
HB_API int32_t HB_DrawRoundRectangle(HB_Handle h, float x0, float y0, float x1, float y1, float rx, float ry);

// From height to pitchAndFamily the order is that of the Windows LOGFONT structure. The face name
// comes with a size of at most 255, and result is the only argument the library can write through.
HB_API int32_t HB_SetLogFont(HB_Handle h, int32_t height, int32_t width, int32_t escapement, int32_t orientation,
                             int32_t weight, uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet,
                             uint8_t outPrecision, uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily,
                             uint8_t lfFaceNameSize, const uint8_t* lfFaceName, int32_t faceNameEncoding,
                             uint8_t style, uint8_t* result);
HB_API int32_t HB_DrawCodeFont(HB_Handle h, float x, float y, uint8_t pitchMode, uint16_t pitchLength,
                               const void* pitchData, uint16_t codeSize, const void* codePtr, uint8_t codeType,
                               uint16_t attribute, uint16_t bkTransparency, uint16_t bkColorSpace,
                               const uint8_t* bkColor, uint16_t flags, float f0, float f1, float f2, float f3);
HB_API int32_t HB_DrawDataFont(HB_Handle h, float x, float y, int32_t value, const void* dataPtr);
HB_API int32_t HB_StartFontRegister(HB_Handle h, void* a0, void* a1, void* a2);
HB_API int32_t HB_EndFontRegister(HB_Handle h, void* a0, void* a1, void* a2);
// Both results come back through pointers, and the return value is only the status.
HB_API int32_t HB_GetFontRegister(HB_Handle h, void** dataAddress, int32_t* numOfChar, int32_t value);
