// Document page 3 (image options) and its sheet of sub-dialogs on the driver's own templates: the
// tables against their templates, the processing option that follows item 293, the adjustment
// controls that follow the object type, the colour profiles with Pillow's sRGB profile as the
// referee, and the scale picture of a right-to-left language against ImageMagick's -flop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "PropertySheet.h"
#include "cprof_Profiles.h"
#include "ddm_Value.h"
#include "img_ImagePage.h"
#include "pg_Pages.h"
#include "Path.h"
#include "CommonDialogs.h"
#include "Edit.h"
#include "support/DriverFolder.h"
#include "support/FreshProcess.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"
#include "Dialog.h"
#include "Paint.h"
#include "bmp_Control.h"
#include "support/ui/ControlTableCheck.h"
#include "support/ui/UiSession.h"
#include "ui_ControlState.h"
#include "ui_PageData.h"
#include "util_Module.h"

namespace {

HMODULE resources()
{
    // The resources are placed before the module handle is asked for, and callers rely on that
    // order: both the templates that run() opens and the strings that resourceText() loads come
    // from the handle returned here.
    placeSheetResources();
    return util_GetResourceModule();
}

// Page 3's items: processing 1-3 with the option of 390, the intent of 23, the object types, the
// print mode and the halftone.
std::string imageModel(const std::string& stem)
{
    // The last number of a record 14 is the value its option stands for, which need not be its
    // position in the list: the two options of item 271 hold 264 and 513. Tests therefore set and
    // compare item values, and use positions only for combo box selections.
    return paperModelNamed(stem,
                           "  record 4 293 { name \"Color processing\" control 1 default 1 options [931 932 933] }\n"
                           "  record 14 931 { name \"Auto\" value value 8 1 }\n"
                           "  record 14 932 { name \"Source\" value value 8 2 }\n"
                           "  record 14 933 { name \"Matching\" value value 8 3 }\n"
                           "  record 4 390 { name \"Source kind\" control 1 default 1 options [941 942] }\n"
                           "  record 14 941 { name \"Photo\" value value 8 0 }\n"
                           "  record 14 942 { name \"Text\" value value 8 1 }\n"
                           "  record 4 23 { name \"Intent\" control 1 default 1 options [951 952] }\n"
                           "  record 14 951 { name \"Pictures\" value value 4 1 }\n"
                           "  record 14 952 { name \"Graphics\" value value 4 2 }\n"
                           "  record 4 272 { name \"Object type\" control 2 default 1 options [961 962 963] }\n"
                           "  record 14 961 { name \"Text\" value value 8 0 }\n"
                           "  record 14 962 { name \"Graphics\" value value 8 1 }\n"
                           "  record 14 963 { name \"Image\" value value 8 2 }\n"
                           "  record 4 271 { name \"Print mode\" control 1 default 1 options [971 972] }\n"
                           "  record 14 971 { name \"Standard\" value value 3 264 }\n"
                           "  record 14 972 { name \"Fine\" value value 3 513 }\n"
                           "  record 4 291 { name \"Halftone\" control 1 default 1 options [981 982] }\n"
                           "  record 14 981 { name \"Pattern\" value value 8 0 }\n"
                           "  record 14 982 { name \"Diffusion\" value value 8 3 }\n");
}

// Page 3 with its three sub-pages, and page 6 beside it.
std::vector<PageRecord> imagePages(bool colourClass2 = false)
{
    // The main page comes first, followed by its sub-pages. The records are copied by value, but
    // their info pointers still lead to the driver's own tables, so the copies must not be used to
    // change anything behind info.
    const PageRecord* page = colourClass2 ? pg_GetAlternative(PgAlternative::Page3Colour) : pg_GetTopPage(kImagePage);
    std::vector<PageRecord> pages{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        pages.push_back(page->info->subPages[i]);
    pages.push_back(*pg_GetTopPage(6));
    return pages;
}

// A base class rather than a member of ImageSheet. Bases are constructed in the order they are
// declared, so the vector is already filled when OpenSheet's constructor takes pages.data(). As a
// member it would be built after OpenSheet, and the pointer would be read from an unconstructed
// vector.
struct PageList {
    std::vector<PageRecord> pages;
};

class ImageSheet : private PageList, public page_fixture::OpenSheet {
public:
    // The same stem names both the sheet and its model. PageList must stay ahead of OpenSheet in
    // the base list, and nothing may resize pages later, because OpenSheet was given a pointer
    // into its storage.
    explicit ImageSheet(const std::string& stem, bool colourClass2 = false)
        : PageList{imagePages(colourClass2)},
          OpenSheet(false, stem, imageModel(stem), pages.data(), static_cast<LONG>(pages.size()))
    {
    }
    void run(UiSession& s)
    {
        // The lambda keeps this, so the ImageSheet has to outlive the session that runs it. The
        // tests declare the sheet before the UiSession, which makes the session the first to be
        // destroyed.
        s.start([this] {
            page_fixture::runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui, resources(), u"Image");
        });
    }
};

HWND currentPage(UiSession& s)
{
    // The active window is taken to be the sheet's frame, so this is meant for moments when no
    // sub-dialog or message box is in front. The frame is fetched first and handed to the UI call
    // by value.
    HWND frame = s.active();
    return s.ui([frame] { return PLT_SheetCurrentPage(frame); });
}

WORD activeItem(UiSession& s, LONG pageId, LONG controlId)
{
    // Finds the control's table record by page and control id, then asks which item that control
    // edits at the moment. One control can serve several items: 1224 gives 390 or 23, depending on
    // the processing.
    HWND page = currentPage(s);
    return s.ui([page, pageId, controlId] {
        return ui_GetControlActiveItemId(page, ui_FindControlRecord(page, pageId, controlId));
    });
}

std::u16string resourceText(UINT id)
{
    // The buffer starts zeroed, so an id without a string yields an empty text. Longer strings are
    // cut at 511 characters, leaving room for the terminator.
    WCHAR text[512] = {};
    LoadStringW(resources(), id, text, 512);
    return text;
}

// Pillow's sRGB profile (lcms2's display profile in RGB over XYZ) into a file, by the system's
// Python, where Debian's Pillow is.
bool writeSrgbProfile(const std::string& path)
{
    // The path is pasted unescaped into a Python string in single quotes, which itself sits inside
    // a shell argument in double quotes. It must therefore contain no quotes, backslashes or other
    // characters that the shell or Python would interpret.
    const std::string script = "from PIL import ImageCms; "
                               "open('" + path + "', 'wb').write(ImageCms.ImageCmsProfile("
                               "ImageCms.createProfile('sRGB')).tobytes())";
    // A failing interpreter, import or write gives a non-zero status, and so false. Callers assert
    // on the result before they use the file.
    return std::system(("/usr/bin/python3 -c \"" + script + "\"").c_str()) == 0;
}

void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    // Selects the whole content of the field, from 0 to -1, so that the typed text replaces what
    // was there. Without it the characters would be inserted into the existing text.
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(text);
}

