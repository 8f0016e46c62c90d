// The Imager job at the start of the display-list arena, and the context record every
// Imager object keeps.
#pragma once
#include <cstdint>

struct MEM_Manager;
struct PmPageManager;
struct RndRenderer;
struct FntEngine;
struct IMG_Job;
struct IMG_PageManagerInterface;
struct IMG_CommandProcessor;

struct IMG_JobContext {
    MEM_Manager* memoryManager;
    PmPageManager* pageManager;
    RndRenderer* renderer;
    void* logFile;            // never opened: reports are formatted and dropped
    FntEngine* fontEngine;
    void* edgeSinkSet;
    IMG_Job* job;
    IMG_PageManagerInterface* pmInterface;
    IMG_CommandProcessor* processor;  // set exactly while a page is in progress
};

constexpr int32_t IMG_MAX_SAVE_LEVEL = 31;

struct IMG_Job {
    void* listHeapStart;
    IMG_JobContext context;
    uint16_t outputResolutionX;
    uint16_t outputResolutionY;
    uint16_t inputResolutionX;
    uint16_t inputResolutionY;
    uint16_t imageResolutionY;
    uint16_t imageResolutionX;
    uint16_t maxPageWidth;
    uint16_t maxPageHeight;
    uint16_t patternResolution;
    int32_t patternMode;
    uint8_t smoothReduce;
    int32_t smoothReduceParam;
    uint8_t smoothEnlarge;
    int32_t smoothEnlargeParam;
    uint8_t maskSmoothReduce;
    int32_t maskSmoothReduceParam;
    uint8_t maskSmoothEnlarge;
    int32_t maskSmoothEnlargeParam;
    int32_t pageCount;
    int32_t currentSaveLevel;
};
// The display-list arena minimum is this record, the manager record and a 102,400-byte heap.
static_assert(sizeof(IMG_Job) == 144);
