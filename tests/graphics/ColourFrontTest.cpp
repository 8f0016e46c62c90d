// The job's colour record: its setup from the settings, the unusable-profile question, the outside
// engine bound and freed once, and the conversions of text, graphics and image colours in their
// step order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "xlt_Services.h"
#include "ColourEngine.h"
#include "DrawingDocument.h"
#include "PdevModel.h"
#include "RecorderFixture.h"
#include "User.h"
#include "clr_Front.h"
#include "ddm_Value.h"
#include "ienc_Colour.h"
#include "pdev_Job.h"

namespace {

// The hook is a plain function that captures nothing, so its answer lives at file scope. SetUp
// does not reset it: a test that expects a box sets it first.
int boxAnswer = IDCANCEL;
int answerBox(HWND, LPCWSTR, LPCWSTR, UINT)
{
    return boxAnswer;
}

// Item 293 (2 or 4) puts the colour items in force.
constexpr WORD kIdColourItemsMode = 293;

// A DEVMODE of the PDEV model with the colour items in force and items written.
struct Settings {
    // The printer is declared before the DEVMODE, so its handle exists when dc is built from it.
    // ok stays false when the DEVMODE or the first item fails, and tests assert it before they
    // write more items.
    explicit Settings(const std::u16string& name, const std::string& model = "pdev")
        : printer(name, model), dc(printer.handle)
    {
        ok = dc.ok && set(kIdColourItemsMode, 2);
    }
    bool set(WORD id, LONG value) { return ddm_SetItemNumber(id, dc.bytes.data(), nullptr, value) == 0; }
    bool setText(WORD id, const std::u16string& text)
    {
        // A text travels as a pointer to it.
        LPCWSTR value = reinterpret_cast<LPCWSTR>(text.c_str());
        // The size counts bytes with the terminator: the 21 characters of the missing profile's
        // path give 2 x 22 = 44. The text stays the caller's and must live through the call.
        return ddm_SetValue(id, dc.bytes.data(), nullptr, 6, static_cast<LONG>(2 * (text.size() + 1)), &value) == 0;
    }
    BYTE* devmode() { return dc.bytes.data(); }
    PdevPrinter printer;
    DcDevmode dc;
    bool ok = false;
};

class ColourFrontTest : public RecorderTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first. Then the box log and the engine double are emptied, so the
        // counts a test checks are its own.
        RecorderTest::SetUp();
        PLT_ClearMessageBoxLog();
        PLT_SetMessageBoxHook(answerBox);
        PLT_ResetColourEngine();
    }
    void TearDown() override
    {
        // The hook is process-wide; left in place, it would go on answering the boxes of later
        // tests.
        PLT_SetMessageBoxHook(nullptr);
        RecorderTest::TearDown();
    }
};

}

