// The image enhancement: doubles an 8-bit image of one or three channels that the page enlarges
// strongly. A content analysis measures the 8 x 8 block steps that block compression leaves,
// a smoothing pass takes strong ones out, and the image is doubled by replication (few
// levels) or by a sharpened bilinear base whose edge cells are redrawn along their edges.
#pragma once
#include <cstdint>
#include <cstdio>

struct MEM_Manager;

struct IMG_ImageEnhancer {
    // ---- set by the caller
    MEM_Manager* memory;
    int32_t kind;                 // 0 three channels, else one
    uint16_t width;               // storage order
    uint16_t rowStride;           // packed: width x channels
    uint16_t height;
    uint8_t* pixels;              // rewritten in place by the smoothing pass
    int32_t orientation;          // the placed matrix's class
    uint16_t destinationWidth;    // 2 x processed width
    uint16_t destinationRowBytes;
    uint16_t destinationHeight;
    uint8_t* destinationMemory;   // or null: the rows go to the destination file
    FILE* destinationFile;
    uint8_t* transferBuffer;      // needed with a destination file

    // ---- the enhancer's own
    uint16_t channels;
    uint16_t processedWidth;      // W': device orientation
    uint16_t processedHeight;
    int32_t pixelStep;            // bytes through the source per processed pixel and row
    int32_t rowStep;
    const uint8_t* start;         // the source byte of processed pixel (0, 0)
    uint8_t* output;
    uint8_t gather;               // every class but 0 is read into the gathered copy first
    uint8_t mode;                 // 0, 1, 2: set by the analysis and the smoothing pass
    uint8_t strong;               // very strong block artefacts in a large image
    uint8_t phase;                // the block phase the analysis found
    float measure;
    // smoothing pass
    int32_t threshold;
    uint8_t variantB;
    uint8_t ringingTest;
    int32_t* valueRows[4];        // rows k-1..k+2 of W values, in a ring
    int32_t* sumRows[2];          // the versions of the block row's upper and lower pixels
    // doubling
    uint8_t* scalerRows[2];
    uint8_t* ownOutput;           // 2W' x 2H' x channels
    uint8_t* sharpened;           // W' x H' x channels
    uint8_t* gathered;
    int32_t* windowRows[4];       // (W' - 2) x channels sharpened entries, 0 not yet computed
    int32_t* sumOutRows[4];       // (2W' - 8) x channels edge contributions
    uint8_t* counts[2];           // cells per processed pixel, upper and lower row pair
    int32_t edgeThreshold;
    int32_t windowSharpening;
    // everything set-up allocated, for one release
    void* blocks[24];
    int32_t blockCount;
};

// 0, or -1 for a class that is neither axis-parallel nor a quarter turn, sizes the enhancer
// cannot address, or a failed allocation (nothing is left allocated then).
[[nodiscard]] int32_t IMG_ImageEnhance_Setup(IMG_ImageEnhancer* enhancer);
// Analyses, smooths, doubles and delivers; frees every set-up buffer whatever the result.
[[nodiscard]] int32_t IMG_ImageEnhance_Run(IMG_ImageEnhancer* enhancer);
// Frees what set-up allocated, for a caller that does not run after all.
void IMG_ImageEnhance_Release(IMG_ImageEnhancer* enhancer);
// The content analysis, on the source in storage order: the type (0 strong block pattern, 1
// moderate, 2 none); sets the mode, the strong-artefact flag, the measure and the phase.
int32_t IMG_ImageEnhance_Analyse(IMG_ImageEnhancer* enhancer, double limit1, double limit2, double limit3);
// The smoothing pass of type 0 images, in place; sets the mode.
int32_t IMG_ImageEnhance_Smooth(IMG_ImageEnhancer* enhancer);
// One 2 x 2 block of the smoothing pass with its 4 x 4 neighbourhood (rows top down, the block
// at rows 1-2, columns 1-2): its four values (top-left, top-right, bottom-left, bottom-right)
// kept, flattened to their mean or fitted. Returns what was done.
constexpr int32_t IMG_SMOOTH_KEEP = 0;
constexpr int32_t IMG_SMOOTH_MEAN = 1;
constexpr int32_t IMG_SMOOTH_FIT = 2;
int32_t IMG_ImageEnhance_SmoothBlock(const int32_t neighbourhood[16], int32_t threshold, bool variantB,
                                     bool ringingTest, int32_t values[4]);
// Doubles the processed image into the output.
[[nodiscard]] int32_t IMG_ImageEnhance_Double(IMG_ImageEnhancer* enhancer, int32_t type);
// A 16-bit direction in [0, 0x8000], 0x4000 for 90 degrees.
uint16_t IMG_Atan16(int32_t x, int32_t y);
// The edge kernel of that number (0..103; 24 exist): 16 output pixels (4r + c) of 16 window
// weights (4a + b); null for a number without a kernel.
const int8_t* IMG_EdgeKernel(int32_t number);