// The sheet's profile path item as text.
std::u16string pathItem(const page_fixture::OpenSheet& open, WORD id)
{
    // One character more than the item can hold: a path that fills all kProfilePathChars has no
    // terminator of its own, and the extra place keeps room for one.
    WCHAR text[kProfilePathChars + 1] = {};
    ddm_ReadItemText(id, open.ui->current.devmode, open.ui->current.printerData, text, kProfilePathChars + 1);
    return text;
}

// Stores a path before the sheet is run, as if it came from earlier settings. The path may have at
// most kProfilePathChars characters, as it is copied without a length check. A failed assertion
// leaves only this helper, and the calling test goes on.
void setPath(page_fixture::OpenSheet& open, WORD id, const std::u16string& path)
{
    WCHAR text[kProfilePathChars] = {};
    path.copy(text, path.size());
    LPCWSTR pointer = text;
    // The size is in bytes, two for each character, and covers the whole zero-filled buffer, so no
    // remains of a longer earlier path can follow the new one. The value is passed as the address
    // of a pointer to the text.
    ASSERT_EQ(ddm_SetValue(id, open.ui->current.devmode, open.ui->current.printerData, 6, kProfilePathChars * 2,
                           &pointer),
              0);
}

}  // namespace

TEST(ImagePageTablesTest, EveryTableFitsItsTemplate)
{
    ASSERT_TRUE(DddModels::get().ok());
    HMODULE module = resources();
    for (const PageRecord* page : {pg_GetTopPage(3), pg_GetAlternative(PgAlternative::Page3Colour), pg_GetTopPage(17)}) {
        // The page is checked as a list of one and its sub-pages as a second list. Their problems
        // are gathered into one vector, so a single expectation covers the page with its
        // sub-dialogs.
        std::vector<std::string> problems = control_table_check::checkPages(module, page, 1, pg_GetPageInfo);
        for (std::string& p : control_table_check::checkPages(module, page->info->subPages, page->info->subPageCount,
                                                               pg_GetPageInfo))
            problems.push_back(std::move(p));
        // The streamed message is evaluated only when the expectation fails, which is when the
        // vector has an element, so front() is not called on an empty one.
        EXPECT_TRUE(problems.empty()) << "page " << page->info->templateId << ": " << problems.front();
    }
    // Every sub-dialog has its own table (no placeholder).
    for (LONG id : {11, 26, 27, 18, 19, 25, 50, 51}) {
        LONG count = 0;
        const PageRecord* all = pg_AllPages(&count);
        // Without this flag an id that is absent from the table would pass unnoticed, since the
        // check on its controls would never run.
        bool found = false;
        for (LONG i = 0; i < count; ++i)
            if (all[i].pageId == id) {
                found = true;
                EXPECT_GT(all[i].controls->count, 0) << id;
            }
        EXPECT_TRUE(found) << id;
    }
}

