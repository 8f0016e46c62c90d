// The temporary-file tables of the host context ("tmpsif_") and of the memory manager
// ("tmphb_"), each in a fresh directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HBS_HostContext.h"
#include "MEM_Manager.h"
#include "MEM_TempFile.h"
#include "support/ScratchDir.h"

namespace {

// Each arena handed to the host context or the manager is exactly this long. The vectors behind
// them hold kArenaBytes / sizeof(std::max_align_t) elements, so with a 16-byte element that is
// 32768, and the storage suits any ordinary type.
constexpr uint32_t kArenaBytes = 512 * 1024;

// Reads in binary so bytes compare unchanged. A file that cannot be opened gives an empty string,
// just as an empty one does, so a match with "" alone does not show that the file exists.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One table behind the operations both kinds of context offer.
struct TableKind {
    const char* label;
    const char* prefix;
};

// Runs each test body once per kind of table. Only one of context and manager is set in a run, and
// host() picks which API create, closeFile and destroy forward to, so the bodies never name either
// API.
class TempFileTableTest : public ::testing::TestWithParam<TableKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        directory = dir.prefix();
        if (host()) {
            // The context takes parallel arrays of arena addresses and sizes; the 1 passed with
            // them is their length, so single variables serve as the arrays.
            void* address = poolArena.data();
            uint32_t size = kArenaBytes;
            context = HBS_CreateContext(&address, &size, 1, directory.c_str());
            ASSERT_NE(context, nullptr);
        } else {
            manager = MEM_CreateManager(listArena.data(), renderArena.data(), kArenaBytes, kArenaBytes, 2,
                                        directory.c_str());
            ASSERT_NE(manager, nullptr);
        }
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, and a test may already
        // have called destroy(), so either pointer can be null here.
        if (context != nullptr)
            HBS_DestroyContext(context);
        if (manager != nullptr)
            MEM_DestroyManager(manager);
    }

    // The std::string makes this a comparison of text; == on two const char pointers would compare
    // addresses.
    bool host() const { return std::string(GetParam().prefix) == "tmpsif_"; }
    FILE* create() { return host() ? HBS_CreateTempFile(context) : MEM_CreateTempFile(manager); }
    int closeFile(FILE* s) { return host() ? HBS_CloseFile(context, s) : MEM_CloseFile(manager, s); }
    // Clears both pointers so that TearDown does not destroy the same object a second time.
    void destroy()
    {
        if (host())
            HBS_DestroyContext(context);
        else
            MEM_DestroyManager(manager);
        context = nullptr;
        manager = nullptr;
    }
    std::string prefix() const { return GetParam().prefix; }
    // Asks Linux for the name behind the descriptor, since the create call returns only a stream.
    // It works only while the stream is open. readlink writes no terminator, so the returned
    // length bounds the string; a failure gives an empty one.
    std::string pathOf(FILE* s) const
    {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(s));
        char target[512] = {};
        ssize_t n = readlink(link, target, sizeof target - 1);
        return n > 0 ? std::string(target, size_t(n)) : std::string();
    }

    // Members are destroyed after TearDown has run, so the arenas and the directory outlive the
    // context or manager that uses them.
    ScratchDir dir;
    std::string directory;
    std::vector<std::max_align_t> poolArena = std::vector<std::max_align_t>(kArenaBytes / sizeof(std::max_align_t));
    std::vector<std::max_align_t> listArena = std::vector<std::max_align_t>(kArenaBytes / sizeof(std::max_align_t));
    std::vector<std::max_align_t> renderArena = std::vector<std::max_align_t>(kArenaBytes / sizeof(std::max_align_t));
    HB_HostContext* context = nullptr;
    MEM_Manager* manager = nullptr;
};

TEST_P(TempFileTableTest, FirstNameIsDataThenEightLettersFromAToM)
{
    FILE* first = create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dir.names(), std::vector<std::string>{prefix() + "data"});
    EXPECT_EQ(pathOf(first), dir.path(prefix() + "data"));
    FILE* second = create();
    ASSERT_NE(second, nullptr);
    auto names = dir.names();
    ASSERT_EQ(names.size(), 2u);
    std::regex random(prefix() + "[a-m]{8}");
    // The two names can come in either order: "aaaaaaaa" sorts before "data" and "mmmmmmmm" after
    // it. The test therefore picks whichever is not the data name.
    EXPECT_TRUE(std::regex_match(names[0] == prefix() + "data" ? names[1] : names[0], random)) << names[0];
    EXPECT_EQ(closeFile(first), 0);
    EXPECT_EQ(closeFile(second), 0);
}

