// The Imager's gates: one per HB drawing, attribute, clip, path and text call. Each takes
// the job first and the HB call's arguments unchanged; 0 for success, -1 for failure.
#pragma once
#include <cstdint>

#include "HB_Api.h"
#include "IMG_Job.h"

struct CstColorConverter;

// Job and page operations, which the HB session calls. IMG_CreateJob places the job at the
// start of the display-list arena and returns it, or null.
[[nodiscard]] IMG_Job* IMG_CreateJob(void* dlAddress1, uint32_t dlSize1, void* rbAddress, uint32_t rbSize,
                                     uint16_t outputResolutionX, uint16_t outputResolutionY,
                                     uint16_t inputResolutionX, uint16_t inputResolutionY,
                                     uint16_t imageResolutionX, uint16_t imageResolutionY, uint16_t maxPageWidth,
                                     uint16_t maxPageHeight, const char* tempDirectory, void* edgeSinkSet,
                                     CstColorConverter* cstParameter);
// Takes the job apart in the reverse order of creation; the memory manager closes the files it
// still holds.
int32_t IMG_DestroyJob(IMG_Job* job);
int32_t IMG_StartJob(IMG_Job* job, uint16_t patternMode);
int32_t IMG_EndJob(IMG_Job* job);
int32_t IMG_StartPage(IMG_Job* job, const HB_PageDescriptor* descriptor, const void* unused,
                      const HB_PmParameter* pmParameter);
int32_t IMG_EndPage(IMG_Job* job);
int32_t IMG_ShowPage(IMG_Job* job, const HB_OutputLocation* location, const HB_RenderParameter* rndParameter);
int32_t IMG_SetMatrix(IMG_Job* job, float a, float b, float c, float d, float tx, float ty);
int32_t IMG_SetColorParameter(IMG_Job* job, CstColorConverter* colorParameter);
// Job-wide settings; the smoothing modes only between pages.
int32_t IMG_SetPatternResolution(IMG_Job* job, uint16_t resolution);
int32_t IMG_SetRasterSmoothingMode(IMG_Job* job, uint16_t mode, uint16_t parameter);
int32_t IMG_SetMaskSmoothingMode(IMG_Job* job, uint16_t mode, uint16_t parameter);
// Nested clip saves, at most IMG_MAX_SAVE_LEVEL deep; only the clip is saved.
int32_t IMG_SaveClip(IMG_Job* job);
int32_t IMG_RestoreClip(IMG_Job* job);

// The gates of the HB drawing, attribute, clip, path and text calls.

int32_t IMG_SetRectangleClip(IMG_Job* job, uint16_t clipMode, const HB_IntPoint* point1, const HB_IntPoint* point2);
int32_t IMG_ClipPath(IMG_Job* job, uint16_t clipMode);
// Rectangles as num floats, four a rectangle (x0, y0, x1, y1); no HB call reaches it.
int32_t IMG_SetClipRegion(IMG_Job* job, uint16_t clipMode, uint16_t num, const float* data);
// Moves the clip by a user-space vector; no HB call reaches it.
int32_t IMG_OffsetClip(IMG_Job* job, float dx, float dy);
int32_t IMG_SetLineWidth(IMG_Job* job, float width);
int32_t IMG_SetLineCap(IMG_Job* job, uint16_t cap);
int32_t IMG_SetLineJoin(IMG_Job* job, uint16_t join);
int32_t IMG_SetMiterLimit(IMG_Job* job, float limit);
int32_t IMG_SetLineType(IMG_Job* job, uint16_t line, float dashOffset, uint16_t count, const float* dashes);
int32_t IMG_AdjustStroke(IMG_Job* job, int32_t strokeMode);
int32_t IMG_SetFillMode(IMG_Job* job, uint16_t fillMode);
int32_t IMG_SetDrawMode(IMG_Job* job, uint16_t drawMethod);
int32_t IMG_SetRopMode(IMG_Job* job, int32_t ropModeValue, int32_t ropCode);
int32_t IMG_SetGraphicsMode(IMG_Job* job, uint16_t fill, uint16_t line);
int32_t IMG_InitClip(IMG_Job* job);
int32_t IMG_SetSolidColor(IMG_Job* job, uint16_t drawMethod, uint16_t colorSpace, const uint8_t* data);
int32_t IMG_SetHatchPattern(IMG_Job* job, const HB_IntPoint* startPoint, uint16_t drawMethod, uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity, const uint8_t* foregroundColor, const uint8_t* backgroundColor, uint16_t transparency, uint8_t hatch);
int32_t IMG_SetMaskPattern(IMG_Job* job, const HB_IntPoint* startPoint, uint16_t drawMethod, uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity, const uint8_t* foregroundColor, const uint8_t* backgroundColor, uint16_t transparency, uint16_t width, uint16_t height, const uint8_t* pattern);
int32_t IMG_SetRasterPattern(IMG_Job* job, const HB_IntPoint* startPoint, uint16_t drawMethod, uint16_t colorSpace, uint16_t depth, uint16_t width, uint16_t height, uint16_t order, uint32_t size, const uint8_t* pattern);
int32_t IMG_InitPath(IMG_Job* job);
int32_t IMG_ClosePath(IMG_Job* job);
int32_t IMG_MovePoint(IMG_Job* job, float x, float y);
int32_t IMG_DrawPath(IMG_Job* job, int32_t unused);
int32_t IMG_AddLinePath(IMG_Job* job, uint16_t count, const HB_FloatPoint* points);
// The far corner; the current point is the other.
int32_t IMG_AddRectanglePath(IMG_Job* job, float x, float y);
int32_t IMG_AddEllipseArcPath(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle);
int32_t IMG_AddEllipseChordPath(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle);
int32_t IMG_AddEllipsePiePath(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle);
int32_t IMG_AddBezierPath(IMG_Job* job, uint16_t count, const HB_FloatPoint* points);
int32_t IMG_AddRoundRectanglePath(IMG_Job* job, float x0, float y0, float x1, float y1, float rx, float ry);
int32_t IMG_DrawLine(IMG_Job* job, uint16_t count, const HB_ShortPoint* points);
int32_t IMG_DrawScanline(IMG_Job* job, uint16_t count, const HB_ShortPoint* points, const uint16_t* lengths);
int32_t IMG_DrawRectangle(IMG_Job* job, float x0, float y0, float x1, float y1, uint16_t flag);
// Blocks of rows of rectangles; no HB call reaches it.
int32_t IMG_DrawRectangleSet(IMG_Job* job, uint16_t nrect, uint16_t blocks, float startY, uint16_t* lines,
                             uint16_t* columns, float* height, float* x, float* width);
