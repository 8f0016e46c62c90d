// Our stand-in for the outside colour engine, loaded as its binding loads it: by path, its seven
// entry points taken by name.
#include <gtest/gtest.h>

#include <vector>

#include "ColourEngine.h"
#include "Loader.h"
#include "Path.h"

namespace {

// The tests count recorded calls and live handles from nothing, and script answers that would
// otherwise carry over, so the engine's state is reset on both sides of each test. A test calls
// load first; entry then hands out the pointers that load stored.
class ColourEngineTest : public ::testing::Test {
protected:
    void SetUp() override { PLT_ResetColourEngine(); }
    void TearDown() override
    {
        // Null when the test loaded nothing or, as in the variants test, has already released the
        // module itself.
        if (module_ != nullptr)
            FreeLibrary(module_);
        PLT_ResetColourEngine();
    }

    // Returns void because a fatal gtest assertion leaves its function with a plain return.
    void load(const char* hostPath)
    {
        module_ = LoadLibraryW(PLT_HostPathToWindows(hostPath).c_str());
        ASSERT_NE(module_, nullptr) << hostPath;
        // The enum's value indexes both the name table and entries_, so the two must keep the same
        // order. A name the module lacks is stored as null and not reported here, because the
        // variants test looks for just that.
        for (int i = 0; i < static_cast<int>(PltRuqEntry::Count); ++i)
            entries_[i] = GetProcAddress(module_, PLT_RUQ_ENTRY_NAMES[i]);
    }
    // Proc must be the function type that belongs to e. The cast goes from an untyped pointer, so
    // the compiler cannot notice a mismatched pair.
    template <typename Proc>
    Proc entry(PltRuqEntry e) const
    {
        return reinterpret_cast<Proc>(entries_[static_cast<int>(e)]);
    }

    HMODULE module_ = nullptr;
    FARPROC entries_[static_cast<int>(PltRuqEntry::Count)] = {};
};

TEST_F(ColourEngineTest, AJobsCallsAreRecordedInOrderAndConversionCopies)
{
    load(ZRUQ_PATH);
    for (FARPROC e : entries_)
        ASSERT_NE(e, nullptr);
    const DWORD handle = entry<RUQ_LoadRUQ32Proc>(PltRuqEntry::Load)(u"C:\\drv\\engine.dat");
    EXPECT_EQ(handle, PltRuqAnswers{}.handle);
    EXPECT_EQ(PLT_ColourEngineLiveHandles(), 1);

    const std::vector<BYTE> pixels = {1, 2, 3, 250, 251, 252};
    // The filler 0xEE occurs nowhere in pixels, so the later comparison passes only if the
    // conversion wrote all six bytes.
    std::vector<BYTE> out(pixels.size(), 0xEE);
    EXPECT_EQ(entry<RUQ_CreateParam_Begin32Proc>(PltRuqEntry::Begin)(handle, 3), 0);
    // A width of 2 and a height of 1 at three bytes a pixel make the six bytes of the vector. The
    // conversion below swaps the sides to 1 and 2, so the checks on width and height can tell the
    // two fields apart.
    EXPECT_EQ(entry<RUQ_CreateParam32Proc>(PltRuqEntry::CreateParam)(handle, pixels.data(), 2, 1), 0);
    EXPECT_EQ(entry<RUQ_CreateParam_End32Proc>(PltRuqEntry::End)(handle), 0);
    EXPECT_EQ(entry<RUQ_ColorConvert32Proc>(PltRuqEntry::Convert)(handle, pixels.data(), out.data(), 1, 2), 0);
    EXPECT_EQ(out, pixels);
    EXPECT_EQ(entry<RUQ_DeleteParam32Proc>(PltRuqEntry::DeleteParam)(handle), 0);
    EXPECT_EQ(entry<RUQ_FreeRUQ32Proc>(PltRuqEntry::Free)(handle), 0);
    EXPECT_EQ(PLT_ColourEngineLiveHandles(), 0);

    // Taking the calls also empties the record, which the last line of the test checks by taking
    // again.
    const auto calls = PLT_TakeColourEngineCalls();
    ASSERT_EQ(calls.size(), 7u);
    const PltRuqEntry order[] = {PltRuqEntry::Load,  PltRuqEntry::Begin,   PltRuqEntry::CreateParam,
                                 PltRuqEntry::End,   PltRuqEntry::Convert, PltRuqEntry::DeleteParam,
                                 PltRuqEntry::Free};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].entry, order[i]) << i;
        // Holds for Load too: its entry carries the handle it returned, since the caller had none
        // to pass.
        EXPECT_EQ(calls[i].handle, handle) << i;
    }
    EXPECT_EQ(calls[0].path, u"C:\\drv\\engine.dat");
    EXPECT_EQ(calls[1].mode, 3);
    EXPECT_EQ(calls[2].pixels, pixels);
    EXPECT_EQ(calls[2].width, 2);
    EXPECT_EQ(calls[4].height, 2);
    EXPECT_TRUE(PLT_TakeColourEngineCalls().empty());
}