TEST(ImagePageTest, ProcessingThreeEditsTheIntentAndOneHidesTheOption)
{
    struct Case {
        LONG processing;
        bool shown;
        WORD active;
    };
    // Processing 3 turns control 1224 over to item 23, processing 2 to item 390, and processing 1
    // hides it and leaves it with 0x9039 as its active item.
    for (const Case c : {Case{3, true, 23}, Case{2, true, 390}, Case{1, false, 0x9039}}) {
        // Each case gets a new sheet, with the processing set before it runs, so the page has to
        // derive its controls from the stored value as it opens and not from a change made by the
        // user.
        ImageSheet open("image293");
        open.setCurrent(293, c.processing);
        UiSession s;
        open.run(s);
        EXPECT_EQ(s.visible(s.control(1224)), c.shown) << c.processing;
        EXPECT_EQ(activeItem(s, kImagePage, 1224), c.active) << c.processing;
        // The picture belongs to item 390 alone. With processing 3 the combo box 1224 stays in use
        // for item 23, yet the picture beside it has no item and reports 0x9039.
        EXPECT_EQ(activeItem(s, kImagePage, 2235), c.processing == 2 ? 390 : 0x9039) << c.processing;
        s.cancel();
    }
}

TEST(ImagePageTest, TheAdjustmentFieldsFollowTheObjectTypeOnlyPerType)
{
    struct Case {
        LONG perType;
        LONG objectType;
        WORD brightness;
        WORD contrast;
    };
    // With 1314 at 0 the shared items 274 and 282 are edited, even though object type 1 is
    // selected. With it at 1, each type has its own pair, counted on from the shared one: type 2
    // gives 274 + 1 + 2 = 277 and 282 + 1 + 2 = 285.
    for (const Case c : {Case{0, 1, 274, 282}, Case{1, 1, 276, 284}, Case{1, 0, 275, 283}, Case{1, 2, 277, 285}}) {
        // The second argument opens the page in its Page3Colour form. Its controls are still
        // looked up under kImagePage.
        ImageSheet open("imageadjust", true);
        open.setCurrent(1314, c.perType);
        open.setCurrent(272, c.objectType);
        UiSession s;
        open.run(s);
        EXPECT_EQ(activeItem(s, kImagePage, 1094), c.brightness) << c.perType << " " << c.objectType;
        EXPECT_EQ(activeItem(s, kImagePage, 1103), c.contrast) << c.perType << " " << c.objectType;
        EXPECT_EQ(activeItem(s, kImagePage, 1097), c.brightness) << "the slider too";
        if (c.perType == 1 && c.objectType == 1)
            s.png(page_fixture::outFolder() + "image-page-2561.png", true);
        s.cancel();
    }
}

