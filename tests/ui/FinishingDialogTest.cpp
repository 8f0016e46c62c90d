// Page 1's finishing dialog (sub-dialog 20) as its button opens it: the title from its pseudo
// item, only the papers the model can finish offered, and the feed text following what the user
// chooses in the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Page1Fixture.h"
#include "dlg_Finishing.h"

using namespace page1_fixture;

namespace {

// The papers the model finishes (field 34: Letter and A4), the dialog's title item 0x9004, the
// output side 328 (face down, 2) and the feed 437 (short edge, 0).
const std::string kFinishingRecords = "  field 34 [9 1]\n"
                                      "  record 4 36868 { name \"Finishing options\" control 2 default 1 options [829] }\n"
                                      "  record 4 328 { name \"Output side\" control 1 default 2 options [951 952] }\n"
                                      "  record 14 951 { name \"Face up\" value value 8 1 }\n"
                                      "  record 14 952 { name \"Face down\" value value 8 2 }\n"
                                      "  record 4 437 { name \"Feed\" control 1 default 1 options [953 954] }\n"
                                      "  record 14 953 { name \"Short edge\" value value 8 0 }\n"
                                      "  record 14 954 { name \"Long edge\" value value 8 1 }\n";

}  // namespace

TEST(FinishingDialogTest, OffersTheFinishedPapersAndTellsTheFeedAsTheUserChooses)
{
    for (const bool feature32 : {false, true}) {
        SCOPED_TRACE(feature32 ? "feature 32" : "without feature 32");
        Page1Sheet open(1, feature32 ? "finishing32" : "finishing", {}, 999, kFinishingRecords);
        if (feature32)
            open.sheet.capabilities[1] |= bit(32);
        UiSession s;
        open.run(s);
        s.click(s.control(1003));
        ASSERT_EQ(s.dialogId(), 532);
        EXPECT_EQ(s.title(), u"Finishing options");
        EXPECT_EQ(s.items(kFinishingPaperCombo), (std::vector<std::u16string>{u"Letter", u"A4"}))
            << "the papers outside field 34 are not offered";
        // A4 portrait, face down, short edge: t is 1 with feed 0, the second text.
        const UINT fed = feature32 ? 748 : 441;
        const UINT otherwise = feature32 ? 749 : 442;
        struct Choice {
            const char* what;
            int control;
            const char16_t* option;
            UINT text;
        };
        EXPECT_EQ(s.text(s.control(kFeedText)), resourceText(otherwise)) << "as the dialog opens";
        // Landscape makes t 3, the long edge a feed neither 0 nor 3, portrait t 1 again, face up t 0.
        const Choice choices[] = {
            {"landscape", 1007, u"Landscape", fed},     {"long edge", 1779, u"Long edge", otherwise},
            {"portrait", 1007, u"Portrait", fed},       {"letter", kFinishingPaperCombo, u"Letter", fed},
            {"face up", 1009, u"Face up", otherwise},
        };
        for (const Choice& c : choices) {
            s.select(c.control, c.option);
            EXPECT_EQ(s.text(s.control(kFeedText)), resourceText(c.text)) << c.what;
        }
        s.png(page_fixture::outFolder() + (feature32 ? "finishing-20-feature32.png" : "finishing-20.png"), true);
        s.answer(1091);
        s.cancel();
    }
}
