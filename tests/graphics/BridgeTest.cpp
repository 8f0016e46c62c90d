// The decomposer bridge: the library's name rules, the rounding, the counted allocations, a start
// and a stop on the recording decomposer (what is bound, what HB_Initialize gets, what is left
// after), the failures of a start, and the parameter blocks byte for byte against the tables,
// worked by hand for the edge cases and by a Python struct packing of the same tables for all.
#include <gtest/gtest.h>

#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "Memory.h"
#include "SpoolerJobs.h"
#include "hbb_Blocks.h"
#include "support/PythonReferee.h"
#include "support/ScratchDir.h"

namespace {

// The rule edits the path in place and never makes it longer or shorter in these cases, so a copy
// of the input is a large enough buffer. The edited copy is returned and the rule's own answer
// goes out through the pointer, which lets a row check both.
std::u16string applied(const std::u16string& path, int* answer)
{
    std::u16string copy = path;
    *answer = hbb_ApplyNameRule(copy.data());
    return copy;
}

// Whether any object the dynamic linker has mapped has a path beginning with the prefix.
bool mappedUnder(const std::string& prefix)
{
    // The callback is a plain C function pointer, so its lambda can capture nothing; the prefix
    // goes in and the result comes out through this struct, handed over as the void pointer.
    struct Search {
        std::string prefix;
        bool found;
    } search{prefix, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // A reverse search limited to position 0 is a test for "begins with". An object
            // without a name is passed over before a string is built from it.
            if (info->dlpi_name != nullptr && std::string(info->dlpi_name).rfind(s->prefix, 0) == 0)
                s->found = true;
            // Zero tells dl_iterate_phdr to go on to the next object. The walk runs to its end
            // even after a match, and found is only ever set, so a later object cannot undo it.
            return 0;
        },
        &search);
    return search.found;
}

// Two lower-case digits a byte with nothing between them, the same form as Python's bytes.hex(),
// so that the strings of both sides can be compared as they are.
std::string hex(const void* data, size_t n)
{
    std::string out;
    // Two digits and the terminating null that snprintf writes.
    char text[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%02x", static_cast<const uint8_t*>(data)[i]);
        out += text;
    }
    return out;
}

}

// The rule turns one "?S" or "?s" into "zd" and keeps the length. Of several, the last one that is
// far enough from the end is taken: in a?Sb?S.dll the second becomes zd and the first stays. A "?"
// before another letter leaves the path alone and is reported with 1; a path with nothing to
// replace answers 0.
TEST(BridgeRulesTest, TheDecomposersNameTakesZdForQuestionMarkS)
{
    struct Row {
        const char16_t* path;
        const char16_t* loaded;
        int answer; // 1: the diagnostic of a "?" not followed by S
    } rows[] = {
        {u"C:\\Drv\\zeph?S.dll", u"C:\\Drv\\zephzd.dll", 0},
        {u"C:\\Drv\\zeph?s.dll", u"C:\\Drv\\zephzd.dll", 0},
        {u"\\opt\\drv\\libzeph?S.so", u"\\opt\\drv\\libzephzd.so", 0},
        {u"C:\\Drv\\zeph?X.dll", u"C:\\Drv\\zeph?X.dll", 1},          // another letter: unchanged
        {u"C:\\Drv\\zephS.d?S", u"C:\\Drv\\zephS.d?S", 0},            // among the last three
        {u"?Sabcdef", u"?Sabcdef", 0},                                // the first character
        {u"C:\\a?Sb?S.dll", u"C:\\a?Sbzd.dll", 0},                    // the last one before the end
        {u"C:\\Drv\\zeph.dll", u"C:\\Drv\\zeph.dll", 0},              // none
        {u"a?S", u"azd", 0},                                          // short: from the last character
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(PLT_WideToUtf8(row.path));
        int answer = -1;
        EXPECT_EQ(applied(row.path, &answer), row.loaded);
        EXPECT_EQ(answer, row.answer);
    }
    EXPECT_EQ(hbb_ApplyNameRule(nullptr), 0);
    struct Spool {
        const char16_t* name;
        const char16_t* library;
    } spools[] = {
        {u"libzeph?S.so", u"libzephIS.so"}, {u"a?b?c", u"a?bIc"}, {u"?abc", u"?abc"}, {u"abc", u"abc"}};
    for (const Spool& s : spools) {
        std::u16string name = s.name;
        hbb_ApplySpoolRule(name.data());
        EXPECT_EQ(name, s.library);
    }
}

