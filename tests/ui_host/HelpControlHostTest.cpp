// The help control the sheets bind for their Help button is let go with the library: a printer
// folder that opens a sheet and shows help again and again holds no more libraries than before.
#include "HostFixture.h"

#include "Loader.h"

TEST_F(HostTest, TheHelpControlGoesWithTheLibrary)
{
    addHelpPrinter(u"Zeph Help", dir.path("help"));
    const long live = PLT_LiveLibraries();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const long loads = PLT_LibraryLoads();
        open(ZpSheet::Preferences, u"Zeph Help");
        ASSERT_NE(session.control(9), nullptr) << session.tree();
        const long beforeHelp = PLT_LibraryLoads();
        session.click(session.control(9));
        EXPECT_NE(session.tree().find("Help - zeph.chm"), std::string::npos) << session.tree();
        EXPECT_EQ(PLT_LibraryLoads() - beforeHelp, 1L) << "the help control, bound anew for each load of the library";
        session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
        EXPECT_EQ(session.tree().find("Help - zeph.chm"), std::string::npos) << "the help closed with the sheet";
        EXPECT_GE(PLT_LibraryLoads() - loads, 2L);
        EXPECT_EQ(PLT_LiveLibraries(), live) << "every library of the run let go";
    }
}
