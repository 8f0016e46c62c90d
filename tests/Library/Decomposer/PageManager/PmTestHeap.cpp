/*
 * Gives a test a memory manager over two 64-byte aligned arenas and a temporary directory of its
 * own, and takes them down in the destructor. If an arena or the directory cannot be had, memory()
 * stays null.
 */
#include "PmTestHeap.h"

#include <cstdlib>
#include <filesystem>

#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"

PmTestHeap::PmTestHeap(uint32_t listBytes, uint32_t renderBytes)
{
    char pattern[] = "/tmp/pmtestXXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
    if (mkdtemp(pattern) != nullptr)
        directory_ = std::string(pattern) + "/";
    listArena_ = std::aligned_alloc(64, listBytes);
    renderArena_ = std::aligned_alloc(64, renderBytes);
    if (listArena_ != nullptr && renderArena_ != nullptr && !directory_.empty())
        memory_ = MEM_CreateManager(listArena_, renderArena_, listBytes, renderBytes, 2, directory_.c_str());
}

PmTestHeap::~PmTestHeap()
{
    // The manager goes first, while its arenas and directory still exist.
    MEM_DestroyManager(memory_);
    std::free(listArena_);
    std::free(renderArena_);
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

MEM_Heap* PmTestHeap::listHeap() const
{
    return memory_ != nullptr ? memory_->listHeap : nullptr;
}

int PmTestHeap::filesOnDisk() const
{
    int count = 0;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(directory_, ignored); it != std::filesystem::directory_iterator();
         ++it)
        ++count;
    return count;
}

RndRenderer* PmTestHeap::renderer()
{
    // Only the address is used; nothing may read a renderer through it.
    static char stand;
    return reinterpret_cast<RndRenderer*>(&stand);
}