// The quotient is cut to a whole number and goes up by one when the first decimal of the rest is 5
// or more. For 9000 * 600 / 254 the quotient is 21259 with rest 214; 214 * 10 / 254 is 8, so the
// result is 21260. For 149 / 100 the rest is 49, the first decimal 4, and the result stays 1,
// since later decimals are not looked at.
TEST(BridgeRulesTest, RoundingOnTheFirstDecimal)
{
    struct Row {
        int32_t a, b, c, rounded;
    } rows[] = {
        {9000, 600, 254, 21260}, // 21259.84
        {3048, 600, 254, 7200},  // 7200.0
        {10, 1, 4, 3},           // 2.5: up
        {149, 1, 100, 1},        // 1.49: the first decimal alone counts
        {7, 3, 2, 11},           // 10.5
        {10, 1, 3, 3},
        {-10, 1, 4, -2},         // the remainder of a negative product never rounds
        {5, 5, 0, 0},            // no divisor: nothing to round
    };
    for (const Row& r : rows)
        EXPECT_EQ(hbb_MulDivRoundInt(r.a, r.b, r.c), r.rounded) << r.a << "*" << r.b << "/" << r.c;
    // This form gives the rounded integer and the unrounded real number together. Here 1260000 /
    // 254 is 4960 with rest 160, whose first decimal is 6, hence 4961, while the real keeps the
    // fraction.
    int32_t integer = 0;
    float real = 0;
    ASSERT_EQ(hbb_MulDivRound(2100, 600, 254, &integer, &real), 0);
    EXPECT_EQ(integer, 4961);
    EXPECT_FLOAT_EQ(real, 2100.0f * 600.0f / 254.0f);
    // A zero divisor is an error here, unlike in hbb_MulDivRoundInt, which answers 0. The 5 is a
    // marker that shows the output is left untouched on failure.
    integer = 5;
    EXPECT_EQ(hbb_MulDivRound(1, 1, 0, &integer, &real), -1);
    EXPECT_EQ(integer, 5);
}

