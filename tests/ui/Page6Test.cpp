// Device page 6 on the driver's own template and table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "pg_Page6.h"
#include "pg_Pages.h"
#include "support/ui/ControlTableCheck.h"
#include "util_Module.h"

TEST(Page6TablesTest, TheTableFitsTemplate503)
{
    placeSheetResources();
    const PageRecord* page = pg_GetTopPage(6);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->info->templateId, 503);
    EXPECT_EQ(page->controls, &pg_Page6Controls);
    const std::vector<std::string> problems =
        control_table_check::checkPages(util_GetResourceModule(), page, 1, pg_GetPageInfo);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(pg_Page6Controls.count, 15);
}
