// What the decomposer's fuzz targets share: a job of small pages through the HB interface, its
// files in a folder of its own, and a reader that takes bounded values from the input bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SampleJobLinked.h"

// Reads the input front to back; past its end every value is 0.
struct FuzzReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    int32_t i32() { return int32_t(uint32_t(u16()) | uint32_t(u16()) << 16); }
    // A coordinate in quarter pixels, about +-8192: wide enough to leave the page, small enough
    // that one input cannot take minutes.
    float coordinate() { return float(int16_t(u16())) / 4.0f; }
    // Any float, NaN and infinities included.
    float raw()
    {
        const uint32_t bits = uint32_t(i32());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The next n bytes, or fewer at the end.
    std::vector<uint8_t> bytes(size_t n)
    {
        const size_t got = at >= size ? 0 : at + n <= size ? n : size - at;
        std::vector<uint8_t> out(got);
        if (got != 0)
            std::memcpy(out.data(), data + at, got);
        at += got;
        return out;
    }
};

// A job opened on the linked decomposer with the given settings, one page at a time of the
// given size in pixels.
class FuzzJob {
public:
    explicit FuzzJob(const SjSettings& settings);
    ~FuzzJob();
    FuzzJob(const FuzzJob&) = delete;
    FuzzJob& operator=(const FuzzJob&) = delete;

    HB_Handle handle() const { return handle_; }
    const SjEntries& hb() const { return hb_; }
    // StartPage and SetColorParameter; false when the page did not start. With colourByte
    // between 1 and 127, that byte of the colour block is set to colourValue first.
    bool startPage(uint16_t width, uint16_t height, int32_t colourByte = 0, uint8_t colourValue = 0);
    // ShowPage and EndPage, whatever they answer.
    void endPage();

private:
    std::string folder_;
    SjEntries hb_;
    SjJob job_;
    SjPaths paths_;
    SjCalls calls_;
    HB_Handle handle_ = nullptr;
};

// A job kept open from input to input (A4-sized pages at most), with a page of the given size
// started; a fresh job that opens no such page ends the run.
FuzzJob& FuzzSharedPage(uint16_t width, uint16_t height);

// A fresh folder under /tmp for this process, made once.
std::string FuzzFolder();
