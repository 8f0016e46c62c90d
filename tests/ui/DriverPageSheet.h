// A page of the driver with its sub-dialogs as the page list gives them, open in a sheet on a
// test model: runFirst shows the page alone in a sheet of that caption, from the driver's
// resource file.
#pragma once
#include <string>
#include <vector>

#include "PageFixture.h"
#include "pg_Pages.h"
#include "util_Module.h"

namespace page_fixture {

// The pages an open sheet runs on, made before it (a base class is built first).
struct DriverPageList {
    std::vector<PageRecord> pages;
};

class DriverPageSheet : private DriverPageList, public OpenSheet {
public:
    DriverPageSheet(LONG pageId, const std::string& stem, const std::string& model)
        : DriverPageList{withSubPages(pageId)},
          OpenSheet(false, stem, model, pages.data(), static_cast<LONG>(pages.size()))
    {
    }
    INT_PTR runFirst(LPCWSTR caption)
    {
        placeSheetResources();
        return runPages(pages.data(), 1, &sheet, ui, util_GetResourceModule(), caption);
    }

private:
    static std::vector<PageRecord> withSubPages(LONG pageId)
    {
        const PageRecord* page = pg_GetTopPage(pageId);
        std::vector<PageRecord> all{*page};
        for (LONG i = 0; i < page->info->subPageCount; ++i)
            all.push_back(page->info->subPages[i]);
        return all;
    }
};

}  // namespace page_fixture
