// Fax devices: the cover sheet's records worked by hand, its layout (splitting, alignment, the
// long-number size), the template in pieces, the one-time file, and whole fax jobs on the test
// model's fax device: one print job per destination, each with its header line and its cover
// records, a failing destination alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CodePage.h"
#include "DdiHarness.h"
#include "FontRecord.h"
#include "Memory.h"
#include "PdevModel.h"
#include "RecorderFixture.h"
#include "SpoolerJobs.h"
#include "StreamInspector.h"
#include "DdiJob.h"
#include "chn_Channel.h"
#include "ddm_Value.h"
#include "fax_Fax.h"
#include "pdev_Entry.h"
#include "pdev_Escape.h"
#include "pdev_Job.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/ScratchDir.h"
#include "xlt_Blt.h"
#include "acc_Binding.h"
#include "Path.h"
#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr WORD kFontIds[2] = {1201, 1202};
constexpr ROP4 kPatCopy = 0xF0F0;

HDEV someDevice()
{
    static int device;
    return &device;
}

std::vector<BYTE> bigEndian(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    return {BYTE(bits >> 24), BYTE(bits >> 16), BYTE(bits >> 8), BYTE(bits)};
}

std::vector<BYTE> bytesOf(std::initializer_list<int> list)
{
    std::vector<BYTE> out;
    for (int b : list)
        out.push_back(static_cast<BYTE>(b));
    return out;
}

void append(std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    a.insert(a.end(), b.begin(), b.end());
}

// Every printable ASCII code 500 thousandths wide, but 'W' 900.
FontRecordSpec coverFont()
{
    FontRecordSpec s;
    s.first = 32;
    s.last = 126;
    s.widths.assign(95, 500);
    s.widths['W' - 32] = 900;
    return s;
}

std::string faxModelText(const std::string& name, const std::string& templateName)
{
    PdevModelOptions o;
    o.deviceClassField = 1;
    o.moreFields = " field 24 8\n field 25 300\n field 27 [" + std::to_string(kFontIds[0]) + " " +
                   std::to_string(kFontIds[1]) + "]\n field 28 [\"" + templateName + "\"]\n";
    // The expansion record, where the header's fax lines go.
    o.moreRecords = "  record 15 2 { command \"%\" }\n";
    for (WORD id : kFontIds)
        o.moreRecords += "  record 11 " + std::to_string(id) + " { name \"Cover\" data hex " +
                         FontRecord(coverFont()).hex() + " }\n";
    return pdevModelText(name, o);
}

// A destination block: its header texts and one record per number.
std::vector<BYTE> destinationBlock(const std::vector<std::u16string>& numbers, const std::u16string& shortText = u"",
                                   const std::u16string& longText = u"")
{
    std::vector<BYTE> block(sizeof(DmaFaxHeader) + numbers.size() * sizeof(DmaRecord5), 0);
    DmaFaxHeader header{};
    std::char_traits<char16_t>::copy(header.tag, u"DFAX001", 7);
    header.count = static_cast<WORD>(numbers.size());
    std::char_traits<char16_t>::copy(header.text1, shortText.data(), shortText.size());
    std::char_traits<char16_t>::copy(header.text2, longText.data(), longText.size());
    std::memcpy(block.data(), &header, sizeof header);
    for (size_t i = 0; i < numbers.size(); ++i) {
        DmaRecord5 r{};
        std::char_traits<char16_t>::copy(r.item1795, numbers[i].data(), numbers[i].size());
        const std::u16string to = u"Recipient " + numbers[i];
        std::char_traits<char16_t>::copy(r.item1797, to.data(), to.size());
        std::memcpy(block.data() + sizeof header + i * sizeof r, &r, sizeof r);
    }
    return block;
}

std::string textOfHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        if (std::isxdigit(static_cast<unsigned char>(hex[i])) && std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

class FaxDocument {
public:
    FaxDocument(HANDLE printer, DcDevmode& dc) : printer(printer)
    {
        pdev = static_cast<PdevState*>(pdev_EnablePdev(dc.devmode(), nullptr, 0, nullptr, sizeof caps, caps,
                                                       sizeof info, &info, someDevice(), nullptr, printer));
        if (pdev != nullptr && pdev_EnableSurface(pdev) != nullptr)
            surface = DDI_MakeSurface(pdev, 4000, 6000);
    }
    ~FaxDocument()
    {
        if (pdev != nullptr) {
            pdev_DisableSurface(pdev);
            pdev_DisablePdev(pdev);
        }
    }
    // The spooler's job of the document first, as the engine has it when StartDoc comes.
    bool start()
    {
        std::u16string name = u"Fax";
        DOC_INFO_1W doc{name.data(), nullptr, nullptr};
        spooled = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc)) != 0;
        return spooled && pdev_StartDoc(&surface, name.data(), 7) == TRUE;
    }
    bool page()
    {
        RECTL rect = {100, 200, 300, 400};
        BRUSHOBJ brush{0, nullptr, 0};
        POINTL origin{0, 0};
        return pdev_StartPage(&surface) == TRUE &&
               xlt_BitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin,
                          kPatCopy) == TRUE &&
               pdev_SendPage(&surface) == TRUE;
    }
    bool end()
    {
        const bool ended = pdev_EndDoc(&surface, 0) == TRUE;
        if (spooled)
            EndDocPrinter(printer);
        spooled = false;
        return ended;
    }

    HANDLE printer;
    bool spooled = false;
    PdevState* pdev = nullptr;
    SURFOBJ surface{};
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
};

