// The option pictures as a user sees them: zephprops plays a user choosing options on the
// preferences sheet of a sample printer, and at every stop each picture control shows, somewhere
// on the screen, the very bitmap of the resource file that belongs to the value now chosen
// (ImageMagick reads both the screen and the bitmap files), and no longer the one of the value
// before.
#include "HostFixture.h"

#include "support/MagickReferee.h"

namespace {

struct Picture {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
};

Picture readPicture(const ScratchDir& dir, const std::string& file)
{
    Picture p;
    p.rgb = MagickReadRgb(dir, file, &p.width, &p.height);
    return p;
}

Picture artBitmap(const ScratchDir& dir, int id)
{
    return readPicture(dir, std::string(ZEPH_DRIVER_DIR "/../art/bitmap_") + std::to_string(id) + ".bmp");
}

// Whether the bitmap lies on the screen somewhere in its top-left width x height (by default
// the whole screen: the sheet opens centred), the key colour's pixels let through whatever is
// under them.
bool shows(const Picture& screen, const Picture& bitmap, int width = 1024, int height = 768)
{
    const auto at = [](const Picture& p, int x, int y) {
        const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        return static_cast<uint32_t>(c[0]) << 16 | c[1] << 8 | c[2];
    };
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (at(bitmap, x, y) != 0xFF00FF)
                drawn.emplace_back(x, y);
    if (drawn.empty())
        return false;
    const int right = std::min(screen.width, width) - bitmap.width, bottom = std::min(screen.height, height) - bitmap.height;
    for (int oy = 0; oy <= bottom; ++oy)
        for (int ox = 0; ox <= right; ++ox) {
            size_t i = 0;
            while (i < drawn.size() &&
                   at(screen, ox + drawn[i].first, oy + drawn[i].second) == at(bitmap, drawn[i].first, drawn[i].second))
                ++i;
            if (i == drawn.size())
                return true;
        }
    return false;
}

struct Stop {
    const char* picture;
    std::vector<int> shown;     // the bitmaps of the values chosen
    std::vector<int> notShown;  // those of the values before
};

// At each stop of the tour (its picture under ui/), the bitmaps shown are on the screen and the
// others not.
template <size_t N>
void expectStops(const ScratchDir& dir, const Stop (&stops)[N])
{
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.picture);
        const Picture screen = readPicture(dir, dir.path("ui/") + s.picture + ".png");
        ASSERT_FALSE(screen.rgb.empty());
        for (int id : s.shown) {
            const Picture b = artBitmap(dir, id);
            ASSERT_FALSE(b.rgb.empty()) << id;
            EXPECT_TRUE(shows(screen, b)) << "bitmap " << id << " is not on the screen";
        }
        for (int id : s.notShown)
            EXPECT_FALSE(shows(screen, artBitmap(dir, id))) << "bitmap " << id << " is still on the screen";
    }
}

// Plays the tour on a machine with a class 3 printer, "Zeph Class 3", its pictures under ui/.
Ran playClassThreeTour(const ScratchDir& dir, const std::string& tour)
{
    const std::string machine = dir.path("machine");
    const Ran made = runCommand(std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) +
                                " --new \"Zeph Class 3\" " + shellQuoted(driverFile("libzephui.so")) + " --model " +
                                shellQuoted(driverFile("class3.ddd")));
    if (made.status != 0)
        return made;
    std::ofstream(dir.path("tour.txt")) << tour;
    return runCommand(std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --tour " +
                      shellQuoted(dir.path("tour.txt")) + " --out " + shellQuoted(dir.path("ui")));
}

}  // namespace

