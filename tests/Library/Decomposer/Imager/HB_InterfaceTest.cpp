// The outer shell: null handles, the memory-size answer, and what HB_Initialize accepts and
// builds in its three arenas. Leaks on refused initialisations show in the sanitizer build.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "HBS_HostContext.h"
#include "HB_Api.h"
#include "HB_Handle.h"
#include "IMG_Job.h"
#include "MEM_Heap.h"
#include "MEM_Manager.h"
#include "support/ExportTable.h"
#include "support/ScratchDir.h"

#include <sys/resource.h>

namespace {

// The name serves twice: it labels a failing call and it is the key that is matched against the
// export table, so it must equal the exported name exactly.
struct NullCall {
    const char* name;
    std::function<int32_t()> call;
};

// `#fn` turns the function into its own name, and `__VA_OPT__` adds the comma only when more
// arguments follow: HB_EndJob becomes `HB_EndJob(nullptr)`, while `HB_EndPage, 0` becomes
// `HB_EndPage(nullptr, 0)`. The lambda captures nothing, so the arguments have to be constants.
#define NULL_CALL(fn, ...) NullCall{#fn, [] { return fn(nullptr __VA_OPT__(, ) __VA_ARGS__); }}

// A reference to one list, built on the first call. An entry left out does not go unnoticed,
// because the test below compares the names here with the export table.
const std::vector<NullCall>& nullCalls()
{
    static const std::vector<NullCall> calls = {
        NULL_CALL(HB_Finalize),
        NULL_CALL(HB_ErrorFinalize),
        NULL_CALL(HB_StartJob, 0),
        NULL_CALL(HB_EndJob),
        NULL_CALL(HB_StartPage, nullptr, nullptr, nullptr),
        NULL_CALL(HB_EndPage, 0),
        NULL_CALL(HB_ShowPage),
        NULL_CALL(HB_SetColorParameter, nullptr, nullptr, nullptr),
        NULL_CALL(HB_SetAxis, 1, 0, 0, 1, 0, 0),
        NULL_CALL(HB_SendJobHeader, nullptr),
        NULL_CALL(HB_SendJobTrailer, nullptr),
        NULL_CALL(HB_SetPatternResolution, 300),
        NULL_CALL(HB_SetRasterSmoothingMode, 0, 0),
        NULL_CALL(HB_SetRectangleClip, 0, nullptr, nullptr),
        NULL_CALL(HB_ClipPath, 0),
        NULL_CALL(HB_SetLineWidth, 1),
        NULL_CALL(HB_SetLineCap, 0),
        NULL_CALL(HB_SetLineJoin, 0),
        NULL_CALL(HB_SetMiterLimit, 10),
        NULL_CALL(HB_SetLineType, 0, 0, 0, nullptr),
        NULL_CALL(HB_AdjustStroke, 0),
        NULL_CALL(HB_SetFillMode, 0),
        NULL_CALL(HB_SetDrawMode, 0),
        NULL_CALL(HB_SetRopMode, 1, 204),
        NULL_CALL(HB_SetGraphicsMode, 0, 0),
        NULL_CALL(HB_InitClip),
        NULL_CALL(HB_SetSolidColor, 0, 0, nullptr),
        NULL_CALL(HB_SetHatchPattern, nullptr, 0, 0, 0, 0, nullptr, nullptr, 0, 0),
        NULL_CALL(HB_SetMaskPattern, nullptr, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, nullptr),
        NULL_CALL(HB_SetRasterPattern, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr),
        NULL_CALL(HB_InitPath),
        NULL_CALL(HB_ClosePath),
        NULL_CALL(HB_MovePoint, 0, 0),
        NULL_CALL(HB_DrawPath, 0),
        NULL_CALL(HB_AddLinePath, 0, nullptr),
        NULL_CALL(HB_AddRectanglePath, 1, 1),
        NULL_CALL(HB_AddEllipseArcPath, 0, 0, 1, 1, 0, 90),
        NULL_CALL(HB_AddEllipseChordPath, 0, 0, 1, 1, 0, 90),
        NULL_CALL(HB_AddEllipsePiePath, 0, 0, 1, 1, 0, 90),
        NULL_CALL(HB_AddBezierPath, 0, nullptr),
        NULL_CALL(HB_AddRoundRectanglePath, 0, 0, 1, 1, 0.5f, 0.5f),
        NULL_CALL(HB_DrawLine, 0, nullptr),
        NULL_CALL(HB_DrawScanline, 0, nullptr, nullptr),
        NULL_CALL(HB_DrawRectangle, 0, 0, 1, 1, 0),
        NULL_CALL(HB_DrawImageMask, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr),
        NULL_CALL(HB_DrawImage, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, nullptr,
                  nullptr, nullptr),
        NULL_CALL(HB_DrawFont, nullptr, nullptr, 0),
        NULL_CALL(HB_DrawCircleArc, 0, 0, 1, 0, 90),
        NULL_CALL(HB_DrawCirclePie, 0, 0, 1, 0, 90),
        NULL_CALL(HB_DrawEllipseArc, 0, 0, 1, 1, 0, 90),
        NULL_CALL(HB_DrawEllipseChord, 0, 0, 1, 1, 0, 90),
        NULL_CALL(HB_DrawEllipsePie, 0, 0, 1, 1, 0, 90),
        NULL_CALL(HB_DrawBezier, 0, 0, 0, nullptr),
        NULL_CALL(HB_DrawRoundRectangle, 0, 0, 1, 1, 0.5f, 0.5f),
        NULL_CALL(HB_SetLogFont, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr),
        NULL_CALL(HB_DrawCodeFont, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0),
        NULL_CALL(HB_DrawDataFont, 0, 0, 0, nullptr),
        NULL_CALL(HB_StartFontRegister, nullptr, nullptr, nullptr),
        NULL_CALL(HB_EndFontRegister, nullptr, nullptr, nullptr),
        NULL_CALL(HB_GetFontRegister, nullptr, nullptr, 0),
    };
    return calls;
}

// Two checks in one: each listed call answers -1 for a null handle, and the list covers the
// exports. A newly exported function makes the second check fail until it gets an entry in
// nullCalls() or an exception in the loop below.
TEST(HB_InterfaceTest, EveryFunctionTakingAHandleRefusesANullOne)
{
    // Being a set, this absorbs a function listed twice; the comparison at the end is about which
    // names occur, not how often.
    std::set<std::string> covered;
    for (const NullCall& c : nullCalls()) {
        EXPECT_EQ(c.call(), -1) << c.name;
        covered.insert(c.name);
    }
    // HB_GetMemSize and HB_Initialize take no handle, so they are left out of the expected names.
    std::set<std::string> expected;
    for (const auto& [ordinal, name] : exportOrdinalTable())
        if (name != "HB_GetMemSize" && name != "HB_Initialize")
            expected.insert(name);
    // The set comparison alone would still pass if an export and its list entry vanished together.
    // The fixed count catches that.
    EXPECT_EQ(expected.size(), 60u);
    EXPECT_EQ(covered, expected);
}

// The resolutions, including 0 x 0 and 65535 x 1, have no influence on either answer.
TEST(HB_InterfaceTest, MemSizeIsTheFixedListSizeAndTheRenderersAnswer)
{
    const uint16_t resolutions[][2] = {{300, 300}, {600, 600}, {1200, 600}, {0, 0}, {65535, 1}};
    for (const auto& r : resolutions) {
        // Both start at 1, a value that matches neither expected answer, so a call that returns 0
        // without writing its results fails.
        uint32_t list = 1, render = 1;
        EXPECT_EQ(HB_GetMemSize(r[0], r[1], &list, &render), 0) << r[0] << "x" << r[1];
        EXPECT_EQ(list, 0xFF0000u);
        EXPECT_EQ(render, 0x500000u);
    }
}

// SetUp fills the blocks with the smallest set of values that HB_Initialize accepts. A test then
// changes the one field it is about and calls initialize(), so a refusal can be put down to that
// field.
class InitializeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        // Zeroing also leaves the three arena sizes at 0, which asks for the default arenas.
        std::memset(&init, 0, sizeof init);
        init.size = sizeof init;
        // The Imager job needs resolutions; low ones and small pages keep its PageManager small
        // and let its Renderer (rows of resolution + width pixels) fit the smallest render arena.
        init.outputResolutionX = init.outputResolutionY = 72;
        init.inputResolutionX = init.inputResolutionY = 72;
        init.imageResolutionX = init.imageResolutionY = 72;
        setDirectory(dir.prefix());
        std::memset(&spool, 0, sizeof spool);
        std::memset(&format, 0, sizeof format);
        // A job needs an output chain: small pages through the OVRA formatter and encoder.
        init.maxPageWidth = init.maxPageHeight = 64;
        format.encoderId = 1;
        const int32_t plane[6] = {8, 0, 2, 4, 2, 1};
        std::memcpy(format.planeA, plane, sizeof plane);
        std::memcpy(format.planeB, plane, sizeof plane);
        std::memset(&resource, 0, sizeof resource);
        std::memcpy(resource.libraryPath, ZRES_PATH, sizeof ZRES_PATH);  // a job needs a resource library
        // The count is in 8-byte elements, so the buffer is larger than the block needs, and
        // resize fills it with zeros.
        color.resize(sizeof(HB_ColorBlock));
    }
    // Every refused or finished job leaves the directory as it found it.
    void TearDown() override { EXPECT_TRUE(dir.names().empty()); }

    // The field is cleared first, so a shorter path keeps no tail of an earlier one, and the copy
    // stops one byte short of the field, so the text stays zero-terminated. A path longer than
    // that is cut without notice.
    void setDirectory(const std::string& path)
    {
        std::memset(init.tempDirectory, 0, sizeof init.tempDirectory);
        std::memcpy(init.tempDirectory, path.data(), std::min(path.size(), sizeof init.tempDirectory - 1));
    }
    // Null means the blocks were refused; otherwise the caller has to end the job with HB_Finalize
    // or HB_ErrorFinalize.
    HB_Handle initialize()
    {
        return HB_Initialize(&init, &spool, &format, reinterpret_cast<const HB_ColorBlock*>(color.data()), nullptr,
                             &resource);
    }

    ScratchDir dir;
    HB_InitBlock init;
    HB_SpoolBlock spool;
    HB_FormatBlock format;
    HB_ResourceBlock resource;
    std::vector<uint64_t> color;  // 8-byte aligned room for the colour block
};