int32_t IMG_DrawImageMask(IMG_Job* job, float x, float y, float a, float b, float c, float d, float tx, float ty, uint16_t width, uint16_t height, int32_t polarity, uint32_t dataSize, const uint8_t* maskData);
int32_t IMG_DrawImage(IMG_Job* job, float x, float y, float a, float b, float c, float d, float tx, float ty, uint16_t width, uint16_t height, int32_t mask, int32_t polarity, uint32_t maskSize, int32_t image, uint16_t colorSpace, uint16_t colorDepth, uint16_t paletteEntries, uint32_t paletteByteSize, const uint8_t* paletteData, uint16_t order, uint16_t imageDataDepth, uint16_t compressionMethod, uint32_t imageSize, const uint8_t* maskData, const uint8_t* imageData, const char* dataFileName);
int32_t IMG_DrawFont(IMG_Job* job, const HB_IntPoint* position, const void* text, int32_t value);
int32_t IMG_DrawCircleArc(IMG_Job* job, float x, float y, float r, float sangle, float eangle);
int32_t IMG_DrawCirclePie(IMG_Job* job, float x, float y, float r, float sangle, float eangle);
int32_t IMG_DrawEllipseArc(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle);
int32_t IMG_DrawEllipseChord(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle);
int32_t IMG_DrawEllipsePie(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle);
int32_t IMG_DrawBezier(IMG_Job* job, uint16_t count, float startX, float startY, const HB_FloatPoint* points);
int32_t IMG_DrawRoundRectangle(IMG_Job* job, float x0, float y0, float x1, float y1, float rx, float ry);
int32_t IMG_SetLogFont(IMG_Job* job, int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight, uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet, uint8_t outPrecision, uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily, uint8_t lfFaceNameSize, const uint8_t* lfFaceName, int32_t faceNameEncoding, uint8_t style, uint8_t* result);
int32_t IMG_DrawCodeFont(IMG_Job* job, float x, float y, uint8_t pitchMode, uint16_t pitchLength, const void* pitchData, uint16_t codeSize, const void* codePtr, uint8_t codeType, uint16_t attribute, uint16_t bkTransparency, uint16_t bkColorSpace, const uint8_t* bkColor, uint16_t flags, float f0, float f1, float f2, float f3);
int32_t IMG_DrawDataFont(IMG_Job* job, float x, float y, int32_t value, const void* dataPtr);
int32_t IMG_StartFontRegister(IMG_Job* job, void* a0, void* a1, void* a2);
int32_t IMG_EndFontRegister(IMG_Job* job, void* a0, void* a1, void* a2);
int32_t IMG_GetFontRegister(IMG_Job* job, void** dataAddress, int32_t* numOfChar, int32_t value);
