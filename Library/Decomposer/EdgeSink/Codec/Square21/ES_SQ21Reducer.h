// The image reducer of the Round21 mode: a page's lines are gathered in windows of N lines and
// each window is cut into blocks of N pixels, in which values are replaced by rounded means
// (block average, average of marked pixels, or smoothing of isolated pixels). A ring of N + 2
// rows holds the window with the lines above and below it; every finished line goes to a sink.
#pragma once
#include <cstdint>

// Pixel formats of the reducer.
constexpr int32_t SQ21_REDUCE_GREY = 0;      // one byte
constexpr int32_t SQ21_REDUCE_FOUR = 3;      // four bytes, all averaged
constexpr int32_t SQ21_REDUCE_CLASSED = 256; // marker byte 0 (marked when its low two bits are 1), bytes 1 to 3
constexpr int32_t SQ21_REDUCE_LEVELLED = 257; // marker byte 0 (marked when 0xFF), bytes 1 to 3

// Reduction methods.
constexpr int32_t SQ21_REDUCE_MARKED = 0;   // block average; marked pixels only in formats 256 and 257
constexpr int32_t SQ21_REDUCE_ISOLATED = 1; // isolated pixels of a block take their mean
constexpr int32_t SQ21_REDUCE_BLOCK = 2;    // block average, marker byte kept

constexpr int32_t SQ21_REDUCE_MAX_BLOCK = 16;

using Sq21ReducerSink = void (*)(const uint8_t* line, void* context);

struct Sq21Reducer {
    int32_t width;
    int32_t height;
    int32_t blockSize; // N: lines of a window and pixels of a block
    int32_t format;
    int32_t method;
    int32_t rowBytes;
    int32_t lineCount; // lines pushed so far
    uint8_t* ring;     // N + 2 rows; page line k in row k mod (N + 2)
    Sq21ReducerSink sink;
    void* sinkContext;
};

// 1 for format 0; 4 for 3, 256 and 257; 0 for any other.
int32_t ES_SQ21ReducerBytesPerPixel(int32_t format);
void ES_SQ21ReducerSetSink(Sq21Reducer* reducer, Sq21ReducerSink sink, void* context);
// Takes the next line of the page (rowBytes); releases a window when the line after it comes,
// and every line still held with the last line. Pushes after the last line do nothing.
void ES_SQ21ReducerPushLine(Sq21Reducer* reducer, const uint8_t* line);
// Smooths lines[1] to lines[n] in place; lines[0] is the line above, lines[n + 1] the one below.
// Block sizes 1 and over 16, windows over 16 lines, unknown formats and methods: unchanged.
void ES_SQ21ReduceWindow(int32_t width, int32_t blockSize, int32_t n, uint8_t* const* lines, int32_t format,
                         int32_t method);
