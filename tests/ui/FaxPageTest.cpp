// Document page 52 in a sheet with a user at the screen: both templates fit their tables, the
// phonebook and restore-defaults buttons follow item 4125 and the job type, and a click on the
// phonebook button makes the data folder, names it in the per-user key and calls our stand-in
// library once; a missing library, or one without the entry point, leaves everything as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "Loader.h"
#include "PageFixture.h"
#include "Path.h"
#include "PhonebookLog.h"
#include "Registry.h"
#include "Shell.h"
#include "fax_Page.h"
#include "pg_Pages.h"
#include "support/ScratchDir.h"
#include "support/ui/UiSession.h"
#include "util_Module.h"

namespace {

// Both builds of the library are copied under this one name, so the driver finds the same file
// name whether or not the entry point is inside.
constexpr char kLibraryName[] = "libzphonebook.so";
constexpr LONG kRestoreDefaults = 1090;

// The paper model with the job type (5 is fax) and the fax page's three items.
std::string faxModel(const std::string& stem)
{
    // The tests store an option's value, the last number of its record, not its place in the list:
    // for item 1803 Super fine is 2 although it stands third, and for the job type Normal is 0 and
    // Fax is 5.
    return paperModelNamed(stem,
                           "  record 4 334 { name \"Job type\" control 1 default 1 options [901 906] }\n"
                           "  record 14 901 { name \"Normal\" value value 8 0 }\n"
                           "  record 14 906 { name \"Fax\" value value 8 5 }\n"
                           "  record 4 1803 { name \"Resolution\" control 2 default 2 options [961 962 963 964] }\n"
                           "  record 14 961 { name \"Standard\" value value 3 0 }\n"
                           "  record 14 962 { name \"Fine\" value value 3 1 }\n"
                           "  record 14 963 { name \"Super fine\" value value 3 2 }\n"
                           "  record 14 964 { name \"Ultra fine\" value value 3 3 }\n"
                           "  record 4 1860 { name \"Cover\" control 2 default 1 options [971 972 973] }\n"
                           "  record 14 971 { name \"None\" value value 3 0 }\n"
                           "  record 14 972 { name \"Plain\" value value 3 1 }\n"
                           "  record 14 973 { name \"Comment\" value value 3 2 }\n"
                           "  record 4 1859 { name \"Confirm\" control 2 default 2 options [982 981] }\n"
                           "  record 14 981 { name \"Off\" value value 3 0 }\n"
                           "  record 14 982 { name \"On\" value value 3 1 }\n");
}

// A base class rather than a member of FaxSheet: bases are built in the order they are listed and
// before any member, so the vector is filled by the time OpenSheet is given pages.data().
struct PageList {
    std::vector<PageRecord> pages;
};

// Page 52 (or its feature-41 variant), then page 6 as a second tab.
std::vector<PageRecord> faxPages(bool alternative)
{
    // The records are copied out of the page tables, so each sheet works on two records of its
    // own.
    return {alternative ? *pg_GetAlternative(PgAlternative::Page52Fax) : *pg_GetTopPage(52), *pg_GetTopPage(6)};
}

// The order of the two bases matters: with OpenSheet first, its constructor would be handed the
// data of a vector that is not yet built.
class FaxSheet : private PageList, public page_fixture::OpenSheet {
public:
    explicit FaxSheet(bool alternative = false)
        : PageList{faxPages(alternative)},
          OpenSheet(false, "faxpage", faxModel("faxpage"), pages.data(), static_cast<LONG>(pages.size()))
    {
    }
    // The lambda keeps this, so the sheet must outlive the session. The tests declare the FaxSheet
    // before the UiSession, and locals are destroyed in reverse order.
    void run(UiSession& s)
    {
        s.start([this] {
            placeSheetResources();
            page_fixture::runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui,
                                   util_GetResourceModule(), u"Fax");
        });
    }
};

// Our stand-in library (or its build without the entry point) in the driver's folder, or none.
void placeLibrary(const char* from)
{
    // Errors are dropped, so a copy that fails goes unnoticed here and shows up later as a missing
    // phonebook call.
    std::error_code ignored;
    const std::string target = DddModels::get().hostPath(kLibraryName);
    // copy_file without options refuses to overwrite an existing target. Without this removal the
    // build placed earlier would silently stay in use.
    std::filesystem::remove(target, ignored);
    if (from != nullptr)
        std::filesystem::copy_file(from, target, ignored);
}

