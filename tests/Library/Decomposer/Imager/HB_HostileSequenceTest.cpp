// A seeded random sequence of hostile HB calls through one job: every call returns, and the job
// that comes out is a stream the inspector reads to its end with every page that was printed.
// ZEPH_HOSTILE_SEED and ZEPH_HOSTILE_CALLS choose another sequence; ZEPH_HOSTILE_TRACE=1 prints
// each call as it is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HBS_Session.h"
#include "HostileCalls.h"
#include "ImagerFixture.h"
#include "StreamInspector.h"

namespace {

uint32_t fromEnvironment(const char* name, uint32_t otherwise)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != 0 ? uint32_t(std::strtoul(text, nullptr, 10)) : otherwise;
}

class HostileSequenceTest : public imgtest::ImagerTest {};

}  // namespace

TEST_F(HostileSequenceTest, EveryCallReturnsAndThePrintedPagesAreReadBack)
{
    const uint32_t seed = fromEnvironment("ZEPH_HOSTILE_SEED", 20261215);
    const uint32_t calls = fromEnvironment("ZEPH_HOSTILE_CALLS", 3000);
    const bool trace = fromEnvironment("ZEPH_HOSTILE_TRACE", 0) != 0;
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_EQ(HB_StartJob(handle_, 0), 0);
    ASSERT_EQ(startPage(), 0);
    hostile::Calls hb(handle_, seed, page_, parameter_, &blocks_->spool, trace);
    for (uint32_t i = 0; i < calls; ++i)
        (void)hb.next();
    int32_t printed = hb.printed();
    if (session()->pageInProgress != 0) {
        const bool shown = hb.shown() || HB_ShowPage(handle_) == 0;
        printed += HB_EndPage(handle_, 0) == 0 && shown;
    }
    ASSERT_EQ(HB_EndJob(handle_), 0);
    HB_Finalize(handle_);
    handle_ = nullptr;
    const std::string bytes = hbtest::contents(outputPath_);
    const SiJob job = SI_InspectJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.pages.size(), size_t(printed));
    for (const SiPage& page : job.pages)
        EXPECT_EQ(SI_DecodePage(page).error, "");
}