TEST_P(TempFileTableTest, CreatedFileIsOpenForReadingAndWriting)
{
    FILE* s = create();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(std::fputs("heap", s), 1);
    // C requires a reposition or flush between writing and reading on the same stream. The buffer
    // is one byte longer than the read and zeroed, so the four bytes end up terminated.
    ASSERT_EQ(std::fseek(s, 0, SEEK_SET), 0);
    char back[5] = {};
    ASSERT_EQ(std::fread(back, 1, 4, s), 4u);
    EXPECT_STREQ(back, "heap");
    EXPECT_EQ(closeFile(s), 0);
}

// With the table full the create must not leave a file behind either.
TEST_P(TempFileTableTest, NineteenFilesAreHeldAndTheTwentiethRefusedWithoutATrace)
{
    std::vector<FILE*> held;
    for (int i = 0; i < 19; ++i) {
        FILE* s = create();
        ASSERT_NE(s, nullptr) << i;
        held.push_back(s);
    }
    EXPECT_EQ(dir.names().size(), 19u);
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(dir.names().size(), 19u);
    // Frees a slot in the middle rather than the last one. The next create must reuse it, and the
    // one after that must be refused again, which shows that exactly one slot came back.
    EXPECT_EQ(closeFile(held[7]), 0);
    EXPECT_EQ(dir.names().size(), 18u);
    held[7] = create();
    EXPECT_NE(held[7], nullptr);
    EXPECT_EQ(create(), nullptr);
    for (FILE* s : held)
        EXPECT_EQ(closeFile(s), 0);
    EXPECT_TRUE(dir.names().empty());
}