TEST(OptionPicturesHostTest, EachPictureFollowsTheOptionTheUserChooses)
{
    ScratchDir dir;
    // Two-sided on the long edge, two staples on the left, three punch holes; then on the layout
    // page 4 pages a sheet, then in the order left, then down, then 2 pages a sheet.
    const Ran r = playClassThreeTour(dir, "open preferences \"Zeph Class 3\"\n"
                                          "stop main\n"
                                          "select 1012 1\n"
                                          "select 1018 3\n"
                                          "select 1019 2\n"
                                          "stop main-chosen\n"
                                          "tabpage 2\n"
                                          "stop layout\n"
                                          "select 1351 2\n"
                                          "stop four-up\n"
                                          "select 1107 2\n"
                                          "stop four-up-left\n"
                                          "select 1351 1\n"
                                          "stop two-up-left\n"
                                          "click 1352\n"
                                          "stop layout-dialog\n"
                                          "answer 1091\n"
                                          "cancel\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const Stop stops[] = {
        // Duplex off (portrait), no staple, no punch.
        {"01-main", {5358, 5363, 5383}, {5359, 5378, 5386}},
        // Long edge (portrait), two staples on the left (8), three holes (2).
        {"02-main-chosen", {5359, 5378, 5386}, {5358, 5363, 5383}},
        // One page a sheet, portrait.
        {"03-layout", {5410}, {}},
        // Four pages, right then down (row 5), then left then down (row 9); the sample model has
        // no borders item, so the preview takes its preset, none.
        {"04-four-up", {5430}, {5410}},
        {"05-four-up-left", {5446}, {5430}},
        // Two pages take no order from the left: no picture, and not the four pages' either.
        {"06-two-up-left", {}, {5446, 5430, 5410}},
    };
    expectStops(dir, stops);
    // The layout dialog's information marker is the information icon, not a typed "(i)": the
    // left half of icon 385's disc with its "i" is on the screen.
    const std::string tree = fileText(dir.path("ui/07-layout-dialog.txt"));
    EXPECT_NE(tree.find("Static #3838 \"\" "), std::string::npos) << tree;
    const std::string middle = dir.path("info.bmp");
    ASSERT_EQ(std::system((MagickConvertTool() + " " ZEPH_DRIVER_DIR "/../art/icon_385.ico -background magenta -flatten "
                                                 "-crop 6x8+11+12 +repage -type TrueColor " + middle)
                              .c_str()),
              0);
    EXPECT_TRUE(shows(readPicture(dir, dir.path("ui/07-layout-dialog.png")), readPicture(dir, middle), 1024, 768));
}

// The printer's picture shows its installed options: on the Device Settings page the user fits
// the large-capacity tray and takes the finisher off, and each part appears and goes with its
// option, over the body; page 1's settings picture then shows the printer as it now is, beside
// the model's own picture.
TEST(OptionPicturesHostTest, ThePrinterPictureShowsTheOptionsTheUserInstalls)
{
    ScratchDir dir;
    // The options list: memory, the large-capacity tray, the finisher, ...; the finisher is
    // fitted and the tray not, as the model's defaults say.
    const Ran r = playClassThreeTour(dir, "open properties \"Zeph Class 3\"\n"
                                          "tabpage 1\n"
                                          "stop device\n"
                                          "select 1046 1\n"
                                          "select 3742 1\n"
                                          "stop tray-fitted\n"
                                          "select 1046 2\n"
                                          "select 3742 0\n"
                                          "stop finisher-off\n"
                                          "ok\n"
                                          "open preferences \"Zeph Class 3\"\n"
                                          "stop main\n"
                                          "cancel\n");
    ASSERT_EQ(r.status, 0) << r.output;
    constexpr int kBody = 5800, kTray = 5802, kFinisher = 5803, kModel = 5806;
    const Stop stops[] = {
        {"01-device", {kBody, kFinisher}, {kTray}},
        {"02-tray-fitted", {kBody, kFinisher, kTray}, {}},
        {"03-finisher-off", {kBody, kTray}, {kFinisher}},
        {"04-main", {kBody, kTray, kModel}, {kFinisher}},
    };
    expectStops(dir, stops);
}