TEST_F(ColourFrontTest, SetupFlagsFollowTheSettings)
{
    // Read across the rows, item 273 adds up the types adjusted: 1 text, 2 graphics, 4 images. So
    // 3 gives text and graphics, 6 graphics and images, 7 all three. A type chosen without any
    // adjustment value sets no flag, as the row with 273 alone shows.
    const struct {
        const char* name;
        std::vector<std::pair<WORD, LONG>> items;
        WORD setup;
    } rows[] = {
        {"nothing", {}, 0},
        {"common brightness", {{273, 7}, {274, 10}}, kClrCommonAdjust},
        {"common, grey too", {{270, 2}, {273, 7}, {282, -5}, {1326, 1}}, kClrCommonAdjust | kClrCommonGrey},
        {"colour mode 1: no grey", {{270, 1}, {273, 7}, {282, -5}, {1326, 1}}, kClrCommonAdjust},
        {"common zero values", {{273, 7}}, 0},
        {"per type", {{1314, 1}, {273, 3}, {275, 5}, {280, 9}, {277, 4}}, kClrTextAdjust | kClrGraphicsAdjust},
        {"per type, images and grey", {{270, 2}, {1314, 1}, {273, 6}, {276, 5}, {285, 4}, {1327, 1}},
         kClrGraphicsAdjust | kClrGraphicsGrey | kClrImageAdjust},
        {"built in", {{286, 1}, {287, 2}, {288, 4}}, kClrBuiltIn},
        {"engine", {{291, 1}}, kClrEngine},
    };
    int n = 0;
    for (const auto& row : rows) {
        // Each row gets a printer name of its own ("Colour setup a", "Colour setup b" and so on),
        // so no row works on the printer of the row before.
        Settings s(u"Colour setup " + std::u16string(1, static_cast<char16_t>(u'a' + n++)));
        ASSERT_TRUE(s.ok);
        for (const auto& [id, value] : row.items)
            ASSERT_TRUE(s.set(id, value)) << row.name << " " << id;
        ColourRecord* record = nullptr;
        ASSERT_EQ(clr_Create(&record, s.devmode(), nullptr, nullptr, s.printer.handle), 0) << row.name;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->setup, row.setup) << row.name;
        // With common adjustment both pointers hold the same matrix, so whoever frees or changes
        // it through one must reckon with the other.
        if ((row.setup & kClrCommonAdjust) != 0) {
            EXPECT_EQ(record->textAdjust, record->imageAdjust) << "one matrix for every type";
            EXPECT_NE(record->textAdjust, nullptr);
        }
        // The built-in transform is an element of the record's own array, not an allocation. It
        // must not be freed by itself, and it goes when the record goes.
        if ((row.setup & kClrBuiltIn) != 0) {
            EXPECT_EQ(record->builtIn, &record->transforms[0]);
            EXPECT_EQ(record->builtIn->mode, 0) << "9300 K, tone type 26: matrix form";
        }
        EXPECT_EQ(record->engine, 0u) << "the model names no engine";
        // clr_Destroy takes the address of the pointer and clears it, so the caller keeps no
        // dangling record.
        EXPECT_EQ(clr_Destroy(&record), 0);
        EXPECT_EQ(record, nullptr);
    }
    EXPECT_EQ(clr_Create(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(clr_Destroy(nullptr), -1);
}

// An unusable profile asks OK or Cancel: Cancel fails the record (-3 text and graphics, -4 image),
// OK goes on without that profile.
TEST_F(ColourFrontTest, AnUnusableProfileAsksTheUser)
{
    const std::u16string missing = u"/nonexistent/none.icc";
    // The rows cross the two profiles with the two answers. Each row spoils one profile only, so
    // the return code tells which one failed.
    const struct {
        bool imageProfile;
        int answer;
        int expected;
    } rows[] = {{false, IDCANCEL, -3}, {false, IDOK, 0}, {true, IDCANCEL, -4}, {true, IDOK, 0}};
    int n = 0;
    for (const auto& row : rows) {
        Settings s(u"Colour profile " + std::u16string(1, static_cast<char16_t>(u'a' + n++)));
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.set(286, 2));
        // The two profiles are switched on and named by separate items: 1304, 1305 and path 1833
        // for images, 1303 and path 1832 for text and graphics.
        if (row.imageProfile) {
            ASSERT_TRUE(s.set(1304, 1));
            ASSERT_TRUE(s.set(1305, 0));
            ASSERT_TRUE(s.setText(1833, missing));
        } else {
            ASSERT_TRUE(s.set(1303, 1));
            ASSERT_TRUE(s.setText(1832, missing));
        }
        // The box comes up inside clr_Create, so the answer has to be in place before the call.
        boxAnswer = row.answer;
        PLT_ClearMessageBoxLog();
        ColourRecord* record = nullptr;
        EXPECT_EQ(clr_Create(&record, s.devmode(), nullptr, nullptr, s.printer.handle), row.expected);
        const std::vector<PltBoxRecord> boxes = PLT_MessageBoxLog();
        // Exactly one box per creation: a second would mean that the user is asked twice about one
        // profile. This is an ASSERT because the lines below read boxes[0].
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, u"Error");
        EXPECT_EQ(boxes[0].text, u"ICC Profile cannot be used. \nDocuments will be printed without color correction.");
        // Only the low 16 bits hold the buttons and the icon; the mask leaves out window flags
        // above them, such as MB_SETFOREGROUND.
        EXPECT_EQ(boxes[0].style & 0xFFFFu, MB_OKCANCEL | MB_ICONINFORMATION);
        // A failed creation leaves the pointer null, so these rows have nothing to destroy.
        if (row.expected != 0) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->textProfile, nullptr);
        EXPECT_EQ(record->imageProfile, nullptr);
        clr_Destroy(&record);
    }
}

