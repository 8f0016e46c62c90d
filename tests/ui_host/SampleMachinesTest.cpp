// What a sample printer's sheets offer follows the machine it describes: the options a user fits
// on the Device Settings page (or the device query finds) and whether it prints in colour decide
// the entries of the first page's lists and of the paper and output dialogs, which of them are
// greyed, the trays the Device Settings page lists, which image page the printer has, and the
// parts its picture shows. A user fits the options through the device sheet and keeps them with
// OK, then opens the printing preferences; the picture's parts are read from the lists of bitmaps
// its controls paint (each bitmap told by its pixels among the parts the models draw with).
#include "HostFixture.h"

#include "Memory.h"
#include "bmp_Bitmap.h"
#include "pic_BitmapFile.h"
#include "pic_ModelPicture.h"
#include "pic_OptionPictures.h"

namespace {

// An installable option of the Device Settings page's list (its row) set to a value (the text
// its combo box lists).
struct Fit {
    int row;
    const char16_t* value;
};

// A list a user can open and its entries, or a greyed one and the one value it shows.
struct ListWant {
    int id;
    std::vector<std::u16string> entries;
    bool enabled;
};

struct MachineCase {
    const char* what;
    const char* model;
    std::vector<Fit> fit;
    bool query;  // the device queried on the Device Settings page
    std::vector<ListWant> main;         // the first page's lists
    std::vector<int> liveButtons;       // shown and enabled on the first page
    std::vector<int> greyedButtons;     // shown and greyed there
    std::vector<ListWant> paperOutput;  // the paper and output dialog's (1016) and its output dialog's (3462)
    std::vector<std::u16string> trays;  // the Device Settings page's tray list
    int imageTab;                       // the image page's tab
    bool colourImage;                   // the colour mode, balance and profiles; else the gray adjustments
    std::vector<std::string> parts;     // the printer picture's parts, in the order drawn
};

const std::vector<std::u16string> kStaples = {u"Off", u"Top left", u"Top right", u"Two on the left", u"Two at the top"};
const ListWant kBlackAndWhite{1615, {u"Black and white"}, false};
const ListWant kNoStaple{1018, {u"Off"}, false};
const ListWant kNoPunch{1019, {u"Off"}, false};
const ListWant kStaple{1018, kStaples, true};
constexpr int kFinishing = 1003, kDeviceStatus = 3831;

const MachineCase kMachines[] = {
    {"class 1 as installed: black and white, no finisher, one tray",
     "class1", {}, false,
     {kBlackAndWhite, kNoStaple, kNoPunch, {1012, {u"Off", u"Long edge", u"Short edge"}, true}},
     {}, {kFinishing},
     {{1016, {u"Auto"}, true}, {3462, {u"Main tray", u"Face-up tray"}, true}},
     {u"Tray 1"}, 2, false, {"body", "tray1", "bypass"}},
    {"class 1 with the 500-sheet tray and without the two-sided unit",
     "class1", {{1, u"Installed"}, {2, u"Not installed"}}, false,
     {kBlackAndWhite, {1012, {u"Off"}, false}},
     {}, {kFinishing}, {},
     {u"Tray 1", u"Tray 2"}, 2, false, {"body", "tray1", "bypass", "tray2"}},
    {"class 3 as installed: finisher with the 2-and-3-hole punch unit, no large-capacity tray",
     "class3", {}, false,
     {kBlackAndWhite, kStaple, {1019, {u"Off", u"2 holes", u"3 holes"}, true}},
     {kFinishing}, {},
     {{1016, {u"Auto", u"Tray 1", u"Tray 2", u"Tray 3", u"Bypass tray"}, true},
      {3462, {u"Main tray", u"Finisher tray"}, true}},
     {u"Tray 1", u"Tray 2", u"Tray 3"}, 1, false, {"body", "finisher", "tray1", "tray2", "tray3", "bypass"}},
    {"class 3 with the large-capacity tray and the cover inserter, its finisher taken off",
     "class3", {{1, u"Installed"}, {2, u"Not installed"}, {4, u"Installed"}}, false,
     {kBlackAndWhite, {1018, {u"Off"}, false}, {1019, {u"Off"}, false}},
     {}, {kFinishing},
     {{1016, {u"Auto", u"Tray 1", u"Tray 2", u"Tray 3", u"Large-capacity tray", u"Bypass tray"}, true},
      {3462, {u"Main tray"}, true}},
     {u"Tray 1", u"Tray 2", u"Tray 3", u"Large-capacity tray"}, 1, false,
     {"body", "lct", "inserter", "tray1", "tray2", "tray3", "bypass"}},
    {"class 3 with a punch unit of 4 holes",
     "class3", {{5, u"4 holes"}}, false,
     {kStaple, {1019, {u"Off", u"4 holes"}, true}},
     {kFinishing}, {}, {}, {u"Tray 1", u"Tray 2", u"Tray 3"}, 1, false,
     {"body", "finisher", "tray1", "tray2", "tray3", "bypass"}},
    {"class 3 without a punch unit",
     "class3", {{5, u"None"}}, false,
     {kStaple, {1019, {u"Off"}, false}},
     {kFinishing}, {}, {}, {u"Tray 1", u"Tray 2", u"Tray 3"}, 1, false,
     {"body", "finisher", "tray1", "tray2", "tray3", "bypass"}},
    {"class 4: a stapler finisher that does not punch, the paper feed unit fitted as shipped",
     "class4", {}, false,
     {kBlackAndWhite, kStaple, {1019, {u"Off"}, false}},
     {kFinishing}, {}, {}, {u"Tray 1", u"Tray 2"}, 1, false,
     {"body", "tray1", "bypass", "finisher", "tray2"}},
    {"class 4 without its paper feed unit",
     "class4", {{1, u"Not installed"}}, false,
     {kStaple}, {kFinishing}, {}, {}, {u"Tray 1"}, 1, false, {"body", "tray1", "bypass", "finisher"}},
    {"class 4 fax as installed: one tray, no finisher, no second output tray",
     "class4fax", {}, false,
     {kBlackAndWhite, kNoStaple, kNoPunch},
     {}, {kFinishing}, {{3462, {u"Main tray"}, true}},
     {u"Tray 1"}, 1, false, {"body", "tray1", "bypass"}},
    {"class 4 fax with its second output tray",
     "class4fax", {{2, u"Installed"}}, false,
     {}, {}, {}, {{3462, {u"Main tray", u"Face-up tray"}, true}},
     {u"Tray 1"}, 1, false, {"body", "tray1", "bypass", "exit"}},
    {"the multifunction printer with its stapler finisher: no fold",
     "variant2", {{1, u"Stapler finisher"}}, false,
     {kBlackAndWhite, kStaple, {1019, {u"Off", u"2 holes", u"3 holes", u"4 holes"}, true}},
     {kFinishing}, {}, {{3462, {u"Main tray", u"Finisher tray"}, true}},
     {u"Tray 1", u"Tray 2", u"Tray 3"}, 2, false, {"body", "tray1", "tray2", "tray3", "bypass", "finisher"}},
    {"the multifunction printer without a finisher",
     "variant2", {{1, u"None"}}, false,
     {kBlackAndWhite, {1018, {u"Off"}, false}, {1019, {u"Off"}, false}},
     {}, {kFinishing}, {{3462, {u"Main tray"}, true}},
     {u"Tray 1", u"Tray 2", u"Tray 3"}, 2, false, {"body", "tray1", "tray2", "tray3", "bypass"}},
    {"the multifunction printer as installed: the booklet finisher",
     "variant2", {}, false,
     {kBlackAndWhite}, {}, {}, {}, {u"Tray 1", u"Tray 2", u"Tray 3"}, 2, false,
     {"body", "tray1", "tray2", "tray3", "bypass", "booklet"}},
    {"variant 3 as installed: no mailbox",
     "variant3", {}, false,
     {kBlackAndWhite, {3462, {u"Main tray"}, true}},
     {}, {}, {}, {u"Tray 1", u"Tray 2"}, 2, false, {"body", "tray1", "tray2", "bypass", "finisher"}},
    {"variant 3 with its mailbox",
     "variant3", {{2, u"Installed"}}, false,
     {{3462, {u"Main tray", u"Bin 1", u"Bin 2", u"Bin 3", u"Bin 4"}, true}},
     {}, {}, {}, {u"Tray 1", u"Tray 2"}, 2, false, {"body", "bins", "tray1", "tray2", "bypass", "finisher"}},
    {"the colour printer: colour, no finisher",
     "colour2", {}, false,
     {{1615, {u"Black and white", u"Color"}, true}, kNoStaple, kNoPunch},
     {}, {kFinishing}, {}, {u"Tray 1"}, 2, true, {"body", "tray1", "bypass"}},
    {"the colour printer with its 500-sheet tray",
     "colour2", {{1, u"Installed"}}, false,
     {}, {}, {}, {}, {u"Tray 1", u"Tray 2"}, 2, true, {"body", "tray1", "bypass", "tray2"}},
    {"the printer that keeps accounts, without its two-sided unit",
     "deviceoptions", {{1, u"Not installed"}}, false,
     {kBlackAndWhite, kNoStaple, kNoPunch, {1012, {u"Off"}, false}},
     {}, {kFinishing}, {}, {u"Tray 1", u"Tray 2"}, 2, false, {"body", "tray1", "tray2", "bypass"}},
    {"the device-query printer before a query: no finisher",
     "devicequery", {}, false,
     {kBlackAndWhite, kNoStaple, {1019, {u"Off"}, false}},
     {}, {kFinishing}, {{3462, {u"Main tray"}, true}},
     {u"Tray 1", u"Tray 2"}, 2, false, {"body", "tray1", "tray2"}},
    {"the device-query printer after a query: the stapler its device has, and its status",
     "devicequery", {}, true,
     {kBlackAndWhite, kStaple, {1019, {u"Off"}, false}},
     {kFinishing, kDeviceStatus}, {}, {{3462, {u"Main tray", u"Finisher tray"}, true}},
     {u"Tray 1", u"Tray 2"}, 2, false, {"body", "tray1", "tray2", "finisher"}},
};

// The parts the sample models draw their printer with (ui/res/art.tab), by their bitmaps, the body
// first.
const std::pair<int, const char*> kParts[] = {
    {5800, "body"},   {5801, "tray1"},    {5807, "tray2"},    {5808, "tray3"},   {5809, "tray4"},
    {5810, "bypass"}, {5802, "lct"},      {5812, "exit"},     {5803, "finisher"}, {5811, "booklet"},
    {5804, "inserter"}, {5805, "bins"},   {5806, "badge"},
};

// A bitmap's pixels as the display keeps them, with its size in front.
std::vector<BYTE> pixelsOf(HBITMAP bitmap)
{
    BITMAP b{};
    if (GetObjectW(bitmap, sizeof b, &b) == 0)
        return {};
    std::vector<BYTE> out(static_cast<size_t>(b.bmWidthBytes) * b.bmHeight + 8);
    std::memcpy(out.data(), &b.bmWidth, 4);
    std::memcpy(out.data() + 4, &b.bmHeight, 4);
    GetBitmapBits(bitmap, static_cast<LONG>(out.size() - 8), out.data() + 8);
    return out;
}

// Whether a bitmap shows the part: of the same size, with every pixel the part draws (all but the
// key colour's) the same.
bool showsPart(const std::vector<BYTE>& bitmap, const std::vector<BYTE>& part)
{
    if (bitmap.size() != part.size() || std::memcmp(bitmap.data(), part.data(), 8) != 0)
        return false;
    for (size_t i = 8; i + 3 < part.size(); i += 4) {
        const bool key = part[i] == 0xFF && part[i + 1] == 0 && part[i + 2] == 0xFF;
        if (!key && std::memcmp(&bitmap[i], &part[i], 3) != 0)
            return false;
    }
    return true;
}

// The parts a picture control of the page paints (its builder's list of bitmaps), each named by
// the part whose bitmap it is, "body" for any that shows the printer's body; "?" for one that is
// none of them, or the builder's code.
std::vector<std::string> partsDrawn(HWND page, LONG control)
{
    static std::vector<std::pair<std::vector<BYTE>, std::string>> known;
    if (known.empty())
        for (const auto& [id, name] : kParts) {
            const std::u16string path = PLT_HostPathToWindows(std::string(ZEPH_DRIVER_DIR "/../art/bitmap_") +
                                                              std::to_string(id) + ".bmp");
            HGLOBAL dib = pic_ReadBitmapFile(path.c_str(), nullptr);
            HPALETTE palette = nullptr;
            HBITMAP bitmap = nullptr;
            if (dib != nullptr &&
                bmp_CreateFromPackedDib(nullptr, page, static_cast<const BYTE*>(GlobalLock(dib)),
                                        static_cast<DWORD>(GlobalSize(dib)), &palette, &bitmap) == 0)
                known.emplace_back(pixelsOf(bitmap), name);
            GlobalFree(dib);
            DeleteObject(bitmap);
        }
    BitmapItem* list = nullptr;
    HPALETTE palette = nullptr;
    const int code = control == 3852 ? pic_ModelPicture(nullptr, page, control, &list, &palette)
                                     : pic_OptionPictures(nullptr, page, control, &list, &palette);
    if (code != 0)
        return {"code " + std::to_string(code)};
    std::vector<std::string> out;
    for (BitmapItem* item = list; item != nullptr && item->bitmap != nullptr; ++item) {
        const std::vector<BYTE> pixels = pixelsOf(item->bitmap);
        const auto part = std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.first == pixels; });
        out.push_back(showsPart(pixels, known.front().first) ? "body" : part != known.end() ? part->second : "?");
    }
    bmp_FreeObjectTable(list);
    DeleteObject(palette);
    return out;
}

