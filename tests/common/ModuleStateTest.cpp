/*
 * Checks the process-wide state behind the driver module: its handle, the folder found from that
 * handle, and the resource module loaded from the folder under a use count. A test builds a driver
 * folder, attaches its library and then asks for the folder or the resource module. Attaching has
 * to come first, because the folder depends on the handle and the resource path on the folder.
 * Findings collect in a Problems object, whose text each lambda returns as its result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Loader.h"
#include "support/DriverFolder.h"
#include "support/FreshProcess.h"
#include "util_Lock.h"
#include "util_Module.h"

// Each test runs in a fresh process: the module folder is cached for the process and a
// resource module loaded through util_GetResourceModule stays for good.

namespace {
// One string with id 16 and eight characters, the length that LoadStringW is expected to return.
const char* kResources = "string 16 \"Custom12\"\n";

// Attaches the common library to the folder's stand-in driver library, as an attach routine does.
bool attach(const DriverFolder& folder)
{
    // The library is not unloaded here, so its handle stays valid for the later file name lookups.
    // The null test stands before util_AttachProcess, which is thus not called after a failed
    // load.
    HMODULE library = LoadLibraryW(folder.library().c_str());
    return folder.ok() && library != nullptr && util_AttachProcess(library) == 1;
}
}

TEST(ModuleStateTest, TheFolderNeedsRoomFor260CharactersAndEndsWithABackslash)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        DriverFolder folder;
        problems.check(attach(folder), "attach");
        // Larger than the 260 characters needed, so the capacity passed in decides the outcome and
        // not the real size of the buffer.
        WCHAR out[300];
        out[0] = u'?';
        // Capacities are in bytes: 520 is 260 characters of two bytes, and 518 is one character
        // short.
        problems.equal(util_GetModuleDirectory(out, 518), 0, "capacity 518");
        problems.check(out[0] == u'?', "518 leaves the buffer alone");
        problems.equal(util_GetModuleDirectory(out, 520), 1, "capacity 520");
        problems.check(std::u16string(out) == folder.folder(), "the folder with its backslash");
        problems.equal(util_GetModuleDirectory(nullptr, 520), 0, "no buffer");
        return problems.text();
    });
}

TEST(ModuleStateTest, ANewModuleHandleFindsItsOwnFolderNotTheCachedOne)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        DriverFolder first;
        DriverFolder second;
        problems.check(attach(first), "attach");
        WCHAR out[MAX_PATH];
        // This call has to come before the handle changes: it fills the cache with the first
        // folder, which the second lookup must then not return.
        problems.equal(util_GetModuleDirectory(out, sizeof(out)), 1, "first folder");
        problems.check(std::u16string(out) == first.folder(), "the first module's folder");
        util_SetModuleHandle(LoadLibraryW(second.library().c_str()));
        problems.equal(util_GetModuleDirectory(out, sizeof(out)), 1, "second folder");
        problems.check(std::u16string(out) == second.folder(), "the second module's folder, not the cached one");
        return problems.text();
    });
}

TEST(ModuleStateTest, WithoutAModuleFileNameThereIsNoFolder)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        // A handle the loader does not know names no file; the cache stays empty.
        util_AttachProcess(reinterpret_cast<HMODULE>(0x10));
        WCHAR out[MAX_PATH];
        // The buffer has exactly the 520 bytes required, so the 0 is due to the handle and not to
        // the capacity.
        problems.equal(util_GetModuleDirectory(out, sizeof(out)), 0, "unknown module");
        problems.equal(util_AcquireResourceModule(), 0, "no resource module without a folder");
        return problems.text();
    });
}

TEST(ModuleStateTest, TheResourceModuleIsCountedPerCallAndFreedByTheLastRelease)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        DriverFolder folder(kResources);
        problems.check(attach(folder), "attach");
        // The count runs 1, 2, 1, 0 through the first two acquires and two releases, and the
        // module is loaded and freed only at the ends.
        problems.equal(util_AcquireResourceModule(), 1, "first acquire");
        problems.equal(PLT_LiveDataModules(), 1L, "loaded by the first acquire");
        problems.equal(util_AcquireResourceModule(), 1, "second acquire");
        util_ReleaseResourceModule();
        problems.equal(PLT_LiveDataModules(), 1L, "acquire, acquire, release keeps it");
        WCHAR text[16];
        // Asked for while the count is 1, the handle does not pin the module, so the next release
        // can still free it.
        problems.equal(LoadStringW(util_GetResourceModule(), 16, text, 16), 8, "its strings read");
        util_ReleaseResourceModule();
        problems.equal(PLT_LiveDataModules(), 0L, "the last release frees it");
        // The extra release must not take the count to -1, or the acquire and release that follow
        // would no longer load and free the module as a pair.
        util_ReleaseResourceModule();
        problems.equal(PLT_LiveDataModules(), 0L, "a release at count 0 does nothing");
        problems.equal(util_AcquireResourceModule(), 1, "acquire after the count fell to 0");
        problems.equal(PLT_LiveDataModules(), 1L, "loaded again");
        util_ReleaseResourceModule();
        problems.equal(PLT_LiveDataModules(), 0L, "and freed again");
        return problems.text();
    });
}

TEST(ModuleStateTest, AModuleAskedForWithCountZeroStaysForTheProcess)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        DriverFolder folder(kResources);
        problems.check(attach(folder), "attach");
        // The count is 0 here, so this call loads the module for good. The acquire and release
        // below take the count to 1 and back to 0, and the module still stays live.
        HMODULE module = util_GetResourceModule();
        problems.check(module != nullptr, "asking for the handle loads the module");
        problems.equal(util_AcquireResourceModule(), 1, "an export's acquire");
        util_ReleaseResourceModule();
        problems.equal(PLT_LiveDataModules(), 1L, "an export's release does not free it");
        problems.check(util_ResourceModule() == module, "the same module");
        return problems.text();
    });
}

TEST(ModuleStateTest, AFailedLoadLeavesTheCountUnchanged)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        DriverFolder folder; // no resource file yet
        problems.check(attach(folder), "attach");
        problems.equal(util_AcquireResourceModule(), 0, "nothing to load");
        problems.check(util_GetResourceModule() == nullptr, "no handle");
        // Had the failed calls counted, this release would not free the module.
        problems.check(DriverFolder::writeContainer(kResources, folder.hostPath("zephres.zrs")), "resource file");
        // The earlier failure is not remembered: the same process loads the module once the file
        // exists. Had the failed acquire counted, the count would be 2 here and the release would
        // leave the module live.
        problems.equal(util_AcquireResourceModule(), 1, "acquire once the file is there");
        util_ReleaseResourceModule();
        problems.equal(PLT_LiveDataModules(), 0L, "one acquire, one release");
        return problems.text();
    });
}

TEST(ModuleStateTest, AResourcePathLongerThan260CharactersIsNotLoaded)
{
    // The folder is made so that folder + "zephres.zrs" is 260 characters, then 261.
    for (const size_t total : {size_t{260}, size_t{261}}) {
        // total is captured by value, so the lambda carries its own copy into the fresh process.
        EXPECT_IN_FRESH_PROCESS([total] {
            Problems problems;
            ScratchDir dir;
            // Measured in the Windows form of the path, since that is the form whose length is
            // limited.
            const size_t base = PLT_HostPathToWindows(dir.prefix()).size();
            const size_t name = std::string("zephres.zrs").size();
            // With a base of 40 characters and a total of 260 this gives 208 letters: 40 + 208 + 1
            // + 11 = 260. The base must be shorter than total - 12, because the unsigned
            // subtraction would wrap.
            const std::string sub(total - base - name - 1, 'd'); // the sub-folder and its backslash
            const std::string folder = dir.path(sub);
            std::filesystem::create_directory(folder);
            std::error_code error;
            // The library's path is 7 characters shorter than the resource's, 253 or 254, so only
            // the resource path crosses the limit.
            std::filesystem::copy_file(ZEPHFIXTURE_PATH, folder + "/z.so", error); // short, so the library name stays within 260
            problems.check(!error, "copy");
            problems.check(DriverFolder::writeContainer(kResources, folder + "/zephres.zrs"), "resource file");
            const std::u16string library = PLT_HostPathToWindows(folder + "/z.so");
            problems.check(util_AttachProcess(LoadLibraryW(library.c_str())) == 1, "attach");
            problems.equal(util_AcquireResourceModule(), total <= 260 ? 1 : 0, "loaded within 260");
            // Runs after the refused load as well, where the count is 0 and a release does
            // nothing.
            util_ReleaseResourceModule();
            return problems.text();
        });
    }
}
