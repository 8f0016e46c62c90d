// Model-file queries: DDM ids to records, items, options, defaults with their locale overrides,
// capability bits, and every query of a cut file staying inside the image.
#include "common/DddModels.h"

#include <cstring>

#include "System.h"
#include "support/DddProbe.h"
#include "support/ScratchDir.h"
#include "support/FreshProcess.h"

namespace {

// The second argument is null in the table, so ids with the high bit set, such as 0x8001, map to a
// kind with id 0. Several DDM ids can share one record: 276 and 277 both land on 274, and 283 and
// 285 on 282.
TEST(DddMapTest, DdmIdsMapToKindsAndIds)
{
    struct Case {
        WORD ddmId;
        int kind;
        WORD id;
    };
    const Case cases[] = {
        {1, 1, 1},         {259, 1, 259},       {274, 4, 274},       {276, 4, 274},      {277, 4, 274},
        {278, 4, 278},     {283, 4, 282},       {285, 4, 282},       {286, 4, 286},      {4097, 3, 4097},
        {4128, 3, 4128},   {4129, 4, 4129},     {4130, 3, 4130},     {4362, 3, 4362},    {4363, 4, 4363},
        {4365, 4, 4365},   {4366, 3, 4366},     {4368, 3, 4368},     {4369, 4, 4369},    {0x8001, 10, 0},
        {0x8002, 5, 0},    {0x8003, 6, 0},      {0x800B, 19, 0},     {327, 4, 327},
    };
    for (const Case& c : cases) {
        const DddMapping m = ddd_MapDdmId(c.ddmId, nullptr);
        EXPECT_EQ(m.kind, c.kind) << c.ddmId;
        EXPECT_EQ(m.id, c.id) << c.ddmId;
    }
    // A given id is taken only where the DDM id names a kind without a record: 0x8001 becomes
    // record 500, while 327 already names its own record and ignores the 500.
    const WORD given = 500;
    EXPECT_EQ(ddd_MapDdmId(0x8001, &given).id, 500);
    EXPECT_EQ(ddd_MapDdmId(327, &given).id, 327);

    // Two runs of 32 ids share the same masks: 4097 to 4128 use bits 0 to 31, and 4129 to 4160 use
    // them again. The mask alone therefore doesn't say which run an id belongs to. Ids just
    // outside, 4096 and 4161, get 0.
    EXPECT_EQ(ddd_ItemMaskBit(4097), 1u);
    EXPECT_EQ(ddd_ItemMaskBit(4129), 1u);
    EXPECT_EQ(ddd_ItemMaskBit(4128), 1u << 31);
    EXPECT_EQ(ddd_ItemMaskBit(4160), 1u << 31);
    EXPECT_EQ(ddd_ItemMaskBit(4161), 0u);
    EXPECT_EQ(ddd_ItemMaskBit(4096), 0u);
}

TEST(DddCapabilityTest, CapabilityWordsAndBits)
{
    ASSERT_TRUE(DddModels::get().ok());
    OpenPair full("full.ddd");
    OpenPair old("old.ddd");
    ASSERT_EQ(full.status, kDddOk);
    ASSERT_EQ(old.status, kDddOk);
    DWORD words[3];
    ddd_GetCapabilityBits(&full.primary, words);
    // 0x00400001 holds bits 0 and 22, 0x83 in the second word holds bits 32, 33 and 39, and 0x80
    // in the third holds bit 71 (64 + 7). The single-bit checks below follow from these words.
    EXPECT_EQ(words[0], 0x00400001u);
    EXPECT_EQ(words[1], 0x83u);
    EXPECT_EQ(words[2], 0x80u);
    EXPECT_EQ(ddd_TestCapabilityBit(words, ddd_CapabilityBit(32)), 1);
    EXPECT_EQ(ddd_TestCapabilityBit(words, ddd_CapabilityBit(34)), 0);
    EXPECT_EQ(ddd_TestCapabilityBit(words, ddd_CapabilityBit(71)), 1);
    EXPECT_EQ(ddd_TestCapabilityBit(words, ddd_CapabilityBit(22)), 1);
    // A plain mask on the first word is accepted as well as the result of ddd_CapabilityBit.
    EXPECT_EQ(ddd_TestCapabilityBit(words, 1u << 22), 1);
    EXPECT_EQ(ddd_TestCapabilityBit(words, 1u << 21), 0);
    // The first word has only bit 0 set and the other two are full. The 1 for bit 95 must
    // therefore come from the third word, and the 0 for 96 shows that it reaches neither of the
    // full words.
    const DWORD high[3] = {1, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(ddd_TestCapabilityBit(high, ddd_CapabilityBit(95)), 1);
    EXPECT_EQ(ddd_TestCapabilityBit(high, ddd_CapabilityBit(96)), 0); // a mask on word 0
    // Version 256 (at most 5631): words 1 and 2 are 0 though field 39 has them.
    ddd_GetCapabilityBits(&old.primary, words);
    EXPECT_EQ(words[0], 0x00400000u);
    // The array still held 0x83 here from the full file, so a 0 proves that the call writes this
    // word even when the version doesn't support it.
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(ddd_HasCapability(&old.primary, ddd_CapabilityBit(32)), 0);
    EXPECT_EQ(ddd_HasCapability(&full.primary, ddd_CapabilityBit(33)), 1);
    EXPECT_EQ(ddd_HasCapability(nullptr, 1), 0);

    // The answer is 1 for clear and 0 for set. 4097 and 4129 have the same mask yet are looked up
    // as separate items, and ids outside 4097 to 4160, such as 4200 and 100, count as clear.
    EXPECT_EQ(ddd_IsItemBitClear(full.pair(), 4097), 0);
    EXPECT_EQ(ddd_IsItemBitClear(full.pair(), 4129), 0);
    EXPECT_EQ(ddd_IsItemBitClear(full.pair(), 4098), 1);
    EXPECT_EQ(ddd_IsItemBitClear(full.pair(), 4160), 0);
    EXPECT_EQ(ddd_IsItemBitClear(full.pair(), 4200), 1);
    EXPECT_EQ(ddd_IsItemBitClear(full.pair(), 100), 1);
}

TEST(DddItemTest, ItemsOptionsAndNames)
{
    ASSERT_TRUE(DddModels::get().ok());
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    int kind = 0;
    void* found = nullptr;
    // The returned kind decides how the result is read and released. Kind 1 gives a bare string
    // for GlobalFree, while the record kinds further down must go through ddd_FreeRecord.
    ASSERT_EQ(ddd_GetItemRecord(TRUE, pair.pair(), 259, nullptr, &kind, &found), kDddOk);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(wide(static_cast<LPCWSTR>(found)), u"Test Printer 5000");
    GlobalFree(found);

    // With a WORD supplied, 327 answers with one of its options (record 1402, kind 14) instead of
    // the item itself. 77 matches none of them.
    const WORD letter = 1;
    ASSERT_EQ(ddd_GetItemRecord(TRUE, pair.pair(), 327, &letter, &kind, &found), kDddOk);
    EXPECT_EQ(kind, 14);
    auto* option = static_cast<DddRecord*>(found);
    EXPECT_EQ(option->id, 1402);
    ddd_FreeRecord(&option, -1);
    const WORD none = 77;
    EXPECT_EQ(ddd_GetItemRecord(TRUE, pair.pair(), 327, &none, &kind, &found), kDddNotFound);
    // Before the failing call this pointer still held the address of the record just freed, so
    // null shows that the query clears its output on failure.
    EXPECT_EQ(found, nullptr);

    // 0x8001 stands for a kind only, so the pointer carries the record id: 501 finds the Letter
    // paper, and null leaves id 0, which no record has.
    const WORD paperId = 501;
    ASSERT_EQ(ddd_GetItemRecord(FALSE, pair.pair(), 0x8001, &paperId, &kind, &found), kDddOk);
    EXPECT_EQ(kind, 10);
    auto* paper = static_cast<DddRecord*>(found);
    EXPECT_EQ(wide(paper->paper.name), u"Letter");
    ddd_FreeRecord(&paper, -1);
    EXPECT_EQ(ddd_GetItemRecord(FALSE, pair.pair(), 0x8001, nullptr, &kind, &found), kDddNotFound);
    // 276 asks for record 274.
    ASSERT_EQ(ddd_GetItemRecord(FALSE, pair.pair(), 276, nullptr, &kind, &found), kDddOk);
    auto* group = static_cast<DddRecord*>(found);
    EXPECT_EQ(group->id, 274);
    ddd_FreeRecord(&group, -1);

    // Options by value, by type.
    struct ValueCase {
        const void* value;
        WORD expected; // 0: none matches
    };
    const DWORD four = 0x12345678;
    const float half = 2.5f;
    const float other = 2.0f;
    DddRecord* item = nullptr;
    // Item 1883 has options of different value types, and the untyped pointer is read according to
    // each option's type. Strings must match whole: "Aa" finds 1407 but its prefix "A" finds
    // nothing.
    ASSERT_EQ(ddd_LookupRecord(FALSE, pair.pair(), 4, 1883, 0, &item), kDddOk);
    for (const ValueCase& c : {ValueCase{&four, 1406}, ValueCase{u"Aa", 1407}, ValueCase{u"A", 0},
                               ValueCase{&half, 1408}, ValueCase{&other, 0}}) {
        // Starts at null on each turn, because the release at the end of the loop also runs for
        // values that match nothing.
        DddRecord* match = nullptr;
        const uint16_t status = ddd_FindOptionByValue(FALSE, pair.pair(), item, c.value, &kind, &match);
        EXPECT_EQ(status, c.expected != 0 ? kDddOk : kDddNotFound) << c.expected;
        if (match != nullptr) {
            EXPECT_EQ(match->id, c.expected);
        }
        ddd_FreeRecord(&match, -1);
    }
    DddRecord* option2 = nullptr;
    // Position 0 is answered only with the second flag TRUE, here by record 1406. With FALSE it is
    // an error, which differs from the not-found status for position 4, beyond the item's options.
    ASSERT_EQ(ddd_GetItemOptionRecord(TRUE, TRUE, pair.pair(), item, 0, &kind, &option2), kDddOk);
    EXPECT_EQ(option2->id, 1406);
    ddd_FreeRecord(&option2, -1);
    EXPECT_EQ(ddd_GetItemOptionRecord(TRUE, FALSE, pair.pair(), item, 0, &kind, &option2), kDddError);
    EXPECT_EQ(ddd_GetItemOptionRecord(TRUE, FALSE, pair.pair(), item, 4, &kind, &option2), kDddNotFound);
    ddd_FreeRecord(&item, -1);

    LPWSTR name = nullptr;
    ASSERT_EQ(ddd_GetItemName(pair.pair(), 327, nullptr, &name), kDddOk);
    EXPECT_EQ(wide(name), u"Paper");
    GlobalFree(name);
    // The fourth argument picks an option of the record, so item 327 with 1 gives "A4" rather than
    // the item's own name "Paper".
    ASSERT_EQ(ddd_GetRecordNameById(pair.pair(), 4, 327, 1, &name), kDddOk);
    EXPECT_EQ(wide(name), u"A4");
    GlobalFree(name);
    EXPECT_EQ(ddd_GetRecordNameById(pair.pair(), 3, 4200, 0, &name), kDddNotFound); // empty name
    // Kind 7 and id 0 are refused as errors, whereas a record that exists but has an empty name is
    // reported as not found.
    EXPECT_EQ(ddd_GetRecordNameById(pair.pair(), 7, 1, 0, &name), kDddError);
    EXPECT_EQ(ddd_GetRecordNameById(pair.pair(), 4, 0, 0, &name), kDddError);

    // Options of kinds 5, 6 and 10 are positions in their index.
    DddRecord* byIndex = nullptr;
    // Positions count from 1: position 2 yields paper 501, position 0 is an error, and a position
    // with no entry is not found.
    ASSERT_EQ(ddd_GetOptionRecord(TRUE, pair.pair(), 0x8001, 2, &kind, &byIndex), kDddOk);
    EXPECT_EQ(byIndex->id, 501);
    ddd_FreeRecord(&byIndex, -1);
    EXPECT_EQ(ddd_GetOptionRecord(TRUE, pair.pair(), 0x8001, 0, &kind, &byIndex), kDddError);
    EXPECT_EQ(ddd_GetOptionRecord(TRUE, pair.pair(), 0x800B, 1, &kind, &byIndex), kDddNotFound);
    EXPECT_EQ(ddd_GetRecordByIndex(TRUE, pair.pair(), 10, 0, &byIndex), kDddError);

    LPWSTR optionName = nullptr;
    void* value = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddd_GetOptionNameAndValue(pair.pair(), 327, 1, &optionName, &value, &type), kDddOk);
    EXPECT_EQ(wide(optionName), u"A4");
    EXPECT_EQ(type, 3);
    WORD v = 0;
    // The value arrives as an untyped block whose size depends on the type; type 3 is two bytes,
    // so exactly two are copied out. Name and value are separate blocks and each needs its own
    // GlobalFree.
    std::memcpy(&v, value, 2);
    EXPECT_EQ(v, 9);
    GlobalFree(optionName);
    GlobalFree(value);
    ASSERT_EQ(ddd_GetOptionNameAndValue(pair.pair(), 0x8002, 1, &optionName, &value, &type), kDddOk);
    EXPECT_EQ(type, 3);
    std::memcpy(&v, value, 2);
    EXPECT_EQ(v, 10); // the record id
    GlobalFree(optionName);
    GlobalFree(value);

    DddRecord* opt = nullptr;
    ASSERT_EQ(ddd_GetOptionRecord(TRUE, pair.pair(), 327, 1, &kind, &opt), kDddOk);
    DddRecord* target = nullptr;
    // Follows the option to the record it stands for. The same A4 option that gave the plain value
    // 9 above leads to paper record 500 of kind 10. Option and target are released separately.
    ASSERT_EQ(ddd_GetOptionValueRecord(TRUE, pair.pair(), opt, &kind, &target), kDddOk);
    EXPECT_EQ(kind, 10);
    EXPECT_EQ(target->id, 500);
    ddd_FreeRecord(&target, -1);
    ddd_FreeRecord(&opt, -1);
}

TEST(DddItemTest, OptionInfoCarriesNameValueAndDataBlock)
{
    ASSERT_TRUE(DddModels::get().ok());
    // Counted before the pair opens and compared after the inner scope has closed it, so blocks
    // held by the open files don't distort the result.
    const long before = PLT_LiveGlobalBlocks();
    {
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    int kind = 0;
    DddRecord* info = nullptr;
    // The info record is put together from an option's name, value and data block. A single
    // ddd_FreeRecord must release all of them, which the block count at the end confirms.
    ASSERT_EQ(ddd_GetOptionInfo(pair.pair(), 327, 2, &kind, &info), kDddOk);
    EXPECT_EQ(info->kind, kDddElemOptionInfo);
    EXPECT_EQ(wide(info->info.name), u"Letter");
    EXPECT_EQ(info->info.valueType, 3);
    ASSERT_NE(info->info.block, nullptr);
    // The count has to be established before the second byte is read; a shorter block would make
    // that read run past its end.
    ASSERT_EQ(info->info.block->dataBlock.count, 2);
    EXPECT_EQ(info->info.block->dataBlock.bytes[1], 6);
    ddd_FreeRecord(&info, -1);
    // Position 0 describes the item itself: its name is "Paper", it has no value, and it carries a
    // data block of its own with four bytes.
    ASSERT_EQ(ddd_GetOptionInfo(pair.pair(), 327, 0, &kind, &info), kDddOk);
    EXPECT_EQ(wide(info->info.name), u"Paper");
    EXPECT_EQ(info->info.value, nullptr);
    ASSERT_NE(info->info.block, nullptr);
    EXPECT_EQ(info->info.block->dataBlock.count, 4);
    ddd_FreeRecord(&info, -1);
    ASSERT_EQ(ddd_GetOptionInfo(pair.pair(), 327, 1, &kind, &info), kDddOk);
    EXPECT_EQ(info->info.block, nullptr); // data block id 0
    ddd_FreeRecord(&info, -1);
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
}

// ddd_ReadDefaultValue returns what the model stores, without the locale overrides that
// ddd_GetDefaultValue applies in the later tests. Values are little-endian: 0x12345678 of item
// 1883 is expected as 78 56 34 12.
TEST(DddDefaultTest, DefaultsReadStraightFromTheFile)
{
    ASSERT_TRUE(DddModels::get().ok());
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    struct Case {
        WORD ddmId;
        uint16_t status;
        WORD type;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {327, kDddOk, 3, {1, 0}},
        {8, kDddOk, 8, {7}},
        {1883, kDddOk, 10, {0x78, 0x56, 0x34, 0x12}},
        {4356, kDddOk, 8, {5}},
        {330, kDddOk, 3, {1, 0}},  // an item of the chained file, its option from the chained index
        {4129, kDddError, 0, {}},  // default position 0
        {20, kDddError, 0, {}},    // default position beyond the options
        {21, kDddNotFound, 0, {}}, // no such item
        {0x8001, kDddError, 0, {}},
    };
    for (const Case& c : cases) {
        void* value = nullptr;
        // Type and length start at 0, which is what the failing rows of the table expect to find
        // afterwards.
        WORD type = 0;
        DWORD length = 0;
        EXPECT_EQ(ddd_ReadDefaultValue(pair.pair(), c.ddmId, &value, &type, &length), c.status) << c.ddmId;
        EXPECT_EQ(type, c.type) << c.ddmId;
        // A fatal check, since the comparison below reads this many bytes from the expected
        // vector.
        ASSERT_EQ(length, c.bytes.size()) << c.ddmId;
        if (length > 0) {
            EXPECT_EQ(std::memcmp(value, c.bytes.data(), length), 0) << c.ddmId;
        }
        if (value != nullptr) {
            EXPECT_EQ(GlobalSize(value), length) << c.ddmId; // a copy of the stored length
        }
        GlobalFree(value);
    }
}

// Defaults after the locale overrides, for a country; ids 8, 327, 1824, 1883, 4356, 4358.
std::string overridesFor(int country, const std::vector<std::pair<WORD, std::vector<BYTE>>>& expected)
{
    // Failures are collected as text and returned, because the callers run this function in a
    // fresh process and take its result from there.
    Problems problems;
    // The country is set before the pair is opened and any default is asked for, so all queries of
    // this run see the same locale.
    PLT_SetUserCountry(country);
    OpenPair pair("full.ddd");
    problems.equal(pair.status, kDddOk, "open");
    for (const auto& [id, bytes] : expected) {
        void* value = nullptr;
        WORD type = 0;
        DWORD length = 0;
        problems.equal(ddd_GetDefaultValue(pair.pair(), id, &value, &type, &length), kDddOk, "status");
        problems.equal(length, bytes.size(), "length");
        const std::string what = "default of " + std::to_string(id);
        // The length is compared first, so a failed query that leaves length 0 and a null value
        // never reaches memcmp.
        problems.check(length == bytes.size() && std::memcmp(value, bytes.data(), length) == 0, what.c_str());
        GlobalFree(value);
    }
    return problems.text();
}

TEST(DddDefaultTest, LetterCountriesTakeLetterDefaults)
{
    // Country 1: letter paper, class 4, flag 0. The one-byte default of 8 takes only its byte.
    EXPECT_IN_FRESH_PROCESS([] {
        // An override replaces only the bytes it has. For 1883 the two-byte value 1 overwrites the
        // low half of 0x12345678, giving 0x12340001, stored as 01 00 34 12.
        return overridesFor(1, {{327, {3, 0}}, {8, {1}}, {1824, {1, 0}}, {1883, {1, 0, 0x34, 0x12}},
                                {4356, {4}}, {4358, {0}}});
    });
}

TEST(DddDefaultTest, OtherCountriesKeepTheModelsDefaults)
{
    // Country 49: A4, class 0, flag 0.
    EXPECT_IN_FRESH_PROCESS([] {
        // 327 and 8 keep the stored values 1 and 7, but class and flag are still written: 4356
        // goes from its stored 5 to 0, and 4358 from 6 to 0.
        return overridesFor(49, {{327, {1, 0}}, {8, {7}}, {1824, {2, 0}}, {4356, {0}}, {4358, {0}}});
    });
}

// full.ddd has bit 39 set: it is bit 7 of the second capability word (39 - 32), and that word is
// 0x83.
TEST(DddDefaultTest, CountryClassFoldsWithCapabilityBit39)
{
    // Country 86: class 2 (folded to 1 since bit 39 is set), flag 1.
    EXPECT_IN_FRESH_PROCESS([] { return overridesFor(86, {{4356, {1}}, {4358, {1}}}); });
}

TEST(DddDefaultTest, UnreadableLocaleLeavesClassAndFlag)
{
    // 5 and 6 are the model's stored class and flag. None of the countries tested above produces
    // them, so seeing them here means that no override was applied.
    EXPECT_IN_FRESH_PROCESS([] { return overridesFor(0, {{327, {1, 0}}, {4356, {5}}, {4358, {6}}}); });
}

TEST(DddDefaultTest, LanguageDefaultFollowsTheUserInterfaceLanguage)
{
    // Without a resource file the language cannot be read and the model's 0 stands.
    EXPECT_IN_FRESH_PROCESS([] { return overridesFor(49, {{1804, {0}}}); });
    // The resource file must be in the driver folder before the default is queried. String 5146
    // with 1033 turns the default of 1804 into 1.
    EXPECT_IN_FRESH_PROCESS([] {
        DddModels& models = DddModels::get();
        DriverFolder::writeContainer("string 5146 \"1033\"\n", models.hostPath("zephres.zrs"));
        return overridesFor(49, {{1804, {1}}});
    });
    // 1041 is readable but yields 0, the same value as with no resource file at all.
    EXPECT_IN_FRESH_PROCESS([] {
        DddModels& models = DddModels::get();
        DriverFolder::writeContainer("string 5146 \"1041\"\n", models.hostPath("zephres.zrs"));
        return overridesFor(49, {{1804, {0}}});
    });
}

// A pair loaded from bytes in memory, as the loader would have loaded the files: every query is
// asked of every cut image without writing a file per cut.
class MemoryPair {
public:
    MemoryPair(const std::vector<uint8_t>& p, size_t pn, const std::vector<uint8_t>& c, size_t cn)
    {
        // One zero-filled string state serves both files. It is allocated with GlobalAlloc because
        // ddd_CloseModelFiles takes over its release along with the images.
        primary.strings = static_cast<DddStringState*>(GlobalAlloc(GPTR, sizeof(DddStringState)));
        primary.strings->usable = TRUE;
        load(primary, p, pn, kDddPrimaryFile);
        // The link to the primary and the shared strings are in place before the chained image is
        // loaded and its version checked. This pointer into the object itself is also why a copy
        // would be wrong.
        chained.primary = &primary;
        chained.strings = primary.strings;
        load(chained, c, cn, kDddChainedFile);
    }
    ~MemoryPair() { ddd_CloseModelFiles(&primary, &chained); }
    MemoryPair(const MemoryPair&) = delete;
    MemoryPair& operator=(const MemoryPair&) = delete;

    DddFile primary = {};
    DddFile chained = {};

private:
    static void load(DddFile& f, const std::vector<uint8_t>& bytes, size_t n, WORD number)
    {
        f.fileNumber = number;
        // The block is exactly as long as the cut, so a read past the cut leaves the allocation
        // instead of finding the rest of the file. For n = 0 one byte is allocated to keep the
        // image non-null, while the size stays 0.
        f.image = static_cast<BYTE*>(GlobalAlloc(GPTR, n > 0 ? n : 1));
        if (n > 0)
            std::memcpy(f.image, bytes.data(), n);
        f.loaded = f.image;
        f.size = static_cast<DWORD>(n);
        ddd_CheckVersion(&f); // a cut header leaves the versions 0
    }
};

TEST(DddPrefixTest, EveryPrefixOpensOrFailsWithAStatus)
{
    DddModels& models = DddModels::get();
    ASSERT_TRUE(models.ok());
    const std::vector<uint8_t> primary = DddModels::read(models.hostPath("full.ddd"));
    const std::vector<uint8_t> chained = DddModels::read(models.hostPath("full2.ddd"));
    ASSERT_FALSE(primary.empty());
    ASSERT_FALSE(chained.empty());
    // Thousands of files: written in memory where the system has such a folder.
    ScratchDir cuts("/dev/shm");
    ASSERT_TRUE(cuts.ok());
    // Writes the first n bytes, so n must not exceed the vector's size. Opening the stream
    // truncates the previous cut of the same name, and the flush result reveals a failed write.
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes, size_t n) {
        std::ofstream out(cuts.path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
        return static_cast<bool>(out.flush());
    };
    // The primary's chained file beside it, and a copy of the primary naming a cut chained file
    // (a name of the same length).
    ASSERT_TRUE(write("full2.ddd", chained, chained.size()));
    std::vector<uint8_t> renamed = primary;
    // Offset 160 is where the primary keeps its chained file's name. Both "full2.ddd" and
    // "cut22.ddd" have nine characters, so nothing after the name moves.
    std::memcpy(renamed.data() + 160, "cut22.ddd", 9);
    ASSERT_TRUE(write("cutp.ddd", renamed, renamed.size()));
    const long blocks = PLT_LiveGlobalBlocks();
    struct Run {
        const std::vector<uint8_t>& bytes;
        const char* cut;
        const char* opened;
    };
    // The first run cuts the primary and opens it directly. The second cuts the chained file and
    // opens it through the renamed primary, which is itself whole.
    for (const Run& run : {Run{primary, "cut.ddd", "cut.ddd"}, Run{chained, "cut22.ddd", "cutp.ddd"}}) {
        int opened = 0;
        for (size_t n = 0; n <= run.bytes.size(); ++n) {
            ASSERT_TRUE(write(run.cut, run.bytes, n));
            OpenPair pair(PLT_HostPathToWindows(cuts.path(run.opened)));
            if (pair.status == kDddOk) {
                ++opened;
                continue;
            }
            EXPECT_TRUE(pair.status == kDddError || pair.status == kDddBadVersion) << n;
            // Neither image may remain after a failure, even in the second run, where the primary
            // is intact and only its chained file is cut. OpenPair closes nothing unless the
            // status is kDddOk, so a leftover would leak.
            EXPECT_EQ(pair.primary.image, nullptr) << n;
            EXPECT_EQ(pair.chained.image, nullptr) << n;
        }
        // Everything from the whole header on opens: the loader reads nothing else.
        EXPECT_EQ(opened, static_cast<int>(run.bytes.size()) + 1 - 224) << run.cut;
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks() - blocks, 0);
}

TEST(DddPrefixTest, EveryQueryOfACutFileFailsOrAnswersFromInsideIt)
{
    DddModels& models = DddModels::get();
    ASSERT_TRUE(models.ok());
    const std::vector<uint8_t> primary = DddModels::read(models.hostPath("full.ddd"));
    const std::vector<uint8_t> chained = DddModels::read(models.hostPath("full2.ddd"));
    const long blocks = PLT_LiveGlobalBlocks();
    // One file is cut while the other stays whole, then the roles change. Each pair is destroyed
    // at the end of its turn, so the final block count covers both the images and whatever the
    // queries allocated.
    for (size_t n = 0; n <= primary.size(); ++n) {
        MemoryPair pair(primary, n, chained, chained.size());
        DddProbe(&pair.primary, &pair.chained);
    }
    for (size_t n = 0; n <= chained.size(); ++n) {
        MemoryPair pair(primary, primary.size(), chained, n);
        DddProbe(&pair.primary, &pair.chained);
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks() - blocks, 0);
}

} // namespace
