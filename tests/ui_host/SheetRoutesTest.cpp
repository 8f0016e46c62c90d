// Where a document sheet's settings go, by who opened it and how the user closed it: the printer
// folder's preferences window (the per-user registry), its defaults window (printer data) and an
// application (a document-property file named in the DEVMODE it gets back).
#include "HostFixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "DMA_Context.h"
#include "DMA_DocProp.h"
#include "Memory.h"

namespace {

constexpr size_t kItem374Offset = 930;  // the document-property file's name, 128 characters
constexpr size_t kItem439Offset = 1484;

bool anyStarts(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

std::vector<BYTE> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

std::u16string documentFileOf(const std::vector<BYTE>& devmode)
{
    std::u16string name;
    for (size_t at = kItem374Offset; at + 1 < devmode.size() && at < kItem374Offset + 258; at += 2) {
        const char16_t c = static_cast<char16_t>(devmode[at] | (devmode[at + 1] << 8));
        if (c == 0)
            break;
        name += c;
    }
    return name;
}

struct Route {
    const char* name;
    ZpSheet sheet;
    bool ok;
    const char* blocksAt;    // the start of a line naming where the N_Dev blocks went; null: none
    const char* userAt;      // the same for the per-user setting information
    bool keepsDevmode;       // the printer folder keeps the DEVMODE given back as the printer's
};

std::vector<BYTE> printerDevmode(const std::u16string& name)
{
    for (const PltPrinter& p : PLT_Printers())
        if (p.name == name)
            return p.devmode;
    return {};
}

} // namespace

TEST_F(HostTest, EachRouteSavesWhereItsOpenerExpectsAndCancelWritesNothing)
{
    const Route routes[] = {
        {"preferences, OK", ZpSheet::Preferences, true, "registry [HKEY_CURRENT_USER", "registry [HKEY_CURRENT_USER",
         true},
        {"preferences, Cancel", ZpSheet::Preferences, false, nullptr, nullptr, false},
        {"defaults, OK", ZpSheet::Defaults, true, nullptr, "printer data [Zeph Class 4] usersettinginfo", true},
        {"defaults, Cancel", ZpSheet::Defaults, false, nullptr, nullptr, false},
        {"application, OK", ZpSheet::Document, true, nullptr, "registry [HKEY_CURRENT_USER", false},
        {"application, Cancel", ZpSheet::Document, false, nullptr, nullptr, false},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        before = PLT_SnapshotSettings();
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(std::u16string(u"Zeph Class 4").data(), &printer, nullptr));
        PLT_EditPrinter(printer, [](PltPrinter& p) {
            p.devmode.clear();
            return DWORD{0};
        });
        ClosePrinter(printer);
        const std::string out = dir.path(std::string("out-") + std::to_string(&r - routes) + ".dm");
        open(r.sheet, u"Zeph Class 4", "-", out);
        ASSERT_EQ(session.boxes().size(), 0u) << "a new printer opens without warnings";
        if (r.ok)
            session.ok();
        else
            session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
        EXPECT_EQ(result.sheetResult, r.ok ? 1u : 0u);
        const std::vector<BYTE> kept = printerDevmode(u"Zeph Class 4");
        if (r.keepsDevmode) {
            ASSERT_EQ(kept.size(), 1576u);
            DEVMODEW dm;
            std::memcpy(&dm, kept.data(), sizeof dm);
            EXPECT_EQ(std::u16string(dm.dmDeviceName), u"Zeph Class 4");
        } else {
            EXPECT_TRUE(kept.empty()) << kept.size() << " bytes kept";
        }
        const std::vector<std::string> written = writtenNames();
        if (!r.ok) {
            EXPECT_TRUE(written.empty()) << written.front();
            continue;
        }
        if (r.blocksAt != nullptr) {
            EXPECT_TRUE(anyStarts(written, std::string(r.blocksAt))) << ::testing::PrintToString(written);
        }
        EXPECT_TRUE(anyStarts(written, r.userAt)) << ::testing::PrintToString(written);
        if (r.sheet == ZpSheet::Defaults) {
            // The favourites are the user's own on every route: slot 2 takes applied settings.
            std::vector<std::string> settings;
            for (const std::string& line : written)
                if (line.find("\\Favorite") == std::string::npos)
                    settings.push_back(line);
            EXPECT_FALSE(anyStarts(settings, "registry [")) << "the defaults touch no user's settings";
        }
        if (r.sheet == ZpSheet::Preferences) {
            EXPECT_FALSE(anyStarts(written, "printer data [")) << "the preferences touch no printer data";
        }
    }
}

TEST_F(HostTest, AnApplicationGetsATemporaryDocumentFileThatTheNextRunReadsBack)
{
    const std::string out = dir.path("first.dm");
    open(ZpSheet::Document, u"Zeph Class 4", "-", out);
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();
    ASSERT_EQ(result.answer, 1);
    const std::vector<BYTE> devmode = fileBytes(out);
    ASSERT_EQ(devmode.size(), 1576u) << "the public part and the private part to byte 1576";
    EXPECT_EQ(devmode[kItem439Offset], 1);
    const std::u16string file = documentFileOf(devmode);
    WCHAR temp[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(file.rfind(std::u16string(temp, n) + u"QYF", 0), 0u) << PLT_WideToUtf8(file);

    // The accessor's reader finds the blocks the sheet wrote through the name in the DEVMODE.
    std::vector<BYTE> whole(5552, 0);
    std::memcpy(whole.data(), devmode.data(), devmode.size());
    std::vector<BYTE> printerData(5432, 0);
    DmaContext context{};
    context.devmode = whole.data();
    context.printerData = printerData.data();
    std::vector<BYTE> ndev(8192), tmb(8192), fax(65536);
    DmaDocPropBuffers buffers{ndev.data(), DWORD(ndev.size()), tmb.data(), DWORD(tmb.size()), fax.data(),
                              DWORD(fax.size())};
    ASSERT_EQ(DMA_ReplaceDocProp(&context, &buffers), DMA_SUCCESS);
    EXPECT_EQ(std::memcmp(ndev.data(), u"NDEV001", 14), 0);
    EXPECT_EQ(std::memcmp(tmb.data(), u"TMBINFO", 14), 0);

    // The next run starts from that DEVMODE and keeps the same file.
    const std::string again = dir.path("second.dm");
    std::ofstream(dir.path("in.dm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(devmode.data()), std::streamsize(devmode.size()));
    open(ZpSheet::Document, u"Zeph Class 4", dir.path("in.dm"), again);
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();
    EXPECT_EQ(documentFileOf(fileBytes(again)), file);
}

// A temporary folder whose names do not fit item 374 is passed over for the Windows folder, and
// the empty file its name made there goes with it: nothing is left that no DEVMODE names.
TEST_F(HostTest, ATemporaryFolderTooDeepForTheDocumentFileKeepsNoFileOfIt)
{
    const std::string deep = dir.path("machine/temp/") + std::string(100, 'd') + "/" + std::string(40, 'e');
    std::filesystem::create_directories(deep);
    PLT_SetFolder(PltFolder::Temp, PLT_HostPathToWindows(deep) + u"\\");
    const std::string out = dir.path("out.dm");
    open(ZpSheet::Document, u"Zeph Class 4", "-", out);
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();
    ASSERT_EQ(result.answer, 1);
    const std::u16string file = documentFileOf(fileBytes(out));
    WCHAR windows[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(file.rfind(std::u16string(windows, n) + u"\\QYF", 0), 0u) << PLT_WideToUtf8(file);
    EXPECT_TRUE(std::filesystem::is_empty(deep));
}
