// The About dialog a user opens from the Others page of a sample printer's preferences: it shows
// what the printer's model says of itself (its name as the title, the name with the driver's
// version, the rights line and what the driver does) in white over the model's logo, the dialog
// grown to hold the logo, and every text fitting its room.
#include "HostFixture.h"

#include <utility>

#include "Controls.h"
#include "GdiPicture.h"

namespace {

constexpr int kAboutButton = 3312;
constexpr int kAboutDialog = 510;
constexpr int kLogo = 1221, kTitle = 1219, kBody = 1220, kClose = 1092;
// The sample models' logo (ui/res/art.tab, bitmap 5840).
constexpr LONG kLogoWidth = 480, kLogoHeight = 300;

}  // namespace

TEST_F(HostTest, AboutShowsTheModelsNameVersionAndRightsOverItsLogo)
{
    addSamplePrinter(u"Zeph Color Class 2", "colour2");
    for (const std::u16string printer : {u"Zeph Class 4", u"Zeph Color Class 2"}) {
        SCOPED_TRACE(PLT_WideToUtf8(printer));
        open(ZpSheet::Preferences, printer);
        for (int page = 0; page < 8 && session.control(kAboutButton) == nullptr; ++page)
            session.tabPage(page);
        ASSERT_NE(session.control(kAboutButton), nullptr) << session.tree();
        session.click(session.control(kAboutButton));
        ASSERT_EQ(session.dialogId(), kAboutDialog) << session.tree();

        EXPECT_EQ(session.text(session.control(kTitle)), printer);
        const std::u16string body = session.text(session.control(kBody));
        const std::string shown = PLT_WideToUtf8(body);
        EXPECT_EQ(body.rfind(printer + u" Version 2.6.4.2 (model data 1, language 1033)\n", 0), 0u) << shown;
        EXPECT_NE(body.find(u"\nCopyright (C) 2026 Zeph. All rights reserved.\n"), std::u16string::npos) << shown;
        EXPECT_NE(body.find(u"Printing preferences and printer properties for the " + printer), std::u16string::npos)
            << shown;

        HWND logo = session.control(kLogo);
        ASSERT_NE(logo, nullptr);
        EXPECT_TRUE(session.visible(logo));
        const std::pair<LONG, LONG> size = session.ui([logo] {
            BITMAP bitmap{};
            const auto image = reinterpret_cast<HGDIOBJ>(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0));
            if (image == nullptr || GetObjectW(image, sizeof bitmap, &bitmap) == 0)
                return std::pair<LONG, LONG>{0, 0};
            return std::pair<LONG, LONG>{bitmap.bmWidth, bitmap.bmHeight};
        });
        EXPECT_EQ(size, std::make_pair(kLogoWidth, kLogoHeight)) << "the model's logo";
        EXPECT_EQ(session.cutTexts(), std::vector<std::string>{});
        session.png("out/ui/about-" + PLT_WideToUtf8(printer) + ".png");

        session.answer(kClose);
        session.cancel();
        ASSERT_TRUE(session.finished()) << session.tree();
    }
}
