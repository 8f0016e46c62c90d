/*
 * Sets up a temporary directory and two 64-byte aligned arenas and builds a memory manager over
 * them; if one of the three is missing, memory() stays null. The destructor takes the manager down
 * before the arenas and directory it was given.
 */
#include "PmBenchHeap.h"

#include <cstdlib>
#include <filesystem>

#include "Imager/MEM_Manager.h"

PmBenchHeap::PmBenchHeap()
{
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/pmbenchXXXXXX";
    if (mkdtemp(pattern) != nullptr)
        directory_ = std::string(pattern) + "/";
    list_ = std::aligned_alloc(64, kListBytes);
    render_ = std::aligned_alloc(64, kRenderBytes);
    if (list_ != nullptr && render_ != nullptr && !directory_.empty())
        memory_ = MEM_CreateManager(list_, render_, kListBytes, kRenderBytes, 2, directory_.c_str());
}

PmBenchHeap::~PmBenchHeap()
{
    MEM_DestroyManager(memory_);
    std::free(list_);
    std::free(render_);
    if (!directory_.empty()) {
        // With an error code remove_all reports a failed removal instead of throwing a filesystem
        // error, which would end the program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

RndRenderer* PmBenchHeap::renderer()
{
    static char stand;
    return reinterpret_cast<RndRenderer*>(&stand);
}
