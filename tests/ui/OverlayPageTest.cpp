// Document page 17 (overlays) on the driver's own templates: the overlay of the settings against
// the stamp store when the page starts, the editors' answers to the store, the name a new text
// gives, the delete question, and the job stamp's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "PropertySheet.h"
#include "CodePage.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "Edit.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"
#include "ui_SheetContext.h"
#include "ddm_Value.h"
#include "jstamp_JobStamp.h"
#include "jstamp_Lock.h"
#include "ovl_Editors.h"
#include "ovl_Overlay.h"
#include "pg_Pages.h"
#include "stamp_Store.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"
#include "support/ui/UiSession.h"
#include "ui_TextBytes.h"
#include "util_Module.h"

#include "DocEventsFixture.h"

namespace {

// Places the sheet's resources first and then asks for the module handle. Each resourceText call
// comes through here, so the placing has to bear being repeated.
HMODULE resources()
{
    placeSheetResources();
    return util_GetResourceModule();
}

// The buffer starts zeroed, so an id without a string reads as empty text. At most 511 characters
// come back, as LoadStringW keeps the last place for the terminator.
std::u16string resourceText(UINT id)
{
    WCHAR text[512] = {};
    LoadStringW(resources(), id, text, 512);
    return text;
}

// The stem goes into both registry path fields, so models with different stems point at different
// keys. Each record 4 is an item whose options name the record 14 entries that bound it: 1 to 32
// for the name, 0 to 64 for the text, 0 to 3599 for the angle. What a test passes in more is
// appended last and must use record numbers other than 871 to 876; the tests here start at 881.
std::string overlayModel(const std::string& stem, const std::string& more = std::string())
{
    return paperModelNamed(stem, "  field 30 \"Software\\\\Zeph\\\\" + stem + "\\\\\"\n"
                                 "  field 33 \"Software\\\\Zeph\\\\Users\\\\" + stem + "\\\\\"\n"
                                 "  record 4 297 { name \"Name\" control 6 default 1 options [871 872] }\n"
                                 "  record 14 871 { name \"min\" value value 2 1 }\n"
                                 "  record 14 872 { name \"max\" value value 2 32 }\n"
                                 "  record 4 299 { name \"Text\" control 6 default 1 options [873 874] }\n"
                                 "  record 14 873 { name \"min\" value value 2 0 }\n"
                                 "  record 14 874 { name \"max\" value value 2 64 }\n"
                                 "  record 4 311 { name \"Angle\" control 4 default 1 options [875 876] }\n"
                                 "  record 14 875 { name \"min\" value value 10 0 }\n"
                                 "  record 14 876 { name \"max\" value value 10 3599 }\n" + more);
}

// Builds one flat list of copies: the overlay page first, then its direct sub-pages, then top page
// 6. Sub-pages of sub-pages are not followed.
std::vector<PageRecord> overlayPages()
{
    const PageRecord* page = pg_GetTopPage(kOverlayPage);
    std::vector<PageRecord> pages{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        pages.push_back(page->info->subPages[i]);
    pages.push_back(*pg_GetTopPage(6));
    return pages;
}

// Holds the vector in a base class because bases are built before members. OpenSheet's constructor
// takes pages.data(), so as a plain member of OverlaySheet the vector would not exist yet at that
// point.
struct PageList {
    std::vector<PageRecord> pages;
};

// An open sheet with the overlay pages and helpers for its two sides: setText and text work on the
// current settings, store and storedCount on the printer's stamps. PageList has to stay the first
// base, since bases are built in the order they are listed here. Tests prepare settings and stamps
// before run, because the page compares the two as it starts.
class OverlaySheet : private PageList, public page_fixture::OpenSheet {
public:
    explicit OverlaySheet(const std::string& stem, const std::string& more = std::string())
        : PageList{overlayPages()},
          OpenSheet(false, stem, overlayModel(stem, more), pages.data(), static_cast<LONG>(pages.size()))
    {
        // Runs after the sheet is open and before a test stores its stamps, so a loop that opens
        // the same stem again does not meet what the last pass left in the registry.
        PLT_ClearRegistry();
    }
    // The lambda keeps this and the bare caption pointer, so the sheet and the caption must
    // outlive the session. The tests declare the UiSession after the OverlaySheet, which destroys
    // the session first, and pass string literals as captions.
    void run(UiSession& s, LPCWSTR caption = u"Overlays")
    {
        s.start([this, caption] {
            page_fixture::runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui, resources(), caption);
        });
    }
    // Writes a text item at its full size: bytes is the item's length in bytes, so the buffer has
    // bytes / 2 characters and the rest after the text is zero. The text must fit in that buffer,
    // as copy is given the text's own length. A failed ASSERT here ends this helper but not the
    // test that called it.
    void setText(WORD id, const std::u16string& text, DWORD bytes)
    {
        std::vector<WCHAR> buffer(bytes / 2, 0);
        text.copy(buffer.data(), text.size());
        LPCWSTR pointer = buffer.data();
        ASSERT_EQ(ddm_SetValue(id, ui->current.devmode, ui->current.printerData, 6, static_cast<LONG>(bytes), &pointer),
                  0);
    }
    // Reads the item from the settings, not from the store. The zeroed buffer makes an item that
    // yields nothing come back as an empty string, which the fallback and delete tests compare
    // with.
    std::u16string text(WORD id)
    {
        WCHAR out[300] = {};
        ddm_ReadItemText(id, ui->current.devmode, ui->current.printerData, out, 300);
        return out;
    }
    // A text stamp of that name and text in the user's store.
    void store(const std::u16string& name, const std::u16string& text, const std::u16string& path = u"")
    {
        StampRecord record{};
        // Asking with a null name supplies a filled record to start from, so the fields this
        // helper does not set, such as the font, hold the store's own values and not zeros.
        ASSERT_EQ(stamp_GetStamp(printer->printer, nullptr, &record, 0, printer->context), kStampOk);
        // The arrays are cleared before the copies because copy writes no terminator: a shorter
        // new name would otherwise keep the tail of the old one. Each string must be shorter than
        // its array.
        std::memset(record.name, 0, sizeof record.name);
        std::memset(record.text, 0, sizeof record.text);
        name.copy(record.name, name.size());
        text.copy(record.text, text.size());
        path.copy(record.path, path.size());
        ASSERT_EQ(stamp_Save(printer->printer, &record, printer->context), kStampOk) << std::string(name.begin(), name.end());
    }
    // A failed count is reported and gives 0. The tests that fill the store start their loop at
    // this number, so they end at 32 whatever is already there.
    int storedCount()
    {
        DWORD count = 0;
        EXPECT_EQ(stamp_Count(printer->printer, &count, printer->context), kStampOk);
        return static_cast<int>(count);
    }
};

// Builds the message as the user should see it by replacing the first %1s with the name; for Beta
// those three characters become the four of the name. A string without the mark is returned
// unchanged.
std::u16string named(UINT id, const std::u16string& name)
{
    std::u16string text = resourceText(id);
    const size_t at = text.find(u"%1s");
    if (at != std::u16string::npos)
        text.replace(at, 3, name);
    return text;
}

// The click gives the field the focus, and the selection from 0 to -1 covers its whole content, so
// the typed text replaces what was there instead of joining it.
void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(text);
}

