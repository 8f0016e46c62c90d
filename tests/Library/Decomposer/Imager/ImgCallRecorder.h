// A command filter put at the head of a page's chain that writes down every command it is
// given as one line of text ("SetCapStyle 2") and answers it itself, so that a test sees what
// a gate forwards. Page framing and destruction go on to the real chain behind it.
#pragma once
#include <string>
#include <vector>

#include "IMG_CommandFilter.h"

struct IMG_CommandProcessor;

struct ImgCallRecorder {
    IMG_CommandFilter head;
    std::vector<std::string> calls;
    int32_t answer = 0;       // of every recorded command
    uint8_t fontResult = 0;   // written into a logical font's result byte

    ImgCallRecorder() = default;
    ImgCallRecorder(const ImgCallRecorder&) = delete;
    ImgCallRecorder& operator=(const ImgCallRecorder&) = delete;

    // Puts the recorder in front of the processor's chain.
    void install(IMG_CommandProcessor* processor);
    // A recorder on its own, in front of next (or of nothing).
    void attach(IMG_JobContext* context, IMG_CommandFilter* next = nullptr);
};