TEST(ColourProfileTest, AProfileChosenInTheFileDialogIsStoredAndShown)
{
    ScratchDir dir;
    const std::string host = dir.path("srgb.icc");
    ASSERT_TRUE(writeSrgbProfile(host)) << "Pillow writes the referee profile";
    const std::u16string path = PLT_HostPathToWindows(host);
    ImageSheet open("imageprofile");
    UiSession s;
    open.run(s);
    s.click(s.control(1088));
    s.click(s.control(1000));
    ASSERT_NE(s.control(PLT_OFN_NAME), nullptr) << "the file dialog";
    // The boxes seen so far are counted before the file is chosen, so the later comparison notices
    // only a message raised by this choice.
    const size_t boxes = s.boxes().size();
    typeInto(s, PLT_OFN_NAME, path);
    s.ok();
    EXPECT_EQ(s.boxes().size(), boxes) << "no warning";
    EXPECT_EQ(s.control(PLT_OFN_NAME), nullptr) << "the dialog closed";
    // The list shows just the file name after the fixed first entry, while item 1832 keeps the
    // full Windows path. The new entry is also selected, and its index 1 is what item 1303 holds
    // after OK.
    const std::vector<std::u16string> entries = s.items(1081);
    EXPECT_EQ(entries, (std::vector<std::u16string>{resourceText(79), u"srgb.icc"}));
    EXPECT_EQ(s.selection(1081), 1);
    s.png(page_fixture::outFolder() + "image-profile-507.png", true);
    s.ok();
    EXPECT_EQ(open.current(1303), 1);
    EXPECT_EQ(pathItem(open, 1832), path);
    s.cancel();
}

TEST(ColourProfileTest, AFileCutShortIsRefusedAndNothingChanges)
{
    ScratchDir dir;
    const std::string host = dir.path("short.icc");
    ASSERT_TRUE(writeSrgbProfile(host));
    // An ICC header alone takes 128 bytes, so at 100 bytes the file ends inside the header and
    // cannot be a complete profile, although its name and beginning are right.
    std::filesystem::resize_file(host, 100);
    ImageSheet open("imageprofileshort");
    UiSession s;
    open.run(s);
    s.click(s.control(1088));
    s.click(s.control(1000));
    typeInto(s, PLT_OFN_NAME, PLT_HostPathToWindows(host));
    s.ok();
    // A message box is recognised by the dialog id 0. The first OK went to the file dialog and
    // brought up the box; the next one dismisses the box, after which its text can be compared.
    EXPECT_EQ(s.dialogId(), 0) << "a message box";
    s.ok();
    EXPECT_EQ(s.lastBox().text, resourceText(388));
    ASSERT_NE(s.control(PLT_OFN_NAME), nullptr) << "the dialog opens again";
    // Closes the reopened file dialog without a choice. The OK that follows is the profile
    // sub-dialog's, which shows that confirming it after a refused file stores neither a path nor
    // the flag.
    s.cancel();
    EXPECT_EQ(s.items(1081), (std::vector<std::u16string>{resourceText(79)}));
    s.ok();
    EXPECT_EQ(open.current(1303), 0);
    EXPECT_EQ(pathItem(open, 1832), u"");
    s.cancel();
}

TEST(ColourProfileTest, AStoredProfileThatIsGoneIsReportedAndCleared)
{
    ImageSheet open("imageprofilegone");
    const std::u16string gone = u"C:\\Profiles\\gone.icc";
    // Path and flag are set together, so the sheet starts in the state a successful choice leaves
    // behind, except that the file does not exist.
    setPath(open, 1832, gone);
    open.setCurrent(1303, 1);
    UiSession s;
    open.run(s);
    s.click(s.control(1088));
    EXPECT_EQ(s.dialogId(), 0) << "the warning as sub-dialog 27 opens";
    s.ok();
    // The message names the file without its folder: for C:\Profiles\gone.icc the second line is
    // gone.icc.
    EXPECT_EQ(s.lastBox().text, resourceText(381) + u"\ngone.icc");
    EXPECT_EQ(s.items(1081), (std::vector<std::u16string>{resourceText(79)}));
    // The entry has already gone from the list; the items are checked after this OK, which hands
    // the cleared path and flag back to the sheet.
    s.ok();
    EXPECT_EQ(pathItem(open, 1832), u"");
    EXPECT_EQ(open.current(1303), 0);
    s.cancel();
}