// An 8 x 8 BMP file written by ImageMagick (uncompressed), in the driver's form of its path: the
// previews read the overlay's file and refuse anything else with a box.
std::u16string bitmapFile(const ScratchDir& dir, const std::string& name)
{
    const std::string path = dir.path(name);
    // A failed conversion is reported here, but the path is still returned, so later failures in
    // the same test can stem from this one.
    EXPECT_EQ(std::system((MagickConvertTool() + " -size 8x8 xc:blue BMP3:" + path).c_str()), 0);
    return PLT_HostPathToWindows(path);
}

// A stamp that cannot be read is reported as a failure. The record starts zeroed, so callers
// compare with empty fields unless the store has filled them.
StampRecord storedRecord(OverlaySheet& open, const std::u16string& name)
{
    StampRecord record{};
    EXPECT_EQ(stamp_GetStamp(open.printer->printer, name.c_str(), &record, 0, open.printer->context), kStampOk);
    return record;
}

}  // namespace

// The settings name a stamp that the store lacks, and the question comes up while the page starts,
// before the test has clicked anything. After OK the stamp is in the store with the text from the
// settings.
TEST(OverlayReconcileTest, AnUnknownOverlayIsStoredWhileThereIsRoom)
{
    OverlaySheet open("overlayroom");
    open.setText(kOvlName, u"Visitor", kOvlNameBytes);
    open.setText(kOvlText, u"VISITOR", kOvlTextBytes);
    UiSession s;
    open.run(s);
    // Throughout these tests a dialog id of 0 means that a message box is in front, while the
    // editors and the job stamp dialog report their own numbers.
    EXPECT_EQ(s.dialogId(), 0) << "a message box as the page starts";
    s.ok();
    EXPECT_EQ(s.lastBox().text, resourceText(430));
    EXPECT_EQ(stamp_Exists(open.printer->printer, u"Visitor", open.printer->context), kStampOk);
    EXPECT_EQ(std::u16string(storedRecord(open, u"Visitor").text), u"VISITOR");
    s.cancel();
}

TEST(OverlayReconcileTest, AnUnknownOverlayWithAFullStoreFallsBackToTheDefaultWithoutName)
{
    OverlaySheet open("overlayfull");
    // The character after the space runs from A upwards by the running count, at most 31 steps on,
    // to the grave accent. The names therefore stay distinct and never reach the lower-case
    // letters, so they differ even when case is ignored.
    for (int i = open.storedCount(); i < 32; ++i)
        open.store(u"Stored " + std::u16string(1, static_cast<char16_t>(u'A' + i)), u"TEXT");
    // The message depends on this state: with one place free the page would offer to store the
    // overlay, as in the test above, and 431 would not appear.
    ASSERT_EQ(open.storedCount(), 32);
    open.setText(kOvlName, u"Visitor", kOvlNameBytes);
    open.setText(kOvlText, u"VISITOR", kOvlTextBytes);
    UiSession s;
    open.run(s);
    s.ok();
    EXPECT_EQ(s.lastBox().text, resourceText(431));
    // Both the name and the text are emptied in the settings, and the unchanged count shows that
    // no stored stamp was pushed out to make room.
    EXPECT_EQ(open.text(kOvlName), u"");
    EXPECT_EQ(open.text(kOvlText), u"");
    EXPECT_EQ(open.storedCount(), 32);
    s.cancel();
}

