// The colour settings block: handed over by the graphics library, and the colour-conversion
// object itself, which keeps its tables in the parts the caller leaves empty. It crosses the
// library boundary, so every offset is pinned.
#pragma once
#include <cstddef>
#include <cstdint>

struct HB_HostContext;
struct HB_Session;
struct CstIccProfile;
struct CstColorConverter;

constexpr int32_t CST_CLASS_COUNT = 3;

// classFlags bits, per object class.
constexpr uint32_t CST_INPUT_STEPS = 0x0001;       // master switch of matching, adjustment, ICC
constexpr uint32_t CST_NEUTRAL_TO_BLACK = 0x0002;  // four inks: neutrals with black ink only
constexpr uint32_t CST_NONWHITE_TO_BLACK = 0x0004;
constexpr uint32_t CST_MATCH_INPUT = 0x0018;       // white point and gamma
constexpr uint32_t CST_ICC_SINGLE = 0x0020;        // profile 1 on single colours
constexpr uint32_t CST_ICC_SPAN = 0x0040;          // profile 2 on image spans
constexpr uint32_t CST_ADJUST = 0x0380;            // brightness, contrast, saturation
constexpr uint32_t CST_KEEP_HOST_CURVES = 0x0400;
constexpr uint32_t CST_NO_CURVES = 0x0800;
constexpr uint32_t CST_SIMPLE_INKS = 0x1000;

// controlFlags bits.
constexpr uint32_t CST_SKIP_BUILD = 0x0003;        // both bits: the build does nothing
constexpr uint32_t CST_SKIP_OUTPUT_STAGE = 0x0004;

// outputMode values that are not four inks.
constexpr uint16_t CST_MODE_RGB = 0;
constexpr uint16_t CST_MODE_RGB_ALT = 1;
constexpr uint16_t CST_MODE_GRAY_INK = 4;
constexpr uint16_t CST_MODE_GRAY_LUMINANCE = 5;

// Input matching of one class: gamma curves (0 blue, 1 green, 2 red), the matrix to linear
// sRGB in 16.16 and, for the off-D65 whites, the results at the corners near white.
struct CstInputMatch {
    uint16_t curves[3][256];
    int32_t matrix[3][4];      // rows red, green, blue; columns red, green, blue, constant 0
    int32_t unused;
    int32_t corners[8][3];     // bit 0 red, bit 1 green, bit 2 blue at 0xFFFF, else 0xEFFF
    int32_t nearWhite;
};
static_assert(sizeof(CstInputMatch) == 1688);
static_assert(offsetof(CstInputMatch, matrix) == 1536 && offsetof(CstInputMatch, corners) == 1588);
static_assert(offsetof(CstInputMatch, nearWhite) == 1684);

// Brightness, contrast and saturation as a 16.16 matrix with offsets, and as gain and offset
// for gray values.
struct CstAdjustMatrix {
    int32_t matrix[3][4];      // rows red, green, blue; columns red, green, blue, offset
    int32_t grayGain;
    int32_t grayOffset;
};
static_assert(sizeof(CstAdjustMatrix) == 56);

struct CstSourceSettings {
    int32_t whitePoint;        // kelvin: 5000, 6500, 9300; 0 means 6500
    int32_t gammaCode;         // gamma times ten: 10, 14, 18, 22, 26; 0 means 10
};

struct CstAdjustSettings {
    int8_t brightness;         // -100..100
    int8_t contrast;
    int8_t saturation;
    uint8_t unused;
};

struct CstTableSettings {
    uint8_t gridTable;         // host grid table number (code 101)
    uint8_t grayCurveIndex;    // gray curve is host table 4500 + this (code 103)
    uint16_t unused;
};

struct CstInkSettings {
    uint8_t inkReduction;      // output curves scaled by (255 - this) / 255 in the tone build
    uint8_t unused[3];
};

struct CstToneAdjust {
    int8_t shadow;
    int8_t midtone;
    int8_t highlight;
    uint8_t unused;
};

// Per class: the four ink curves (0 black, 1 yellow, 2 magenta, 3 cyan), then the gray curve.
struct CstClassCurves {
    uint8_t outputCurves[4][256];
    uint8_t grayCurve[256];
};
static_assert(sizeof(CstClassCurves) == 1280);

struct HB_ColorBlock {
    union {
        uint32_t controlFlags;
        uint32_t head;                 // the session's name for it
    };
    union {
        uint32_t classFlags[CST_CLASS_COUNT];
        uint32_t objectFlags[CST_CLASS_COUNT];
    };
    CstSourceSettings source[CST_CLASS_COUNT];
    CstAdjustSettings adjustSettings[CST_CLASS_COUNT];
    uint16_t field52;                  // producers set 1; not read here
    union {
        uint16_t outputMode;           // 0/1 RGB, 4 inverted gray, 5 gray, other four inks
        uint16_t colorKind;
    };
    CstTableSettings tables[CST_CLASS_COUNT];
    CstInkSettings ink[CST_CLASS_COUNT];
    CstToneAdjust toneAdjust[CST_CLASS_COUNT][4];
    // Work: everything below is written by the converter; a caller leaves it zero.
    CstInputMatch inputMatch[CST_CLASS_COUNT];
    CstAdjustMatrix adjust[CST_CLASS_COUNT];
    uint8_t unused5360[56];
    char profilePath1[512];            // single colours; empty: none
    char profilePath2[512];            // image spans; empty: none
    CstIccProfile* profile1;
    CstIccProfile* profile2;
    CstClassCurves curves[CST_CLASS_COUNT];
    const uint8_t* grid[CST_CLASS_COUNT];  // host grid tables, by reference
    HB_HostContext* memoryContext;
    HB_Session* session;
    CstColorConverter* self;
    uint8_t unused10344[4048];
};
static_assert(sizeof(HB_ColorBlock) == 14392);
static_assert(offsetof(HB_ColorBlock, classFlags) == 4 && offsetof(HB_ColorBlock, source) == 16);
static_assert(offsetof(HB_ColorBlock, adjustSettings) == 40 && offsetof(HB_ColorBlock, field52) == 52);
static_assert(offsetof(HB_ColorBlock, outputMode) == 54 && offsetof(HB_ColorBlock, tables) == 56);
static_assert(offsetof(HB_ColorBlock, ink) == 68 && offsetof(HB_ColorBlock, toneAdjust) == 80);
static_assert(offsetof(HB_ColorBlock, inputMatch) == 128 && offsetof(HB_ColorBlock, adjust) == 5192);
static_assert(offsetof(HB_ColorBlock, profilePath1) == 5416 && offsetof(HB_ColorBlock, profilePath2) == 5928);
static_assert(offsetof(HB_ColorBlock, profile1) == 6440 && offsetof(HB_ColorBlock, profile2) == 6448);
static_assert(offsetof(HB_ColorBlock, curves) == 6456 && offsetof(HB_ColorBlock, grid) == 10296);
static_assert(offsetof(HB_ColorBlock, memoryContext) == 10320 && offsetof(HB_ColorBlock, session) == 10328);
static_assert(offsetof(HB_ColorBlock, self) == 10336);