class FaxTest : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        ASSERT_TRUE(pdevModels());
        std::string message;
        ASSERT_TRUE(DddModels::get().compile(faxModelText("pdevfaxjob", "faxcover.tpl"), &message)) << message;
        ASSERT_TRUE(DddModels::get().compile(faxModelText("pdevfaxnotpl", "missing.tpl"), &message)) << message;
        PLT_ClearJobs();
        PLT_FailJobWrite(0);
    }
    void TearDown() override
    {
        PLT_FailJobWrite(0);
        PLT_SetAnsiCodePage(1252);
        RecorderTest::TearDown();
    }
    // The job's settings of a fax job: cover sheet on with the file-name record (and no file), one
    // print job per destination unless sendAll.
    static void faxSettings(DcDevmode& dc, WORD count, bool sendAll = false, LONG coverKindItem = 1)
    {
        BYTE* dm = dc.bytes.data();
        ASSERT_EQ(ddm_SetItemNumber(270, dm, nullptr, 1), 0);
        ASSERT_EQ(ddm_SetItemNumber(295, dm, nullptr, 1), 0);
        ASSERT_EQ(ddm_SetItemNumber(kIdDuplex, dm, nullptr, 1), 0);
        ASSERT_EQ(ddm_SetItemNumber(376, dm, nullptr, 1), 0);
        ASSERT_EQ(ddm_SetItemNumber(377, dm, nullptr, coverKindItem), 0);
        ASSERT_EQ(ddm_SetItemNumber(379, dm, nullptr, sendAll ? 1 : 0), 0);
        ASSERT_EQ(ddm_SetItemNumber(380, dm, nullptr, count), 0);
        ASSERT_EQ(ddm_SetItemNumber(381, dm, nullptr, 0), 0);
    }
    static std::vector<std::string> headers()
    {
        std::vector<std::string> out;
        for (const std::string& line : Recorder::get().lines())
            if (line.rfind("HB_SendJobHeader ", 0) == 0)
                out.push_back(textOfHex(line.substr(17)));
        return out;
    }
};

}

// The records of a cover sheet of two items, byte by byte: the 19-byte header, then for the first
// item its font (record id OR 2), its size matrix and its text, for the second only its text.
TEST_F(FaxTest, CoverRecordsAreWorkedByHand)
{
    PdevPrinter printer(u"Fax records", "pdevfaxjob");
    DcDevmode dc(printer.handle);
    ASSERT_TRUE(dc.ok);
    faxSettings(dc, 1);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    ASSERT_EQ(pdev_GetDdmValue(doc.pdev, 20), 600u);
    FaxItemList list{};
    list.count = 2;
    list.items[0] = FaxTextItem{254, 508, 100, 1, {u'A', u'W'}};
    list.items[1] = FaxTextItem{0, 0, 100, 1, {u'x'}};
    std::vector<BYTE> out(fax_EstimateCoverSize(list));
    const int written = fax_BuildCoverRecords(doc.pdev, list, out.data(), DWORD(out.size()));

    std::vector<BYTE> expected = bytesOf({0x41, 0x52, 0x41, 0x4B, 0x02, 0x41, 0x4C, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x41,
                                          0x4D, 0x02, 0x04, 0x00, 0x00, 0x00});
    ASSERT_EQ(expected.size(), kFaxHeaderRecordBytes);
    append(expected, bytesOf({'D', 'A', kFontIds[0] >> 8, (kFontIds[0] | 2) & 0xFF}));
    append(expected, bytesOf({'D', 'b'}));
    for (float v : {600.0f * 100 / 720, 0.0f, 0.0f, -(600.0f * 100 / 720), 0.0f, 0.0f})
        append(expected, bigEndian(v));
    // 254 tenths of a millimetre at 600 dpi are 600 pixels; advances width x 10 pt / 1000 x 600 / 72.
    append(expected, bytesOf({'D', 'd'}));
    append(expected, bigEndian(600.0f));
    append(expected, bigEndian(1200.0f));
    append(expected, bytesOf({2, 0, 2}));
    append(expected, bigEndian(500.0f * 100 / 1000 * 600 / 72 / 10));
    append(expected, bigEndian(900.0f * 100 / 1000 * 600 / 72 / 10));
    append(expected, bytesOf({0, 2, 'A', 'W'}));
    append(expected, bytesOf({'D', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1}));
    append(expected, bigEndian(500.0f * 100 / 1000 * 600 / 72 / 10));
    append(expected, bytesOf({0, 1, 'x'}));

    struct Piece {
        const char* what;
        size_t at, length;
    };
    const Piece pieces[] = {
        {"header", 0, 19},
        {"DA: font record id OR 2", 19, 4},
        {"Db: 600 x 100 / 720 as big-endian float bits", 23, 26},
        {"Dd: 13 + 4 x 2 + 2 + 2", 49, 13 + 4 * 2 + 2 + 2},
        {"Dd of the second item, same font and size: 13 + 4 + 2 + 1", 74, 13 + 4 + 2 + 1},
    };
    ASSERT_EQ(written, int(expected.size()));
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(std::vector<BYTE>(out.begin() + p.at, out.begin() + p.at + p.length),
                  std::vector<BYTE>(expected.begin() + p.at, expected.begin() + p.at + p.length));
    }
    EXPECT_LE(written, int(fax_EstimateCoverSize(list)));
}

