// What the session, output and stream tests share: a private temporary directory, a host
// context over a pool arena, the host blocks of a job, and probes for open descriptors and
// loaded libraries.
#pragma once
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "HBS_HostContext.h"
#include "HB_Api.h"
#include "HB_Handle.h"
#include "EdgeSinkSpy.h"
#include "SpyLog.h"
#include "support/ScratchDir.h"

namespace hbtest {

inline std::set<std::string> entriesOf(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

inline int openDescriptors()
{
    return static_cast<int>(entriesOf("/proc/self/fd").size());
}

// Asks the dynamic linker without loading: a library no one holds is not found.
inline bool isLoaded(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

inline std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline uint64_t pathHandle(const std::string& path)
{
    return reinterpret_cast<uintptr_t>(path.c_str());
}

template <size_t N>
void setPath(char (&field)[N], const std::string& path)
{
    std::memset(field, 0, N);
    std::memcpy(field, path.data(), path.size());
}

// A byte record as HB_SendJobHeader and HB_SendJobTrailer take it.
struct ByteRecord {
    explicit ByteRecord(const std::string& bytes) : storage(8 + bytes.size() + 1, 0)
    {
        auto* record = reinterpret_cast<HB_ByteRecord*>(storage.data());
        record->totalLength = static_cast<uint32_t>(8 + bytes.size());
        record->length = static_cast<uint32_t>(bytes.size());
        std::memcpy(record->bytes, bytes.data(), bytes.size());
    }
    const HB_ByteRecord* get() const { return reinterpret_cast<const HB_ByteRecord*>(storage.data()); }
    std::string storage;
};

// A private directory (dir_, with its trailing separator) removed with the test.
class TempDirTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.ok());
        dir_ = scratch_.prefix();
        SpyLog_Reset();
        EdgeSinkSpy_Reset();
    }
    // The spies live as long as the program: what a test set in them (a plain chain, answers)
    // must not reach the tests after it.
    void TearDown() override
    {
        SpyLog_Reset();
        EdgeSinkSpy_Reset();
    }

    ScratchDir scratch_;
    std::string dir_;
};

// A host context over its own pool arena, for the output objects on their own.
class HostContextTest : public TempDirTest {
public:
    static constexpr uint32_t kPoolBytes = 1 << 20;
    void SetUp() override
    {
        TempDirTest::SetUp();
        arena_.reset(static_cast<uint8_t*>(std::malloc(kPoolBytes)));
        void* address = arena_.get();
        uint32_t size = kPoolBytes;
        context_ = HBS_CreateContext(&address, &size, 1, dir_.c_str());
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override
    {
        if (context_ != nullptr)
            HBS_DestroyContext(context_);
        TempDirTest::TearDown();
    }

    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, FreeDeleter> arena_;
    HB_HostContext* context_ = nullptr;
};

// The blocks of a job whose output goes through the spool library into dir_/job.prn, with
// the KWM formatter, the halftone filter and the JBIG encoder, set A bilevel gray and set B
// colour. Temporary files go to tmp_, a directory of their own.
class JobTest : public TempDirTest {
public:
    void SetUp() override
    {
        TempDirTest::SetUp();
        blocks_ = std::make_unique<Blocks>();
        HB_InitBlock& init = blocks_->init;
        init.size = sizeof init;
        init.listArenaSize = 0x300000; // 2 MiB for the tests beside the font engine's glyph arena
        init.poolArenaSize = 0x400000; // the output chain's line nodes for 5120 pixels
        init.renderArenaSize = 0x500000; // what HB_GetMemSize asks for the Renderer
        init.outputResolutionX = init.outputResolutionY = 600;
        init.inputResolutionX = init.inputResolutionY = 600;
        init.imageResolutionX = init.imageResolutionY = 600;
        init.maxPageWidth = 5120;
        init.maxPageHeight = 7100;
        ASSERT_TRUE(tmpDir_.ok());
        tmp_ = tmpDir_.prefix();
        setPath(init.tempDirectory, tmp_);
        outputPath_ = dir_ + "job.prn";
        useSpoolLibrary(ZSPOOL_PATH);
        HB_FormatBlock& format = blocks_->format;
        format.size = sizeof format;
        format.colorMode = 0;
        format.renderA = HB_RenderFormat{{0, 1, 0, 0}};
        format.renderB = HB_RenderFormat{{4, 4, 1, 0}};
        const int32_t planeA[6] = {1, 0, 0, 1, 0, 0};
        const int32_t planeB[6] = {8, 8, 4, 4, 1, 0};
        std::memcpy(format.planeA, planeA, sizeof planeA);
        std::memcpy(format.planeB, planeB, sizeof planeB);
        format.formatterId = 0x6201;
        format.filterIds[0] = 0x3005;
        format.encoderId = 0x2101;
        blocks_->resource.size = sizeof blocks_->resource;
        setPath(blocks_->resource.libraryPath, ZRES_PATH);
    }
    void TearDown() override
    {
        if (handle_ != nullptr)
            HB_Finalize(handle_);
        TempDirTest::TearDown();
    }

    void useSpoolLibrary(const char* library)
    {
        HB_SpoolBlock& spool = blocks_->spool;
        spool = HB_SpoolBlock{};
        spool.size = sizeof spool;
        spool.outputHandle = pathHandle(outputPath_);
        setPath(spool.spoolLibrary, library);
    }
    void useOutputFile(const std::string& path)
    {
        HB_SpoolBlock& spool = blocks_->spool;
        spool = HB_SpoolBlock{};
        spool.size = sizeof spool;
        setPath(spool.outputFile, path);
    }
    // The first-generation OVRA formatter and encoder, set A of 8 bits.
    void useOvraFormat()
    {
        HB_FormatBlock& format = blocks_->format;
        format.formatterId = 0;
        format.filterIds[0] = 0;
        format.encoderId = 1;
        format.planeA[0] = 8;
    }
    void usePerPageOutput()
    {
        blocks_->spool = HB_SpoolBlock{};
        blocks_->spool.size = sizeof blocks_->spool;
    }

    HB_Handle initialize()
    {
        return HB_Initialize(&blocks_->init, &blocks_->spool, &blocks_->format, &blocks_->color, nullptr,
                             &blocks_->resource);
    }
    HB_Session* session() const { return handle_->session; }

    struct Blocks {
        HB_InitBlock init{};
        HB_SpoolBlock spool{};
        HB_FormatBlock format{};
        HB_ColorBlock color{};
        HB_ResourceBlock resource{};
    };
    std::unique_ptr<Blocks> blocks_;
    ScratchDir tmpDir_;
    std::string tmp_;
    std::string outputPath_;
    HB_Handle handle_ = nullptr;
};

}  // namespace hbtest
