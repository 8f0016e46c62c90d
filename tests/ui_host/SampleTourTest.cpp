// Every sample printer's sheets as the tour shows them: the tabs in the page engine's order (the
// placeholder templates name their page and template, the written pages show their own controls),
// and every stop a picture ImageMagick reads.
#include "HostFixture.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "CommonSheetUi.h"
#include "Memory.h"
#include "ZP_Tour.h"

namespace {

struct Sample {
    const char16_t* printer;
    const char* model;
    const char* sheet;
    std::vector<std::pair<int, int>> pages;  // page id and template of each tab, in order
};

// A written page by a control only its template has; null for a placeholder page.
const char* writtenPageControl(int templateId)
{
    static const std::map<int, const char*> own = {
        {566, "#1354 "},  {504, "#3300 "},  {2231, "#1087 "}, {2561, "#1282 "}, {538, "#1361 "},
        {517, "#6010 "},  {6011, "#6010 "}, {501, "#1343 "},  {3580, "#3581 "}, {503, "#1046 "},
    };
    const auto found = own.find(templateId);
    return found != own.end() ? found->second : nullptr;
}

// The line of a window shown in a stop's window tree that holds this text (a control as "#id ").
bool shownIn(const std::string& tree, const std::string& text)
{
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos && line.find(" visible ") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(HostTest, EverySamplePrintersPagesInTheirOrder)
{
    const std::vector<std::pair<int, int>> p1 = {{1, 518}}, tail = {{17, 538}, {13, 504}};
    const auto pages = [&](std::vector<std::pair<int, int>> first, std::vector<std::pair<int, int>> middle,
                           std::vector<std::pair<int, int>> end = {}) {
        first.insert(first.end(), middle.begin(), middle.end());
        first.insert(first.end(), tail.begin(), tail.end());
        first.insert(first.end(), end.begin(), end.end());
        return first;
    };
    const std::vector<Sample> samples = {
        // The black-and-white printers' image page is the gray one (2561), the colour printer's the
        // colour one (2231).
        {u"Zeph Class 1", "class1", "preferences", pages(p1, {{2, 566}, {3, 2561}})},
        {u"Zeph Class 3", "class3", "preferences", pages(p1, {{3, 2561}, {2, 566}})},
        {u"Zeph Class 4", "class4", "preferences", pages(p1, {{3, 2561}, {2, 566}}, {{52, 517}})},
        {u"Zeph Class 4 Fax", "class4fax", "preferences", pages(p1, {{3, 2561}, {2, 566}}, {{52, 6011}})},
        {u"Zeph Multifunction", "variant2", "preferences", pages({{1, 3856}}, {{2, 566}, {3, 2561}})},
        {u"Zeph Variant 3", "variant3", "preferences", pages({{1, 580}}, {{2, 566}, {3, 2561}})},
        {u"Zeph Color Class 2", "colour2", "preferences", pages(p1, {{2, 566}, {3, 2231}})},
        {u"Zeph Class 1", "class1", "properties", {{5, 501}, {6, 503}}},
        {u"Zeph Device Options", "deviceoptions", "properties", {{46, 3580}, {6, 503}}},
    };
    std::string script;
    for (const Sample& s : samples) {
        if (std::u16string(s.printer) != u"Zeph Class 1" || std::string(s.sheet) == "preferences")
            addSamplePrinter(s.printer, s.model);
        script += std::string("open ") + s.sheet + " \"" + PLT_WideToUtf8(s.printer) + "\"\n";
        for (size_t i = 0; i < s.pages.size(); ++i)
            script += (i > 0 ? "tabpage " + std::to_string(i) + "\n" : std::string()) + "stop page\n";
        script += "cancel\n";
    }
    // The multifunction device's kind lives in the printer-wide block; set as another program sets
    // it, whatever the model's default.
    editStoredBlock(
        [](BYTE* block) {
            BYTE devmode[DDM_DEVMODE_SIZE] = {};
            ASSERT_EQ(ddm_SetItemNumber(4359, devmode, block, 3), 0);
        },
        u"Zeph Multifunction");
    std::vector<ZpStep> steps;
    std::string error;
    ASSERT_TRUE(ZP_ReadTour(script, &steps, &error)) << error;
    const std::string out = dir.path("tour");
    ZpTourResult r;
    session.start([&] { r = ZP_PlayTour(steps, out); });
    ASSERT_TRUE(session.finished());
    ASSERT_TRUE(r.ok) << r.error << (r.stops.empty() ? std::string() : fileText(r.stops.back().substr(0, r.stops.back().size() - 4) + ".txt"));

    const std::regex note(R"(page (\d+), template (\d+)\))");
    size_t stop = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(PLT_WideToUtf8(s.printer) + " " + s.sheet);
        for (const auto& [page, templateId] : s.pages) {
            ASSERT_LT(stop, r.stops.size());
            const std::string png = r.stops[stop++];
            EXPECT_EQ(identifyPicture(png), "1024 768") << png;
            const std::string tree = fileText(png.substr(0, png.size() - 4) + ".txt");
            if (page == 1) {
                // Page 1 is written: each variant by a control only its template has.
                const char* own = templateId == 518 ? "#1003 " : templateId == 3856 ? "#3858 " : "#6021 ";
                EXPECT_NE(tree.find("#1699 "), std::string::npos) << png;
                EXPECT_NE(tree.find(own), std::string::npos) << templateId << " " << png;
                continue;
            }
            if (page == 52) {  // the cover-sheet group is template 517's alone
                EXPECT_EQ(tree.find("#6006 ") != std::string::npos, templateId == 517) << templateId << " " << png;
            }
            if (const char* own = writtenPageControl(templateId)) {
                EXPECT_NE(tree.find(own), std::string::npos) << templateId << " " << png;
                continue;
            }
            std::smatch m;
            ASSERT_TRUE(std::regex_search(tree, m, note)) << tree;
            EXPECT_EQ(std::stoi(m[1]), page);
            EXPECT_EQ(std::stoi(m[2]), templateId);
        }
    }
    EXPECT_EQ(stop, r.stops.size());
}

TEST_F(HostTest, TheLayoutPagesSubDialogsAndTheFontSettingsShowTheirOwnControls)
{
    // Page 2's layout dialog and its sheet of further settings, page 13's font settings: each stop
    // by a control only its template has, shown.
    addSamplePrinter(u"Zeph Class 1", "class1");
    const std::vector<std::pair<std::string, std::string>> stops = {
        {"click 1352\n", "#1476 "},   {"answer 1091\nclick 1354\n", "#1006 "}, {"tabpage 1\n", "#1648 "},
        {"tabpage 2\n", "#1361 "},    {"tabpage 3\n", "#3435 "},
        {"cancel\ntabpage 4\nclick 3311\n", "#1390 "},
    };
    std::string script = "open preferences \"Zeph Class 1\"\ntabpage 1\n";
    for (const auto& [steps, own] : stops)
        script += steps + "stop sub\n";
    script += "answer 1091\ncancel\n";
    std::vector<ZpStep> steps;
    std::string error;
    ASSERT_TRUE(ZP_ReadTour(script, &steps, &error)) << error;
    ZpTourResult r;
    session.start([&] { r = ZP_PlayTour(steps, dir.path("tour")); });
    ASSERT_TRUE(session.finished());
    ASSERT_TRUE(r.ok) << r.error << (r.stops.empty() ? std::string() : fileText(r.stops.back().substr(0, r.stops.back().size() - 4) + ".txt"));
    ASSERT_EQ(r.stops.size(), stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        const std::string& png = r.stops[i];
        EXPECT_EQ(identifyPicture(png), "1024 768") << png;
        EXPECT_TRUE(shownIn(fileText(png.substr(0, png.size() - 4) + ".txt"), stops[i].second)) << stops[i].second;
    }
}

// A script that ends with a sheet and its sub-dialog still up: the user's Cancel leaves the
// dialog and then the sheet, so the library ends both by its own path, frees what they held, and
// the sheet reports Cancel.
TEST_F(HostTest, ATourThatEndsWithASheetUpLeavesItByItsCancel)
{
    addSamplePrinter(u"Zeph Class 1", "class1");
    std::vector<ZpStep> steps;
    std::string error;
    ASSERT_TRUE(ZP_ReadTour("open preferences \"Zeph Class 1\"\ntabpage 1\nclick 1352\n", &steps, &error)) << error;
    const long blocks = PLT_LiveGlobalBlocks();
    ZpTourResult r;
    session.start([&] { r = ZP_PlayTour(steps, dir.path("tour"), {false, false}); });
    ASSERT_TRUE(session.finished());
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.sheets.size(), 1u);
    EXPECT_EQ(r.sheets[0].answer, CPSUI_CANCEL);
    EXPECT_EQ(r.sheets[0].sheetResult, static_cast<DWORD>(CPSUI_CANCEL));
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks) << "what the sheet and its dialog held is freed";
}
