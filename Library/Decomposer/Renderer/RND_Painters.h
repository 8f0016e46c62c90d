// The painters of pixel-mode rows: each writes one span [x0, x1] of one object into a pixel row
// indexed by x, by plain copy or through a raster operation with the destination, and marks
// the span's class in the class map (a class of -1 leaves the map alone). source is the
// object's colour word (low 32 bits) or its image or pattern record.
#pragma once
#include <cstdint>

#include "RND_ClassRules.h"

struct RndDLRenderer;

using RndPainter = int32_t (*)(RndDLRenderer* renderer, uint64_t source, int32_t row, int32_t x0, int32_t x1,
                               uint8_t* pixels, int32_t objectClass);

// Plain painters; the 8-bit ones write one byte a pixel.
int32_t RND_PaintSolid32Masked(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintSolid32(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintSolid8(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintImage32(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintImage8(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintPattern32(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintPattern8(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
// Raster-operation painters on 32-bit list words.
int32_t RND_PaintRopSolid(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintRopImage(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);
int32_t RND_PaintRopPattern(RndDLRenderer*, uint64_t, int32_t, int32_t, int32_t, uint8_t*, int32_t);

// What a solid painter does to every pixel of its span, for rows kept as runs: a copy of value,
// or the raster operation code with value as its source and the result masked by resultMask,
// the class then changed by rule. objectClass -1 leaves classes alone.
struct RndSolidPaint {
    bool rop;
    uint32_t code;
    uint32_t value;
    uint32_t resultMask;
    RndClassRule rule;
    int32_t objectClass;
};

// What painter does under its span (RND_SPAN_* of RND_PixelCover.h): every painter but the
// image ones may be left out where later spans cover (a pattern only while it can be painted:
// its failure must still stop the row); copies of solids, images and opaque patterns cover.
// source as the painter takes it.
uint32_t RND_PainterRole(RndPainter painter, uint64_t source);
// Whether painter covers its span, as RND_PainterRole says, asking no more than it must: a row
// that paints as it steps asks each object until one covers.
bool RND_PainterCovers(RndPainter painter, uint64_t source);
// The paint of a solid object's colour word under painter; false when painter is not one of
// the solid painters above.
bool RND_SolidPaintOf(const RndDLRenderer* renderer, RndPainter painter, uint32_t word, int32_t objectClass,
                      RndSolidPaint* paint);