TEST_F(FaxTest, ColourAndFileNameRecordsHaveTheirLengths)
{
    BYTE out[64];
    EXPECT_EQ(fax_ColourRecord(3, out), 5u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 5), bytesOf({'A', 'M', 2, 3, 0}));
    EXPECT_EQ(fax_ColourRecord(4, out), 7u);
    // The base name without folder and extension: "Week.12", L = 7, L + 29 bytes.
    const char16_t* path = u"C:\\Covers\\Week.12.cov";
    ASSERT_EQ(fax_FileNameRecordSize(path), 36u);
    ASSERT_EQ(fax_BuildFileNameRecord(path, out), 36u);
    std::vector<BYTE> expected = bytesOf({'E', 'g', 0, 7, 'W', 'e', 'e', 'k', '.', '1', '2'});
    for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        append(expected, bigEndian(v));
    expected.push_back(0);
    EXPECT_EQ(std::vector<BYTE>(out, out + 36), expected);
    EXPECT_EQ(fax_FileNameRecordSize(u""), 0u);
}

// Worked by hand: a 60-byte number at 107 / 60 x 2 / 0.3527... x 10 = 101; "ABCD" right-aligned at
// 1750 in 9 pt: 1750 - 0.9 x 25.4 / 72 x 2 x 10 = 1686.5; a baseline at 1000 in 10 pt moved up by
// 25.4 / 72 x 0.86 x 10 = 30.34.
TEST_F(FaxTest, TextIsPlacedAsWorkedByHand)
{
    struct Row {
        const char* what;
        FaxLayoutRow row;
        std::u16string text;
        std::vector<std::array<SHORT, 3>> items; // x, y, size
    };
    const std::vector<Row> rows = {
        {"a kind-8 text of 60 bytes", {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0}, std::u16string(60, u'9'),
         {{680, 864, 101}}},
        {"a kind-8 text of 51 bytes keeps its size", {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
         std::u16string(51, u'9'), {{680, 864, 120}}},
        {"right-aligned", {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0}, u"ABCD", {{1686, 762, 90}}},
        {"baseline of vertical alignment 2", {1, 0, 1, 0, 2, 100, 350, 1000, 0, 1, 0}, u"A", {{350, 969, 100}}},
        {"two lines of 40, 4 mm apart", {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40}, std::u16string(100, u'b'),
         {{680, 762, 90}, {680, 802, 90}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FaxItemList list{};
        ASSERT_EQ(fax_PlaceText(r.text.c_str(), r.row, &list), 0);
        ASSERT_EQ(list.count, r.items.size());
        for (size_t i = 0; i < r.items.size(); ++i) {
            EXPECT_EQ(list.items[i].x, r.items[i][0]);
            EXPECT_EQ(list.items[i].y, r.items[i][1]);
            EXPECT_EQ(list.items[i].size, r.items[i][2]);
        }
    }
}

// The header's long text: at most 16 lines of 40 bytes, 4.9 mm apart; under code page 932 a
// double-byte character that would straddle byte 40 starts the next line.
TEST_F(FaxTest, TheLongTextIsSplitIntoSixteenLinesAndKeepsDoubleByteCharactersWhole)
{
    DWORD rows = 0;
    const FaxLayoutRow* group4 = fax_LayoutGroup(4, 0, &rows);
    ASSERT_EQ(rows, 4u);
    const FaxLayoutRow& longRow = group4[3];
    FaxItemList list{};
    ASSERT_EQ(fax_PlaceText(std::u16string(800, u'w').c_str(), longRow, &list), 0);
    ASSERT_EQ(list.count, 16u);
    for (DWORD i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.items[i].y, 1744 + 49 * SHORT(i));
        EXPECT_EQ(std::u16string(list.items[i].text), std::u16string(40, u'w'));
    }

    ASSERT_TRUE(PLT_SetAnsiCodePage(932));
    // 39 single bytes, then U+3042 (two bytes in code page 932), then 'z'.
    const std::u16string text = std::u16string(39, u'a') + u"\u3042z";
    char lines[4][kFaxItemTextChars];
    int count = 0;
    ASSERT_EQ(fax_SplitLines(text.c_str(), 40, 4, lines, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(lines[0]), std::string(39, 'a'));
    EXPECT_EQ(std::strlen(lines[1]), 3u);
    EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(lines[1][0])));
    EXPECT_EQ(lines[1][2], 'z');
    // A line ends at CR LF too.
    ASSERT_EQ(fax_SplitLines(u"one\r\ntwo", 40, 4, lines, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(lines[1]), "two");
}

// The built-in layout, row by row: kind, string id, font, right, vertical, size, x, y, width,
// lines, pitch.
TEST_F(FaxTest, TheLayoutGroupsAreTheBuiltInTables)
{
    const std::vector<std::vector<std::array<SHORT, 11>>> variant0 = {
        {{1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}},
        {{1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0},
         {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
         {3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},
         {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
         {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},
         {7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
         {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0}},
        {{1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
         {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
         {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
         {1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
         {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
         {1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
         {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0}},
        {{1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
         {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
         {1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
         {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49}},
    };
    const std::vector<std::vector<std::array<SHORT, 11>>> variant1 = {
        {{1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0}},
        {{1, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0},
         {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
         {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
         {7, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
         {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0}},
    };
    for (int variant = 0; variant < 2; ++variant)
        for (int group = 1; group <= 4; ++group) {
            SCOPED_TRACE("variant " + std::to_string(variant) + " group " + std::to_string(group));
            auto table = variant == 0 || group <= 2 ? (variant == 0 ? variant0 : variant1)[group - 1]
                                                     : variant0[group - 1];
            if (variant == 1 && group >= 3)
                for (auto& row : table)
                    if (row[1] != 0)
                        ++row[1]; // 1781, 1783, 1785, 1787, 1789
            DWORD count = 0;
            const FaxLayoutRow* rows = fax_LayoutGroup(group, variant, &count);
            ASSERT_EQ(count, table.size());
            for (DWORD i = 0; i < count; ++i) {
                std::array<SHORT, 11> got;
                std::memcpy(got.data(), &rows[i], sizeof got);
                EXPECT_EQ(got, table[i]) << "row " << i;
            }
        }
}

TEST_F(FaxTest, TheEstimateHoldsWhatIsWrittenForRandomItems)
{
    PdevPrinter printer(u"Fax estimate", "pdevfaxjob");
    DcDevmode dc(printer.handle);
    faxSettings(dc, 1);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    std::mt19937 random(79);
    for (int round = 0; round < 200; ++round) {
        FaxItemList list{};
        list.count = random() % (kFaxMaxItems + 1);
        for (DWORD i = 0; i < list.count; ++i) {
            FaxTextItem& item = list.items[i];
            item.x = SHORT(random() % 2000);
            item.y = SHORT(random() % 2800);
            item.size = SHORT(80 + random() % 3 * 10);
            item.font = SHORT(1 + random() % 2);
            const size_t length = random() % (kFaxItemTextChars + 1);
            for (size_t c = 0; c < length; ++c)
                item.text[c] = char16_t(32 + random() % 95);
        }
        const DWORD estimate = fax_EstimateCoverSize(list);
        std::vector<BYTE> out(estimate);
        const int written = fax_BuildCoverRecords(doc.pdev, list, out.data(), estimate);
        ASSERT_GE(written, int(kFaxHeaderRecordBytes)) << "round " << round;
        EXPECT_LE(DWORD(written), estimate);
    }
}

// A destination whose number has a character the font has no width for fails its cover sheet,
// and the job is abandoned.
TEST_F(FaxTest, AMissingGlyphWidthAbandonsTheJob)
{
    PdevPrinter printer(u"Fax no width", "pdevfaxjob");
    DcDevmode dc(printer.handle);
    faxSettings(dc, 1);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    ASSERT_TRUE(doc.start());
    const std::vector<BYTE> block = destinationBlock({u"12\u00E934"});
    ASSERT_EQ(fax_PrepareDestinations(doc.pdev, DWORD(block.size()), block.data()), 0);
    EXPECT_FALSE(doc.page());
    EXPECT_NE(doc.pdev->jobState.jobFlags & kJobAborted, 0u);
    doc.end();
}

// The template of 40,000 bytes leaves in pieces of 16384, 16384 and 7232 before the records; a
// model whose template is missing fails the cover sheet.
TEST_F(FaxTest, TheTemplateLeavesInPiecesAndAMissingOneFailsTheCover)
{
    const std::string path = DddModels::get().hostPath("faxcover.tpl");
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < 40000; ++i)
            file.put(static_cast<char>(i * 7));
    }
    for (const char* model : {"pdevfaxjob", "pdevfaxnotpl"}) {
        SCOPED_TRACE(model);
        const bool present = std::string(model) == "pdevfaxjob";
        PdevPrinter printer(u"Fax template", model);
        DcDevmode dc(printer.handle);
        faxSettings(dc, 1, false, 0);
        FaxDocument doc(printer.handle, dc);
        ASSERT_NE(doc.pdev, nullptr);
        PLT_ClearJobs();
        ASSERT_TRUE(doc.start());
        const std::vector<BYTE> block = destinationBlock({u"5550100"});
        ASSERT_EQ(fax_PrepareDestinations(doc.pdev, DWORD(block.size()), block.data()), 0);
        EXPECT_EQ(doc.page(), present);
        EXPECT_EQ(doc.end(), true);
        const std::vector<PltJob> jobs = PLT_Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        if (!present) {
            EXPECT_TRUE(jobs[0].writes.empty());
            continue;
        }
        ASSERT_GE(jobs[0].writes.size(), 4u);
        EXPECT_EQ(std::vector<DWORD>(jobs[0].writes.begin(), jobs[0].writes.begin() + 3),
                  (std::vector<DWORD>{16384, 16384, 7232}));
        EXPECT_EQ(jobs[0].bytes[40000], 'A') << "the records follow the template";
        EXPECT_EQ(jobs[0].bytes[39999], static_cast<BYTE>(39999 * 7));
    }
    std::filesystem::remove(path);
}

// 0x5024 takes a block that holds its header and every record its count names, not one byte less.
TEST_F(FaxTest, TheDestinationEscapeRefusesABlockOneByteShort)
{
    PdevPrinter printer(u"Fax escape", "pdevfaxjob");
    DcDevmode dc(printer.handle);
    faxSettings(dc, 2);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    ASSERT_TRUE(doc.start());
    std::vector<BYTE> block = destinationBlock({u"1", u"2"});
    ASSERT_EQ(block.size(), 1442u + 742u * 2);
    EXPECT_EQ(pdev_Escape(&doc.surface, 0x5024, ULONG(block.size() - 1), block.data(), 0, nullptr), ULONG(-1));
    EXPECT_EQ(doc.pdev->fax.destinations, nullptr);
    EXPECT_EQ(pdev_Escape(&doc.surface, 0x5024, ULONG(block.size()), block.data(), 0, nullptr), 1u);
    EXPECT_NE(doc.pdev->fax.destinations, nullptr);
    doc.end();
}

TEST_F(FaxTest, OnlyAOneTimeFileIsDeleted)
{
    ScratchDir dir;
    std::vector<BYTE> one = destinationBlock({u"1", u"2"});
    std::vector<BYTE> longer = one;
    longer.push_back(0);
    std::vector<BYTE> notFax(2000, 'x');
    struct Row {
        const char* what;
        std::vector<BYTE> bytes;
        bool deleted;
    };
    const Row rows[] = {
        {"empty", {}, true},
        {"one DFAX001 block", one, true},
        {"a byte more than the block", longer, false},
        {"one record short", std::vector<BYTE>(one.begin(), one.end() - 742), false},
        {"any other file", notFax, false},
    };
    PdevPrinter printer(u"Fax one-time", "pdevfaxjob");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string host = dir.path("onetime.bin");
        {
            std::ofstream file(host, std::ios::binary);
            file.write(reinterpret_cast<const char*>(row.bytes.data()), std::streamsize(row.bytes.size()));
        }
        EXPECT_EQ(fax_IsOneTimeImage(row.bytes.data(), DWORD(row.bytes.size())), row.deleted);
        DcDevmode dc(printer.handle);
        const std::u16string windows = PLT_HostPathToWindows(host);
        DdmValueSlot value{};
        value.pointer = const_cast<char16_t*>(windows.c_str());
        ASSERT_EQ(acc_SetValue(375, dc.bytes.data(), nullptr, DDM_TYPE_STRING, LONG((windows.size() + 1) * 2), &value),
                  DMA_OK);
        FaxDocument doc(printer.handle, dc);
        ASSERT_NE(doc.pdev, nullptr);
        EXPECT_EQ(fax_DeleteOneTimeFile(doc.pdev), 0);
        EXPECT_EQ(std::filesystem::exists(host), !row.deleted);
    }
}

// Three destinations, one print job each: the decomposer is started anew on each job, each
// header names its destination alone (CR LF), and each job holds that destination's cover
// records. A failing second destination leaves the first and third whole. With held sides
// (colour mode 0) the same: the cover's bytes reach the print jobs, never a stored page.
TEST_F(FaxTest, EachDestinationIsAPrintJobOfItsOwn)
{
    for (int round = 0; round < 3; ++round) {
        const bool failSecond = round == 1;
        const LONG colourMode = round == 2 ? 0 : 1;
        SCOPED_TRACE(round);
        PdevPrinter printer(u"Fax three", "pdevfaxjob");
        DcDevmode dc(printer.handle);
        faxSettings(dc, 3);
        ASSERT_EQ(ddm_SetItemNumber(270, dc.bytes.data(), nullptr, colourMode), 0);
        FaxDocument doc(printer.handle, dc);
        ASSERT_NE(doc.pdev, nullptr);
        PLT_ClearJobs();
        Recorder::get().clear();
        ASSERT_TRUE(doc.start());
        const std::vector<BYTE> block = destinationBlock({u"111", u"222", u"333"}, u"Quarterly", u"Figures attached");
        ASSERT_EQ(fax_PrepareDestinations(doc.pdev, DWORD(block.size()), block.data()), 0);
        ASSERT_EQ(doc.pdev->fax.hostLoop, 1u);
        ASSERT_TRUE(doc.page());
        ASSERT_TRUE(doc.page());
        if (failSecond)
            PLT_FailJobWrite(2); // the second destination's cover records
        EXPECT_TRUE(doc.end());
        const std::vector<std::string> h = headers();
        ASSERT_EQ(h.size(), 3u);
        const char* numbers[] = {"111", "222", "333"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const size_t at = h[i].find("@FANU=");
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(h[i].find(numbers[i], at), at + 6);
            EXPECT_NE(h[i].find("\r\n", at), std::string::npos);
            EXPECT_EQ(h[i].find("@FANU=", at + 1), std::string::npos) << "one destination per header";
        }
        EXPECT_EQ(Recorder::get().count("HB_Initialize"), 3u);
        EXPECT_EQ(Recorder::get().count("HB_Finalize"), 3u);
        // The first destination goes on the document's job, the others on RAW jobs of their own.
        const std::vector<PltJob> all = PLT_Jobs();
        ASSERT_EQ(all.size(), 3u);
        for (const PltJob& job : all)
            EXPECT_TRUE(job.ended);
        EXPECT_TRUE(std::search(all[0].bytes.begin(), all[0].bytes.end(), std::begin("111"), std::end("111") - 1) !=
                    all[0].bytes.end());
        const std::vector<PltJob> jobs(all.begin() + 1, all.end());
        for (const PltJob& job : jobs)
            EXPECT_EQ(job.dataType, u"RAW");
        const auto holds = [](const std::vector<BYTE>& bytes, const std::string& text) {
            return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
        };
        EXPECT_EQ(holds(jobs[0].bytes, "222"), !failSecond);
        EXPECT_TRUE(holds(jobs[1].bytes, "333"));
        EXPECT_EQ(std::vector<BYTE>(jobs[1].bytes.begin(), jobs[1].bytes.begin() + 3), bytesOf({'A', 'R', 'A'}));
        // Each destination's stored pages replay after its cover: three pages three times; the
        // failed destination's cover page is started and goes no further.
        EXPECT_EQ(Recorder::get().count("HB_ShowPage"), failSecond ? 6u : 9u);
        EXPECT_EQ(Recorder::get().count("HB_StartPage"), failSecond ? 7u : 9u);
    }
}

// One destination with held sides: the cover sheet goes at the first drawing, straight to the
// print job, and the held page follows it.
TEST_F(FaxTest, TheCoverOfAHeldJobGoesStraightToThePrintJob)
{
    PdevPrinter printer(u"Fax held", "pdevfaxjob");
    DcDevmode dc(printer.handle);
    faxSettings(dc, 1);
    ASSERT_EQ(ddm_SetItemNumber(270, dc.bytes.data(), nullptr, 0), 0);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    PLT_ClearJobs();
    Recorder::get().clear();
    ASSERT_TRUE(doc.start());
    const std::vector<BYTE> block = destinationBlock({u"4711"});
    ASSERT_EQ(fax_PrepareDestinations(doc.pdev, DWORD(block.size()), block.data()), 0);
    ASSERT_TRUE(doc.page());
    EXPECT_EQ(doc.pdev->job.colourMode, 0);
    EXPECT_TRUE(doc.end());
    const std::vector<PltJob> jobs = PLT_Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_GE(jobs[0].bytes.size(), kFaxHeaderRecordBytes);
    EXPECT_EQ(std::vector<BYTE>(jobs[0].bytes.begin(), jobs[0].bytes.begin() + 4), bytesOf({'A', 'R', 'A', 'K'}));
    // Exactly the destination's records: nothing of the held page reached the print job.
    FaxCoverRecord record{};
    ASSERT_EQ(fax_LoadDestination(block.data(), 0, &record), 0);
    FaxCoverInfo info;
    FaxSender sender;
    fax_ReadCoverInfo(doc.pdev, &info);
    fax_ReadSenderInfo(doc.pdev, &sender);
    FaxItemList list{};
    ASSERT_EQ(fax_BuildItemList(doc.pdev, &record, info, sender, &list), 0);
    std::vector<BYTE> records(fax_EstimateCoverSize(list));
    const int written = fax_BuildCoverRecords(doc.pdev, list, records.data(), DWORD(records.size()));
    ASSERT_GT(written, int(kFaxHeaderRecordBytes));
    records.resize(written);
    EXPECT_EQ(jobs[0].bytes, records);
    EXPECT_EQ(Recorder::get().count("HB_ShowPage"), 2u) << "the cover and the page";
    EXPECT_EQ(Recorder::get().count("HB_SendJobHeader"), 1u);
}

// DDM 379 = 1 sends to every destination in one job: one header with a line for each, and one
// cover sheet, a broadcast's, which names no single recipient or number.
TEST_F(FaxTest, AllDestinationsInOneJobShareOneHeader)
{
    PdevPrinter printer(u"Fax all", "pdevfaxjob");
    DcDevmode dc(printer.handle);
    faxSettings(dc, 3, true);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    PLT_ClearJobs();
    Recorder::get().clear();
    ASSERT_TRUE(doc.start());
    const std::vector<BYTE> block = destinationBlock({u"111", u"222", u"333"});
    ASSERT_EQ(fax_PrepareDestinations(doc.pdev, DWORD(block.size()), block.data()), 0);
    ASSERT_EQ(doc.pdev->fax.hostLoop, 0u);
    ASSERT_TRUE(doc.page());
    EXPECT_TRUE(doc.end());
    const std::vector<std::string> h = headers();
    ASSERT_EQ(h.size(), 1u);
    size_t at = 0;
    for (const char* number : {"111", "222", "333"}) {
        at = h[0].find(std::string("@FANU=") + number, at);
        EXPECT_NE(at, std::string::npos) << number;
    }
    const std::vector<PltJob> jobs = PLT_Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string bytes(jobs[0].bytes.begin(), jobs[0].bytes.end());
    ASSERT_EQ(bytes.rfind("ARAK", 0), 0u);
    EXPECT_EQ(bytes.find("Recipient"), std::string::npos);
    EXPECT_EQ(bytes.find("111"), std::string::npos);
}

// The host loop on the real decomposer: two destinations, two print jobs. Each job's header names
// its destination alone; the file-name record and the cover records (exactly what the cover of
// that destination builds) lie between the header and the page stream, and taken out they leave
// a job the stream inspector reads whole, every page of it decoding with jbigkit.
TEST_F(FaxTest, TheHostLoopPrintsThroughTheRealDecomposer)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string folder = dir.prefix();
    const std::error_code error = linkRealDecomposer(folder);
    ASSERT_FALSE(error) << error.message();
    PdevPrinter printer(u"Fax real", "pdevfaxjob", folder);
    DcDevmode dc(printer.handle);
    ASSERT_TRUE(dc.ok);
    faxSettings(dc, 2, false, 1);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    // The cover file's path lies in the DEVMODE's extension, which the PDEV does not take from
    // the DC's: it is written where the job reads it.
    const std::u16string coverFile = u"C:\\Covers\\Monthly.cov";
    DdmValueSlot value{};
    value.pointer = const_cast<char16_t*>(coverFile.c_str());
    ASSERT_EQ(acc_SetValue(1830, doc.pdev->devmode, nullptr, DDM_TYPE_STRING, LONG((coverFile.size() + 1) * 2), &value),
              DMA_OK);
    PLT_ClearJobs();
    ASSERT_TRUE(doc.start());
    std::vector<BYTE> block = destinationBlock({u"5550111", u"5550222"}, u"Minutes", u"As agreed");
    ASSERT_EQ(pdev_Escape(&doc.surface, 0x5024, ULONG(block.size()), block.data(), 0, nullptr), 1u);
    ASSERT_EQ(doc.pdev->fax.hostLoop, 1u);
    ASSERT_EQ(doc.pdev->fax.coverKind, 2u);
    ASSERT_TRUE(doc.page());
    ASSERT_TRUE(doc.page());
    ASSERT_TRUE(doc.end());

    std::vector<BYTE> fileName(fax_FileNameRecordSize(coverFile.c_str()));
    ASSERT_EQ(fax_BuildFileNameRecord(coverFile.c_str(), fileName.data()), fileName.size());
    const std::vector<PltJob> jobs = PLT_Jobs(u"Fax real");
    ASSERT_EQ(jobs.size(), 2u);
    const char* numbers[] = {"5550111", "5550222"};
    for (WORD i = 0; i < 2; ++i) {
        SCOPED_TRACE(numbers[i]);
        const std::vector<BYTE>& bytes = jobs[i].bytes;
        const std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("@FANU=");
        ASSERT_NE(at, std::string::npos);
        const size_t lineEnd = text.find("\r\n", at);
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_EQ(text.substr(at + 6, 7), numbers[i]);
        EXPECT_EQ(text.find("@FANU="), text.rfind("@FANU=")) << "one destination per header";

        FaxCoverRecord record{};
        ASSERT_EQ(fax_LoadDestination(block.data(), i, &record), 0);
        FaxCoverInfo info;
        FaxSender sender;
        fax_ReadCoverInfo(doc.pdev, &info);
        fax_ReadSenderInfo(doc.pdev, &sender);
        FaxItemList list{};
        ASSERT_EQ(fax_BuildItemList(doc.pdev, &record, info, sender, &list), 0);
        std::vector<BYTE> cover(fax_EstimateCoverSize(list));
        const int written = fax_BuildCoverRecords(doc.pdev, list, cover.data(), DWORD(cover.size()));
        ASSERT_GT(written, int(kFaxHeaderRecordBytes));
        cover.resize(size_t(written));
        cover.insert(cover.begin(), fileName.begin(), fileName.end());

        // The file name and the cover records follow the header's fax line at once.
        const auto found = bytes.begin() + std::ptrdiff_t(lineEnd + 2);
        ASSERT_GE(size_t(bytes.end() - found), cover.size());
        EXPECT_EQ(std::vector<BYTE>(found, found + std::ptrdiff_t(cover.size())), cover)
            << "the job holds its destination's file name and cover records";
        // Without the fax line and the cover, what is left is a job of the kind the inspector reads.
        std::vector<BYTE> rest(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
        rest.insert(rest.end(), found + std::ptrdiff_t(cover.size()), bytes.end());
        const SiJob job = SI_InspectJob(rest.data(), rest.size());
        ASSERT_EQ(job.error, "") << job.listing;
        ASSERT_EQ(job.pages.size(), 3u) << "the cover page and the two stored pages";
        // The first page's image (its 20-byte JBIG header) lies behind where the cover was.
        const std::vector<BYTE>& image = job.pages[0].jbig;
        ASSERT_GE(image.size(), 20u);
        const auto firstImage = std::search(rest.begin(), rest.end(), image.begin(), image.begin() + 20);
        ASSERT_NE(firstImage, rest.end());
        EXPECT_GE(firstImage - rest.begin(), std::ptrdiff_t(at)) << "the cover comes before the first page";
        for (size_t p = 0; p < job.pages.size(); ++p) {
            const SiImage decoded = SI_DecodePage(job.pages[p]);
            EXPECT_EQ(decoded.error, "") << "page " << p;
            long black = 0;
            for (BYTE b : decoded.bitmap)
                black += std::popcount(b);
            // Each stored page holds its 200 x 200 black rectangle; the cover page is the printer's.
            if (p > 0) {
                EXPECT_EQ(black, 200 * 200) << "page " << p;
            }
        }
    }
}

// The model's cover paper: paper record 9 (A4 in the test model, paper code 2), its size, the
// printable size of its third size record, centred, and the margins of its second.
TEST_F(FaxTest, TheModelCoverPaperIsPaperRecordNine)
{
    PdevPrinter printer(u"Fax cover paper", "pdevfaxjob");
    DcDevmode dc(printer.handle);
    faxSettings(dc, 1);
    FaxDocument doc(printer.handle, dc);
    ASSERT_NE(doc.pdev, nullptr);
    PaperHead head{};
    BYTE code = 0;
    ASSERT_EQ(fax_ReadModelCoverPaper(doc.pdev, &head, &code), 0);
    EXPECT_EQ(code, 2);
    const std::array<WORD, 11> expected = {9, 2100, 2970, 2000, 2850, 50, 60, 40, 50, 60, 70};
    const std::array<WORD, 11> got = {head.paperId, head.width, head.height, head.printableWidth,
                                      head.printableHeight, head.offsetX, head.offsetY, head.left,
                                      head.top, head.right, head.bottom};
    EXPECT_EQ(got, expected);
}
