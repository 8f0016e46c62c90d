// DocumentPropertiesW hands an application's call to the printer's user-interface library: the
// real libzephui.so on a sample printer, driven by a user through UiSession.
#include "HostFixture.h"

#include <cstring>

#include "CommonSheetUi.h"
#include "Controls.h"
#include "LastError.h"

TEST_F(HostTest, AnApplicationsDocumentPropertiesComeFromThePrintersLibrary)
{
    session.documentProperties(u"Zeph Class 4", DM_PROMPT | DM_COPY);
    ASSERT_FALSE(session.finished());
    EXPECT_EQ(session.title(), u"Zeph Class 4 Properties");
    session.click(session.control(1011));  // the copies
    session.key(VK_END);
    session.type(u"2");
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();
    EXPECT_EQ(session.documentAnswer(), 1);
    const std::vector<BYTE> out = session.documentOut();
    ASSERT_EQ(out.size(), 1576u);
    DEVMODEW dm;
    std::memcpy(&dm, out.data(), sizeof dm);
    EXPECT_EQ(dm.dmCopies, 12);
    EXPECT_EQ(std::u16string(dm.dmDeviceName), u"Zeph Class 4");
    // An application's settings go to its DEVMODE and the user's record of its document file,
    // never to the printer's data.
    for (const std::string& line : writtenNames())
        EXPECT_NE(line.rfind("printer data [", 0), 0u) << line;
}

TEST_F(HostTest, TheSizeComesWithoutASheetAndAMissingLibraryIsAnError)
{
    std::u16string name = u"Zeph Class 4";
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), 1576);
    // The library another host names for every printer.
    PLT_SetPrinterUiLibrary("/no/such/libzephui.so");
    SetLastError(0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    PLT_SetPrinterUiLibrary("");
    ClosePrinter(printer);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(HostTest, TheKeyboardGoesThroughTheMainPageAsItIsLaidOut)
{
    // The production printer, whose finisher's staple list takes the keyboard.
    addSamplePrinter(u"Zeph Class 3", "class3");
    session.documentProperties(u"Zeph Class 3", DM_PROMPT | DM_COPY);
    ASSERT_FALSE(session.finished());
    HWND copies = session.control(1011), collate = session.control(1031), staple = session.control(1018);
    ASSERT_NE(copies, nullptr);
    ASSERT_NE(collate, nullptr);
    ASSERT_NE(staple, nullptr);
    // The copies' label takes the user to the field, whole, so that typing replaces it.
    session.alt(u'p');
    EXPECT_EQ(session.focus(), copies);
    session.type(u"3");
    // The arrow keys in the field step its spin.
    session.key(VK_UP);
    session.key(VK_UP);
    session.key(VK_DOWN);
    EXPECT_EQ(session.text(copies), u"4");
    EXPECT_EQ(session.focus(), copies);
    // From the copies the collate box beside them, then the staple list below.
    session.tab();
    EXPECT_EQ(session.focus(), collate);
    session.tab();
    EXPECT_EQ(session.focus(), staple);
    session.shiftTab();
    EXPECT_EQ(session.focus(), collate);
    const auto collated = [&] { return session.ui([collate] { return SendMessageW(collate, BM_GETCHECK, 0, 0); }); };
    const LRESULT before = collated();
    session.alt(u'o');
    EXPECT_NE(collated(), before) << "the collate box's own key ticks it";
    session.ok();
    ASSERT_TRUE(session.finished()) << session.tree();
    const std::vector<BYTE> out = session.documentOut();
    ASSERT_EQ(out.size(), 1576u);
    DEVMODEW dm;
    std::memcpy(&dm, out.data(), sizeof dm);
    EXPECT_EQ(dm.dmCopies, 4);
    // Collate (item 18) opened at the model's default, 2; the user's tick changed it.
    std::vector<BYTE> settings = out;
    EXPECT_NE(ddm_ItemNumber(18, settings.data(), nullptr), 2) << "the tick the user gave is saved";
}
