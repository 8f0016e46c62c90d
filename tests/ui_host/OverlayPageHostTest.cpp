// Page 17 on the real sheets of a sample printer: the job stamp's lock (with printer-wide item
// 5138 set, the printer folder's preferences window locks the stamp whatever the user's rights;
// an application's sheet locks it only for a user without full access to the printer) and the
// sample fonts' boxes of the editors.
#include "HostFixture.h"

#include "Controls.h"
#include "ddm_Value.h"

namespace {

// The overlay page of the open sheet, the one with the list of stamps: true when it is shown.
bool toOverlayPage(UiSession& session)
{
    for (int page = 0; page < 8 && session.control(1361) == nullptr; ++page)
        session.tabPage(page);
    return session.control(1361) != nullptr;
}

}  // namespace

TEST_F(HostTest, TheJobStampLocksOnThePreferencesWindowWhateverTheAccess)
{
    struct Case {
        const char* what;
        ZpSheet sheet;
        LONG lock;
        bool refuseAllAccess;
        bool locked;
    };
    const Case cases[] = {
        {"preferences, full access", ZpSheet::Preferences, 1, false, true},
        {"preferences, without full access", ZpSheet::Preferences, 1, true, true},
        {"preferences, no lock", ZpSheet::Preferences, 0, true, false},
        {"application, full access", ZpSheet::Document, 1, false, false},
        {"application, without full access", ZpSheet::Document, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editStoredBlock([&](BYTE* block) {
            BYTE devmode[DDM_DEVMODE_SIZE] = {};
            ASSERT_EQ(ddm_SetItemNumber(5138, devmode, block, c.lock), 0);
        });
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(std::u16string(u"Zeph Class 4").data(), &printer, nullptr));
        PLT_EditPrinter(printer, [&c](PltPrinter& p) {
            p.refuseAllAccess = c.refuseAllAccess;
            return DWORD{0};
        });
        ClosePrinter(printer);
        open(c.sheet, u"Zeph Class 4", "-", dir.path("out.dm"));
        ASSERT_TRUE(toOverlayPage(session)) << session.tree();
        session.click(session.control(1091));
        ASSERT_EQ(session.dialogId(), 536);
        EXPECT_EQ(session.enabled(session.control(1614)), !c.locked) << "restore defaults";
        EXPECT_EQ(session.enabled(session.control(1581)), !c.locked) << "the face";
        session.answer(1091);
        session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
    }
}

// The sample fonts' boxes show their items: the new text overlay starts from the fallback stamp,
// bold and upright.
TEST_F(HostTest, TheSampleFontBoxesShowTheWeightAndTheSlant)
{
    open(ZpSheet::Preferences);
    ASSERT_TRUE(toOverlayPage(session)) << session.tree();
    const auto checked = [this](int id) {
        HWND box = session.control(id);
        return session.ui([box] { return SendMessageW(box, BM_GETCHECK, 0, 0); }) == BST_CHECKED;
    };
    session.click(session.control(1358));
    ASSERT_EQ(session.dialogId(), 525);
    EXPECT_TRUE(checked(1435)) << "bold";
    EXPECT_FALSE(checked(1436)) << "italic";
    session.answer(1091);
    session.cancel();
    ASSERT_TRUE(session.finished()) << session.tree();
}