// The defaults are 25165824 bytes (24 MiB) for the list arena and 8388608 bytes (8 MiB) each for
// the pool and render arenas. The test also pins where the records lie inside them.
TEST_F(InitializeTest, ZeroSizesGiveTheDefaultArenas)
{
    HB_Handle h = initialize();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->job, nullptr);
    EXPECT_EQ(h->reserved, nullptr);
    // The job record sits at the very start of the list arena, which is why its size is taken off
    // the list heap below.
    EXPECT_EQ(static_cast<void*>(h->job), h->listArena);
    MEM_Manager* manager = h->job->context.memoryManager;
    ASSERT_NE(manager, nullptr);
    // The list heap gets the display-list arena less the job record (144) and the manager (48).
    EXPECT_EQ(MEM_GetListHeapSize(manager), 25165824 - 144 - 48);
    EXPECT_EQ(manager->renderHeap->byteSize, 8388608);
    EXPECT_EQ(static_cast<void*>(manager->renderHeap), h->renderArena);
    // The pool arena begins with the host context, so its address can be cast directly. For the
    // unit count, 8388608 - 56 is 8388552; divided by 16 and cut that is 524284, and less the
    // alignment unit 524283.
    auto* context = static_cast<HB_HostContext*>(h->poolArena);
    // The pool record (40 bytes) sits behind the 16-byte context; one unit goes to alignment.
    EXPECT_EQ(context->pool->totalUnits, (8388608 - 16 - 40) / 16 - 1);
    EXPECT_STREQ(HBS_GetTempDirectory(context), dir.prefix().c_str());

    // One piece from the memory manager and one from the session pool, both still held when
    // HB_Finalize runs. The test does not give them back itself.
    void* object = MEM_Alloc(manager, 64);
    void* sessionPart = HBS_Alloc(context, 64);
    EXPECT_NE(object, nullptr);
    EXPECT_NE(sessionPart, nullptr);
    EXPECT_EQ(HB_Finalize(h), 0);
}