TEST(OverlayReconcileTest, ADifferentOverlayIsStoredOnOkAndReplacedOnCancel)
{
    // Each pass opens a new sheet and stores the stamp anew, so the second answer does not meet
    // the result of the first.
    for (const int answer : {IDOK, IDCANCEL}) {
        OverlaySheet open("overlaydiffers");
        open.store(u"Visitor", u"STORED");
        open.setText(kOvlName, u"Visitor", kOvlNameBytes);
        open.setText(kOvlText, u"CHANGED", kOvlTextBytes);
        UiSession s;
        open.run(s);
        s.answer(answer);
        EXPECT_EQ(s.lastBox().text, resourceText(429));
        // Whichever answer is given, store and settings must agree afterwards. OK carries CHANGED
        // from the settings into the store; Cancel carries STORED from the store into the
        // settings.
        const std::u16string kept = answer == IDOK ? u"CHANGED" : u"STORED";
        EXPECT_EQ(std::u16string(storedRecord(open, u"Visitor").text), kept) << answer;
        EXPECT_EQ(open.text(kOvlText), kept) << answer;
        s.cancel();
    }
}

TEST(OverlayEditorTest, ANewTextNamesTheOverlayWithItsFirst32Characters)
{
    OverlaySheet open("overlaynewtext");
    UiSession s;
    open.run(s);
    s.click(s.control(1358));
    ASSERT_EQ(s.dialogId(), 525);
    EXPECT_EQ(s.title(), resourceText(423));
    // 26 capitals and the 14 letters a to n make 40 characters, so the expected name of 32 ends at
    // the small f.
    const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    typeInto(s, 1388, forty);
    // Moves the focus off the text before the name is read.
    s.tab();
    EXPECT_EQ(s.text(s.control(1369)), forty.substr(0, 32));
    s.png(page_fixture::outFolder() + "overlay-editor-525.png", true);
    s.answer(1091);
    s.cancel();
}

// Checks the edges of the cut: 5 and 32 characters come back whole, and 33 lose exactly one.
TEST(OverlayEditorTest, TheNameOfAnAnsiTextIsCutAtWholeCharacters)
{
    EXPECT_EQ(ovl_NameFromText(u"SHORT"), u"SHORT");
    EXPECT_EQ(ovl_NameFromText(std::u16string(32, u'x')), std::u16string(32, u'x'));
    EXPECT_EQ(ovl_NameFromText(std::u16string(33, u'x')), std::u16string(32, u'x'));
}

// Alpha is opened for editing and given the name of Beta, which is already stored. The same click
// is made twice, once with the question cancelled and once with it accepted, so the store can be
// checked after each answer.
TEST(OverlayEditorTest, RenamingOntoAnotherStampAsksAndOverwritesOnlyOnOk)
{
    OverlaySheet open("overlayrename");
    open.store(u"Alpha", u"FIRST");
    open.store(u"Beta", u"SECOND");
    UiSession s;
    open.run(s);
    s.select(1361, u"Alpha");
    s.click(s.control(1359));
    ASSERT_EQ(s.dialogId(), 525);
    typeInto(s, 1369, u"Beta");
    s.click(s.control(1408));
    ASSERT_EQ(s.dialogId(), 0) << "the question";
    // This cancels the question, not the sheet: the editor is in front again, and Beta still holds
    // SECOND.
    s.cancel();
    EXPECT_EQ(s.lastBox().text, named(428, u"Beta"));
    EXPECT_EQ(s.dialogId(), 525) << "Cancel keeps the editor";
    EXPECT_EQ(std::u16string(storedRecord(open, u"Beta").text), u"SECOND");
    s.click(s.control(1408));
    s.ok();
    EXPECT_NE(s.dialogId(), 525) << "OK closes the editor";
    // The stamp under the name Beta now has the text of Alpha, the stamp that was being edited.
    EXPECT_EQ(std::u16string(storedRecord(open, u"Beta").text), u"FIRST");
    s.cancel();
}

TEST(OverlayEditorTest, ABitmapOverlayWithoutFileIsRefused)
{
    OverlaySheet open("overlaynobitmap");
    UiSession s;
    open.run(s);
    s.click(s.control(1357));
    ASSERT_EQ(s.dialogId(), 526);
    // A new bitmap overlay opens with string 1791 as its name. The test leaves it as it is, so the
    // refusal below must carry that same name.
    EXPECT_EQ(s.text(s.control(1472)), resourceText(1791));
    s.click(s.control(1486));
    ASSERT_EQ(s.dialogId(), 0);
    s.ok();
    EXPECT_EQ(s.lastBox().text, named(9362, resourceText(1791)));
    EXPECT_EQ(s.dialogId(), 526) << "the editor stays";
    // The refusal puts the focus on 1474, the field for the file's path, so the user can type what
    // is missing at once.
    EXPECT_EQ(s.focus(), s.control(1474));
    s.answer(1091);
    s.cancel();
}

TEST(OverlayPageTest, DeleteAsksOnlyForAStampOfTheUser)
{
    OverlaySheet open("overlaydelete");
    open.store(u"Mine", u"MINE");
    UiSession s;
    open.run(s);
    s.select(1361, u"Confidential");
    const size_t boxes = s.boxes().size();
    // Either behaviour is accepted for a built-in stamp: a greyed button, or a live one that shows
    // no box. The box count taken before the click tells the two outcomes from a question.
    if (s.enabled(s.control(1360)))
        s.click(s.control(1360));
    EXPECT_EQ(s.boxes().size(), boxes) << "a built-in stamp is not deleted";
    s.select(1361, u"Mine");
    s.png(page_fixture::outFolder() + "overlay-page-538.png", true);
    s.click(s.control(1360));
    ASSERT_EQ(s.dialogId(), 0);
    s.ok();
    EXPECT_EQ(s.lastBox().text, named(484, u"Mine"));
    EXPECT_NE(stamp_Exists(open.printer->printer, u"Mine", open.printer->context), kStampOk);
    // Deleting the chosen stamp also clears its name from the settings, so they do not go on
    // naming a stamp that the store no longer has.
    EXPECT_EQ(open.text(kOvlName), u"");
    std::vector<std::u16string> entries = s.items(1361);
    EXPECT_EQ(std::find(entries.begin(), entries.end(), u"Mine"), entries.end());
    s.cancel();
}

