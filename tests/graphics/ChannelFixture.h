// What the output channel's tests stand on: a printer whose job the spooler captures (started as
// GDI starts it), the resource file's strings, a temp folder of the test's own on drive C:,
// scripted boxes, and a clean registry.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "File.h"
#include "Folder.h"
#include "Loader.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "User.h"
#include "chn_Channel.h"
#include "support/ScratchDir.h"

// Boxes answered from a script (OK when it runs out); each may run a step before it answers.
class ScriptedBoxes {
public:
    struct Box {
        std::u16string text;
        std::u16string caption;
        UINT style;
    };
    struct Answer {
        int answer;
        std::function<void()> before;
    };
    ScriptedBoxes()
    {
        // The script and the record are static, so whatever an earlier instance left is dropped
        // before the hook goes in. Two instances alive at once would share them.
        state() = {};
        PLT_SetMessageBoxHook(hook);
    }
    ~ScriptedBoxes() { PLT_SetMessageBoxHook(nullptr); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;
    void answer(int value, std::function<void()> before = {}) { state().answers.push_back({value, std::move(before)}); }
    const std::vector<Box>& shown() const { return state().shown; }

private:
    struct State {
        std::deque<Answer> answers;
        std::vector<Box> shown;
    };
    // The hook is a plain function with no context argument, so it can reach the script only
    // through static storage.
    static State& state()
    {
        static State s;
        return s;
    }
    static int hook(HWND, LPCWSTR text, LPCWSTR caption, UINT style)
    {
        // Recorded before the script is consulted, so boxes answered by the default OK are listed
        // too.
        state().shown.push_back({std::u16string(PLT_WideView(text)), std::u16string(PLT_WideView(caption)), style});
        if (state().answers.empty())
            return IDOK;
        // The answer is taken off the queue before its step runs, so a step that queues answers or
        // raises another box works on the remaining script.
        Answer next = std::move(state().answers.front());
        state().answers.pop_front();
        if (next.before)
            next.before();
        return next.answer;
    }
};

class ChannelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and skips the test body, but gtest still runs
        // TearDown, with the later handles still null.
        ASSERT_TRUE(drive.ok());
        PLT_SetDriveRoot(drive.prefix());
        std::filesystem::create_directories(drive.path("temp"));
        PLT_SetFolder(PltFolder::Temp, u"C:\\temp\\");
        PLT_ClearRegistry();
        PLT_ClearJobs();
        PltPrinter p;
        p.name = u"Channel Printer";
        PLT_AddPrinter(p);
        // OpenPrinterW takes a non-const name, hence the writable copy; the arrays below serve
        // DOC_INFO_1W's non-const members in the same way.
        std::u16string name = p.name;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        WCHAR document[] = u"GDI job";
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{document, nullptr, raw};
        ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)), 0u);
        const std::u16string resourceFile = PLT_HostPathToWindows(ZEPH_RESOURCE_FILE);
        resources = LoadLibraryExW(resourceFile.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(resources, nullptr);
        channel = chn_Create(resources);
        ASSERT_NE(channel, nullptr);
    }
    void TearDown() override
    {
        // The channel goes first, while the printer and the resource module it was created with
        // are still open.
        chn_Destroy(channel);
        PLT_SetDiskFullPoint(PLT_NO_DISK_FULL);
        ClosePrinter(printer);
        FreeLibrary(resources);
        PLT_ResetFolders();
        PLT_SetDriveRoot("");
        PLT_ClearRegistry();
        PLT_ClearJobs();
    }
    // The bytes the GDI job on the printer received so far.
    std::string printed() const
    {
        // Jobs were cleared before SetUp started its own, so entry 0 is that one.
        const std::vector<PltJob> jobs = PLT_Jobs();
        return jobs.empty() ? std::string() : std::string(jobs[0].bytes.begin(), jobs[0].bytes.end());
    }
    std::vector<DWORD> printerWrites() const
    {
        const std::vector<PltJob> jobs = PLT_Jobs();
        return jobs.empty() ? std::vector<DWORD>() : jobs[0].writes;
    }
    std::string fileBytes(const std::string& name) const
    {
        // The name is relative to the scratch drive. A file that cannot be opened reads as an
        // empty string, just like an empty file.
        std::ifstream in(drive.path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> tempNames() const
    {
        std::vector<std::string> names;
        // Directory iteration has no specified order, so a test expecting several names must not
        // rely on their positions.
        for (const auto& entry : std::filesystem::directory_iterator(drive.path("temp")))
            names.push_back(entry.path().filename().string());
        return names;
    }

    ScratchDir drive;
    HANDLE printer = nullptr;
    HMODULE resources = nullptr;
    OutputChannel* channel = nullptr;
};

// Bytes that tell their positions apart.
inline std::string patternBytes(size_t count, unsigned seed = 1)
{
    std::string bytes(count, '\0');
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each call, and a shorter string
    // is a prefix of a longer one.
    unsigned x = seed * 2654435761u + 12345u;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the low byte of such a generator repeats after 256 steps.
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}
