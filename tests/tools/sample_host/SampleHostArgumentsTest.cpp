// The sample host as a user runs it: usage errors exit 2 before anything is written, a failed
// job exits 1, and neither leaves a temporary file or touches the sample.prn already there.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "SampleJob.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace {

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

// The sample host, told under the sanitizers to leave aside what their runtime keeps of the
// library it unloads.
std::string sampleHost()
{
    return "LSAN_OPTIONS=suppressions=" + quoted(ZEPH_LSAN_SUPPRESSIONS) + " " + quoted(SAMPLE_HOST_PATH);
}

TEST(SampleHostArgumentsTest, BadArgumentsAndFailuresKeepTheOldJobAndLeaveNoTemporaryFile)
{
    const std::string lib = quoted(ZEPHDEC_PATH);
    const std::string usage = "usage: sample_host [LIBRARY [OUTDIR [PAGES [FORMAT]]]]";
    const std::string pagesMessage = "PAGES must be a number from 1 to 999, not ";
    struct Case {
        std::string arguments; // OUT stands for the scratch folder
        int exit;
        std::string message;
    };
    const Case cases[] = {
        {"-h", 0, usage},
        {"--help", 0, usage},
        {lib + " OUT 0", 2, pagesMessage + "'0'"},
        {lib + " OUT -1", 2, pagesMessage + "'-1'"},
        {lib + " OUT abc", 2, pagesMessage + "'abc'"},
        {lib + " OUT 1000", 2, pagesMessage + "'1000'"},
        {lib + " OUT 99999999999", 2, pagesMessage + "'99999999999'"},
        {lib + " OUT ''", 2, pagesMessage + "''"},
        {lib + " OUT 1 ovra2xyz", 2, "unknown format 'ovra2xyz'"},
        {lib + " OUT 1 OVRA2", 2, "unknown format 'OVRA2'"},
        {lib + " OUT 1 kwm", 2, "unknown format 'kwm'"},
        {lib + " OUT 1 ovra2 more", 2, "too many arguments"},
        {"/nowhere/libzephdec.so OUT 1", 1, "cannot load /nowhere/libzephdec.so"},
        {lib + " OUT/none 1", 1, "cannot write under "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        std::ofstream(dir.path("sample.prn"), std::ios::binary) << "the last job";
        std::string arguments = c.arguments;
        if (const size_t out = arguments.find("OUT"); out != std::string::npos)
            arguments.replace(out, 3, dir.path("").substr(0, dir.path("").size() - 1));
        std::string output;
        EXPECT_EQ(runToolStatus(sampleHost() + " " + arguments, output), c.exit) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        if (c.exit == 2) {
            EXPECT_NE(output.find(usage), std::string::npos) << output;
        }
        EXPECT_EQ(readFile(dir.path("sample.prn")), "the last job");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"sample.prn"});
    }
}

// A job that runs replaces the old one whole and leaves only its own files.
TEST(SampleHostArgumentsTest, AJobThatRunsReplacesTheOldOneAndLeavesOnlyItsFiles)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::ofstream(dir.path("sample.prn"), std::ios::binary) << "the last job";
    const std::string out = dir.path("").substr(0, dir.path("").size() - 1);
    std::string output;
    ASSERT_EQ(runToolStatus(sampleHost() + " " + quoted(ZEPHDEC_PATH) + " " + quoted(out) + " 1", output),
              0)
        << output;
    const std::string job = readFile(dir.path("sample.prn"));
    EXPECT_EQ(job.compare(0, SJ_HEADER.size(), SJ_HEADER), 0);
    EXPECT_GT(job.size(), SJ_HEADER.size() + SJ_TRAILER.size());
    EXPECT_EQ(job.compare(job.size() - SJ_TRAILER.size(), SJ_TRAILER.size(), SJ_TRAILER), 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"image.raw", "sample.prn", "sample_host.txt"}));
}

// A run killed halfway leaves its partial job and the decomposer's temporaries under its process
// id; the next run into the folder removes them, and keeps those of a run still going.
TEST(SampleHostArgumentsTest, ARunRemovesTheTemporariesOfARunThatWasKilled)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    const std::vector<std::string> stale = {".sample.prn." + dead + ".Ab12Cd", ".sample-temp." + dead + ".Ef34Gh0001"};
    const std::vector<std::string> kept = {".sample.prn." + alive + ".Ij56Kl", ".sample-temp." + alive + ".Mn78Op",
                                           ".sample.prn.notes", "zeph-notes.txt"};
    for (const std::string& name : stale)
        std::ofstream(dir.path(name)) << std::string(4096, 'x');
    for (const std::string& name : kept)
        std::ofstream(dir.path(name)) << "kept";
    const std::string out = dir.path("").substr(0, dir.path("").size() - 1);
    std::string output;
    ASSERT_EQ(runToolStatus(sampleHost() + " " + quoted(ZEPHDEC_PATH) + " " + quoted(out) + " 1", output), 0) << output;
    EXPECT_NE(output.find("removed 2 temporary files an earlier run that was stopped left"), std::string::npos) << output;
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"image.raw", "sample.prn", "sample_host.txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.names(), expected);
}

}