namespace {

// A box or button the model gives no item is shown unavailable and unmarked, never live while a
// click on it does nothing.
void expectUnavailable(UiSession& s, int id)
{
    // Unavailable means greyed but still visible, so a control that was hidden instead fails here.
    EXPECT_FALSE(s.enabled(s.control(id))) << id;
    EXPECT_TRUE(s.visible(s.control(id))) << id;
    HWND control = s.control(id);
    EXPECT_EQ(s.ui([control] { return SendMessageW(control, BM_GETCHECK, 0, 0); }), BST_UNCHECKED) << id;
}

}  // namespace

// "First page only" is the model's item 1286: without it the box is greyed and unmarked whatever
// the settings hold (its own label, the box's text, stays greyed too); with it the box is live
// once an overlay is chosen, follows the settings and a click writes them.
TEST(OverlayPageTest, FirstPageOnlyIsLiveOnlyWhereTheModelNamesIt)
{
    {
        OverlaySheet open("firstpagemissing");
        // The setting is 1 although the model has no such item. An unmarked box therefore shows
        // that the missing item decides, and the later check for 1 shows that the page left the
        // setting alone.
        open.setCurrent(1286, 1);
        UiSession s;
        open.run(s);
        expectUnavailable(s, 1362);
        EXPECT_EQ(open.current(1286), 1);
        s.cancel();
    }
    OverlaySheet open("firstpagenamed", "  record 4 1286 { name \"First page only\" control 2 default 2 options [887 888] }\n"
                                        "  record 14 887 { name \"On\" value value 1 1 }\n"
                                        "  record 14 888 { name \"Off\" value value 1 0 }\n");
    open.setCurrent(1286, 1);
    UiSession s;
    open.run(s);
    HWND box = s.control(1362);
    // The setting is already 1 here, so the grey state comes from the missing overlay alone;
    // choosing one makes the same box live and marked.
    EXPECT_FALSE(s.enabled(box)) << "no overlay to print on the first page alone";
    s.select(1361, u"Confidential");
    EXPECT_TRUE(s.enabled(box));
    EXPECT_EQ(s.ui([box] { return SendMessageW(box, BM_GETCHECK, 0, 0); }), BST_CHECKED);
    s.click(box);
    EXPECT_EQ(s.ui([box] { return SendMessageW(box, BM_GETCHECK, 0, 0); }), BST_UNCHECKED);
    // The click took the setting from 1 to 0 while the sheet was still open, so the write does not
    // wait for OK.
    EXPECT_EQ(open.current(1286), 0);
    s.cancel();
}

namespace {

// The job stamp dialog (536) of a sheet opened on the overlay page, through its button 1091.
bool openJobStamp(UiSession& s, OverlaySheet& open)
{
    // Runs the sheet itself, so stamps, settings and printer state have to be in place before this
    // is called, and the caller must not call run as well. The result is false when something else
    // came up, such as a message box.
    open.run(s);
    s.click(s.control(1091));
    return s.dialogId() == 536;
}

bool placeMarked(UiSession& s, int id)
{
    HWND button = s.control(id);
    return s.ui([button] { return SendMessageW(button, BM_GETCHECK, 0, 0); }) == BST_CHECKED;
}

}  // namespace

TEST(JobStampTest, TheLockFollowsTheSheetAndTheAccess)
{
    // lock is the value given to the lock switch item, and locked is the expected outcome: control
    // 1614 in the job stamp dialog is greyed.
    struct Case {
        SHORT mode;
        const char16_t* caption;
        bool refuseAllAccess;
        LONG lock;
        bool locked;
    };
    // Taken together, the dialog is locked where the switch is 1, the printer refuses full access
    // and the sheet is not the device's. Changing any one of these frees it: access granted, the
    // switch at 0, or device mode with the other two unchanged.
    const Case cases[] = {
        // The test's sheet has no window above it whose title names the preferences: every
        // document sheet here is another one than the printing-preferences window.
        {kSheetModeUserDefault, u"Overlays", false, 1, false},
        {kSheetModeUserDefault, u"Overlays", true, 1, true},
        {kSheetModeApplication, u"Document Properties", false, 1, false},
        {kSheetModeApplication, u"Document Properties", true, 1, true},
        {kSheetModeApplication, u"Document Properties", true, 0, false},
        {kSheetModeDevice, u"Document Properties", true, 1, false},
    };
    for (const Case& c : cases) {
        OverlaySheet open("overlaylock");
        open.sheet.sheetMode = c.mode;
        // The refusal is set after the sheet has its printer handle and before the pages run, so
        // opening the sheet is not affected by it.
        PLT_EditPrinter(open.printer->printer, [&c](PltPrinter& p) {
            p.refuseAllAccess = c.refuseAllAccess;
            return DWORD{0};
        });
        open.setCurrent(kJstampItemLockSwitch, c.lock);
        UiSession s;
        open.run(s, c.caption);
        s.click(s.control(1091));
        ASSERT_EQ(s.dialogId(), 536);
        EXPECT_EQ(s.enabled(s.control(1614)), !c.locked) << c.mode << " " << c.refuseAllAccess << " " << c.lock;
        s.answer(1091);
        s.cancel();
    }
}


