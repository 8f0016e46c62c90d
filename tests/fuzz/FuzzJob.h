// What the decomposer's fuzz targets share: a job of small pages through the HB interface, its
// files in a folder of its own, and the reader of the input bytes (FuzzReader.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "SampleJobLinked.h"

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
