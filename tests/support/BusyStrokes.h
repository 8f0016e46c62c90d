// The busiest strokes the HB call campaigns found, each cut down to the few calls that took
// seconds to minutes on an A4 600-dpi page: curves with round joins under an axis that stretches
// x 40,000 times more than y, flattened into thousands of pieces nearly all far off the page;
// and curves under a pen 1e20 wide, whose pieces' corners overflow to edges that are no number,
// once drawn at once and once under a raster operation that collects the pieces into one fill
// (tens of thousands of edges starting on one level).
// The HB script fuzz seeds (tests/fuzz/FuzzSeeds.cpp) and the hostile-call benchmark
// (bench/Library/Decomposer/Imager/HB_HostilePathBench.cpp) draw them.
#pragma once
#include <cstdint>

struct BusyStroke {
    const char* name;
    bool setAxis;
    float axis[6];   // SetAxis's a, b, c, d, tx, ty
    uint16_t join;   // SetLineJoin's style, 0 leaves it alone
    float width;     // SetLineWidth
    int32_t adjust;  // HB_AdjustStroke's mode, -1 leaves it alone
    uint8_t ropMode; // SetRopMode's mode and code, mode 0 leaves them alone
    int32_t rop;
    float x;         // where the curves start
    float y;
    uint16_t curves;      // DrawBezier's curves, three points each
    const float* points;  // x, y of each point
    // The fuzz script's page has a seventh of the rows: where the cost grows with the rows, its
    // seed draws the curves this many times to cost what they cost on the campaign's page.
    int32_t seedRepeats;
    uint16_t seedPage;  // the fuzz page's side: 32 + this many pixels
};

// The campaigns' curves: x, y of each point.
inline constexpr float kStretchedCurves[8 * 6] = {
    -0x1.d14p+12f, -0x1.5c8p+13f, 0x1.66d8p+9f, 0x1.3cp+7f, 0x1.9bfep+11f, 0x1.8593p+12f,
    0x1.823p+13f, 0x1.d566p+11f, 0x1.32p+11f, 0x1.33dfp+12f, 0x1.0cfp+11f, 0x1.5892p+12f,
    0x1.7c1p+14f, 0x1.4e08p+10f, 0x1.0568p+10f, -0x1.b2f8p+13f, 0x1.4848p+14f, 0x1.5b4p+6f,
    0x1.d1bp+8f, 0x1.d0d2p+11f, 0x1.e0dcp+11f, 0x1.21cp+11f, 0x1.8a3ap+11f, 0x1.76fep+11f,
    -0x1.fa28p+13f, 0x1.c472p+11f, 0x1.02b4p+11f, 0x1.657p+13f, 0x1.744p+8f, 0x1.63bap+12f,
    0x1.f73p+13f, 0x1.dddcp+10f, 0x1.465p+8f, 0x1.81p+10f, 0x1.229p+8f, 0x1.2a3cp+14f,
    0x1.2b12p+12f, 0x1.c363ccp+127f, 0x1.2c8p+5f, -0x1.0eep+14f, 0x1.98e4p+11f, 0x1.df5p+9f,
    0x1.cf58p+11f, 0x1.0ca3p+12f, 0x1.74e4p+11f, 0x1.5bep+10f, 0x1.21a8p+12f, 0x1.7066p+11f
};
inline constexpr float kWideCurves[9 * 6] = {
    -0x1.7b2p+11f, 0x1.29acp+11f, 0x1.36p+6f, 0x1.e9bcp+14f, 0x1.9012p+11f, 0x1.356ap+12f,
    0x1.1e58p+13f, 0x1.1672p+11f, 0x1.9a3ap+11f, 0x1.9eb4p+12f, 0x1.0db2p+11f, 0x1.0abp+12f,
    0x1.c363ccp+127f, 0x1.0998p+11f, -0x1.8c88p+13f, 0x1.3e76p+12f, 0x1.dabep+11f, -0x1.9bep+11f,
    0x1.f778p+10f, 0x1.32c6p+11f, 0x1.d12p+14f, 0x1.9f8p+14f, 0x1.6864p+10f, 0x1.098ep+12f,
    0x1.e994p+11f, 0x1.7bp+11f, 0x1.e09cp+10f, 0x1.f648p+11f, 0x1.5af1d8p+66f, 0x1.9f1fp+12f,
    0x1.2007p+12f, 0x1p+16f, 0.0f, 0x1.a3p+12f, 0x1.381ep+11f, 0x1.4cb8p+9f,
    -0x1.994p+12f, 0x1.866ep+11f, 0x1.7894p+11f, 0x1.093cp+10f, 0x1.3b5cp+10f, 0x1.51ep+11f,
    0x1.7652p+11f, 0x1.7be4p+11f, -0x1.ceb4p+14f, 0x1.6fb8p+14f, 0x1.6f9p+9f, 0x1.1138p+11f,
    0x1.aa84p+11f, 0x1.af9ap+12f, -0x1.36a8p+13f, -0x1.d1a4p+14f, 0x1.f668p+9f, 0x1.f1ccp+14f
};

inline constexpr BusyStroke kBusyStrokes[] = {
    {"curves-under-a-stretching-axis",
     true,
     {20000, 0, 0.5f, 0.5f, 5522, 2970},
     2,
     3,
     -1,
     0,
     0,
     0x1.6306p+11f,
     0x1.671p+12f,
     8,
     kStretchedCurves,
     1,
     1023},
    {"curves-with-a-pen-1e20-wide",
     false,
     {},
     0,
     1e20f,
     1,
     0,
     0,
     -0x1.8e8cp+14f,
     0x1.009ap+11f,
     9,
     kWideCurves,
     16,
     1023},
    {"curves-with-a-pen-1e20-wide-under-a-raster-operation",
     false,
     {},
     0,
     1e20f,
     1,
     2,
     -501949539,
     -0x1.8e8cp+14f,
     0x1.009ap+11f,
     9,
     kWideCurves,
     1,
     100},
};