TEST(JobStampTest, TheListShowsEachLineWithItsPositionOrSaysThereIsNone)
{
    {
        // The model names no line: nothing to switch on or place.
        OverlaySheet open("jobstampnone");
        UiSession s;
        open.run(s);
        s.click(s.control(1091));
        ASSERT_EQ(s.dialogId(), 536);
        // The whole list is compared, so string 391 must be its one entry.
        EXPECT_EQ(s.items(1578), (std::vector<std::u16string>{resourceText(391)}));
        for (int id : {1369, 1603, 1604, 1605, 1606, 1607, 1608})
            expectUnavailable(s, id);
        // These are the frame and the labels, so only their grey state is checked; a check mark,
        // as tested for the buttons above, has no meaning for them.
        for (int id : {1609, 1610, 1611, 1612, 1613})
            EXPECT_FALSE(s.enabled(s.control(id))) << "the position's frame and labels follow: " << id;
        s.answer(1091);
        s.cancel();
    }
    OverlaySheet open("jobstamplines",
                      "  record 4 1296 { name \"User\" control 1 default 2 options [881 882] }\n"
                      "  record 14 881 { name \"Off\" value value 1 0 }\n"
                      "  record 14 882 { name \"Print\" value value 1 1 }\n"
                      "  record 4 1297 { name \"Date\" control 1 default 1 options [883 884] }\n"
                      "  record 14 883 { name \"Off\" value value 1 0 }\n"
                      "  record 14 884 { name \"On\" value value 1 1 }\n"
                      "  record 4 351 { name \"User position\" control 1 default 2 options [885 886] }\n"
                      "  record 14 885 { name \"Top left\" value value 8 0 }\n"
                      "  record 14 886 { name \"Bottom right\" value value 8 1 }\n");
    open.setCurrent(1296, 1);
    open.setCurrent(1297, 0);
    open.setCurrent(351, 1);
    UiSession s;
    open.run(s);
    s.click(s.control(1091));
    ASSERT_EQ(s.dialogId(), 536);
    const std::vector<std::u16string> lines = s.items(1578);
    // The next lines read entries 0 and 1, so a shorter list must end the test here. More entries
    // may follow.
    ASSERT_GE(lines.size(), 2u);
    // An entry has three columns parted by tabs: the item's name, its chosen option and its place.
    // Item 1296 at 1 gives Print, and item 351 at 1 gives Bottom right.
    EXPECT_EQ(lines[0], u"User\tPrint\tBottom right") << "switched on: its position";
    // With 1297 at 0 the place column is empty, but its tab stays, so the entry still has three
    // columns.
    EXPECT_EQ(lines[1], u"Date\tOff\t") << "switched off: no position";
    for (int id : {1369, 1603})
        EXPECT_TRUE(s.enabled(s.control(id))) << id;
    s.png(page_fixture::outFolder() + "job-stamp-536.png", true);
    s.answer(1091);
    s.cancel();
}

// The place buttons show the place of the line selected in the list, and a click places that line:
// the second line's place is the second item, whatever the first holds.
TEST(JobStampTest, ThePlaceButtonsFollowTheLineSelected)
{
    // Both lines share the options 881 and 882, and both places share 885 and 886. The two lines
    // thus differ only in their settings: 351 holds 0x101, the top left, and 352 holds 0x201, the
    // top center.
    OverlaySheet open("jobstampfollow",
                      "  record 4 1296 { name \"User\" control 1 default 2 options [881 882] }\n"
                      "  record 4 1297 { name \"Date\" control 1 default 2 options [881 882] }\n"
                      "  record 14 881 { name \"Off\" value value 1 0 }\n"
                      "  record 14 882 { name \"Print\" value value 1 1 }\n"
                      "  record 4 351 { name \"User position\" control 1 default 1 options [885 886] }\n"
                      "  record 4 352 { name \"Date position\" control 1 default 1 options [885 886] }\n"
                      "  record 14 885 { name \"Top left\" value value 3 0x101 }\n"
                      "  record 14 886 { name \"Top center\" value value 3 0x201 }\n");
    open.setCurrent(1296, 1);
    open.setCurrent(1297, 1);
    open.setCurrent(351, 0x101);
    open.setCurrent(352, 0x201);
    UiSession s;
    ASSERT_TRUE(openJobStamp(s, open));
    // Nothing has been selected yet, so this also shows that the dialog opens with the first line
    // chosen.
    EXPECT_TRUE(placeMarked(s, 1603)) << "the first line, at the top left";
    s.select(1578, 1);
    EXPECT_TRUE(placeMarked(s, 1604)) << "the second line, at the top center";
    EXPECT_FALSE(placeMarked(s, 1603));
    // The second line is still selected, so the click has to change item 352 from 0x201 to 0x101.
    // Item 351 had 0x101 from the start and must keep it.
    s.click(s.control(1603));
    s.click(s.control(1092));
    s.ok();
    EXPECT_EQ(open.current(352), 0x101) << "the click placed the second line";
    EXPECT_EQ(open.current(351), 0x101) << "and left the first";
}