// Two jobs run one after the other over the same blocks, so ending the first must not stop a
// second from starting.
TEST_F(InitializeTest, FinalizeAndErrorFinalizeBothEndAJob)
{
    HB_Handle a = initialize();
    ASSERT_NE(a, nullptr);
    // Left open on purpose to see what HB_Finalize does with it. The pointer must not be used
    // after that call, which closes the file.
    FILE* open = HBS_CreateTempFile(static_cast<HB_HostContext*>(a->poolArena));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(HB_Finalize(a), 0);
    // The still-open file is closed, not deleted.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"tmpsif_data"});
    // Deleted by hand, because TearDown expects an empty directory.
    std::remove(dir.path("tmpsif_data").c_str());
    HB_Handle b = initialize();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(HB_ErrorFinalize(b), 0);
}

// A size of 0 selects the default, so a row with one nonzero size tests that arena alone. The list
// floor is 144 + 48 + 102400 = 102592 bytes, making 102591 the largest refused size; the pool
// floor is 16 + 102400 = 102416.
TEST_F(InitializeTest, EachArenaIsAcceptedAtItsMinimumAndRefusedOneByteBelow)
{
    struct Case {
        uint32_t list, pool, render;
        bool accepted;
    };
    // The list arena's floor is the job record, the manager record and 102,400 bytes; a job's
    // PageManager needs more than that, so only the refusal below it is seen here.
    const Case cases[] = {
        {102591, 0, 0, false},
        {0, 102416, 0, true},  {0, 102415, 0, false},  // host context + 102,400
        {0, 0, 102400, true},  {0, 0, 102399, false},
        {0, 102416, 102400, true},
    };
    for (const Case& c : cases) {
        init.listArenaSize = c.list;
        init.poolArenaSize = c.pool;
        init.renderArenaSize = c.render;
        HB_Handle h = initialize();
        EXPECT_EQ(h != nullptr, c.accepted) << c.list << " " << c.pool << " " << c.render;
        if (h != nullptr) {
            // Acceptance is not enough: an arena at its floor must still hand out memory after the
            // records in it are placed.
            EXPECT_NE(MEM_Alloc(h->job->context.memoryManager, 64), nullptr);
            EXPECT_NE(HBS_Alloc(static_cast<HB_HostContext*>(h->poolArena), 64), nullptr);
            EXPECT_EQ(HB_Finalize(h), 0);
        }
    }
}