class FaxPageTest : public ::testing::Test {
protected:
    // The documents folder, the registry and the call log outlive a single test, so each test
    // starts by resetting them. If the scratch folder is missing, the ASSERT ends SetUp and gtest
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(docs.ok());
        PLT_SetCommonDocumentsFolder(PLT_HostPathToWindows(docs.path("docs")));
        std::filesystem::create_directory(docs.path("docs"));
        // The tests rely on an empty registry: "<no key>" from folderValue then means that the
        // click itself made no key. Taking the calls and dropping them clears what an earlier test
        // left.
        PLT_ClearRegistry();
        (void)PLT_TakePhonebookCalls();
    }
    void TearDown() override
    {
        placeLibrary(nullptr);
        PLT_SetCommonDocumentsFolder(u"\\var\\tmp");
        PLT_ClearRegistry();
    }
    // Reads the unnamed default value of the key. A missing key and an unreadable value give
    // different marker texts, so a failed comparison tells which of the two happened.
    std::u16string folderValue()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zeph\\Phonebook", 0, KEY_READ, &key) != 0)
            return u"<no key>";
        // The buffer is zeroed and the size passed is one character short, 598 of 600 bytes, so
        // the text ends in a 0 even if the stored value has none. A longer value makes the query
        // fail and reads as "<no value>".
        WCHAR text[300] = {};
        DWORD size = sizeof text - 2, type = 0;
        const LONG status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return status == 0 ? std::u16string(text) : std::u16string(u"<no value>");
    }

    ScratchDir docs;
};

TEST_F(FaxPageTest, BothTemplatesShowTheirControls)
{
    EXPECT_EQ(pg_FaxControls.count, 12);
    EXPECT_EQ(pg_FaxAltControls.count, 8);
    for (bool alternative : {false, true}) {
        FaxSheet sheet(alternative);
        // Set before the sheet runs, because the page marks its resolution button from the stored
        // value as it opens.
        sheet.setCurrent(1803, 2);
        UiSession s;
        sheet.run(s);
        for (int id : {6000, 6001, 6004, 6009, 6010})
            EXPECT_TRUE(s.visible(s.control(id))) << id;
        // Controls 6006 and 6008 belong to the ordinary template only, so for the variant the
        // lookup must give null.
        EXPECT_EQ(s.control(6006) != nullptr, !alternative);
        EXPECT_EQ(s.control(6008) != nullptr, !alternative);
        // Buttons 6001 to 6004 stand for the values 0 to 3, so the stored 2 marks 6003 and the
        // click on 6004 below stores 3.
        for (int id : {6001, 6002, 6003, 6004}) {
            HWND button = s.control(id);
            EXPECT_EQ(s.ui([button] { return SendMessageW(button, BM_GETCHECK, 0, 0); }),
                      id == 6003 ? BST_CHECKED : BST_UNCHECKED)
                << id << ": the stored third resolution is marked";
        }
        s.click(s.control(6004));
        EXPECT_EQ(sheet.current(1803), 3) << "the fourth resolution";
        s.png(std::string("out/ui/fax-page-") + (alternative ? "6011" : "517") + ".png", true);
    }
}

TEST_F(FaxPageTest, TheButtonsFollowItem4125AndTheJobType)
{
    // All four combinations, to show that the two conditions are independent: {1, 0} enables the
    // phonebook and leaves defaults off, {0, 5} does the reverse.
    struct Case {
        LONG phonebook;
        LONG jobType;
        bool phonebookEnabled;
        bool defaultsEnabled;
    } cases[] = {{0, 5, false, true}, {1, 0, true, false}, {1, 5, true, true}, {0, 0, false, false}};
    for (const Case& c : cases) {
        FaxSheet sheet;
        sheet.setCurrent(kFaxPhonebookItem, c.phonebook);
        sheet.setCurrent(334, c.jobType);
        UiSession s;
        sheet.run(s);
        // Both buttons stay visible in each case; only their enabled state changes.
        EXPECT_TRUE(s.visible(s.control(kFaxPhonebookButton)));
        EXPECT_TRUE(s.visible(s.control(kRestoreDefaults)));
        EXPECT_EQ(s.enabled(s.control(kFaxPhonebookButton)), c.phonebookEnabled) << c.phonebook << " " << c.jobType;
        EXPECT_EQ(s.enabled(s.control(kRestoreDefaults)), c.defaultsEnabled) << c.phonebook << " " << c.jobType;
    }
}