// A model's rule greys a line's place while the line is not printed: its buttons are greyed with
// the place still marked; printed, they take a choice.
TEST(JobStampTest, ALinesPlaceIsGreyedWhileTheLineIsOffKeepingItsMark)
{
    for (const LONG printed : {0, 1}) {
        // The entry rules7 [1] ties the rule record to the place item 351, and the rule's
        // condition looks at item 1296, the line's own switch. The loop sets that switch to 0 and
        // then to 1, with the place the same in both passes.
        OverlaySheet open("jobstampgreyed" + std::to_string(printed),
                          "  record 4 1296 { name \"User\" control 1 default 2 options [881 882] }\n"
                          "  record 14 881 { name \"Off\" value value 1 0 }\n"
                          "  record 14 882 { name \"Print\" value value 1 1 }\n"
                          "  record 4 351 { name \"User position\" control 1 default 2 options [885 886] rules7 [1] }\n"
                          "  record 14 885 { name \"Top left\" value value 3 0x101 }\n"
                          "  record 14 886 { name \"Bottom right\" value value 3 0x303 }\n"
                          "  record 7 1 { trigger (0 0 351 value 3 none) flags 15 text \"Print the line to place it\" "
                          "conditions [(0 1 1296 value 8 0 3)] }\n");
        open.setCurrent(1296, printed);
        // 0x303 is the value of the second option, so button 1604 is marked. In the test above the
        // same button stood for the top center: the buttons follow the order of the options, not
        // fixed places.
        open.setCurrent(351, 0x303);
        UiSession s;
        ASSERT_TRUE(openJobStamp(s, open));
        // Button i stands for option i: the second, bottom right, is 1604.
        for (int id : {1603, 1604})
            EXPECT_EQ(s.enabled(s.control(id)), printed == 1) << "printed " << printed << ": " << id;
        EXPECT_TRUE(placeMarked(s, 1604)) << "printed " << printed << ": the place stays marked";
        s.answer(1091);
        s.cancel();
    }
}

TEST(OverlayEditorTest, TheColourDialogsChoiceIsTheCustomAndTheTextColour)
{
    OverlaySheet open("overlaycolour");
    UiSession s;
    open.run(s);
    s.click(s.control(1358));
    ASSERT_EQ(s.dialogId(), 525);
    // Taken before the colour button is pressed, so that a question raised on the way to the
    // colour dialog would show as a higher count.
    const size_t boxes = s.boxes().size();
    s.click(s.control(1424));
    ASSERT_NE(s.control(PLT_CC_BASIC + 5), nullptr) << "the colour dialog";
    EXPECT_EQ(s.boxes().size(), boxes) << "checking the page asked nothing";
    // String 1791 is the name a new overlay starts with, so a stamp under it would mean that
    // opening the colour dialog had already saved the unfinished overlay.
    EXPECT_NE(stamp_Exists(open.printer->printer, resourceText(1791).c_str(), open.printer->context), kStampOk)
        << "and saved nothing";
    s.click(s.control(PLT_CC_BASIC + 5));
    // Reads one of the dialog's number fields. The text is narrowed character by character, which
    // is enough for digits; an empty field would make stoi throw.
    const auto level = [&s](int id) {
        const std::u16string text = s.text(s.control(id));
        return std::stoi(std::string(text.begin(), text.end()));
    };
    // The expected colour is read from the dialog's own fields, so the test does not depend on
    // which colour the basic square holds. It has to be read before OK closes the dialog.
    const COLORREF chosen = RGB(level(PLT_CC_RED), level(PLT_CC_GREEN), level(PLT_CC_BLUE));
    s.ok();
    ASSERT_EQ(s.dialogId(), 525) << "back in the editor";
    typeInto(s, 1369, u"Coloured");
    s.click(s.control(1408));
    ASSERT_NE(s.dialogId(), 525) << "the new stamp is saved";
    // The one choice must arrive in three places: the settings item 1855, the overlay's colour in
    // the settings, and the record saved under the new name.
    EXPECT_EQ(static_cast<COLORREF>(open.current(1855)), chosen);
    EXPECT_EQ(static_cast<COLORREF>(open.current(kOvlColour)), chosen);
    EXPECT_EQ(storedRecord(open, u"Coloured").value196, chosen);
    s.cancel();
}