class SampleMachinesTest : public HostTest {
protected:
    // A printer of the model; the device-query one on the network port its device answers on.
    std::u16string addPrinter(const MachineCase& c, int n)
    {
        const std::u16string name = PLT_Utf8ToWide(std::string("Machine ") + std::to_string(n) + " " + c.model);
        if (std::string(c.model) == "devicequery")
            addDeviceQueryPrinter(name);
        else
            addSamplePrinter(name, c.model);
        return name;
    }

    void expectLists(const std::vector<ListWant>& lists)
    {
        for (const ListWant& want : lists) {
            SCOPED_TRACE(want.id);
            HWND list = session.control(want.id);
            ASSERT_NE(list, nullptr) << session.tree();
            EXPECT_TRUE(session.visible(list));
            EXPECT_EQ(session.enabled(list), want.enabled);
            if (want.enabled)
                EXPECT_EQ(session.items(want.id), want.entries);
            else
                EXPECT_EQ(std::vector<std::u16string>{session.text(list)}, want.entries);
        }
    }

    std::vector<std::string> parts(int control)
    {
        HWND picture = session.control(control);
        if (picture == nullptr)
            return {"no control"};
        return session.ui([&] { return partsDrawn(GetParent(picture), control); });
    }
};

} // namespace

TEST_F(SampleMachinesTest, EachSamplePrintersSheetsOfferWhatItsMachineHas)
{
    int n = 0;
    for (const MachineCase& c : kMachines) {
        SCOPED_TRACE(c.what);
        const std::u16string printer = addPrinter(c, ++n);
        // The Device Settings page: the options fitted, the trays it then lists; kept by OK.
        open(ZpSheet::Properties, printer);
        session.tabPage(1);
        for (const Fit& f : c.fit) {
            session.select(1046, f.row);
            session.select(3742, f.value);
        }
        if (c.query)
            session.click(session.control(1749));
        EXPECT_EQ(session.items(1739), c.trays);
        session.ok();
        ASSERT_TRUE(session.finished()) << session.tree();

        open(ZpSheet::Preferences, printer);
        expectLists(c.main);
        for (int id : c.liveButtons) {
            HWND button = session.control(id);
            EXPECT_TRUE(button != nullptr && session.visible(button) && session.enabled(button)) << id;
        }
        for (int id : c.greyedButtons) {
            HWND button = session.control(id);
            EXPECT_TRUE(button != nullptr && session.visible(button) && !session.enabled(button)) << id;
        }
        if (!c.paperOutput.empty()) {
            session.click(session.control(3855));
            std::vector<ListWant> output;
            for (const ListWant& want : c.paperOutput)
                if (want.id == 3462)
                    output.push_back(want);
                else
                    expectLists({want});
            // Both dialogs' Cancel is their own (1091).
            if (!output.empty()) {
                session.click(session.control(2832));
                // A printer whose output dialog belongs to the bypass tray offers to choose it first.
                if (session.dialogId() == 0)
                    session.answer(IDNO);
                expectLists(output);
                session.answer(1091);
            }
            session.answer(1091);
        }
        session.tabPage(c.imageTab);
        for (int id : {1079, 1087, 1091, 1088}) {
            HWND colour = session.control(id);
            EXPECT_EQ(colour != nullptr && session.visible(colour), c.colourImage) << id;
        }
        // The gray adjustments of a black-and-white printer, without a gray print of colour pages.
        HWND brightness = session.control(1094), grayPrint = session.control(1081);
        EXPECT_EQ(brightness != nullptr && session.visible(brightness), !c.colourImage);
        EXPECT_FALSE(grayPrint != nullptr && session.visible(grayPrint));
        session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
    }
}

// The printer is drawn once, as its machine is: the first page's settings picture and the
// Device Settings page show the body with the parts the machine has (its trays, bypass tray,
// finisher and the options fitted), and the model's own picture beside the settings is its
// maker's mark, not the printer again.
TEST_F(SampleMachinesTest, ThePrinterIsDrawnOnceWithThePartsItsMachineHas)
{
    int n = 0;
    for (const MachineCase& c : kMachines) {
        SCOPED_TRACE(c.what);
        const std::u16string printer = addPrinter(c, ++n);
        open(ZpSheet::Properties, printer);
        session.tabPage(1);
        for (const Fit& f : c.fit) {
            session.select(1046, f.row);
            session.select(3742, f.value);
        }
        if (c.query)
            session.click(session.control(1749));
        EXPECT_EQ(parts(1310), c.parts) << "the Device Settings page";
        session.ok();
        ASSERT_TRUE(session.finished()) << session.tree();

        open(ZpSheet::Preferences, printer);
        EXPECT_EQ(parts(1187), c.parts) << "the first page's settings picture";
        EXPECT_EQ(parts(3852), std::vector<std::string>{"badge"}) << "the model's own picture";
        session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
    }
}