// The engine the model names (DLL name 4) is bound with its data path (DLL name 1) and freed
// once; a library lacking an entry point leaves the record without an engine.
TEST_F(ColourFrontTest, TheOutsideEngineIsBoundAndFreedOnce)
{
    // The libraries are linked into the models' folder under the bare names the model gives. A
    // link left by an earlier run is kept, and the error_code overload keeps a failed link from
    // throwing.
    for (const auto& [file, path] : {std::pair{"libzruq.so", ZRUQ_PATH}, std::pair{"libzruq_noend.so", ZRUQ_NOEND_PATH}}) {
        const std::string link = DddModels::get().hostPath(file);
        std::error_code error;
        if (!std::filesystem::exists(link))
            std::filesystem::create_symlink(path, link, error);
    }
    for (const char* library : {"libzruq.so", "libzruq_noend.so"}) {
        SCOPED_TRACE(library);
        PdevModelOptions o;
        // DLL name n sits in field 17 + n: field 21 is name 4, the library, and field 18 is name
        // 1, its data file.
        o.moreFields = std::string(" field 21 \"") + library + "\"\n field 18 \"engine.dat\"\n";
        const std::string model = std::string(library) == "libzruq.so" ? "pdevruq" : "pdevruqnoend";
        std::string message;
        ASSERT_TRUE(DddModels::get().compile(pdevModelText(model, o), &message)) << message;
        Settings s(u"Colour engine " + std::u16string(model.begin(), model.end()), model);
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.set(291, 3));
        PLT_ResetColourEngine();
        ColourRecord* record = nullptr;
        ASSERT_EQ(clr_Create(&record, s.devmode(), nullptr, nullptr, s.printer.handle), 0);
        ASSERT_NE(record, nullptr);
        // The flag follows the settings alone: it is set for the library without its entry point
        // too, where engine is 0. Code that wants to call the engine must therefore test engine,
        // not setup.
        EXPECT_EQ(record->setup, kClrEngine);
        // Taking the calls also empties the log, so the next take shows only what happened after
        // this point.
        std::vector<PltRuqCall> calls = PLT_TakeColourEngineCalls();
        // The missing entry point is found before anything is called: there is no Load, and so
        // destroying the record has nothing to release.
        if (model == "pdevruqnoend") {
            EXPECT_EQ(record->engine, 0u);
            EXPECT_TRUE(calls.empty());
            clr_Destroy(&record);
            EXPECT_TRUE(PLT_TakeColourEngineCalls().empty());
            continue;
        }
        EXPECT_EQ(record->engine, PltRuqAnswers{}.handle);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].entry, PltRuqEntry::Load);
        const std::u16string& data = calls[0].path;
        // Only the last 10 characters, the length of "engine.dat", are compared, since the folder
        // in front depends on where the models were built.
        EXPECT_EQ(data.substr(data.size() - 10), u"engine.dat");
        EXPECT_EQ(clr_Destroy(&record), 0);
        calls = PLT_TakeColourEngineCalls();
        // The order matters as well as the count: the parameters are deleted while the library is
        // still bound, then it is freed, and no handle stays live.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].entry, PltRuqEntry::DeleteParam);
        EXPECT_EQ(calls[1].entry, PltRuqEntry::Free);
        EXPECT_EQ(PLT_ColourEngineLiveHandles(), 0);
    }
}

// Item 454 = 2 (in force in colour mode 1) blackens graphics, not text; item 455 = 1 (item 270 not
// 1) sends grey text as its amount of black; item 270 = 1 keeps text from the grey step.
TEST_F(ColourFrontTest, TextAndGraphicsColoursFollowTheirItems)
{
    // The answer tells the form of the output: 1 is three bytes per pixel, 2 is one byte of black.
    // Grey 128 becomes 255 - 128 = 127. One channel off by one, as in 128, 129, 128, is enough to
    // count as colour.
    const struct {
        const char* name;
        LONG colourMode, black, greyLevel, type;
        BYTE in[3];
        int answer;
        std::vector<BYTE> out;
    } rows[] = {
        {"454 = 2 blackens graphics", 1, 2, 0, kClrGraphics, {10, 200, 30}, 1, {0, 0, 0}},
        {"and keeps white", 1, 2, 0, kClrGraphics, {255, 255, 255}, 1, {255, 255, 255}},
        {"but not text", 1, 2, 0, kClrText, {10, 200, 30}, 1, {10, 200, 30}},
        {"455 = 1: grey text as grey", 2, 0, 1, kClrText, {128, 128, 128}, 2, {127}},
        {"coloured text stays RGB", 2, 0, 1, kClrText, {128, 129, 128}, 1, {128, 129, 128}},
        {"not for graphics", 2, 0, 1, kClrGraphics, {128, 128, 128}, 1, {128, 128, 128}},
        {"colour mode 1: no grey", 1, 0, 1, kClrText, {128, 128, 128}, 1, {128, 128, 128}},
    };
    for (const auto& row : rows) {
        DrawingDocument doc(u"Colour convert", [&](BYTE* devmode) {
            ddm_SetItemNumber(kIdColourItemsMode, devmode, nullptr, 2);
            ddm_SetItemNumber(270, devmode, nullptr, row.colourMode);
            ddm_SetItemNumber(454, devmode, nullptr, row.black);
            ddm_SetItemNumber(455, devmode, nullptr, row.greyLevel);
        });
        ASSERT_TRUE(doc.ok) << row.name;
        PdevState* pdev = doc.pdev;
        // The colour record hangs on the PDEV's drawing state and is looked up only after drawing
        // has begun.
        ASSERT_EQ(pdev_BeginDrawing(pdev), 0);
        ASSERT_NE(pdev->drawing.colourRecord, nullptr);
        LONG cell = 0;
        BYTE out[3] = {};
        EXPECT_EQ(clr_ConvertImage(pdev->drawing.colourRecord, &cell, pdev, pdev->devmode, pdev->printerData, row.in,
                                   out, 1, 1, row.type, 0),
                  row.answer)
            << row.name;
        // The length of the expected bytes decides how much is compared: one byte for a grey
        // answer, three for a colour one.
        EXPECT_EQ(std::vector<BYTE>(out, out + row.out.size()), row.out) << row.name;
    }
}