// The editors' OK against the store's answer to the name: free, in use (asked), the store full,
// the name of a text stamp for a bitmap, of a bitmap stamp for a text, a built-in name for a
// bitmap, and an edit that keeps the name of the stamp it edits.
TEST(OverlayEditorTest, OkFollowsTheStoresAnswerToTheName)
{
    // One row drives one pass: select a stamp if given, open an editor, type new content, type a
    // name if given, press the editor's OK. The answer is used only where a box is expected, so it
    // has no effect in rows with box 0.
    struct Case {
        const char* what;
        int opener;                // 1358 new text, 1359 edit text, 1357 new bitmap, 1356 edit bitmap
        const char16_t* selected;  // the stamp chosen in the list first, or null
        const char16_t* name;      // typed into the name, or null: as the editor opened
        bool full;                 // 32 stamps stored
        UINT box;                  // the message shown, 0 none
        int answer;
        bool saved;                // the stamp of the name holds what was typed, the editor closed
    };
    const Case cases[] = {
        {"1, a free name", 1358, nullptr, u"Fresh", false, 0, IDOK, true},
        {"2, a text's name, OK", 1358, nullptr, u"Words", false, 428, IDOK, true},
        {"2, a text's name, Cancel", 1358, nullptr, u"Words", false, 428, IDCANCEL, false},
        // A full store already refuses the new-overlay buttons; an edit can still name a new stamp.
        {"4, the store full", 1359, u"Words", u"Fresh", true, 427, IDOK, false},
        {"15, a bitmap named as a text", 1357, nullptr, u"Words", false, 9360, IDOK, false},
        {"16, a text named as a bitmap", 1358, nullptr, u"Picture", false, 9361, IDOK, false},
        {"17, a bitmap named as a built-in stamp", 1357, nullptr, u"Confidential", false, 9360, IDOK, false},
        {"2, the text stamp edited under its name", 1359, u"Words", nullptr, false, 0, IDOK, true},
        {"2, the bitmap stamp edited under its name", 1356, u"Picture", nullptr, false, 0, IDOK, true},
    };
    // The folder and its two files are made once and outlive all passes. Their paths differ, so a
    // record shows whether it holds the old file or the newly typed one.
    ScratchDir dir;
    const std::u16string stored = bitmapFile(dir, "stored.bmp");
    const std::u16string typed = bitmapFile(dir, "typed.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool bitmap = c.opener == 1357 || c.opener == 1356;
        OverlaySheet open("overlaycheckname");
        open.store(u"Words", u"WORDS");
        open.store(u"Picture", u"", stored);
        // Runs only for the full-store row and counts from what is there, which includes Words and
        // Picture. The other rows keep their free places.
        for (int i = open.storedCount(); c.full && i < 32; ++i)
            open.store(u"Stored " + std::u16string(1, static_cast<char16_t>(u'A' + i)), u"TEXT");
        UiSession s;
        open.run(s);
        if (c.selected != nullptr)
            s.select(1361, c.selected);
        s.click(s.control(c.opener));
        const int editor = bitmap ? 526 : 525;
        ASSERT_EQ(s.dialogId(), editor);
        if (bitmap)
            typeInto(s, 1474, typed);
        else
            typeInto(s, 1388, u"TYPED");
        // The name is typed after the content because a new text also fills in the name; in the
        // other order the text could replace the name under test.
        if (c.name != nullptr)
            typeInto(s, bitmap ? 1472 : 1369, c.name);
        // Read back from the field because rows without a name keep the one the editor opened
        // with. It is read before the click, as the editor may be gone afterwards.
        const std::u16string name = s.text(s.control(bitmap ? 1472 : 1369));
        const size_t boxes = s.boxes().size();
        s.click(s.control(bitmap ? 1486 : 1408));
        if (c.box != 0) {
            ASSERT_EQ(s.dialogId(), 0) << "a message box";
            s.answer(c.answer);
            EXPECT_EQ(s.lastBox().text, named(c.box, name));
        }
        // Exactly one box is allowed where a message is expected and none elsewhere, so a second
        // question after the first would fail here.
        EXPECT_EQ(s.boxes().size(), boxes + (c.box != 0 ? 1 : 0));
        EXPECT_EQ(s.dialogId() != editor, c.saved) << "the editor closes only when the stamp is saved";
        if (!c.saved) {
            EXPECT_EQ(s.focus(), s.control(bitmap ? 1472 : 1369)) << "back to the name";
            s.answer(1091);
        }
        const bool saved = stamp_Exists(open.printer->printer, name.c_str(), open.printer->context) == kStampOk;
        const StampRecord record = saved ? storedRecord(open, name) : StampRecord{};
        // Finding the name is not enough: Words exists in the store even when the save was
        // refused. The content decides, WORDS for the old stamp and TYPED for the new one, and for
        // bitmaps the path does the same.
        const bool holdsTyped = saved && (bitmap ? std::u16string(record.path) == typed
                                                 : std::u16string(record.text) == u"TYPED");
        EXPECT_EQ(holdsTyped, c.saved);
        s.cancel();
    }
}

