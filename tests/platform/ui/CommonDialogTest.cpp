/*
 * These tests drive the common file and colour dialogs the way a user would. A test fills a
 * request record, starts the blocking dialog call through a `UiSession`, then selects, types and
 * presses buttons while the call is still waiting. `finished()` tells whether the call has
 * returned, and only after that are the answer, the extended error and the fields written back
 * compared. The started call works on the test's locals by reference, so records and outcomes are
 * declared before the session and outlive it. Bad records are passed to the dialog functions
 * directly, since they must answer without any user.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "CommonDialogs.h"
#include "Edit.h"
#include "Folder.h"
#include "Path.h"
#include "support/ScratchDir.h"
#include "support/ui/UiSession.h"

namespace {

// A folder of pictures and notes with one sub-folder, the file dialog's ground.
struct FileGround {
    ScratchDir dir;
    std::u16string folder;
    FileGround()
    {
        // The upper-case extension of `stamp.BMP` is there to show that the `*.bmp` filter ignores
        // case.
        for (const char* name : {"logo.bmp", "stamp.BMP", "notes.txt", "locked.bmp"})
            std::ofstream(dir.path(name)) << "x";
        // Made read-only only after it has been written; the refusal of read-only files is tested
        // with it.
        chmod(dir.path("locked.bmp").c_str(), 0444);
        mkdir(dir.path("overlays").c_str(), 0755);
        // The sub-folder must exist by now, because an ofstream creates a file but no folder.
        std::ofstream(dir.path("overlays/form.bmp")) << "x";
        folder = PLT_HostPathToWindows(dir.path(""));
        // Tests append `\\name` themselves and count offsets from `folder.size()`, so no trailing
        // backslash may stay.
        while (!folder.empty() && folder.back() == u'\\')
            folder.pop_back();
    }
};

// The record the bitmap browser of the overlay page fills: filter, initial folder, default
// extension, its flags, a path buffer of 261 characters.
struct OpenRecord {
    WCHAR file[261] = {};
    OPENFILENAMEW ofn{};
    // The record keeps a pointer into `folder`, so that string must outlive it and stay unchanged.
    // `lpstrFile` points into this same object, so a copied OpenRecord would still write to the
    // buffer of the first one.
    explicit OpenRecord(const std::u16string& folder, DWORD flags)
    {
        ofn.lStructSize = sizeof ofn;
        // Pairs of label and pattern, each ended by a null. The written null after the last
        // pattern and the literal's own terminator form the double null that ends the list.
        ofn.lpstrFilter = u"Bitmap File (*.Bmp)\0*.bmp\0All files\0*.*\0";
        // Filter indexes count from 1, so this is the bitmap filter.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 261;
        ofn.lpstrInitialDir = folder.c_str();
        // Given with its dot, yet a typed `form` is expected back as `form.bmp`, with a single
        // dot.
        ofn.lpstrDefExt = u".bmp";
        ofn.Flags = flags;
    }
};

// OFN_HIDEREADONLY is left out, so the read-only box shows; OFN_NOREADONLYRETURN is what makes the
// dialog refuse `locked.bmp`.
constexpr DWORD kBrowseFlags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN | OFN_NONETWORKBUTTON;

// The starting values are neither TRUE nor FALSE and not error 0, so a call that never returned
// cannot pass for a Cancel.
struct Outcome {
    BOOL answer = -1;
    DWORD error = 0xFFFF;
};

// The extended error describes the latest common dialog call, so it is read in the same started
// function, straight after the dialog returns. `r` and `out` must stay alive until the session has
// finished.
void openFile(UiSession& s, OpenRecord& r, Outcome& out, bool save = false)
{
    s.start([&] {
        out.answer = save ? GetSaveFileNameW(&r.ofn) : GetOpenFileNameW(&r.ofn);
        out.error = CommDlgExtendedError();
    });
}

} // namespace

TEST(FileDialogTest, ListsTheFolderByTheFilterAndHandsBackTheChosenFile)
{
    FileGround g;
    OpenRecord r(g.folder, kBrowseFlags);
    Outcome out;
    UiSession s;
    openFile(s, r, out);
    ASSERT_FALSE(s.finished());
    // Sub-folders first, then the pictures of any case; the note is filtered out.
    EXPECT_EQ(s.items(PLT_OFN_LIST), (std::vector<std::u16string>{u"[..]", u"[overlays]", u"locked.bmp", u"logo.bmp",
                                                                   u"stamp.BMP"}));
    EXPECT_TRUE(s.visible(s.control(PLT_OFN_READONLY)));
    s.select(PLT_OFN_FILTER, u"All files");
    // The two folder entries and all four files: `notes.txt` has joined the three pictures.
    EXPECT_EQ(s.items(PLT_OFN_LIST).size(), 6u);
    s.select(PLT_OFN_LIST, u"logo.bmp");
    EXPECT_EQ(s.text(s.control(PLT_OFN_NAME)), u"logo.bmp");
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(out.answer, TRUE);
    EXPECT_EQ(out.error, 0u);
    const std::u16string path = g.folder + u"\\logo.bmp";
    EXPECT_EQ(std::u16string(r.file), path);
    // Both offsets count from 0. For `C:\a\logo.bmp`, 13 characters with a folder of 4, the name
    // starts at 5 and the extension, without its dot, at 10.
    EXPECT_EQ(r.ofn.nFileOffset, g.folder.size() + 1);
    EXPECT_EQ(r.ofn.nFileExtension, path.size() - 3);
    // The filter picked in the dialog is written back; the record went in with 1.
    EXPECT_EQ(r.ofn.nFilterIndex, 2u);
}

TEST(FileDialogTest, ATypedNameTakesTheDefaultExtensionAndAFolderIsEntered)
{
    // The flags a button's file dialog takes by default: 0x20805, the read-only box hidden.
    FileGround g;
    OpenRecord r(g.folder, 0x20805);
    Outcome out;
    UiSession s;
    openFile(s, r, out);
    EXPECT_FALSE(s.visible(s.control(PLT_OFN_READONLY)));
    // The click puts the keyboard into the name field before the typing.
    s.click(s.control(PLT_OFN_NAME));
    s.type(u"overlays");
    s.ok();
    // A typed name that matches a folder opens that folder instead of closing the dialog, and
    // takes no default extension.
    ASSERT_FALSE(s.finished());
    EXPECT_EQ(s.text(s.control(PLT_OFN_FOLDER)), g.folder + u"\\overlays");
    s.click(s.control(PLT_OFN_NAME));
    s.type(u"form");
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(out.answer, TRUE);
    EXPECT_EQ(std::u16string(r.file), g.folder + u"\\overlays\\form.bmp");
    EXPECT_EQ(r.ofn.Flags, 0x20805u);
}

TEST(FileDialogTest, CancelAnswersFalseWithoutAnExtendedError)
{
    FileGround g;
    OpenRecord r(g.folder, kBrowseFlags);
    Outcome out;
    UiSession s;
    openFile(s, r, out);
    s.cancel();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(out.answer, FALSE);
    // A failed call answers FALSE too; the zero error is what marks this one as a Cancel.
    EXPECT_EQ(out.error, 0u);
    EXPECT_EQ(r.file[0], 0);
}

TEST(FileDialogTest, AMissingPathOrFileIsToldInsideTheDialogWhichStays)
{
    struct Case {
        const char* name;
        const char16_t* typed;
        DWORD flags;
        const char16_t* told;  // the box's text starts with it
    };
    const Case cases[] = {
        {"missing folder", u"\\no\\such\\folder\\x.bmp", kBrowseFlags, u"\\no\\such\\folder\\x.bmp\nPath does not exist."},
        {"missing file", u"absent", kBrowseFlags, u"absent.bmp\nFile not found."},
        {"read-only file", u"locked.bmp", kBrowseFlags, u"locked.bmp\nThis file is set to read-only."},
    };
    FileGround g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is recognised by its name, so renaming it in the table would switch this skip
        // off.
        if (std::string(c.name) == "read-only file" && access(g.dir.path("locked.bmp").c_str(), W_OK) == 0)
            continue;  // the superuser writes a read-only file all the same
        OpenRecord r(g.folder, c.flags);
        Outcome out;
        UiSession s;
        openFile(s, r, out);
        // Typed without a click first, which holds only if the dialog opens with the keyboard in
        // the name field.
        s.type(c.typed);
        s.key(VK_RETURN);
        ASSERT_FALSE(s.finished());
        EXPECT_EQ(s.dialogId(), 0);  // the box
        // The box is up over the dialog: its text, then the log once answered.
        EXPECT_EQ(s.text(s.control(PLT_BOX_TEXT_ID)).rfind(c.told, 0), 0u) << PLT_WideToUtf8(s.text(s.control(PLT_BOX_TEXT_ID)));
        // This OK answers the message box on top, not the file dialog beneath it.
        s.ok();
        // `rfind` with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(s.lastBox().text.rfind(c.told, 0), 0u);
        EXPECT_EQ(s.lastBox().style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_FALSE(s.finished());
        EXPECT_EQ(s.title(), u"Open");
        s.cancel();
        ASSERT_TRUE(s.finished());
        EXPECT_EQ(out.answer, FALSE);
        EXPECT_EQ(out.error, 0u);
    }
}

TEST(FileDialogTest, APathLongerThanTheBufferIsAnErrorNotACutPath)
{
    // A file whose path needs more than the 261 characters of the buffer.
    FileGround g;
    std::string deep = g.dir.path("");
    std::u16string folder = g.folder;
    // Each pass adds 23 characters, a separator and a name of 22. From 60 characters, eight passes
    // give 244, and the file name with its separator adds 29, making 273. The host path and the
    // Windows path must grow in step, and `mkdir` makes just one level at a time.
    while (folder.size() < 240) {
        deep += "/level-of-a-deep-folder";
        folder += u"\\level-of-a-deep-folder";
        mkdir(deep.c_str(), 0755);
    }
    std::ofstream(deep + "/picture-with-a-long-name.bmp") << "x";
    const std::u16string full = folder + u"\\picture-with-a-long-name.bmp";
    // Checks the test's own ground: with a path that fits, the error expected below would not
    // arise.
    ASSERT_GT(full.size() + 1, 261u);
    OpenRecord r(folder, kBrowseFlags);
    Outcome out;
    UiSession s;
    openFile(s, r, out);
    s.select(PLT_OFN_LIST, u"picture-with-a-long-name.bmp");
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(out.answer, FALSE);
    EXPECT_EQ(out.error, FNERR_BUFFERTOOSMALL);
    // The size needed, characters with the terminator, in the buffer's first WORD; nothing else.
    EXPECT_EQ(r.file[0], full.size() + 1);
    EXPECT_EQ(r.file[1], 0);
}

TEST(FileDialogTest, ItOpensInTheGivenPathsFolderElseTheOneAskedForElseTheCurrentOne)
{
    FileGround g;
    const std::u16string overlays = g.folder + u"\\overlays";
    const std::u16string missing = g.folder + u"\\missing";
    struct Case {
        std::u16string file, initial;
        std::u16string opens;
        const char* what;
    };
    const Case cases[] = {
        {overlays + u"\\form.bmp", g.folder, overlays, "the path's folder before the one asked for"},
        {u"form.bmp", overlays, overlays, "a bare name: the folder asked for"},
        {missing + u"\\form.bmp", overlays, overlays, "a path whose folder is missing is passed over"},
        {u"", missing, g.folder, "neither: the current folder"},
        {u"", u"", g.folder, "nothing asked: the current folder"},
    };
    // The current folder is the last resort, so it is set to a known one for the last two cases.
    ASSERT_TRUE(SetCurrentDirectoryW(g.folder.c_str()));
    for (const Case& c : cases) {
        OpenRecord r(c.initial, kBrowseFlags);
        // A null pointer stands for no folder asked for, rather than a pointer to an empty string.
        if (c.initial.empty())
            r.ofn.lpstrInitialDir = nullptr;
        // `copy` writes no terminator; the zeroed buffer of the record supplies it.
        c.file.copy(r.file, c.file.size());
        Outcome out;
        UiSession s;
        openFile(s, r, out);
        ASSERT_FALSE(s.finished()) << c.what;
        EXPECT_EQ(s.text(s.control(PLT_OFN_FOLDER)), c.opens) << c.what;
        s.cancel();
        EXPECT_TRUE(s.finished()) << c.what;
    }
    PLT_ResetFolders();
}

TEST(FileDialogTest, BadRecordsAndAnEmptyScreenAnswerAtOnce)
{
    WCHAR file[8] = {};
    OPENFILENAMEW ofn{};
    // A size that does not match the structure must be refused before anything else is done with
    // the record.
    ofn.lStructSize = sizeof ofn - 4;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    ofn.lStructSize = sizeof ofn;
    ofn.nMaxFile = 0;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // No one at the screen: as a Cancel, so a headless caller never waits.
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // Zero also shows that the error of the failed call before it does not linger.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(ColorDialogTest, TheChosenCustomColourAndTheAddedOneComeBack)
{
    // As the overlay page asks: the current colour first among the custom ones, then white.
    COLORREF custom[16];
    std::fill(custom, custom + 16, RGB(255, 255, 255));
    custom[0] = RGB(10, 20, 30);
    custom[1] = RGB(200, 100, 50);
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    BOOL answer = -1;
    UiSession s;
    s.start([&] { answer = ChooseColorW(&cc); });
    ASSERT_FALSE(s.finished());
    EXPECT_TRUE(s.visible(s.control(PLT_CC_RED)));
    EXPECT_EQ(s.text(s.control(PLT_CC_GREEN)), u"20");
    // Control `PLT_CC_CUSTOM + 1` stands for `custom[1]`, so the fields change to 200, 100, 50.
    s.click(s.control(PLT_CC_CUSTOM + 1));
    EXPECT_EQ(s.text(s.control(PLT_CC_RED)), u"200");
    // A colour typed in and added takes the custom slot after the one chosen.
    s.click(s.control(PLT_CC_BLUE));
    // Selecting the whole text makes the typed 99 replace the 50 instead of joining it. It runs
    // through the session because `GetFocus` answers for the calling thread only.
    s.ui([] { SendMessageW(GetFocus(), EM_SETSEL, 0, -1); });
    s.type(u"99");
    s.click(s.control(PLT_CC_ADD));
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, TRUE);
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 99));
    // The slot that was clicked holds the new colour, while its neighbours on both sides keep
    // theirs.
    EXPECT_EQ(custom[1], RGB(200, 100, 99));
    EXPECT_EQ(custom[0], RGB(10, 20, 30));
    EXPECT_EQ(custom[2], RGB(255, 255, 255));
}

TEST(ColorDialogTest, CancelKeepsTheColourAndWithoutFullOpenTheFieldsWait)
{
    COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(1, 2, 3);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    BOOL answer = -1;
    DWORD error = 0xFFFF;
    UiSession s;
    s.start([&] {
        answer = ChooseColorW(&cc);
        error = CommDlgExtendedError();
    });
    EXPECT_FALSE(s.visible(s.control(PLT_CC_RED)));
    s.click(s.control(PLT_CC_DEFINE));
    EXPECT_TRUE(s.visible(s.control(PLT_CC_RED)));
    // Nothing more to open: the button is disabled and the keyboard is in the red field.
    EXPECT_FALSE(s.enabled(s.control(PLT_CC_DEFINE)));
    EXPECT_EQ(s.focus(), s.control(PLT_CC_RED));
    // Picks another colour first, so that Cancel has a change to throw away.
    s.click(s.control(PLT_CC_BASIC + 8));
    s.cancel();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, FALSE);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
    // Copied from a record that was accepted, so the missing custom colours are the only reason
    // for the refusal.
    CHOOSECOLORW bad = cc;
    bad.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorW(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}