TEST_P(TempFileTableTest, ClosingATemporaryFileDeletesIt)
{
    FILE* s = create();
    ASSERT_NE(s, nullptr);
    // Taken before the close, because the descriptor link is gone afterwards. The check for an
    // empty path matters: opening "" fails too, and would pass for a deleted file.
    std::string path = pathOf(s);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(closeFile(s), 0);
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST_P(TempFileTableTest, ATemporaryFileWhoseCloseFailsIsStillDeleted)
{
    FILE* s = create();
    ASSERT_NE(s, nullptr);
    std::string path = pathOf(s);
    ASSERT_EQ(std::fputc('x', s), 'x');  // still buffered
    ::close(fileno(s));                   // the flush and the close will fail
    EXPECT_NE(closeFile(s), 0);
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_NE(create(), nullptr);  // the slot came back
}

TEST_P(TempFileTableTest, ClosingAnUnknownStreamClosesItAndKeepsTheFile)
{
    std::string path = dir.path("outside.txt");
    FILE* s = std::fopen(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(std::fputs("abc", s), 1);  // buffered until the close
    EXPECT_EQ(closeFile(s), 0);
    EXPECT_EQ(contentsOf(path), "abc");
    EXPECT_NE(closeFile(nullptr), 0);
}

TEST_P(TempFileTableTest, DestroyingTheTableClosesHeldFilesAndLeavesThemOnDisk)
{
    FILE* s = create();
    ASSERT_NE(s, nullptr);
    std::string path = pathOf(s);
    ASSERT_EQ(std::fputs("kept", s), 1);
    // The text may still sit in the stream's buffer at this point. Finding it on disk afterwards
    // shows both that the stream was closed properly and that, unlike closeFile, destroying the
    // table does not delete.
    destroy();
    EXPECT_EQ(contentsOf(path), "kept");
}

// The label becomes the last part of the test name, as in
// BothTables/TempFileTableTest.ClosingATemporaryFileDeletesIt/Host. GoogleTest needs these labels
// to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothTables, TempFileTableTest,
                         ::testing::Values(TableKind{"Host", "tmpsif_"}, TableKind{"Memory", "tmphb_"}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The host context's own services.

class HostFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        directory = dir.prefix();
        void* address = arena.data();
        uint32_t size = kArenaBytes;
        context = HBS_CreateContext(&address, &size, 1, directory.c_str());
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override { HBS_DestroyContext(context); }

    ScratchDir dir;
    std::string directory;
    std::vector<std::max_align_t> arena = std::vector<std::max_align_t>(kArenaBytes / sizeof(std::max_align_t));
    HB_HostContext* context = nullptr;
};

TEST_F(HostFilesTest, NamedFilesAreOpenedInTheDirectoryAndStayAfterClose)
{
    FILE* s = HBS_OpenFile(context, "page.bmp", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(HBS_WriteFile(context, "BM", 1, 2, s), 2u);
    EXPECT_GE(HBS_FileNo(context, s), 0);
    EXPECT_EQ(HBS_CloseFile(context, s), 0);
    EXPECT_EQ(contentsOf(dir.path("page.bmp")), "BM");
}

TEST_F(HostFilesTest, NamedFilesShareTheNineteenSlotsAndFailedOpensGiveTheirsBack)
{
    // Thirty failures are more than the nineteen slots, so if a failed open kept its slot, the
    // loop that follows could not open all its files.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(HBS_OpenFile(context, "missing/file", "rb"), nullptr);
    std::vector<FILE*> held;
    for (int i = 0; i < 19; ++i) {
        FILE* s = HBS_OpenFile(context, ("named" + std::to_string(i)).c_str(), "wb");
        ASSERT_NE(s, nullptr) << i;
        held.push_back(s);
    }
    EXPECT_EQ(HBS_CreateTempFile(context), nullptr);
    EXPECT_EQ(HBS_OpenFile(context, "one-more", "wb"), nullptr);
    EXPECT_EQ(HBS_CloseFile(context, held.back()), 0);
    held.back() = HBS_CreateTempFile(context);
    EXPECT_NE(held.back(), nullptr);
    for (FILE* s : held)
        EXPECT_EQ(HBS_CloseFile(context, s), 0);
    // named0 to named18 make nineteen. The count also shows that the refused "one-more" left no
    // file.
    EXPECT_EQ(dir.names().size(), 19u);  // the named files stay, the temporary one went
}

TEST_F(HostFilesTest, ANameThatDoesNotFitThePathIsRefused)
{
    // directory + name + 2 may reach 260 and no further.
    std::string fits(260 - 2 - directory.size(), 'n');
    FILE* s = HBS_OpenFile(context, fits.c_str(), "wb");
    if (s != nullptr) {  // the file system may refuse a name this long itself
        EXPECT_EQ(HBS_CloseFile(context, s), 0);
    }
    std::string tooLong = fits + "n";
    EXPECT_EQ(HBS_OpenFile(context, tooLong.c_str(), "wb"), nullptr);
    EXPECT_EQ(HBS_OpenFile(context, nullptr, "wb"), nullptr);
}

TEST_F(HostFilesTest, MadeNamesLeaveAnEmptyPlaceholderTheTableDoesNotHold)
{
    // Sixteen bytes are just enough: 7 for "tmpsif_", 8 random letters and the terminator.
    char name[16];
    ASSERT_EQ(HBS_MakeTempName(context, name), 0);
    EXPECT_STREQ(name, "tmpsif_data");
    EXPECT_EQ(contentsOf(dir.path(name)), "");
    char second[16];
    ASSERT_EQ(HBS_MakeTempName(context, second), 0);
    EXPECT_TRUE(std::regex_match(second, std::regex("tmpsif_[a-m]{8}"))) << second;
    // All nineteen creates must succeed although two names were made before, so a made name takes
    // no slot.
    std::vector<FILE*> held;
    for (int i = 0; i < 19; ++i) {
        held.push_back(HBS_CreateTempFile(context));
        ASSERT_NE(held.back(), nullptr) << i;
    }
    for (FILE* s : held)
        EXPECT_EQ(HBS_CloseFile(context, s), 0);
    std::vector<std::string> placeholders{name, second};
    std::sort(placeholders.begin(), placeholders.end());
    // Closing the held files removed only those. This listing is also what proves that the
    // placeholders exist. They are sorted first because the comparison depends on order.
    EXPECT_EQ(dir.names(), placeholders);
}

TEST_F(HostFilesTest, TemporaryDirectoryIsTheTablesCopy)
{
    const char* kept = HBS_GetTempDirectory(context);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept), directory);
    // Equal text at a different address: the context does not merely keep the caller's pointer.
    EXPECT_NE(kept, directory.c_str());
}

TEST(TempFileNamesTest, AMissingDirectoryFailsWithoutFiles)
{
    std::vector<std::max_align_t> arena(kArenaBytes / sizeof(std::max_align_t));
    void* address = arena.data();
    uint32_t size = kArenaBytes;
    HB_HostContext* context = HBS_CreateContext(&address, &size, 1, "/nonexistent-zeph-dir/");
    // Creating the context succeeds although the directory does not exist; the failure appears
    // only when a name or file is asked for.
    ASSERT_NE(context, nullptr);
    char name[16];
    EXPECT_EQ(HBS_MakeTempName(context, name), -1);
    EXPECT_EQ(HBS_CreateTempFile(context), nullptr);
    HBS_DestroyContext(context);
}

// ---- Directory lengths: the host table needs room for the longer prefix.

TEST(TempFileDirectoryTest, HostTakesUpTo243CharactersAndTheManagerUpTo244)
{
    std::vector<std::max_align_t> pool(kArenaBytes / sizeof(std::max_align_t));
    std::vector<std::max_align_t> list(kArenaBytes / sizeof(std::max_align_t));
    std::vector<std::max_align_t> render(kArenaBytes / sizeof(std::max_align_t));
    struct Case {
        size_t length;
        bool host, manager;
    };
    // The limits follow from the longest temporary name under the same 260 bound. Host: 243 + 15 +
    // 2 = 260. Manager, whose prefix is one letter shorter: 244 + 14 + 2 = 260. At 245 both exceed
    // it.
    const Case cases[] = {{243, true, true}, {244, false, true}, {245, false, false}};
    for (const Case& c : cases) {
        // No such directory is needed, since only the length decides whether creation succeeds.
        std::string directory(c.length, 'd');
        void* address = pool.data();
        uint32_t size = kArenaBytes;
        HB_HostContext* context = HBS_CreateContext(&address, &size, 1, directory.c_str());
        EXPECT_EQ(context != nullptr, c.host) << c.length;
        // For a refused length the pointer is null, so this loop relies on both destroy functions
        // accepting null. Destroying before the next round also lets the same arenas be used
        // again.
        HBS_DestroyContext(context);
        MEM_Manager* m = MEM_CreateManager(list.data(), render.data(), kArenaBytes, kArenaBytes, 3, directory.c_str());
        EXPECT_EQ(m != nullptr, c.manager) << c.length;
        MEM_DestroyManager(m);
    }
}

// ---- The manager keeps one table per heap, each addressed while its heap is current.

TEST(MemoryFilesTest, EachHeapHasItsOwnTable)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string directory = dir.prefix();
    std::vector<std::max_align_t> list(kArenaBytes / sizeof(std::max_align_t));
    std::vector<std::max_align_t> render(kArenaBytes / sizeof(std::max_align_t));
    MEM_Manager* m = MEM_CreateManager(list.data(), render.data(), kArenaBytes, kArenaBytes, 2, directory.c_str());
    ASSERT_NE(m, nullptr);
    std::vector<FILE*> listFiles, renderFiles;
    for (int i = 0; i < 19; ++i)
        listFiles.push_back(MEM_CreateTempFile(m));
    // The first nineteen files went to the list heap's table, which is current after creation.
    // Nineteen more fit only because the render heap has a table of its own.
    MEM_SelectRenderHeap(m);
    for (int i = 0; i < 19; ++i)
        renderFiles.push_back(MEM_CreateTempFile(m));
    EXPECT_EQ(MEM_CreateTempFile(m), nullptr);
    for (FILE* s : renderFiles)
        ASSERT_NE(s, nullptr);
    // The list streams are not checked one by one; 19 + 19 names on disk vouch for them, and show
    // that the two tables do not collide in the shared directory.
    EXPECT_EQ(dir.names().size(), 38u);

    // The untracked services leave the table alone.
    FILE* loose = MEM_OpenUntrackedFile(m, dir.path("image.raw").c_str(), "w+b");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(MEM_WriteFile(m, "1234", 1, 4, loose), 4u);
    // Skips the "1", so the three bytes read are "234"; the fourth byte of the zeroed buffer ends
    // the string.
    EXPECT_EQ(MEM_SeekFile(m, loose, 1, SEEK_SET), 0);
    char back[4] = {};
    EXPECT_EQ(MEM_ReadFile(m, back, 1, 3, loose), 3u);
    EXPECT_STREQ(back, "234");
    EXPECT_GE(MEM_FileNo(m, loose), 0);
    EXPECT_EQ(MEM_CloseUntrackedFile(m, loose), 0);

    for (FILE* s : renderFiles)
        EXPECT_EQ(MEM_CloseFile(m, s), 0);
    // A stream must be closed while the heap that created it is current. Otherwise its table would
    // not know the stream, and the file would be closed but left on disk.
    MEM_SelectListHeap(m);
    for (FILE* s : listFiles)
        EXPECT_EQ(MEM_CloseFile(m, s), 0);
    // All 38 temporary files are gone, while the untracked one outlives its close.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"image.raw"});
    MEM_DestroyManager(m);
}

}  // namespace
