// What the RopReduction tests share: a job context over a small test heap, a recording filter
// that writes each command it is given as one line (the Imager tests' ImgCallRecorder) and,
// as a real filter would, frees the buffers it is handed, and a check at the end of every test
// that the heap has every unit back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IMG_Job.h"
#include "IMG_Report.h"
#include "Library/Decomposer/Imager/ImgCallRecorder.h"
#include "Library/Decomposer/Imager/ImgHeapUnits.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "RopReduction/IMG_Command.h"

using Lines = std::vector<std::string>;

// An ImgCallRecorder whose slots that take buffers add what they were given to the line and
// free what they own.
struct RopSink {
    ImgCallRecorder recorder;
    std::vector<const void*> received;  // every buffer handed to the sink, in order

    void attach(IMG_JobContext* context);
    Lines take()
    {
        Lines lines = recorder.calls;
        recorder.calls.clear();
        return lines;
    }
    IMG_CommandFilter* filter() { return &recorder.head; }
};

class RopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(heap.memory(), nullptr);
        context.memoryManager = heap.memory();
        sink.attach(&context);
        freeAtStart = ImgFreeUnits(heap.memory());
        reports().clear();
        IMG_SetReportHook([](const char* text) { reports().emplace_back(text); });
    }
    void TearDown() override
    {
        IMG_SetReportHook(nullptr);
        EXPECT_EQ(ImgFreeUnits(heap.memory()), freeAtStart) << "blocks left behind";
    }
    // What was reported during the test.
    static Lines& reports()
    {
        static Lines texts;
        return texts;
    }

    // A block of the job's memory holding the given values, as the filter hands them on.
    template <typename T>
    T* block(std::initializer_list<T> values)
    {
        auto* p = static_cast<T*>(MEM_Alloc(heap.memory(), static_cast<uint32_t>(values.size() * sizeof(T))));
        T* q = p;
        for (const T& v : values)
            *q++ = v;
        return p;
    }
    template <typename T>
    T* blockOf(size_t count, T value)
    {
        auto* p = static_cast<T*>(MEM_Alloc(heap.memory(), static_cast<uint32_t>(count * sizeof(T))));
        for (size_t i = 0; i < count; ++i)
            p[i] = value;
        return p;
    }
    // Leaves the heap one free block of the given bytes: every other block it can give is
    // taken. Undo with release().
    void leaveFree(uint32_t bytes)
    {
        void* reserve = MEM_Alloc(heap.memory(), bytes);
        ASSERT_NE(reserve, nullptr);
        for (;;) {
            void* taken = nullptr;
            for (int32_t units = ImgFreeUnits(heap.memory()); units >= 1 && taken == nullptr; units /= 2)
                taken = MEM_Alloc(heap.memory(), static_cast<uint32_t>(units) * 16 - 16);
            if (taken == nullptr)
                break;
            ballast.push_back(taken);
        }
        MEM_Free(heap.memory(), reserve);
    }
    void release()
    {
        for (void* block : ballast)
            MEM_Free(heap.memory(), block);
        ballast.clear();
    }
    // Releases each command once, expecting success.
    static void releaseAll(std::initializer_list<IMG_Command*> commands)
    {
        for (IMG_Command* c : commands)
            EXPECT_EQ(IMG_Command_Release(c), 0);
    }

    PmTestHeap heap{8u << 20};
    IMG_JobContext context{};
    RopSink sink;
    std::vector<void*> ballast;
    int32_t freeAtStart = 0;
};
