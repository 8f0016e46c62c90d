// A display-list generator for an A4 page at 600 dpi over a 256 MiB list heap with its own
// temporary directory, for the benchmarks that draw into a display list.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Imager/MEM_Manager.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"

// Sets up a page generator on a memory manager, with two aligned buffers and a scratch directory
// beneath them, and takes them all down again. The constructor stops at the first step that fails,
// so callers must check ready() before they use record() or startPage(), which dereference or pass
// on the generator. The object owns everything it hands out, and it cannot be copied because two
// owners would free the same buffers.
class PmBenchPage {
public:
    // A4 is 210 x 297 mm: 210 / 25.4 * 600 is about 4960 and 297 / 25.4 * 600 about 7016.
    static constexpr int32_t kWidth = 4960;
    static constexpr int32_t kHeight = 7016;

    PmBenchPage()
    {
        char pattern[] = "/tmp/pmbenchXXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        directory_ = std::string(pattern) + "/";
        list_ = std::aligned_alloc(64, kListBytes);
        render_ = std::aligned_alloc(64, kRenderBytes);
        if (list_ == nullptr || render_ == nullptr)
            return;
        memory_ = MEM_CreateManager(list_, render_, kListBytes, kRenderBytes, 2, directory_.c_str());
        // Static, so that the address given to the generator stays valid for as long as the
        // generator lives.
        static char renderer;
        if (memory_ != nullptr)
            generator_ =
                PM_CreateGenerator(memory_, reinterpret_cast<RndRenderer*>(&renderer), nullptr, kWidth, kHeight, 0);
    }
    ~PmBenchPage()
    {
        // The generator was created on the manager and the manager on the buffers, so they go in
        // the reverse order.
        PM_DestroyGenerator(generator_);
        MEM_DestroyManager(memory_);
        std::free(list_);
        std::free(render_);
        std::error_code ignored;
        // The name is empty when mkdtemp failed, and then there is no directory to remove.
        if (!directory_.empty())
            std::filesystem::remove_all(directory_, ignored);
    }
    PmBenchPage(const PmBenchPage&) = delete;
    PmBenchPage& operator=(const PmBenchPage&) = delete;

    bool ready() const { return generator_ != nullptr; }
    MEM_Manager* memory() const { return memory_; }
    PM_Generator* generator() const { return generator_; }
    PM_DLGenerator* record() const { return static_cast<PM_DLGenerator*>(generator_->record); }
    int32_t startPage()
    {
        const int32_t kind = 2;
        return PM_Generator_StartPage(generator_, kWidth, kHeight, 0, &kind);
    }

private:
    static constexpr uint32_t kListBytes = 256u << 20;
    static constexpr uint32_t kRenderBytes = 1u << 20;
    void* list_ = nullptr;
    void* render_ = nullptr;
    MEM_Manager* memory_ = nullptr;
    PM_Generator* generator_ = nullptr;
    std::string directory_;
};