TEST(ColourProfileTest, EntriesFollowThePathAndTheFlags)
{
    ImageSheet open("imageprofileflags");
    // With no backslash there is no folder part to split off. Such a path is passed over without a
    // warning, unlike the missing file with a full path in the test before, and it adds nothing to
    // the list.
    setPath(open, 1832, u"nobackslash.icc");
    open.setCurrent(1304, 1);
    open.setCurrent(1305, 1);
    UiSession s;
    open.run(s);
    const size_t boxes = s.boxes().size();
    s.click(s.control(1088));
    EXPECT_EQ(s.boxes().size(), boxes) << "a path without a backslash is not checked";
    EXPECT_EQ(s.items(1081), (std::vector<std::u16string>{resourceText(79)})) << "and shows no file entry";
    EXPECT_EQ(s.items(1082), (std::vector<std::u16string>{resourceText(80), resourceText(79)}));
    EXPECT_EQ(s.selection(1082), 0);
    // Entry 0 was selected while 1304 and 1305 were both 1. Moving to entry 1 and confirming must
    // clear the two flags together, so both are read back.
    s.select(1082, 1);
    s.ok();
    EXPECT_EQ(open.current(1304), 0);
    EXPECT_EQ(open.current(1305), 0);
    s.cancel();
}

// Under Hebrew the scale picture is the placeholder mirrored: its pixels, painted 1:1 into a
// control of the bitmap's size, equal ImageMagick's -flop of the bitmap file.
TEST(ScalePictureTest, ARightToLeftLanguageShowsThePictureMirrored)
{
    const std::string resources = ZEPH_RESOURCE_FILE;
    // The art folder lies beside the resource file. Adding 1 to rfind keeps the slash, and when
    // there is none, npos + 1 wraps to 0 and the path becomes relative.
    const std::string art = resources.substr(0, resources.rfind('/') + 1) + "art/bitmap_5138.bmp";
    ScratchDir dir;
    int width = 0, height = 0;
    const std::string flopped = dir.path("flop.bmp");
    ASSERT_EQ(std::system((MagickConvertTool() + " " + art + " -flop " + flopped).c_str()), 0);
    const std::vector<uint8_t> expected = MagickReadRgb(dir, flopped, &width, &height);
    ASSERT_FALSE(expected.empty());
    // The body replaces the module handle used for resources, so it runs in a process of its own
    // where other tests do not see the change. It reports through the returned text, which is
    // empty when nothing differs.
    EXPECT_IN_FRESH_PROCESS([&] {
        Problems problems;
        // 1037 is the Windows language id of Hebrew. The folder supplies it as string 5146
        // together with the picture, which is what makes the picture procedure mirror.
        DriverFolder folder("string 5146 \"1037\"\nbitmap 5138 \"" + art + "\"\n");
        if (!folder.ok())
            return std::string("folder");
        util_SetModuleHandle(LoadLibraryW(folder.library().c_str()));
        DlgTemplate t;
        // The dialog has to be visible, because GetPixel gives CLR_INVALID for points outside the
        // visible region, and those would all count as differing.
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 200;
        t.cy = 60;
        HWND dialog = PLT_CreateDialogIndirect(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
        // The control gets exactly the bitmap's width and height, so no scaling blurs the
        // comparison and each control pixel answers to one pixel of the flopped file.
        HWND control = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, dialog,
                                       reinterpret_cast<HMENU>(1100), nullptr, nullptr);
        // Both records are static because the window property holds only a pointer to kRow, which
        // in turn points to kArgs.
        static constexpr PictureArgs kArgs{nullptr, 5138, imgopt_ScalePictureProc, 0, 0, kPicBackgroundNone, 0};
        static constexpr ControlRecord kRow{1100, 0, nullptr, 14, nullptr, &kArgs, kUiNone, kUiNone, nullptr};
        // The record is attached before the window procedure is exchanged, so that it is in place
        // from the first message imgopt_ScalePictureProc receives.
        SetPropW(control, kPicRecordProperty, const_cast<ControlRecord*>(&kRow));
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(imgopt_ScalePictureProc));
        InvalidateRect(control, nullptr, TRUE);
        // Sends WM_PAINT at once instead of leaving it to a message loop, which this process does
        // not run; the pixels read below are therefore already painted.
        UpdateWindow(control);
        HDC dc = GetDC(control);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows follow one another with three bytes a pixel: in a picture 10 wide, the
                // pixel at x 2, y 1 starts at (1 * 10 + 2) * 3 = 36.
                const uint8_t* rgb = &expected[(static_cast<size_t>(y) * width + x) * 3];
                differing += GetPixel(dc, x, y) != RGB(rgb[0], rgb[1], rgb[2]) ? 1 : 0;
            }
        ReleaseDC(control, dc);
        problems.equal(differing, 0, "pixels unlike the flopped picture");
        DestroyWindow(dialog);
        return problems.text();
    });
}

