// The production sample printer's paper path as a user meets it on its first page: the bypass
// tray feeds one side only, transparencies (loaded in tray 1 on the Device Settings page) go
// through once and cannot be stapled, the finisher staples the papers its dialog offers (not
// Executive), and a booklet is printed on both sides. Choosing a source
// that conflicts asks the user first, naming the settings in the way and what will change; on OK
// they change and the two-sided (and staple) lists are greyed keeping their new value, on Cancel
// nothing changes. Each case is a printer of its own, its sheet closed by Cancel.
#include "HostFixture.h"

#include "ZP_Tour.h"

namespace {

struct PaperPathList {
    const char* id;
    const char* value;
    bool greyed;
};

struct PaperPathCase {
    const char* what;
    bool transparencies;  // tray 1 loaded with transparencies (printer-wide, as page 6 sets it)
    bool booklet;         // the printer's settings a two-sided booklet (as the layout dialog sets it)
    std::string steps;    // the user's steps on the printing defaults' first page
    const char* box;      // the question the user answers, or none
    std::vector<PaperPathList> after;
};

constexpr char kBypassTrayBox[] = "Setting \"Paper tray\" to \"Bypass tray (90 x 140 to 330 x 487)\" conflicts with "
                                   "these settings:\nTwo-sided: Long edge\n\nThese settings will change:\n"
                                   "Two-sided: Off\n\nDo you want to continue?";
constexpr char kTransparencyBox[] = "Setting \"Paper tray\" to \"Tray 1 (148 x 210 to 297 x 420)\" conflicts with "
                                         "these settings:\nTray 1 media: Transparency\nTwo-sided: Long edge\n"
                                         "Staple: Top left\n\nThese settings will change:\nTwo-sided: Off\nStaple: Off\n\n"
                                         "Do you want to continue?";
constexpr char kExecutiveBox[] = "Setting \"Paper size\" to \"Executive\" conflicts with these settings:\n"
                                 "Staple: Top left\n\nThese settings will change:\nStaple: Off\n\nDo you want to continue?";
// Two-sided long edge and staple top left, then the Paper and Output dialog's paper tray.
const std::string kTwoSidedStapledSteps = "select 1012 1\nselect 1018 1\nclick 3855\n";

const PaperPathCase kPaperPathCases[] = {
    {"the bypass tray turns two-sided off and greys it", false, false,
     "select 1012 1\nclick 3855\nselect 1016 4\nok\nanswer 1092\n", kBypassTrayBox,
     {{"1012", "Off", true}, {"1018", "Off", false}}},
    {"Cancel keeps two-sided and the source", false, false, "select 1012 1\nclick 3855\nselect 1016 4\ncancel\nanswer 1092\n",
     kBypassTrayBox, {{"1012", "Long edge", false}}},
    {"transparencies in tray 1 turn two-sided and the staple off and grey them", true, false,
     kTwoSidedStapledSteps + "select 1016 1\nok\nanswer 1092\n", kTransparencyBox,
     {{"1012", "Off", true}, {"1018", "Off", true}}},
    {"plain paper in tray 1 takes both", false, false, kTwoSidedStapledSteps + "select 1016 1\nanswer 1092\n",
     nullptr, {{"1012", "Long edge", false}, {"1018", "Top left", false}}},
    {"transparencies in tray 1 leave tray 2 alone", true, false,
     kTwoSidedStapledSteps + "select 1016 2\nanswer 1092\n", nullptr,
     {{"1012", "Long edge", false}, {"1018", "Top left", false}}},
    {"Executive paper takes the staple off and greys it", false, false,
     kTwoSidedStapledSteps + "select 1006 4\nok\nanswer 1092\n", kExecutiveBox,
     {{"1012", "Long edge", false}, {"1018", "Off", true}}},
    {"Cancel keeps the staple and the paper", false, false, kTwoSidedStapledSteps + "select 1006 4\ncancel\nanswer 1092\n",
     kExecutiveBox, {{"1018", "Top left", false}}},
    {"Legal paper is stapled", false, false, kTwoSidedStapledSteps + "select 1006 3\nanswer 1092\n", nullptr,
     {{"1018", "Top left", false}}},
    {"a booklet greys two-sided, keeping both sides", false, true, "", nullptr,
     {{"1012", "Long edge", true}, {"1018", "Off", false}}},
};

// The printer's DEVMODE as the defaults sheet keeps it, laid out as a booklet on both sides.
void keepBooklet(const std::u16string& printer, ZpTourResult& shown, UiSession& session, const std::string& out)
{
    std::vector<ZpStep> steps;
    std::string error;
    ASSERT_TRUE(ZP_ReadTour("open defaults \"" + PLT_WideToUtf8(printer) + "\"\nok\n", &steps, &error)) << error;
    session.start([&] { shown = ZP_PlayTour(steps, out); });
    ASSERT_TRUE(session.finished());
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(std::u16string(printer).data(), &handle, nullptr));
    const DWORD edited = PLT_EditPrinter(handle, [](PltPrinter& p) {
        std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
        std::copy(p.devmode.begin(), p.devmode.end(), devmode.begin());
        if (p.devmode.empty() || ddm_SetItemNumber(321, devmode.data(), nullptr, 2) != 0 ||
            ddm_SetItemNumber(16, devmode.data(), nullptr, 2) != 0)
            return DWORD{1};
        std::copy(devmode.begin(), devmode.begin() + static_cast<long>(p.devmode.size()), p.devmode.begin());
        return DWORD{0};
    });
    ClosePrinter(handle);
    ASSERT_EQ(edited, 0u) << "the defaults sheet kept a DEVMODE to lay out as a booklet";
}

} // namespace