// A one-pixel conversion is kept for the page: the settings are read at its first conversion, and
// a setting changed in the page's course takes effect on the next page; the colour class the
// caller holds for the pixel is part of what is kept.
TEST_F(ColourFrontTest, ASolidColourIsConvertedOncePerPage)
{
    DrawingDocument doc(u"Colour kept", [](BYTE* devmode) {
        ddm_SetItemNumber(kIdColourItemsMode, devmode, nullptr, 2);
        ddm_SetItemNumber(270, devmode, nullptr, 2);
        ddm_SetItemNumber(455, devmode, nullptr, 1);
    });
    ASSERT_TRUE(doc.ok);
    PdevState* pdev = doc.pdev;
    ASSERT_EQ(pdev_BeginDrawing(pdev), 0);
    ColourRecord* r = pdev->drawing.colourRecord;
    ASSERT_NE(r, nullptr);
    const BYTE grey[3] = {128, 128, 128};
    // Converts the same grey pixel as text each time, so that only the held class, the cache
    // switch and the page's settings can change the result. The output is cut to one byte when the
    // answer is 2.
    const auto convert = [&](LONG held, LONG useCache, std::vector<BYTE>& out) {
        // A fresh cell per call, so nothing the conversion writes into it can reach the next call.
        LONG cell = held;
        BYTE bytes[3] = {};
        const int answer =
            clr_ConvertImage(r, &cell, pdev, pdev->devmode, pdev->printerData, grey, bytes, 1, 1, kClrText, useCache);
        out.assign(bytes, bytes + (answer == 2 ? 1 : 3));
        return answer;
    };
    std::vector<BYTE> out;
    // Item 455 = 1 sends grey text as its amount of black, unless the caller holds it for colour.
    EXPECT_EQ(convert(0, 1, out), 2);
    EXPECT_EQ(out, std::vector<BYTE>{127});
    // The pixel is the one just kept as 127. If the held class were not part of what is kept, this
    // call would wrongly get that grey byte back.
    EXPECT_EQ(convert(kIencColour, 1, out), 1);
    EXPECT_EQ(out, (std::vector<BYTE>{128, 128, 128}));
    EXPECT_EQ(convert(kIencColour, 0, out), 2) << "a held class is read only when the caller says so";
    EXPECT_EQ(convert(0, 1, out), 2);
    EXPECT_NE(r->textSteps & kStepGrey, 0);
    // Grey text off in the page's course: this page keeps what it read.
    ASSERT_EQ(ddm_SetItemNumber(455, pdev->devmode, pdev->printerData, 0), 0);
    EXPECT_EQ(convert(0, 1, out), 2);
    // Starting a page drops both the kept colours and the steps worked out from the settings.
    // Without it the change of item 455 above would never be seen.
    clr_BeginPage(r);
    EXPECT_EQ(convert(0, 1, out), 1) << "the next page reads the settings again";
    EXPECT_EQ(out, (std::vector<BYTE>{128, 128, 128}));
    // The steps are worked out at the page's first conversion, so they are looked at after it, not
    // straight after clr_BeginPage.
    EXPECT_EQ(r->textSteps & kStepGrey, 0);
}