// Each option picture shows the bitmap of its item's value, the resource's own pixels where the
// key colour does not let the page through (ImageMagick reads the bitmap files), and a click on
// it steps its combo box to the next option, the picture following.
TEST(ImagePageTest, EachOptionPictureShowsItsValuesBitmapAndAClickStepsItsCombo)
{
    struct Case {
        int picture;
        int combo;
        WORD item;
        std::vector<std::pair<LONG, int>> bitmaps;  // the model's options in order: value, bitmap
    };
    const Case cases[] = {
        {2232, 1079, 270, {{1, 5315}, {2, 5316}}},
        {2233, 1080, 271, {{264, 5341}, {513, 5342}}},
        // The option before the processing, whose step to 3 hides it.
        {2235, 1224, 390, {{0, 5321}, {1, 5322}}},
        {2234, 1093, 293, {{1, 5317}, {2, 5318}, {3, 5399}}},
        {2236, 1225, 291, {{0, 5334}, {3, 5337}}},
    };
    const std::string resources = ZEPH_RESOURCE_FILE;
    const std::string art = resources.substr(0, resources.rfind('/') + 1) + "art/bitmap_";
    ScratchDir dir;
    ImageSheet open("imagepictures");
    open.setCurrent(293, 2);  // processing 2: the option's picture shows item 390
    UiSession s;
    open.run(s);
    // Pixels of the picture unlike the bitmap, key-coloured pixels left out.
    const auto differing = [&](int picture, int bitmap) {
        int width = 0, height = 0;
        const std::vector<uint8_t> rgb = MagickReadRgb(dir, art + std::to_string(bitmap) + ".bmp", &width, &height);
        EXPECT_FALSE(rgb.empty()) << bitmap;
        HWND control = s.control(picture);
        return s.ui([&] {
            HDC dc = GetDC(control);
            int count = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                    const COLORREF want = RGB(p[0], p[1], p[2]);
                    // Pixels of the key colour, magenta, are skipped, as the page's background
                    // shows there. A point outside the control's visible area reads as CLR_INVALID
                    // and counts as a difference.
                    count += want != RGB(255, 0, 255) && GetPixel(dc, x, y) != want ? 1 : 0;
                }
            ReleaseDC(control, dc);
            return count;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        ASSERT_TRUE(s.visible(s.control(c.picture)));
        const LONG value = open.current(c.item);
        size_t at = 0;
        // Finds the position of the held value. A value missing from the list leaves at equal to
        // the size, and the assertion below stops the test before that index is used.
        while (at < c.bitmaps.size() && c.bitmaps[at].first != value)
            ++at;
        ASSERT_LT(at, c.bitmaps.size()) << "value " << value;
        EXPECT_EQ(differing(c.picture, c.bitmaps[at].second), 0);
        s.click(s.control(c.picture));
        // Steps like the click does, returning to the first option after the last. Item 293 starts
        // at value 2, position 1, so the next is position 2, value 3 and bitmap 5399.
        const size_t next = (at + 1) % c.bitmaps.size();
        EXPECT_EQ(open.current(c.item), c.bitmaps[next].first) << "the click steps to the next option";
        // The combo box counts positions while the item holds values, so after the step item 271
        // reads 513 and its combo box reads 1.
        EXPECT_EQ(s.selection(c.combo), int(next));
        EXPECT_EQ(differing(c.picture, c.bitmaps[next].second), 0) << "the picture follows";
    }
    s.png(page_fixture::outFolder() + "image-page-2231.png", true);
    // The sheet of the adjustments opens at the adjustment page; the colour balance beside it.
    s.click(s.control(1087));
    ASSERT_NE(s.control(1094), nullptr);
    s.png(page_fixture::outFolder() + "image-adjustment-506.png", true);
    s.tabPage(1);
    ASSERT_NE(s.control(2607), nullptr);
    s.png(page_fixture::outFolder() + "image-balance-512.png", true);
    // The first cancel closes the adjustments' sheet, the second the image sheet beneath it.
    s.cancel();
    s.cancel();
}