// Arenas of any size cost nothing until the job uses their pages: making three of 512 MiB takes
// page faults for a few megabytes at most (touching them takes tens of thousands), and each arena
// still gives memory.
TEST_F(InitializeTest, ArenasAreNotTouchedUntilTheJobUsesThem)
{
    // Minor and major faults of the whole process are added, so a page counts whether or not it
    // had to be read from disk.
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    // 512 MiB is 536870912, which still fits the signed 32-bit byteSize it is compared with below.
    constexpr uint32_t kArena = 512u << 20;
    init.listArenaSize = init.poolArenaSize = init.renderArenaSize = kArena;
    const long before = faults();
    HB_Handle h = initialize();
    // Read straight after the call, before the assertions, so that the difference covers little
    // besides HB_Initialize.
    const long after = faults();
    ASSERT_NE(h, nullptr);
    // With 4 KiB pages, 4096 faults stand for 16 MiB, a small part of the 1.5 GiB requested.
    EXPECT_LT(after - before, 4096);
    MEM_Manager* manager = h->job->context.memoryManager;
    EXPECT_EQ(manager->renderHeap->byteSize, int32_t(kArena));
    EXPECT_NE(MEM_Alloc(manager, 1u << 20), nullptr);
    EXPECT_NE(HBS_Alloc(static_cast<HB_HostContext*>(h->poolArena), 1u << 20), nullptr);
    EXPECT_EQ(HB_Finalize(h), 0);
}

// The directory need not exist: the long names are never created, and the first is still accepted.
// Only the length decides here, 243 passing and 244 being refused.
TEST_F(InitializeTest, TemporaryDirectoryMayHave243CharactersNotMore)
{
    setDirectory(std::string(243, 'd'));
    HB_Handle h = initialize();
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(HB_Finalize(h), 0);
    setDirectory(std::string(244, 'd'));
    EXPECT_EQ(initialize(), nullptr);
}

TEST_F(InitializeTest, MissingInitBlockIsRefused)
{
    EXPECT_EQ(HB_Initialize(nullptr, &spool, &format, nullptr, nullptr, &resource), nullptr);
}

}  // namespace