TEST_F(ColourFrontTest, ConversionsRefuseBadArguments)
{
    DrawingDocument doc(u"Colour refusals");
    ASSERT_TRUE(doc.ok);
    PdevState* pdev = doc.pdev;
    ASSERT_EQ(pdev_BeginDrawing(pdev), 0);
    ColourRecord* r = pdev->drawing.colourRecord;
    LONG cell = 0;
    BYTE px[3] = {1, 2, 3}, out[3];
    EXPECT_EQ(clr_ConvertImage(r, &cell, pdev, pdev->devmode, pdev->printerData, px, out, 1, 1, 2, 0), -1);
    EXPECT_EQ(clr_ConvertImage(nullptr, &cell, pdev, pdev->devmode, pdev->printerData, px, out, 1, 1, 0, 0), -1);
    // Sizes too large get -5, apart from the -1 of wrong arguments. The buffers hold a single
    // pixel, so the size must be refused before any pixel is read.
    EXPECT_EQ(clr_ConvertImage(r, &cell, pdev, pdev->devmode, pdev->printerData, px, out, 65536, 1, 0, 0), -5);
    EXPECT_EQ(clr_ConvertImageRows(r, px, out, 1, 70000, nullptr, nullptr, 0, 4, 24, 0), -5);
    EXPECT_EQ(clr_ConvertImageRows(r, px, out, 1, 1, nullptr, nullptr, 0, 4, 16, 0), -1);
    EXPECT_EQ(clr_GetMode(r), 3);
    EXPECT_EQ(clr_GetMode(nullptr), -1);
}

// Image rows: the RGB adjustment, then grey output as inverted luminance; palettes the same.
TEST_F(ColourFrontTest, ImageRowsAndPalettesRunTheImageSteps)
{
    // Adjustment per type (1314 = 1) for images alone (273 = 4), with one value that is not zero;
    // that is what makes imageAdjust exist below.
    DrawingDocument doc(u"Colour images", [](BYTE* devmode) {
        ddm_SetItemNumber(kIdColourItemsMode, devmode, nullptr, 2);
        ddm_SetItemNumber(1314, devmode, nullptr, 1);
        ddm_SetItemNumber(273, devmode, nullptr, 4);
        ddm_SetItemNumber(277, devmode, nullptr, 20);
    });
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    ColourRecord* r = doc.pdev->drawing.colourRecord;
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->imageAdjust, nullptr);
    const BYTE rows[6] = {10, 20, 30, 200, 100, 0};
    BYTE expected[6];
    // The expected bytes come from the row function itself, so this part checks that the step is
    // run on the rows, not the arithmetic of the matrix.
    clr_AdjustRgbRow(r->imageAdjust, rows, expected, 2);
    BYTE out[6] = {};
    // The steps are written by hand, so that one step at a time is seen whatever the settings ask
    // for.
    r->imageSteps = kStepRgbAdjust;
    EXPECT_EQ(clr_ConvertImageRows(r, rows, out, 2, 1, nullptr, nullptr, 0, 4, 24, 0), 1);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), std::vector<BYTE>(expected, expected + 6));
    r->imageSteps = kStepKeepWhite;
    EXPECT_EQ(clr_ConvertImageRows(r, rows, out, 2, 1, nullptr, nullptr, 0, 4, 24, 0), 2);
    // (20 x 151 + 10 x 28 + 30 x 77) >> 8 = 21, inverted 234; (100 x 151 + 200 x 28) >> 8 = 80: 175.
    EXPECT_EQ(out[0], 234);
    // The weight 77 goes to a pixel's third byte and 28 to its first, so the rows are read as
    // blue, green, red. The weights add up to 256, so white gives 255 and comes out as 0.
    EXPECT_EQ(out[1], 175);
    // A palette with the black-and-white mark becomes grey entries.
    r->imageSteps = 0;
    BYTE palette[6] = {0, 0, 0, 255, 255, 255}, grey[6] = {};
    // No pixel rows are given: null pointers with a size of 0 are accepted when only the palette
    // is to be converted. Grey entries take one byte each, so two bytes of the output are filled.
    EXPECT_EQ(clr_ConvertImageRows(r, nullptr, nullptr, 0, 0, palette, grey, 2, 11, 1, 1), 2);
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[1], 0);
    // The mark switched on the step that was cleared above, and it stays in the record, so rows
    // converted after this palette come out grey as well.
    EXPECT_EQ(r->imageSteps & kStepKeepWhite, kStepKeepWhite);
}