TEST_F(ColourEngineTest, ScriptedAnswersComeFirstThenTheSetDefaults)
{
    load(ZRUQ_PATH);
    // Fields not set here keep their defaults, which is why CreateParam answers 0 again once its
    // queue is used up.
    PltRuqAnswers answers;
    answers.handle = 77;
    answers.end = 1;
    answers.convertXor = 0xFF;
    PLT_SetColourEngineAnswers(answers);
    // Answers queue per entry point. CreateParam gives 0, then 5, then its default, while the 0
    // queued last for Load is met by the very first Load call.
    PLT_QueueColourEngineAnswer(PltRuqEntry::CreateParam, 0);
    PLT_QueueColourEngineAnswer(PltRuqEntry::CreateParam, 5);
    PLT_QueueColourEngineAnswer(PltRuqEntry::Load, 0);

    auto loadEngine = entry<RUQ_LoadRUQ32Proc>(PltRuqEntry::Load);
    EXPECT_EQ(loadEngine(u"x"), 0u);  // refused once
    // The queued refusal is spent, so this second load gets the handle set in answers.
    const DWORD handle = loadEngine(u"x");
    EXPECT_EQ(handle, 77u);

    const BYTE pixel[3] = {0x0F, 0x80, 0xFF};
    BYTE out[3] = {};
    auto param = entry<RUQ_CreateParam32Proc>(PltRuqEntry::CreateParam);
    EXPECT_EQ(param(handle, pixel, 1, 1), 0);
    EXPECT_EQ(param(handle, pixel, 1, 1), 5);
    EXPECT_EQ(param(handle, pixel, 1, 1), 0);
    EXPECT_EQ(entry<RUQ_CreateParam_End32Proc>(PltRuqEntry::End)(handle), 1);
    EXPECT_EQ(entry<RUQ_ColorConvert32Proc>(PltRuqEntry::Convert)(handle, pixel, out, 1, 1), 0);
    // Each byte is combined with convertXor: 0x0F ^ 0xFF is 0xF0, 0x80 gives 0x7F and 0xFF gives
    // 0x00.
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_EQ(out[1], 0x7F);
    EXPECT_EQ(out[2], 0x00);

    // A failing conversion leaves the output alone.
    PLT_QueueColourEngineAnswer(PltRuqEntry::Convert, -9);
    BYTE untouched[3] = {1, 1, 1};
    EXPECT_EQ(entry<RUQ_ColorConvert32Proc>(PltRuqEntry::Convert)(handle, pixel, untouched, 1, 1), -9);
    EXPECT_EQ(untouched[0], 1);
}

TEST_F(ColourEngineTest, AHandleNotGivenOrAlreadyFreedIsRefused)
{
    load(ZRUQ_PATH);
    const DWORD handle = entry<RUQ_LoadRUQ32Proc>(PltRuqEntry::Load)(u"x");
    // Only one handle has been given out, so the next number up is unknown to the engine.
    EXPECT_EQ(entry<RUQ_CreateParam_Begin32Proc>(PltRuqEntry::Begin)(handle + 1, 0), -1);
    EXPECT_EQ(entry<RUQ_FreeRUQ32Proc>(PltRuqEntry::Free)(handle), 0);
    EXPECT_EQ(entry<RUQ_FreeRUQ32Proc>(PltRuqEntry::Free)(handle), -1);
    EXPECT_EQ(entry<RUQ_DeleteParam32Proc>(PltRuqEntry::DeleteParam)(handle), -1);
    // Images without pixels or with a side out of range are refused too.
    const DWORD again = entry<RUQ_LoadRUQ32Proc>(PltRuqEntry::Load)(u"x");
    // The handle in again is live, so the refusals below can come only from the image arguments.
    BYTE pixel[3] = {};
    EXPECT_EQ(entry<RUQ_CreateParam32Proc>(PltRuqEntry::CreateParam)(again, nullptr, 1, 1), -1);
    EXPECT_EQ(entry<RUQ_CreateParam32Proc>(PltRuqEntry::CreateParam)(again, pixel, 0, 1), -1);
    EXPECT_EQ(entry<RUQ_ColorConvert32Proc>(PltRuqEntry::Convert)(again, pixel, nullptr, 1, 1), -1);
    // The first handle was freed once and the refused calls did not release the second, which
    // leaves one.
    EXPECT_EQ(PLT_ColourEngineLiveHandles(), 1);
}

TEST_F(ColourEngineTest, EachVariantLacksExactlyItsEntryPoint)
{
    const struct {
        const char* path;
        PltRuqEntry missing;
    } variants[] = {
        {ZRUQ_NOLOAD_PATH, PltRuqEntry::Load},   {ZRUQ_NOFREE_PATH, PltRuqEntry::Free},
        {ZRUQ_NOBEGIN_PATH, PltRuqEntry::Begin}, {ZRUQ_NOPARAM_PATH, PltRuqEntry::CreateParam},
        {ZRUQ_NOEND_PATH, PltRuqEntry::End},     {ZRUQ_NODELETE_PATH, PltRuqEntry::DeleteParam},
        {ZRUQ_NOCONVERT_PATH, PltRuqEntry::Convert},
    };
    for (const auto& v : variants) {
        load(v.path);
        // Comparing two truth values checks both directions at once: the missing entry must be
        // null and the six others must not be.
        for (int i = 0; i < static_cast<int>(PltRuqEntry::Count); ++i)
            EXPECT_EQ(entries_[i] == nullptr, i == static_cast<int>(v.missing)) << v.path << " " << PLT_RUQ_ENTRY_NAMES[i];
        // load overwrites module_, so the module is released before the next round. Setting it to
        // null keeps TearDown from releasing the last one twice.
        FreeLibrary(module_);
        module_ = nullptr;
    }
}

}  // namespace
