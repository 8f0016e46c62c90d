// The finishing dialog of the production printer as a user opens it from the first page: beside
// "Output paper:" it names the sheet the finisher delivers a folded job on.
#include "HostFixture.h"

TEST_F(HostTest, TheFinishingDialogNamesTheOutputPaper)
{
    addSamplePrinter(u"Zeph Class 3", "class3");
    open(ZpSheet::Preferences, u"Zeph Class 3");
    session.click(session.control(1003));
    ASSERT_EQ(session.title(), u"Finishing") << session.tree();
    HWND paper = session.control(1530);
    ASSERT_NE(paper, nullptr) << session.tree();
    EXPECT_TRUE(session.visible(paper));
    EXPECT_EQ(session.text(paper), u"A3");
    session.answer(1091);
    session.cancel();
    ASSERT_TRUE(session.finished()) << session.tree();
}
