// A memory manager over a 256 MiB list heap with its own temporary directory, for the
// PageManager's benchmarks.
#pragma once
#include <cstdint>
#include <string>

struct MEM_Manager;
struct RndRenderer;

class PmBenchHeap {
public:
    PmBenchHeap();
    ~PmBenchHeap();
    PmBenchHeap(const PmBenchHeap&) = delete;
    PmBenchHeap& operator=(const PmBenchHeap&) = delete;

    MEM_Manager* memory() const { return memory_; }
    // The PageManager only keeps the renderer for its fallback; any address will do.
    static RndRenderer* renderer();

private:
    static constexpr uint32_t kListBytes = 256u << 20;
    static constexpr uint32_t kRenderBytes = 1u << 20;
    void* list_ = nullptr;
    void* render_ = nullptr;
    MEM_Manager* memory_ = nullptr;
    std::string directory_;
};
