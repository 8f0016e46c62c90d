// The model-file loader: opening a pair, the version text, the field walk, the kind index and
// the texts (inline, string libraries, the pool).
#include "common/DddModels.h"

#include <cstring>
#include <filesystem>

namespace {

// Covers the text forms the parser takes: a label up to a colon, then three numbers with freely
// chosen separators between them.
TEST(DddVersionTest, VersionTextsParseOrAreRefused)
{
    struct Case {
        const char* text;
        uint16_t status;
        // Looked at for accepted texts; in the refused rows the zeros are fillers.
        WORD major, minor, build;
    };
    // Major and minor may go up to 255 and build up to 65535, and one more is refused. An empty
    // major counts as 0, and so does a build that does not start with a digit. The separator
    // before the build must be there, so "V:1.2" is refused while "V:1.2.x" is not.
    const Case cases[] = {
        {"V:1.2.345", kDddOk, 1, 2, 345},
        {"V:1.2.3", kDddOk, 1, 2, 3},
        {"Version:255-255/65535", kDddOk, 255, 255, 65535},
        {"V:1.2.x", kDddOk, 1, 2, 0},
        {"V:.2.3", kDddOk, 0, 2, 3},
        {"V:256.2.3", kDddError, 0, 0, 0},
        {"V:1.256.3", kDddError, 0, 0, 0},
        {"V:1.2.65536", kDddError, 0, 0, 0},
        {"V1.2.3", kDddError, 0, 0, 0},
        {"V:", kDddError, 0, 0, 0},
        {"V:1.2", kDddError, 0, 0, 0},
        // 4294967297 wraps to 1 in 32 bits; refused long before that.
        {"V:4294967297.0.0", kDddError, 0, 0, 0},
        {"V:1.2.4294967297", kDddError, 0, 0, 0},
        {"V:1.2.00000000000000000000007", kDddOk, 1, 2, 7},
    };
    for (const Case& c : cases) {
        WORD major = 0, minor = 0, build = 0;
        // The length is passed separately, without the terminating NUL.
        EXPECT_EQ(ddd_ParseVersion(c.text, static_cast<DWORD>(std::strlen(c.text)), &major, &minor, &build), c.status)
            << c.text;
        if (c.status == kDddOk) {
            EXPECT_EQ(major, c.major) << c.text;
            EXPECT_EQ(minor, c.minor) << c.text;
            EXPECT_EQ(build, c.build) << c.text;
        }
    }
}

TEST(DddVersionTest, VersionsPackAndBigEndianValuesRead)
{
    // Major takes the top byte, minor the next and build the low 16 bits, so packed versions
    // compare in the right order as plain numbers.
    EXPECT_EQ(ddd_MakeVersion(1, 2, 3), (1u << 24) | (2u << 16) | 3u);
    EXPECT_EQ(ddd_MakeVersion(255, 255, 65535), 0xFFFFFFFFu);
    const BYTE a[4] = {0, 0, 5, 0};
    // 1 * 256 + 128 = 384. Reading 0x80 as a signed byte would give 128 instead.
    const BYTE b[4] = {0, 0, 1, 0x80};
    const BYTE c[4] = {0x80, 0, 0, 1};
    DWORD value = 0;
    ddd_ReadBigEndian32(a, &value);
    EXPECT_EQ(value, 1280u);
    ddd_ReadBigEndian32(b, &value);
    EXPECT_EQ(value, 384u);
    ddd_ReadBigEndian32(c, &value);
    EXPECT_EQ(value, 0x80000001u);
}

// The copies all have the content of a good model file, so a refusal can only come from the name.
// The extension is matched without regard to case and has to be the last one.
TEST(DddOpenTest, OnlyPathsEndingInDddOpen)
{
    DddModels& models = DddModels::get();
    ASSERT_TRUE(models.ok());
    std::error_code error;
    for (const char* name : {"upper.DDD", "mixed.dDd", "noext", "other.ddx", "twice.ddd.bak", "dot.d"})
        std::filesystem::copy_file(models.hostPath("old.ddd"), models.hostPath(name),
                                   std::filesystem::copy_options::overwrite_existing, error);
    struct Case {
        const char* name;
        uint16_t status;
    };
    // absent.ddd has the right ending but no file behind it.
    for (const Case& c : {Case{"old.ddd", kDddOk}, Case{"upper.DDD", kDddOk}, Case{"mixed.dDd", kDddOk},
                          Case{"noext", kDddError}, Case{"other.ddx", kDddError}, Case{"twice.ddd.bak", kDddError},
                          Case{"dot.d", kDddError}, Case{"absent.ddd", kDddError}}) {
        OpenPair pair(c.name);
        EXPECT_EQ(pair.status, c.status) << c.name;
    }
}

// Checks how the two files of a pair are joined after opening, and the texts and numbers of the
// primary header.
TEST(DddOpenTest, PairOpensWithHeaderVersionsAndSharedStrings)
{
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    EXPECT_EQ(pair.primary.fileNumber, kDddPrimaryFile);
    EXPECT_EQ(pair.chained.fileNumber, kDddChainedFile);
    EXPECT_EQ(pair.primary.packedVersion, ddd_MakeVersion(3, 4, 567));
    EXPECT_EQ(pair.primary.dataVersion, 5632u);
    EXPECT_EQ(pair.chained.dataVersion, 1024u);
    EXPECT_EQ(pair.chained.primary, &pair.primary);
    // Both files use one string state, so a library loaded through one is there for the other.
    EXPECT_EQ(pair.chained.strings, pair.primary.strings);
    // The process-wide version is that of the primary file, 5632, and not the 1024 of the chained
    // file, which is opened with it.
    EXPECT_EQ(ddd_GetProcessDataVersion(), 5632u);

    DddHeaderInfo header;
    ASSERT_EQ(ddd_ReadHeader(&pair.primary, &header), kDddOk);
    EXPECT_EQ(wide(header.identifier), u"zeph test model");
    EXPECT_EQ(wide(header.modelName), u"Test Printer 5000");
    EXPECT_EQ(wide(header.chainedName), u"full2.ddd");
    EXPECT_EQ(header.major, 3);
    EXPECT_EQ(header.minor, 4);
    EXPECT_EQ(header.build, 567);
    // The header texts are separate blocks and are released through their own function.
    ddd_FreeHeaderInfo(&header);
}

// An empty chained name is not an error. The pair opens with a chained file that has no image, yet
// carries its file number.
TEST(DddOpenTest, EmptyChainedNameLeavesTheChainedFileUnloaded)
{
    OpenPair pair("old.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    EXPECT_EQ(pair.chained.image, nullptr);
    EXPECT_EQ(pair.chained.size, 0u);
    EXPECT_EQ(pair.chained.fileNumber, kDddChainedFile);
    // Only entries with file byte 2 can be followed.
    Looked paper(pair, 10, 500);
    EXPECT_EQ(paper.status, kDddOk);
}

TEST(DddOpenTest, MissingChainedFileClosesThePair)
{
    DddModels& models = DddModels::get();
    // Compiled with its chained file, which is then gone: the compiler refuses a chain to no file.
    ASSERT_TRUE(models.compile(R"(file "lonely.ddd" { version "V:1.0.0" chain "gone.ddd" }
                                  file "gone.ddd" { version "V:1.0.0" })"));
    // Removed after compiling and before opening, so the primary file loads and the failure comes
    // from the second file.
    std::filesystem::remove(models.hostPath("gone.ddd"));
    DddFile primary = {};
    DddFile chained = {};
    // Taken before the open and compared afterwards: the failure has to give back what was
    // allocated for the primary file already.
    const long before = PLT_LiveGlobalBlocks();
    EXPECT_EQ(ddd_OpenModelFiles(models.path("lonely.ddd").c_str(), &primary, &chained), kDddError);
    EXPECT_EQ(primary.image, nullptr);
    EXPECT_EQ(primary.strings, nullptr);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
}

// The build number 99999 is above 65535. The compiler lets the text through, so it is the loader
// that refuses it.
TEST(DddOpenTest, BadVersionTextRefusesThePair)
{
    DddModels& models = DddModels::get();
    ASSERT_TRUE(models.compile(R"(file "badversion.ddd" { version "V:1.2.99999" })"));
    OpenPair pair("badversion.ddd");
    EXPECT_EQ(pair.status, kDddError);
}

// Arguments are the field number, the size of an element in bytes and the index within the field.
// Most fields here hold a single value, read with index 0.
TEST(DddFieldTest, FieldsReadByTheirTableRows)
{
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    DddFile* f = &pair.primary;
    EXPECT_EQ(ddd_GetFieldValue(f, 1, 2, 0), 1201u);
    EXPECT_EQ(ddd_GetFieldValue(f, 2, 4, 0), 512u);
    EXPECT_EQ(ddd_GetFieldCount(f, 3), 3);
    // Index 2 is the last of the three elements; index 3 further down is the first one outside and
    // reads as 0.
    EXPECT_EQ(ddd_GetFieldValue(f, 3, 2, 2), 3u);
    EXPECT_EQ(ddd_GetFieldValue(f, 4, 2, 0), 999u);
    EXPECT_EQ(ddd_GetFieldValue(f, 12, 4, 0), 0x80000001u);
    EXPECT_EQ(ddd_GetFieldValue(f, 26, 4, 0), 0x00400001u);
    EXPECT_EQ(ddd_GetFieldValue(f, 41, 2, 0), 77u);
    EXPECT_EQ(ddd_GetFieldCount(f, 36), 17);
    EXPECT_EQ(ddd_GetFieldCount(f, 5), 1);

    WORD count = 0;
    void* array = nullptr;
    // The array is a new block owned by the caller. The element size of 1 makes it two bytes.
    ASSERT_EQ(ddd_ReadFieldArray(f, 14, 1, &count, &array), kDddOk);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(static_cast<BYTE*>(array)[0], 7);
    EXPECT_EQ(static_cast<BYTE*>(array)[1], 8);
    GlobalFree(array);

    LPWSTR text = nullptr;
    ASSERT_EQ(ddd_GetFieldString(f, 13, 0, &text), kDddOk);
    EXPECT_EQ(wide(text), u"profile.icm");
    GlobalFree(text);
    ASSERT_EQ(ddd_GetFieldString(f, 28, 1, &text), kDddOk);
    EXPECT_EQ(wide(text), u"y");
    GlobalFree(text);
    // On failure the text pointer is set to null, so the earlier, already freed text is not left
    // in it.
    EXPECT_EQ(ddd_GetFieldString(f, 28, 2, &text), kDddError);
    EXPECT_EQ(text, nullptr);

    // Out of range: 0 and null, never a read.
    EXPECT_EQ(ddd_SeekField(f, 42), nullptr);
    EXPECT_EQ(ddd_SeekField(f, -1), nullptr);
    EXPECT_EQ(ddd_GetFieldValue(f, 3, 2, 3), 0u);
    EXPECT_EQ(ddd_GetFieldCount(f, 50), 0);
}

TEST(DddFieldTest, FieldZeroOfZeroPlacesTheDirectoryAt228)
{
    // A file made by hand: all zeros except a version text at offset 64. The vector owns the
    // bytes, so the DddFile is not closed.
    std::vector<uint8_t> image(300, 0);
    std::memcpy(image.data() + 64, "V:1.0.0", 7);
    DddFile f = {};
    f.image = image.data();
    f.loaded = image.data();
    f.size = static_cast<DWORD>(image.size());
    ASSERT_EQ(ddd_SeekKindDirectory(&f), kDddOk);
    EXPECT_EQ(f.position, 228u);
}

// Index 14 and 15 are refused although 16 to 24 work, so the range has a hole and a plain upper
// limit would not do. Index 4 is a string that exists but is empty, which is a success. 25 is the
// first past the end.
TEST(DddFieldTest, ModelStringsByIndexSkipFourteenAndFifteen)
{
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    struct Case {
        int index;
        uint16_t status;
        const char16_t* text;
    };
    const Case cases[] = {
        {0, kDddOk, u"string zero"}, {1, kDddOk, u"Library one string"}, {2, kDddOk, u"Library two string"},
        {3, kDddOk, u"three"},       {4, kDddOk, u""},                   {5, kDddOk, u"five"},
        {6, kDddOk, u"s6"},          {13, kDddOk, u"s13"},               {14, kDddError, nullptr},
        {15, kDddError, nullptr},    {16, kDddOk, u"s16"},               {24, kDddOk, u"s24"},
        {25, kDddError, nullptr},    {-1, kDddError, nullptr},
    };
    for (const Case& c : cases) {
        LPWSTR text = nullptr;
        EXPECT_EQ(ddd_GetModelString(&pair.primary, c.index, &text), c.status) << c.index;
        if (c.text != nullptr)
            EXPECT_EQ(wide(text), c.text) << c.index;
        else
            EXPECT_EQ(text, nullptr);
        GlobalFree(text);
    }
    LPWSTR text = nullptr;
    // A second list with its own numbering: index 0 gives a different text here than in
    // ddd_GetModelString, and the list ends after two.
    ASSERT_EQ(ddd_GetModelStringB(&pair.primary, 0, &text), kDddOk);
    EXPECT_EQ(wide(text), u"second zero");
    GlobalFree(text);
    ASSERT_EQ(ddd_GetModelStringB(&pair.primary, 1, &text), kDddOk);
    EXPECT_EQ(wide(text), u"second one");
    GlobalFree(text);
    EXPECT_EQ(ddd_GetModelStringB(&pair.primary, 2, &text), kDddError);
}

TEST(DddIndexTest, IndexFindsByIdAndOrdinalAndFollowsFileBytes)
{
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    // The count covers links to the other file as well, so a valid ordinal for kind 17 runs from 1
    // to 5. That is why 0 and 6 are not found below.
    EXPECT_EQ(ddd_GetRecordCount(&pair.primary, 17), 5); // four own records and one link
    EXPECT_EQ(ddd_GetRecordCount(&pair.chained, 14), 2);
    EXPECT_EQ(ddd_GetRecordCount(&pair.primary, 2), 0);
    EXPECT_EQ(ddd_SeekKindIndex(&pair.primary, 1, 4), kDddNotFound);
    EXPECT_EQ(ddd_FindIndexById(&pair.primary, 17, 1799), kDddNotFound);
    EXPECT_EQ(ddd_FindIndexByOrdinal(&pair.primary, 17, 0), kDddNotFound);
    EXPECT_EQ(ddd_FindIndexByOrdinal(&pair.primary, 17, 6), kDddNotFound);

    BYTE fileByte = 0;
    // FALSE looks up by id and TRUE by ordinal. The file byte tells the caller which of the two
    // files holds the record: 510 is only linked from the primary file.
    ASSERT_EQ(ddd_SeekRecord(FALSE, &pair.primary, &pair.chained, kDddPrimaryFile, 10, 510, &fileByte), kDddOk);
    EXPECT_EQ(fileByte, kDddChainedFile);
    ASSERT_EQ(ddd_SeekRecord(TRUE, &pair.primary, &pair.chained, kDddPrimaryFile, 17, 2, &fileByte), kDddOk);
    EXPECT_EQ(fileByte, kDddPrimaryFile);

    // The options of an item in the chained file are found in the chained file's own index.
    ASSERT_EQ(ddd_LocateRecord(&pair.primary, &pair.chained, kDddPrimaryFile, 4, 330, 2, &fileByte), kDddOk);
    EXPECT_EQ(fileByte, kDddChainedFile);
    Looked option(pair, 4, 330, TRUE, 2);
    ASSERT_EQ(option.status, kDddOk);
    EXPECT_EQ(option->kind, 14);
    EXPECT_EQ(option->id, 1411);
    EXPECT_EQ(wide(option->option.name), u"chained two");
    EXPECT_EQ(option->fileNumber, kDddChainedFile);
    // The record points at the chained file, so its later reads go to the right image.
    EXPECT_EQ(option->file, &pair.chained);
    // The item has two options, so a third is "not found". Asking a kind-10 record for an option,
    // as below, is an error instead.
    Looked beyond(pair, 4, 330, TRUE, 3);
    EXPECT_EQ(beyond.status, kDddNotFound);
    Looked wrongKind(pair, 10, 500, TRUE, 1);
    EXPECT_EQ(wrongKind.status, kDddError);
}

TEST(DddTextTest, StringReferencesReadLibraryOneAndLibraryK)
{
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    // Counted before the first text is read, because library 1 is loaded on first use and not when
    // the pair opens.
    const long modules = PLT_LiveDataModules();
    Looked rule(pair, 8, 1);
    ASSERT_EQ(rule.status, kDddOk);
    EXPECT_EQ(wide(rule->rule.text), u"@PJL SET X");
    // Lengths are in bytes and include the terminator: ten characters and the NUL, two bytes each,
    // make 22.
    EXPECT_EQ(rule->rule.text.bytes, (10u + 1) * 2);
    // Library 1 stays loaded for the pair; library k is loaded for one string only.
    EXPECT_EQ(PLT_LiveDataModules(), modules + 1);
    LPWSTR text = nullptr;
    ASSERT_EQ(ddd_GetModelString(&pair.primary, 2, &text), kDddOk);
    EXPECT_EQ(wide(text), u"Library two string");
    GlobalFree(text);
    EXPECT_EQ(PLT_LiveDataModules(), modules + 1);
    EXPECT_TRUE(pair.primary.strings->usable);
}

// A reference is the last six bytes: 'R', the library number and the string number as 16-bit
// values with the low byte first, then 0. So 0x39, 0x30 is string 12345.
TEST(DddTextTest, ReferenceFormsAndFailuresByTable)
{
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    struct Case {
        std::vector<BYTE> bytes;
        uint16_t status;
        const char16_t* text; // null: no text (inline)
    };
    const Case cases[] = {
        {{'R', 1, 0, 100, 0, 0}, kDddOk, u"Library one string"},
        {{'R', 2, 0, 200, 0, 0}, kDddOk, u"Library two string"},
        {{1, 2, 3, 'R', 1, 0, 100, 0, 0}, kDddOk, u"Library one string"}, // leading bytes are not read
        {{'R', 1, 0, 0x39, 0x30, 0}, kDddOk, u""},                        // missing string: empty
        {{'R', 0, 0, 100, 0, 0}, kDddError, nullptr},                     // library 0
        {{'R', 1, 0, 0, 0, 0}, kDddError, nullptr},                       // string 0
        {{'R', 3, 0, 100, 0, 0}, kDddError, nullptr},                     // library file missing
        {{'R', 9, 0, 100, 0, 0}, kDddError, nullptr},                     // no such element of field 35
        {{1, 0, 100, 0, 0}, kDddError, nullptr},                          // five bytes ending in 0
        {{0}, kDddError, nullptr},
        {{'R', 1, 0, 100, 0, 1}, kDddOk, nullptr},                        // last byte not 0: inline
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        LPWSTR text = nullptr;
        DWORD length = 0;
        EXPECT_EQ(ddd_ReadStringRef(&pair.primary, c.bytes.data(), static_cast<WORD>(c.bytes.size()), &text, &length),
                  c.status)
            << i;
        if (c.text != nullptr) {
            EXPECT_EQ(wide(text), c.text) << i;
            // An empty text still has a length of 2, for its terminator.
            EXPECT_EQ(length, (std::u16string(c.text).size() + 1) * 2) << i;
        } else {
            EXPECT_EQ(text, nullptr) << i;
        }
        GlobalFree(text);
    }
    // Failures in libraries other than 1 do not switch references off for the pair.
    EXPECT_TRUE(pair.primary.strings->usable);
}

// Once library 1 could not be loaded, the pair stops treating texts as references and reads the
// reference bytes themselves as inverted text.
TEST(DddTextTest, FailedLibraryOneMakesEveryLaterTextInline)
{
    OpenPair pair("old.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    EXPECT_TRUE(pair.primary.strings->usable);
    // ref 1 100 is 'R' 01 00 64 00 00; failing as a reference it is read as inline text:
    // inverted AD FE FF 9B FF FF, in code page 1252.
    const std::u16string asInline = u"\u00AD\u00FE\u00FF\u203A\u00FF\u00FF";
    LPWSTR text = nullptr;
    ASSERT_EQ(ddd_GetModelString(&pair.primary, 0, &text), kDddOk);
    EXPECT_EQ(wide(text), asInline);
    GlobalFree(text);
    // The first reference attempt clears the flag, and the flag stays down for the life of the
    // pair.
    EXPECT_FALSE(pair.primary.strings->usable);
    // Counted after the failure, so the comparison below shows that the second text did not try to
    // load a library again.
    const long modules = PLT_LiveDataModules();
    ASSERT_EQ(ddd_GetModelString(&pair.primary, 1, &text), kDddOk);
    EXPECT_EQ(wide(text), u"\u00AD\u00FE\u00FF\u0161\u00FF\u00FF"); // 101 = 0x65, inverted 0x9A
    GlobalFree(text);
    EXPECT_EQ(PLT_LiveDataModules(), modules);
}

TEST(DddTextTest, DamagedInlineTextEndsAtItsOwnBytes)
{
    OpenPair pair("old.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    // "Paper" leaves its bytes in the pool buffer; the damaged name "ABC" (no NUL) is read into the
    // same buffer after it and must not take "er" from there.
    Looked paper(pair, 4, 327);
    ASSERT_EQ(paper.status, kDddOk);
    EXPECT_EQ(wide(paper->item.name), u"Paper");
    Looked damaged(pair, 4, 8);
    ASSERT_EQ(damaged.status, kDddOk);
    EXPECT_EQ(wide(damaged->item.name), u"ABC");
    // Three characters and a terminator, (3 + 1) * 2.
    EXPECT_EQ(damaged->item.name.bytes, 8u);
}

TEST(DddTextTest, InlineTextUninvertsWithinItsBytes)
{
    // Each byte is stored inverted, so 0xFF is the terminator and the 'x' after it must not reach
    // the result.
    BYTE bytes[] = {static_cast<BYTE>(~'h'), static_cast<BYTE>(~'i'), 0xFF, static_cast<BYTE>(~'x')};
    DWORD length = 0;
    LPWSTR text = ddd_UninvertText(bytes, 4, &length);
    EXPECT_EQ(wide(text), u"hi");
    EXPECT_EQ(length, 6u);
    GlobalFree(text);
    BYTE empty[] = {0xFF};
    text = ddd_UninvertText(empty, 1, &length);
    EXPECT_EQ(wide(text), u"");
    EXPECT_EQ(length, 2u);
    GlobalFree(text);
}

// The pool has four buffers and does not grow: a fifth request gets null until one is released.
TEST(DddTextTest, FifthPoolRequestFailsWithFourBusy)
{
    OpenPair pair("full.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    BYTE* held[4];
    for (BYTE*& buffer : held) {
        // A size of 0 still yields a buffer and takes up a slot.
        buffer = ddd_GetPoolBuffer(&pair.primary, 0);
        ASSERT_NE(buffer, nullptr);
    }
    EXPECT_EQ(ddd_GetPoolBuffer(&pair.primary, 10), nullptr);
    // A text needs a buffer: 4.
    ASSERT_EQ(ddd_SeekField(&pair.primary, 17) != nullptr, true);
    ASSERT_EQ(ddd_Seek(&pair.primary, 1, 2), kDddOk);
    LPWSTR text = nullptr;
    DWORD length = 0;
    // A text that cannot get a buffer reports lack of memory, which callers can tell from a
    // damaged file.
    EXPECT_EQ(ddd_ReadString(&pair.primary, 12, &text, &length), kDddNoMemory);
    EXPECT_EQ(text, nullptr);
    // Released buffers are reused; a larger request replaces a small buffer.
    ddd_ReleasePoolBuffer(&pair.primary, held[2]);
    BYTE* again = ddd_GetPoolBuffer(&pair.primary, 2000);
    ASSERT_NE(again, nullptr);
    // Slot 2 is the one just released, so the request has to land there while the other three stay
    // in use.
    EXPECT_EQ(pair.primary.strings->pool[2].buffer, again);
    EXPECT_EQ(pair.primary.strings->pool[2].capacity, 2000);
    for (BYTE* buffer : held)
        ddd_ReleasePoolBuffer(&pair.primary, buffer);
    ddd_ReleasePoolBuffer(&pair.primary, again);
}

TEST(DddFileTest, ReadsAndSeeksStayInsideTheImage)
{
    OpenPair pair("old.ddd");
    ASSERT_EQ(pair.status, kDddOk);
    DddFile* f = &pair.primary;
    BYTE b[4];
    // The end of the image is a valid position, but nothing can be read from it; one byte further
    // is refused.
    EXPECT_EQ(ddd_Seek(f, 0, f->size), kDddOk);
    EXPECT_EQ(ddd_Read(f, b, 1), kDddError);
    EXPECT_EQ(ddd_Seek(f, 0, f->size + 1), kDddError);
    EXPECT_EQ(ddd_Seek(f, 0, f->size - 2), kDddOk);
    // Two bytes are left and four are asked for. The read fails as a whole and leaves the position
    // where it was.
    EXPECT_EQ(ddd_Read(f, b, 4), kDddError);
    EXPECT_EQ(f->position, f->size - 2);
    // Added to the current position in 32 bits this would wrap to one byte back, which lies inside
    // the image, so the check has to catch the overflow itself.
    EXPECT_EQ(ddd_Seek(f, 1, 0xFFFFFFFFu), kDddError);
    EXPECT_EQ(ddd_Read(f, b, 0), kDddError);
    EXPECT_EQ(ddd_Read(f, nullptr, 1), kDddError);
    DddFile unloaded = {};
    // Even offset 0 is refused when no image is loaded, and closing such a file is an error too.
    EXPECT_EQ(ddd_Seek(&unloaded, 0, 0), kDddError);
    EXPECT_EQ(ddd_CloseFile(&unloaded), kDddError);
}

} // namespace