TEST_F(HostTest, TheProductionPrintersPaperPathGreysAndAsksAsItsModelSays)
{
    int n = 0;
    for (const PaperPathCase& c : kPaperPathCases) {
        SCOPED_TRACE(c.what);
        const std::u16string printer = u"Zeph Class 3 " + PLT_Utf8ToWide(std::to_string(++n));
        addSamplePrinter(printer, "class3");
        if (c.transparencies)
            editStoredBlock(
                [](BYTE* block) {
                    BYTE devmode[DDM_DEVMODE_SIZE] = {};
                    ASSERT_EQ(ddm_SetItemNumber(6175, devmode, block, 2), 0);
                },
                printer);
        ZpTourResult r;
        if (c.booklet)
            keepBooklet(printer, r, session, dir.path("booklet-" + std::to_string(n)));
        std::vector<ZpStep> steps;
        std::string error;
        ASSERT_TRUE(ZP_ReadTour("open defaults \"" + PLT_WideToUtf8(printer) + "\"\n" + c.steps + "stop after\ncancel\n",
                                &steps, &error))
            << error;
        const size_t before = PLT_MessageBoxLog().size();
        session.start([&] { r = ZP_PlayTour(steps, dir.path("case-" + std::to_string(n))); });
        ASSERT_TRUE(session.finished());
        EXPECT_TRUE(r.ok) << r.error;
        if (!r.ok)
            continue;
        std::vector<std::string> boxes;
        const std::vector<PltBoxRecord> log = PLT_MessageBoxLog();
        for (size_t i = before; i < log.size(); ++i)
            boxes.push_back(PLT_WideToUtf8(log[i].text));
        EXPECT_EQ(boxes, c.box != nullptr ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        ASSERT_EQ(r.stops.size(), 1u);
        const std::string tree = fileText(r.stops[0].substr(0, r.stops[0].size() - 4) + ".txt");
        const std::vector<ShownList> lists = shownLists(tree);
        for (const PaperPathList& want : c.after) {
            const auto list = std::find_if(lists.begin(), lists.end(), [&](const ShownList& l) { return l.id == want.id; });
            ASSERT_NE(list, lists.end()) << "#" << want.id << " shown\n" << tree;
            EXPECT_EQ(list->value, want.value) << "#" << want.id;
            EXPECT_EQ(list->greyed, want.greyed) << "#" << want.id << " greyed";
        }
    }
}

// Page 6 shows each tray's paper, orientation and media in the items of its source code: picking
// a tray in the list labels the three lists with that tray's name, for every sample printer, its
// optional tray fitted first (the second of the installable options).
TEST_F(HostTest, EachSampleTrayOnTheDeviceSettingsPageShowsItsOwnItems)
{
    const char* kFitSecondOption = "select 1046 1\nselect 3742 1\n";
    const struct {
        const char* model;
        std::vector<const char*> trays;
        const char* fit;
    } kTrayLists[] = {
        {"class1", {"Tray 1", "Tray 2"}, kFitSecondOption},
        {"class3", {"Tray 1", "Tray 2", "Tray 3", "Large-capacity tray"}, kFitSecondOption},
        {"class4", {"Tray 1", "Tray 2"}, ""},
        {"class4fax", {"Tray 1"}, ""},
        {"colour2", {"Tray 1", "Tray 2"}, kFitSecondOption},
        {"deviceoptions", {"Tray 1", "Tray 2"}, ""},
        {"variant2", {"Tray 1", "Tray 2", "Tray 3"}, ""},
        {"variant3", {"Tray 1", "Tray 2"}, ""},
    };
    for (const auto& c : kTrayLists) {
        SCOPED_TRACE(c.model);
        const std::u16string printer = u"Trays " + PLT_Utf8ToWide(c.model);
        addSamplePrinter(printer, c.model);
        std::string script = "open properties \"" + PLT_WideToUtf8(printer) + "\"\ntabpage 1\n" + c.fit;
        for (size_t i = 0; i < c.trays.size(); ++i)
            script += "select 1739 " + std::to_string(i) + "\nstop tray-" + std::to_string(i) + "\n";
        std::vector<ZpStep> steps;
        std::string error;
        ASSERT_TRUE(ZP_ReadTour(script + "cancel\n", &steps, &error)) << error;
        ZpTourResult r;
        session.start([&] { r = ZP_PlayTour(steps, dir.path(c.model)); });
        ASSERT_TRUE(session.finished());
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.stops.size(), c.trays.size());
        for (size_t i = 0; i < c.trays.size(); ++i) {
            std::string tree = fileText(r.stops[i].substr(0, r.stops[i].size() - 4) + ".txt");
            tree.erase(std::remove(tree.begin(), tree.end(), '&'), tree.end());
            for (const char* label : {"paper", "orientation", "media"})
                EXPECT_NE(tree.find(std::string("\"") + c.trays[i] + " " + label), std::string::npos)
                    << c.trays[i] << " " << label << "\n"
                    << tree;
        }
    }
}