TEST_F(FaxPageTest, AClickOnThePhonebookCallsTheLibraryOnce)
{
    placeLibrary(ZPHONEBOOK_PATH);
    FaxSheet sheet;
    // With the item at 0 the button would be disabled and the click would do nothing.
    sheet.setCurrent(kFaxPhonebookItem, 1);
    UiSession s;
    sheet.run(s);
    // Counted once the sheet is up, so libraries loaded for the sheet itself do not enter the
    // comparison after the click.
    const long liveBefore = PLT_LiveLibraries();
    s.click(s.control(kFaxPhonebookButton));
    const std::vector<PltPhonebookCall> calls = PLT_TakePhonebookCalls();
    // An ASSERT, because calls[0] below needs an element to exist.
    ASSERT_EQ(calls.size(), 1u);
    const std::u16string folder = PLT_HostPathToWindows(docs.path("docs")) + u"\\Zeph\\Phonebook";
    HWND button = s.control(kFaxPhonebookButton);
    EXPECT_EQ(calls[0].owner, s.ui([&] { return GetParent(button); }));
    EXPECT_EQ(calls[0].keyName, u"Software\\Zeph\\Phonebook");
    // This is the folder as recorded during the call, while folderValue on the next line reads the
    // key afterwards. Together they show that the key was written first and was left in place.
    EXPECT_EQ(calls[0].folder, folder) << "the key named the folder before the call";
    EXPECT_EQ(folderValue(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(docs.path("docs/Zeph/Phonebook")));
    EXPECT_EQ(PLT_LiveLibraries(), liveBefore) << "the library is freed";
    EXPECT_TRUE(s.boxes().empty());
}

TEST_F(FaxPageTest, WithoutTheLibraryOrItsEntryNothingHappens)
{
    // The cast gives both elements of the braced list the type const char*; a bare nullptr would
    // keep the list's type from being deduced.
    for (const char* library : {static_cast<const char*>(nullptr), ZPHONEBOOK_NOENTRY_PATH}) {
        placeLibrary(library);
        FaxSheet sheet;
        sheet.setCurrent(kFaxPhonebookItem, 1);
        sheet.setCurrent(1803, 2);
        UiSession s;
        sheet.run(s);
        // Remembered before the click: the same window being active afterwards shows that nothing
        // opened over the sheet.
        HWND frame = s.active();
        s.click(s.control(kFaxPhonebookButton));
        EXPECT_TRUE(PLT_TakePhonebookCalls().empty());
        EXPECT_TRUE(s.boxes().empty());
        EXPECT_EQ(s.active(), frame);
        EXPECT_EQ(sheet.current(1803), 2);
    }
}

TEST_F(FaxPageTest, OnlyTheButtonsOwnClickOpensThePhonebook)
{
    // The working library is in place, so an empty call log below must come from the handler
    // turning the message down.
    placeLibrary(ZPHONEBOOK_PATH);
    FaxSheet sheet;
    sheet.setCurrent(kFaxPhonebookItem, 1);
    UiSession s;
    sheet.run(s);
    HWND button = s.control(kFaxPhonebookButton);
    HWND page = s.ui([&] { return GetParent(button); });
    // The handler is called directly with the phonebook button's real table row, so the row cannot
    // be the reason for a refusal; only wParam differs from a proper click.
    const ControlRecord* row = nullptr;
    for (LONG i = 0; i < pg_FaxControls.count; ++i)
        if (pg_FaxControls.table[i].controlId == kFaxPhonebookButton)
            row = &pg_FaxControls.table[i];
    ASSERT_NE(row, nullptr);
    // Another control's click and the button's double click (notification 5) reach the handler.
    for (WPARAM wParam : {WPARAM(6009), WPARAM((5 << 16) | kFaxPhonebookButton)}) {
        s.ui([&] {
            // In WM_COMMAND the low word of wParam is the control id and the high word the
            // notification. A plain 6009 is therefore a click (0) from another control, and 5 <<
            // 16 with the button's own id is its double click.
            MessageContext context{};
            context.window = page;
            context.pageId = kFaxPageId;
            (void)page_OpenPhonebook(&context, WM_COMMAND, wParam, 0, row, nullptr);
        });
        EXPECT_TRUE(PLT_TakePhonebookCalls().empty()) << wParam;
    }
    // SetUp emptied the registry, so the refused messages did not get as far as naming the folder.
    EXPECT_EQ(folderValue(), u"<no key>");
}

} // namespace