// Under code page 932 a path of fewer than 261 characters can take 261 bytes or more: it is
// refused with 9364 and the file dialog opens again, where a shorter path is taken.
TEST(OverlayEditorTest, APathTooLongInTheAnsiCodePageIsRefusedAndTheDialogReopens)
{
    ScratchDir dir;
    // Two folders of 70 ideographs: three bytes each on the host, two in code page 932.
    const std::u16string ideographs(70, u'\u6f22');
    // One folder name takes 210 bytes on the host, within the usual limit of 255 for a single
    // name. In code page 932 the two names together take 280 bytes, past 261 before the rest of
    // the path is counted.
    const std::string folder = PLT_WideToUtf8(ideographs);
    ASSERT_TRUE(std::filesystem::create_directories(dir.path(folder + "/" + folder)));
    const std::u16string longPath = bitmapFile(dir, folder + "/" + folder + "/a.bmp");
    const std::u16string shortPath = bitmapFile(dir, "b.bmp");
    // Short enough when counted in characters, so a refusal can come only from the count in bytes,
    // which is checked below once the code page is set.
    ASSERT_LT(longPath.size(), 261u);
    // The destructor puts 1252 back even when an ASSERT leaves the test early, so later tests do
    // not run under 932. Being declared before the sheet and the session, it is destroyed after
    // them, and both close under 932.
    const struct CodePage932 {
        CodePage932() { PLT_SetAnsiCodePage(932); }
        ~CodePage932() { PLT_SetAnsiCodePage(1252); }
    } codePage;
    ASSERT_EQ(GetACP(), 932u);
    ASSERT_GE(ui_GetAnsiByteLength(longPath.c_str()), 261);
    OverlaySheet open("overlaycp932");
    UiSession s;
    open.run(s);
    s.click(s.control(1357));
    ASSERT_EQ(s.dialogId(), 526);
    s.click(s.control(1475));
    ASSERT_NE(s.control(PLT_OFN_NAME), nullptr) << "the file dialog";
    typeInto(s, PLT_OFN_NAME, longPath);
    s.ok();
    ASSERT_EQ(s.dialogId(), 0) << "the refusal";
    // Answers the refusal; the file dialog must then return without another click on the browse
    // button.
    s.ok();
    const PltBoxRecord refusal = s.lastBox();
    EXPECT_EQ(refusal.text, resourceText(9364));
    EXPECT_EQ(refusal.caption, resourceText(9365));
    EXPECT_EQ(refusal.style, UINT(MB_OK | MB_ICONEXCLAMATION));
    ASSERT_NE(s.control(PLT_OFN_NAME), nullptr) << "the file dialog again";
    // The editor's path field is still empty, so the refused path did not reach it before the
    // check.
    EXPECT_EQ(s.text(s.control(1474)), u"") << "nothing taken";
    typeInto(s, PLT_OFN_NAME, shortPath);
    s.ok();
    EXPECT_EQ(s.control(PLT_OFN_NAME), nullptr);
    EXPECT_EQ(s.text(s.control(1474)), shortPath);
    s.png(page_fixture::outFolder() + "overlay-editor-526.png", true);
    // The name is taken while the editor is open, because the click on the next line closes it and
    // the stored record can be found only by name.
    const std::u16string name = s.text(s.control(1472));
    s.click(s.control(1486));
    ASSERT_NE(s.dialogId(), 526) << "saved";
    EXPECT_EQ(std::u16string(storedRecord(open, name).path), shortPath);
    s.cancel();
}

// A text overlay made in page 17's editor at 45 degrees, printed through the document events: the
// context's recording holds the text, drawn in a font of the overlay's face and size turned by 450
// tenths of a degree.
TEST_F(DocEventsTest, ATextOverlaySavedOnPage17PrintsTurnedInItsFont)
{
    // Declared outside the block so that it outlives the sheet: the block closes the whole user
    // interface before the job starts, and this record alone carries the overlay over to the
    // printing half.
    StampRecord made{};
    {
        OverlaySheet open("overlayprint");
        UiSession s;
        open.run(s);
        s.click(s.control(1358));
        ASSERT_EQ(s.dialogId(), 525);
        typeInto(s, 1388, u"TURNED");
        typeInto(s, 1397, u"450");
        s.tab();
        s.click(s.control(1408));
        ASSERT_NE(s.dialogId(), 525) << "the overlay saved";
        // Closes the sheet with OK, after which the overlay is read from the settings. The name
        // looked up in the store is TURNED because none was typed and the text supplied it.
        s.ok();
        ASSERT_EQ(ovl_ReadRecord(open.ui->current.devmode, open.ui->current.printerData, &made), 1);
        EXPECT_EQ(storedRecord(open, u"TURNED").font.lfEscapement, 450);
    }
    ASSERT_EQ(std::u16string(made.text), u"TURNED");
    ASSERT_EQ(made.font.lfEscapement, 450);
    // The fixture has its own settings buffers, so the overlay is copied into them. This comes
    // before answerDevmode and startJob, so that the job starts with the overlay in place.
    ASSERT_EQ(ovl_WriteRecord(devmode_.data(), printerData_.data(), &made), 1);
    answerDevmode();
    startJob();
    ASSERT_EQ(StartPage(dc_), 1);
    // The answer to the page end query has to be ready before the end-of-page event below is
    // raised.
    setAnswer(kEscPageEndQuery, 1, bytesOf(pageEnd(0, 1, 0)));
    ASSERT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1);

    LONG dpi = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(20, devmode_.data(), printerData_.data(), &dpi));
    const std::string face = PLT_WideToUtf8(made.font.lfFaceName);
    char font[160];
    // The expected text must match the recording character for character. The record's height is
    // taken in points and turned into device pixels, negative to mean character height: 36 at 600
    // dpi gives -300. The last number is the turn of 450.
    std::snprintf(font, sizeof font, " font \"%s\" %d %d %d 450", face.c_str(),
                  -MulDiv(made.font.lfHeight, int(dpi), 72), int(made.font.lfWeight), int(made.font.lfItalic));
    std::istringstream lines(GDI_Recorded(dc_));
    std::string line, selected;
    bool drawn = false;
    // Walks the recording in order and remembers the latest font selected, so the comparison uses
    // the font in force when the text was drawn. Selections without a font entry are passed over
    // and do not reset it.
    while (std::getline(lines, line)) {
        if (line.rfind("SelectObject ", 0) == 0 && line.find(" font ") != std::string::npos)
            selected = line.substr(line.find(" font "));
        if (line.rfind("TextOutW ", 0) == 0 && line.find("\"TURNED\"") != std::string::npos) {
            drawn = true;
            EXPECT_EQ(selected, font) << "the font the text was drawn in";
        }
    }
    // Without this check a recording that never draws the text would pass, since the font is
    // compared only on a matching TextOutW line.
    EXPECT_TRUE(drawn) << GDI_Recorded(dc_);
}
