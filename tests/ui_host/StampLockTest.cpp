// The job stamp's lock on the real sheets: with printer-wide item 5138 set, the printer folder's
// preferences window locks the stamp whatever the user's rights; an application's sheet locks
// it only for a user without full access to the printer.
#include "HostFixture.h"

#include "ddm_Value.h"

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
        // The overlay page: the one with the list of stamps.
        for (int page = 0; page < 8 && session.control(1361) == nullptr; ++page)
            session.tabPage(page);
        ASSERT_NE(session.control(1361), nullptr) << session.tree();
        session.click(session.control(1091));
        ASSERT_EQ(session.dialogId(), 536);
        EXPECT_EQ(session.enabled(session.control(1614)), !c.locked) << "restore defaults";
        EXPECT_EQ(session.enabled(session.control(1581)), !c.locked) << "the face";
        session.answer(1091);
        session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
    }
}
