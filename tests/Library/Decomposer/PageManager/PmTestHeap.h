// A memory manager over malloc'd arenas with its own temporary directory, for PageManager tests.
#pragma once
#include <cstdint>
#include <string>

struct MEM_Manager;
struct MEM_Heap;
struct RndRenderer;

class PmTestHeap {
public:
    explicit PmTestHeap(uint32_t listBytes = 8u << 20, uint32_t renderBytes = 256u << 10);
    ~PmTestHeap();
    PmTestHeap(const PmTestHeap&) = delete;
    PmTestHeap& operator=(const PmTestHeap&) = delete;

    MEM_Manager* memory() const { return memory_; }
    MEM_Heap* listHeap() const;
    // Files the memory manager's table holds in the directory right now.
    int filesOnDisk() const;

    // The generator only keeps the renderer for the fallback; any address will do.
    static RndRenderer* renderer();

private:
    void* listArena_ = nullptr;
    void* renderArena_ = nullptr;
    MEM_Manager* memory_ = nullptr;
    std::string directory_;
};