TEST(BridgeRulesTest, AllocationsAreZeroFilledAndCounted)
{
    LONG counter = 0;
    // A request for no bytes gives null and must not be counted, as there would be no block whose
    // release could take the count down again.
    EXPECT_EQ(hbb_Alloc(nullptr, &counter, 0), nullptr);
    EXPECT_EQ(counter, 0);
    auto* block = static_cast<uint8_t*>(hbb_Alloc(nullptr, &counter, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(std::count(block, block + 64, 0), 64);
    // The next GlobalAlloc is made to fail. The counter may rise only for a block that was really
    // handed out; otherwise it could not come back to 0 once everything is freed.
    PLT_FailGlobalAlloc(1);
    EXPECT_EQ(hbb_Alloc(nullptr, &counter, 8), nullptr);
    EXPECT_EQ(counter, 1);
    // Releasing null is allowed and leaves the counter alone, so cleanup after a partial start can
    // free every pointer without testing which ones were set.
    hbb_Free(nullptr, &counter, nullptr);
    EXPECT_EQ(counter, 1);
    hbb_Free(nullptr, &counter, block);
    EXPECT_EQ(counter, 0);
}

TEST_F(BridgeTest, AStartBindsAndInitialisesAndAStopLeavesNothing)
{
    BridgeDocument doc(u"Bridge start");
    ASSERT_TRUE(doc.ok());
    // Both baselines are read after the document is open, so its own libraries and blocks are in
    // them and the differences below come from hbb_Start and hbb_Stop alone.
    const long libraries = PLT_LiveLibraries();
    const long blocks = PLT_LiveGlobalBlocks();
    ASSERT_EQ(hbb_Start(doc.pdev), 0);
    DecomposerSession* s = doc.session();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->table, nullptr);
    EXPECT_NE(s->handle, nullptr);
    EXPECT_EQ(PLT_LiveLibraries(), libraries + 1);
    // This number is tied to how a start splits its memory: one for the session, five for the
    // init, spool, format, colour and debug blocks, one for the function table. A new block in the
    // session changes it. The resource descriptor is not among them.
    EXPECT_EQ(doc.channel()->liveAllocations, 7) << "session, five blocks, table";
    EXPECT_EQ(s->pendingKind, kHbbPendingNone);
    // The table must hold the address the loaded module exports under that name, so the entry is
    // looked up a second time and compared.
    EXPECT_EQ(s->table->Initialize, reinterpret_cast<decltype(s->table->Initialize)>(
                                        GetProcAddress(s->table->module, "HB_Initialize")));
    EXPECT_EQ(Recorder::get().names(), std::vector<std::string>{"HB_Initialize"});

    // HB_Initialize got the session's blocks and the resource descriptor of string 13.
    EXPECT_EQ(std::memcmp(Recorder::get().block(0), s->initBlock, sizeof(HB_InitBlock)), 0);
    EXPECT_EQ(std::memcmp(Recorder::get().block(1), s->spoolBlock, sizeof(HB_SpoolBlock)), 0);
    EXPECT_EQ(std::memcmp(Recorder::get().block(2), s->formatBlock, sizeof(HB_FormatBlock)), 0);
    EXPECT_EQ(std::memcmp(Recorder::get().block(3), s->colourBlock, sizeof(HB_ColorBlock)), 0);
    EXPECT_EQ(std::memcmp(Recorder::get().block(4), s->debugBlock, sizeof(HbbDebugBlock)), 0);
    HB_ResourceBlock resource;
    std::memcpy(&resource, Recorder::get().block(5), sizeof resource);
    EXPECT_EQ(resource.size, 264u);
    EXPECT_EQ(std::string(resource.libraryPath), DddModels::get().hostPath(DJ_RESOURCE_FILE));
    // The spool block: the channel's printer handle, the library by the spool rule in the
    // graphics library's own folder.
    EXPECT_EQ(s->spoolBlock->size, 552u);
    // The block carries the printer handle as an integer, and the output file name further down
    // stays empty: the stream goes to the spooler job and not to a file.
    EXPECT_EQ(s->spoolBlock->outputHandle, reinterpret_cast<uintptr_t>(doc.channel()->printer));
    WCHAR folder[MAX_PATH] = {};
    // The size is given in bytes, not in characters.
    ASSERT_EQ(util_GetModuleDirectory(folder, sizeof folder), 1);
    EXPECT_EQ(std::string(s->spoolBlock->spoolLibrary), PLT_WindowsPathToHost(folder) + DJ_SPOOL_FILE);
    EXPECT_EQ(s->spoolBlock->outputFile[0], 0);
    // The debug file under the system folder; a fresh temporary name whose file is gone again.
    EXPECT_EQ(s->debugBlock->size, 268u);
    const std::string debug = s->debugBlock->path;
    EXPECT_NE(debug.find("/Spool/Drivers/x64/3/QYDBG.tmp"), std::string::npos) << debug;
    // The name is nine characters long, so this holds only when the path ends with it and nothing
    // follows.
    EXPECT_EQ(debug.size(), debug.find("QYDBG.tmp") + 9);
    EXPECT_NE(s->initBlock->tempDirectory[0], 0);
    EXPECT_FALSE(std::filesystem::exists(s->initBlock->tempDirectory));

    EXPECT_EQ(hbb_Stop(doc.channel()), 0);
    EXPECT_EQ(doc.channel()->session, nullptr);
    // The channel itself outlives the session. It keeps the counter, which is why the count can
    // still be read here after the session's memory is gone.
    EXPECT_EQ(doc.channel()->liveAllocations, 0);
    EXPECT_EQ(PLT_LiveLibraries(), libraries);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    EXPECT_EQ(Recorder::get().names(), (std::vector<std::string>{"HB_Initialize", "HB_Finalize"}));
    // Stop may be called again, and with a null channel. With no session there is nothing to
    // finalise, so it answers 0, and the last check shows that HB_Finalize was not called a second
    // time.
    EXPECT_EQ(hbb_Stop(doc.channel()), 0) << "a second stop finds no session";
    EXPECT_EQ(hbb_Stop(nullptr), 0);
    EXPECT_EQ(Recorder::get().count("HB_Finalize"), 1u);
}

// The answer of HB_Finalize becomes the answer of the stop, but it must not cut the cleanup short:
// the session is gone and the allocation count is back at 0 even when the decomposer reports an
// error.
TEST_F(BridgeTest, StopPassesOnWhatHbFinalizeAnswers)
{
    BridgeDocument doc(u"Bridge finalize");
    ASSERT_TRUE(doc.ok());
    ASSERT_EQ(hbb_Start(doc.pdev), 0);
    Recorder::get().answer("HB_Finalize", -1);
    EXPECT_EQ(hbb_Stop(doc.channel()), -1);
    EXPECT_EQ(doc.channel()->session, nullptr);
    EXPECT_EQ(doc.channel()->liveAllocations, 0);
}

// A start that fails does not clean up after itself in full: it can return with the session, some
// blocks or the library still held. The caller has to call hbb_Stop after a failure too, and the
// stop must cope with whatever part of the session exists.
TEST_F(BridgeTest, AStartThatFailsAfterBindingIsUndoneByStop)
{
    struct Row {
        const char* what;
        const char* hbAnswer; // the HB_* entry that fails, or null
        int failAlloc;        // the nth GlobalAlloc of the start that fails, or 0
        bool bound;           // the library is loaded when start returns
    } rows[] = {
        {"HB_Initialize gives no handle", "HB_Initialize", 0, true},
        {"the session cannot be allocated", nullptr, 1, false},
        {"the format block cannot be allocated", nullptr, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BridgeDocument doc(u"Bridge failed start");
        ASSERT_TRUE(doc.ok());
        Recorder::get().reset();
        if (row.hbAnswer != nullptr)
            Recorder::get().answer(row.hbAnswer, -1);
        const long libraries = PLT_LiveLibraries();
        const long blocks = PLT_LiveGlobalBlocks();
        // The failure is armed only now, after the document has made its own allocations, so that
        // the nth allocation is counted from the beginning of hbb_Start: 1 is the session, 2 the
        // format block. The rows therefore depend on the order in which a start allocates.
        PLT_FailGlobalAlloc(row.failAlloc);
        EXPECT_EQ(hbb_Start(doc.pdev), -1);
        // Zero switches the failure off again, so that it cannot strike in the stop or in the next
        // row.
        PLT_FailGlobalAlloc(0);
        // Only the row that gets as far as HB_Initialize has a library loaded at this point. The
        // two allocation failures return with none, and the checks after the stop expect the
        // baseline in either case.
        EXPECT_EQ(PLT_LiveLibraries() > libraries, row.bound);
        // Stop answers 0 here although start answered -1: it reports on the cleanup and not on the
        // failure before it.
        EXPECT_EQ(hbb_Stop(doc.channel()), 0);
        EXPECT_EQ(doc.channel()->session, nullptr);
        EXPECT_EQ(doc.channel()->liveAllocations, 0);
        EXPECT_EQ(PLT_LiveLibraries(), libraries);
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
        EXPECT_EQ(hbb_Stop(doc.channel()), 0);
    }
}

TEST_F(BridgeTest, ADecomposerWithoutAnEntryPointFailsStartDocAndIsNotLeftMapped)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string folder = dir.prefix();
    // The driver looks for the decomposer under a fixed file name in its folder. The link gives
    // the library without the entry point that name inside the scratch folder, which also gives
    // mappedUnder a path prefix that no other library has.
    std::filesystem::create_symlink(ZHB_RECORDER_NOSMOOTHING_PATH, folder + DJ_DECOMPOSER_FILE);
    BridgeDocument doc(u"Bridge without smoothing", folder);
    ASSERT_TRUE(doc.ok());
    // The document as the engine starts it, on a fresh PDEV channel.
    hbb_Stop(doc.channel());
    // The channel is taken down from the inside out: the session first, then the channel's own
    // state, then the channel in the PDEV. pdev_EnableSurface below then starts with a new one.
    chn_Close(doc.channel(), 0);
    pdev_DestroyChannel(doc.pdev);
    // Read before the surface is enabled, so a library that is still held after the failed
    // StartDoc shows up as a difference.
    const long libraries = PLT_LiveLibraries();
    ASSERT_NE(pdev_EnableSurface(doc.pdev), nullptr);
    SURFOBJ surface = DDI_MakeSurface(doc.pdev, 4000, 6000);
    std::u16string name = u"Missing entry";
    EXPECT_EQ(pdev_StartDoc(&surface, name.data(), 0), FALSE);
    EXPECT_FALSE(mappedUnder(folder)) << "the library that lacks an entry point is let go at once";
    // This is the count kept by the platform layer, while mappedUnder asks the dynamic linker
    // itself. Both are needed: a handle could be dropped from the count while the file stays
    // mapped.
    EXPECT_EQ(PLT_LiveLibraries(), libraries);
    // The end of a document whose start failed must still succeed, and disabling the surface must
    // then leave no channel behind in the PDEV.
    EXPECT_EQ(pdev_EndDoc(&surface, 0), TRUE);
    pdev_DisableSurface(doc.pdev);
    EXPECT_EQ(doc.pdev->channel, nullptr);
}

TEST_F(BridgeTest, WithoutDecomposerOrStringsTheStartFails)
{
    struct Row {
        const char* what;
        const char* link;   // the decomposer file in the driver folder, or none
        bool withPrinter;   // the channel has its printer handle
    } rows[] = {
        {"no decomposer file", nullptr, true},
        {"no printer handle in the channel", ZHB_RECORDER_PATH, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        if (row.link != nullptr)
            std::filesystem::create_symlink(row.link, dir.prefix() + DJ_DECOMPOSER_FILE);
        BridgeDocument doc(u"Bridge no library", dir.prefix());
        ASSERT_TRUE(doc.ok());
        // The handle is kept aside, as the second row takes it out of the channel to make the
        // start fail. It is put back at the end of the row, before the document goes out of scope.
        HANDLE printer = doc.channel()->printer;
        if (!row.withPrinter)
            doc.channel()->printer = nullptr;
        const long libraries = PLT_LiveLibraries();
        EXPECT_EQ(hbb_Start(doc.pdev), -1);
        // Neither case may leave a library loaded. For the row without a printer handle this
        // matters most, because a decomposer file that could be loaded is there.
        EXPECT_EQ(PLT_LiveLibraries(), libraries);
        EXPECT_EQ(hbb_Stop(doc.channel()), 0);
        EXPECT_EQ(doc.channel()->liveAllocations, 0);
        doc.channel()->printer = printer;
    }
    // A null PDEV is a failure for the start, while a null channel is no error for the stop.
    EXPECT_EQ(hbb_Start(nullptr), -1);
}

namespace {

// The settings a row starts from: every item the blocks read, at a known value. Stamp mode 2
// (DDM 293) puts items 273 and 286-288 in force; their effective value is 0 otherwise.
std::map<int, long> baseSettings()
{
    // Every item is written for every row, so no block value depends on the defaults of the test
    // model. The Python script looks its items up by number and would break on a missing one: an
    // item it newly reads has to be added here as well.
    std::map<int, long> s = {{270, 1}, {1318, 0}, {1320, 0}, {1346, 0}, {273, 0}, {1314, 0}, {1309, 0},
                             {1306, 0}, {286, 0}, {287, 0}, {288, 0}, {20, 600}, {21, 600}, {1302, 0},
                             {16, 1},   {321, 0}, {4355, 0}, {293, 2}};
    // The twelve halftone items, both ends included. They fill four rows of three byte lanes in
    // each of the three groups of the colour block.
    for (int id = 392; id <= 403; ++id)
        s[id] = 0;
    return s;
}

// One value worked out by hand, at a byte offset in one of the three blocks. The value is held in
// 32 bits, so size can be 4 at most.
struct Check {
    char block; // F format, C colour, I init
    size_t offset;
    size_t size;
    uint32_t value;
};

// The settings name only what differs from baseSettings. When start is -1 the init block may not
// exist, and checks on it are then passed over.
struct BlockRow {
    const char* what;
    std::map<int, long> settings;
    int start; // what hbb_Start answers
    std::vector<Check> checks;
};

// Copying the bytes avoids a misaligned read at odd offsets such as 93. The word starts at zero
// and only size bytes are filled, so a one- or two-byte field comes out with the right value on a
// little-endian machine. Any letter other than F and C selects the init block.
uint32_t field(const DecomposerSession* s, const Check& c)
{
    const uint8_t* base = c.block == 'F'   ? reinterpret_cast<const uint8_t*>(s->formatBlock)
                          : c.block == 'C' ? reinterpret_cast<const uint8_t*>(s->colourBlock)
                                           : reinterpret_cast<const uint8_t*>(s->initBlock);
    uint32_t v = 0;
    std::memcpy(&v, base + c.offset, c.size);
    return v;
}

// The same tables in Python's struct packing: the format block, the colour block's first 128
// bytes, the init block's first 32 bytes and its duplex word, as hex; the kind-22 pairs of the
// test model given as they are compiled.
const char* kBlocksScript = R"py(
import struct, sys
pairs = [[7, 30, 9, 60], [5, 30, 1], [11, 60]]
def jbig(v):
    found = 0
    for r in pairs:
        if len(r) % 2:
            continue
        for i in range(0, len(r), 2):
            if r[i + 1] == v:
                found = r[i]
                break
    return found or 64
def code(v):
    for c, values in ((1, (16, 4096, 0x100000)), (2, (32, 8192, 0x200000)), (3, (64, 0x4000, 0x400000)),
                      (253, (1, 256, 0x10000)), (254, (2, 512, 0x20000)), (255, (4, 1024, 0x40000))):
        if v in values:
            return c
    return 0
def rnd(a, b, c):
    q, r = divmod(a * b, c)
    return q + (1 if r * 10 // c > 4 else 0)
for line in sys.stdin:
    s = {int(k): int(v) for k, v in (kv.split('=') for kv in line.split())}
    ids = [0x3005] + [0] * 15
    params = [1 if s[1346] != 0 else 0] + [0] * 15
    if s[1318] == 1 or s[1320] == 1:
        ids[1] = 0x3003
    params[1] = 35 if s[1318] == 1 else 70 if s[1320] == 1 else 0
    f = struct.pack('<24I', 236, 0, 1, 1, 0, 0, 4, 4, 1, 3, 1, 0, 1, 1, 0, 0, 8, 0, 4, 4, 1, 3, 0x6201, 0)
    f += struct.pack('<16I', *ids) + struct.pack('<16I', *params) + struct.pack('<3I', 0x2101, 5, jbig(s[4355]))
    c = bytearray(128)
    w = [0, 0, 0]
    bits = s[273]
    if s[1314] == 1:
        if bits & 1: w[0] = 3 if s[1309] == 1 else 1
        if bits & 2: w[1] = 3 if s[1306] == 1 else 1
        if bits & 4: w[2] = 1
    else:
        if bits & 7: w = [1, 1, 1]
        if s[1309] == 1: w[0] |= 3
        if s[1306] == 1: w[1] |= 3
    A = [5000, 6500, 9300, 0, 10, 14, 18, 22, 26, 0, 0, 0]
    B = [10, 14, 18, 22, 26] + [0] * 15
    if s[286] == 1 and 0 <= s[287] <= 11 and 0 <= s[288] <= 19:
        w = [x | 1 for x in w]
        for i in range(3):
            struct.pack_into('<II', c, 16 + 8 * i, A[s[287]], B[s[288]])
    cleared = 0x08 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x800
    for i in range(3):
        struct.pack_into('<I', c, 4 + 4 * i, (w[i] & ~cleared) | 0x400 | 0x1000)
    struct.pack_into('<HH', c, 52, 1, 4 if s[270] == 1 else 3)
    for i in range(3):
        struct.pack_into('<I', c, 56 + 4 * i, 256 if s[1346] != 0 else 0)
    if s[1320] == 1:
        c[68:80] = bytes([128] * 12)
    if s[1318] == 1:
        c[68] = c[72] = c[76] = 77
    rows = [(401, 402, 403), (398, 399, 400), (395, 396, 397), (392, 393, 394)]
    for g in range(3):
        for r, items in enumerate(rows):
            for k, item in enumerate(items):
                c[80 + 16 * g + 4 * r + k] = code(s[item])
    image = 200 if s[1302] == 1 else 600
    i = struct.pack('<4I8H', 296, 0, 0, 0, 600, 600, s[20], s[21], image, image, rnd(3048, 600, 254),
                    rnd(9000, 600, 254))
    d = 3 if s[16] == 3 or (s[16] == 2 and s[321] == 2) else 2 if s[16] == 2 else 1
    print(f.hex(), bytes(c).hex(), i.hex(), struct.pack('<H', d).hex())
)py";

}

// Each row is checked twice: a few fields against numbers worked by hand, then the written part of
// the blocks as hex against the Python script, which computes it from the same settings. An error
// shared by both computations would still have to agree with the hand-worked numbers.
TEST_F(BridgeTest, TheBlocksFollowTheSettings)
{
    // For "object flags together", item 1314 is 0, so any bit of item 273 sets bit 0 in all three
    // flag words; 1309 adds bit 1 to the first. With the fixed bits 0x400 and 0x1000 this gives
    // 0x1403, 0x1401, 0x1401. With both tone curves, byte 68 is 77 (0x4D) and the next three are
    // 128 (0x80), read as the little-endian word 0x8080804D. A table index outside its range
    // leaves the table values and bit 0 unset.
    const std::vector<BlockRow> rows = {
        {"an ordinary black job", {}, 0,
         {{'F', 0, 4, 236}, {'F', 88, 4, 0x6201}, {'F', 96, 4, 0x3005}, {'F', 100, 4, 0}, {'F', 164, 4, 0},
          {'F', 224, 4, 0x2101}, {'F', 228, 4, 5}, {'F', 232, 4, 64}, {'C', 0, 4, 0}, {'C', 4, 4, 0x1400},
          {'C', 52, 2, 1}, {'C', 54, 2, 4}, {'I', 0, 4, 296}, {'I', 28, 2, 7200}, {'I', 30, 2, 21260},
          {'I', 24, 2, 600}, {'I', 292, 2, 1}}},
        // 77 where the first curve is on, 128 elsewhere for the second.
        {"both tone curves", {{1318, 1}, {1320, 1}}, 0,
         {{'F', 100, 4, 0x3003}, {'F', 164, 4, 35}, {'C', 68, 4, 0x8080804D}, {'C', 72, 4, 0x8080804D},
          {'C', 76, 4, 0x8080804D}}},
        {"the second tone curve alone", {{1320, 1}}, 0, {{'F', 164, 4, 70}, {'C', 68, 4, 0x80808080}}},
        {"neither curve", {{1318, 0}, {1320, 0}}, 0, {{'F', 100, 4, 0}, {'F', 164, 4, 0}, {'C', 68, 4, 0}}},
        {"the screen", {{1346, 1}}, 0, {{'F', 160, 4, 1}, {'C', 56, 4, 256}, {'C', 64, 4, 256}}},
        // Tables: 287 = 2 gives 9300, 288 = 3 gives 22; bit 0 joins the flag words.
        {"matching tables 2 and 3", {{286, 1}, {287, 2}, {288, 3}}, 0,
         {{'C', 16, 4, 9300}, {'C', 24, 4, 9300}, {'C', 32, 4, 9300}, {'C', 20, 4, 22}, {'C', 28, 4, 22},
          {'C', 36, 4, 22}, {'C', 4, 4, 0x1401}}},
        {"matching table 12 fails the start", {{286, 1}, {287, 12}}, -1, {{'C', 16, 4, 0}, {'C', 4, 4, 0x1400}}},
        {"matching table B 20 fails the start", {{286, 1}, {288, 20}}, -1, {{'C', 20, 4, 0}}},
        {"DDM 4355 in no pair", {{4355, 123}}, 0, {{'F', 232, 4, 64}}},
        {"DDM 4355 in the first record; the odd list counts for nothing", {{4355, 30}}, 0, {{'F', 232, 4, 7}}},
        {"a later record overrides", {{4355, 60}}, 0, {{'F', 232, 4, 11}}},
        // The halftone items are the byte lanes of colour words (392-394 one word, lanes 0, 1, 2).
        // Row 4 of each group holds items 392-394: bytes 92-94 (and 108, 124); 395 is row 3.
        {"halftone codes", {{392, 2}, {393, 0x400}, {394, 0x20000}, {395, 8}, {401, 16}, {403, 0x400000}}, 0,
         {{'C', 92, 1, 254}, {'C', 93, 1, 255}, {'C', 94, 1, 254}, {'C', 95, 1, 0}, {'C', 88, 1, 0},
          {'C', 108, 1, 254}, {'C', 124, 1, 254}, {'C', 80, 1, 1}, {'C', 82, 1, 3}}},
        {"long-edge binding", {{16, 2}, {321, 2}}, 0, {{'I', 292, 2, 3}}},
        {"short-edge binding", {{16, 2}, {321, 1}}, 0, {{'I', 292, 2, 2}}},
        {"one-sided", {{16, 1}, {321, 2}}, 0, {{'I', 292, 2, 1}}},
        {"duplex 3", {{16, 3}}, 0, {{'I', 292, 2, 3}}},
        {"object flags apart", {{1314, 1}, {273, 7}, {1309, 1}, {1306, 1}}, 0,
         {{'C', 4, 4, 0x1403}, {'C', 8, 4, 0x1403}, {'C', 12, 4, 0x1401}}},
        {"object flags together", {{273, 2}, {1309, 1}}, 0,
         {{'C', 4, 4, 0x1403}, {'C', 8, 4, 0x1401}, {'C', 12, 4, 0x1401}}},
        {"colour pages", {{270, 2}}, 0, {{'C', 54, 2, 3}}},
        {"images at 200 dpi, input 300", {{1302, 1}, {20, 300}, {21, 300}}, 0,
         {{'I', 20, 2, 300}, {'I', 22, 2, 300}, {'I', 24, 2, 200}, {'I', 26, 2, 200}}},
    };
    // The two lists grow by one entry per row and are matched with rows by index below, so no row
    // may be skipped between the two pushes.
    std::vector<std::string> requests;
    std::vector<std::string> ours;
    for (const BlockRow& row : rows) {
        SCOPED_TRACE(row.what);
        BridgeDocument doc(u"Bridge blocks");
        ASSERT_TRUE(doc.ok());
        std::map<int, long> settings = baseSettings();
        for (const auto& [id, value] : row.settings)
            settings[id] = value;
        std::string request;
        for (const auto& [id, value] : settings) {
            // The same loop writes the setting to the document and adds it to the request, so both
            // sides work from the same values. A request is one line of the form "16=1 20=600
            // ...", which the script splits at the blanks.
            ASSERT_TRUE(doc.set(WORD(id), LONG(value))) << "DDM " << id;
            request += std::to_string(id) + "=" + std::to_string(value) + " ";
        }
        requests.push_back(request);
        EXPECT_EQ(hbb_Start(doc.pdev), row.start);
        // The session is still there after a start that failed, as only hbb_Stop releases it. That
        // is what makes the blocks of the failing rows readable.
        const DecomposerSession* s = doc.session();
        ASSERT_NE(s->formatBlock, nullptr);
        ASSERT_NE(s->colourBlock, nullptr);
        for (const Check& c : row.checks) {
            if (c.block == 'I' && s->initBlock == nullptr)
                continue;
            EXPECT_EQ(field(s, c), c.value) << c.block << " offset " << c.offset;
        }
        // The duplex word is compared apart from the first 32 bytes because the init block also
        // holds the temporary path, which is new for each start and cannot be predicted by the
        // script.
        const uint16_t duplex = s->initBlock != nullptr ? s->initBlock->duplexBinding : 0;
        ours.push_back(hex(s->formatBlock, sizeof(HB_FormatBlock)) + " " + hex(s->colourBlock, 128) + " " +
                       (s->initBlock != nullptr ? hex(s->initBlock, 32) : std::string("-")) + " " +
                       hex(&duplex, 2));
        // Only the first 128 bytes of the colour block are ever written.
        const auto* colour = reinterpret_cast<const uint8_t*>(s->colourBlock);
        EXPECT_EQ(std::count(colour + 128, colour + sizeof(HB_ColorBlock), 0), long(sizeof(HB_ColorBlock) - 128));
    }
    const std::vector<std::string> python = askPython(kBlocksScript, requests);
    // The script prints one line per request. Without this check a script that stopped early would
    // make the loop below read past the end of its answers.
    ASSERT_EQ(python.size(), rows.size()) << "python3 answered for every row";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        // The length 2 * (236 + 1 + 128) is 730 characters: 472 digits of the format block, a
        // blank, 256 digits of the colour block and another blank. After that our side has only a
        // dash and a zero duplex word, while the script always prints an init block.
        if (rows[i].start != 0) {
            // The start stops at the colour block: format and colour are there to compare.
            EXPECT_EQ(ours[i].substr(0, 2 * (236 + 1 + 128)), python[i].substr(0, 2 * (236 + 1 + 128)));
            continue;
        }
        EXPECT_EQ(ours[i], python[i]);
    }
}

TEST_F(BridgeTest, AHalftoneValueMapsToItsCode)
{
    // Each code belongs to one bit in any of the three low bytes: 16, 16 << 8 and 16 << 16 all
    // give 1. The match is on the whole value and not on single bits, so 3, which combines the
    // bits of codes 253 and 254, gives 0, as do 8 and a word with all bits set.
    struct Row {
        uint32_t value;
        uint8_t code;
    } rows[] = {{16, 1},     {4096, 1},    {0x100000, 1}, {32, 2},      {8192, 2},      {0x200000, 2},
                {64, 3},     {0x4000, 3},  {0x400000, 3}, {1, 253},     {256, 253},     {0x10000, 253},
                {2, 254},    {512, 254},   {0x20000, 254}, {4, 255},    {1024, 255},    {0x40000, 255},
                {8, 0},      {0, 0},       {3, 0},        {0xFFFFFFFF, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(hbb_HalftoneCodeOf(r.value), r.code) << r.value;
}
