// Page 1 in a sheet of its own: the page-1 model (the paper model with the job types, copies,
// staple and punch), page 1 of a variant with its sub-pages and page 6 to leave to, and an open
// sheet of them with the model's feature bits as a test sets them.
#pragma once
#include <string>
#include <vector>

#include "MonitorFixture.h"
#include "PageFixture.h"
#include "PropertySheet.h"
#include "SheetFixture.h"
#include "cfg_Model.h"
#include "pg_Pages.h"
#include "support/ui/UiSession.h"
#include "ui_InfoTips.h"
#include "ui_PageList.h"
#include "util_Module.h"

namespace page1_fixture {

inline DWORD bit(int n)
{
    return 1u << (n % 32);
}

// Page 1's items on the paper model: the job type 0-5, copies up to `maxCopies`, staple with
// values 9 and 10, punch with value 5, and the texts of the job types' entries.
inline std::string page1Model(const std::string& stem, int maxCopies = 999)
{
    // The copies' maximum is the model's field 4.
    std::string text = paperModelNamed(stem,
                           "  record 4 334 { name \"Job type\" control 1 default 1 options [901 902 903 904 905 906] }\n"
                           "  record 14 901 { name \"Normal\" value value 8 0 }\n"
                           "  record 14 902 { name \"Secure\" value value 8 1 }\n"
                           "  record 14 903 { name \"Stored\" value value 8 2 }\n"
                           "  record 14 904 { name \"Held\" value value 8 3 }\n"
                           "  record 14 905 { name \"Proof\" value value 8 4 }\n"
                           "  record 14 906 { name \"Fax\" value value 8 5 }\n"
                           "  record 4 12 { name \"Copies\" control 4 default 1 options [911 912] }\n"
                           "  record 14 911 { name \"min\" value value 2 1 }\n"
                           "  record 14 912 { name \"max\" value value 2 " +
                               std::to_string(maxCopies) +
                               " }\n"
                               "  record 4 320 { name \"Staple\" control 1 default 1 options [921 922 923] }\n"
                               "  record 14 921 { name \"Off\" value value 8 0 }\n"
                               "  record 14 922 { name \"Left\" value value 8 9 }\n"
                               "  record 14 923 { name \"Two\" value value 8 10 }\n"
                               "  record 4 341 { name \"Punch\" control 1 default 1 options [931 932] }\n"
                               "  record 14 931 { name \"Off\" value value 8 0 }\n"
                               "  record 14 932 { name \"Four holes\" value value 8 5 }\n");
    const size_t at = text.find("field 4 99\n");
    if (at != std::string::npos)
        text.replace(at, 10, "field 4 " + std::to_string(maxCopies));
    return text;
}

inline std::string withRecords(std::string text, const std::string& records)
{
    const std::string at = "  record 4 7 {";
    const size_t where = text.find(at);
    if (where != std::string::npos)
        text.insert(where, records);
    return text;
}

// The held job's count (a text item), 1 by default; its first option's text names the largest
// count after its carriage return (note).
inline std::string countRecords(const std::string& note = "Sets")
{
    return "  record 4 435 { name \"Sets\" control 6 default 1 options [949] }\n"
           "  record 14 949 { name \"" + note + "\" value value 6 \"1\" }\n";
}

// The resource file of the build, where the templates are.
inline HMODULE resources()
{
    placeSheetResources();
    return util_GetResourceModule();
}

inline const PageRecord* variantRecord(int variant)
{
    switch (variant) {
    case 2:
        return pg_GetAlternative(PgAlternative::Page1Variant2);
    case 3:
        return pg_GetAlternative(PgAlternative::Page1Variant3);
    default:
        return pg_GetTopPage(1);
    }
}

// Page 1 of the variant with its sub-pages, then page 6 as a second tab to leave to.
inline std::vector<PageRecord> sheetPages(int variant)
{
    const PageRecord* page = variantRecord(variant);
    std::vector<PageRecord> pages{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        pages.push_back(page->info->subPages[i]);
    pages.push_back(*pg_GetTopPage(6));
    return pages;
}

// The text of a resource string.
inline std::u16string resourceText(UINT id)
{
    WCHAR text[512] = {};
    LoadStringW(resources(), id, text, 512);
    return text;
}

struct PageList {
    std::vector<PageRecord> pages;
};

// An open sheet of page 1 in a variant on the page-1 model, with model feature bits as given.
class Page1Sheet : private PageList, public page_fixture::OpenSheet {
public:
    // records: more of the model's records, before its orientation.
    Page1Sheet(int variant, const std::string& stem, std::initializer_list<int> features = {}, int maxCopies = 999,
               const std::string& records = std::string())
        : PageList{sheetPages(variant)},
          OpenSheet(false, stem, withRecords(page1Model(stem, maxCopies), records), pages.data(),
                    static_cast<LONG>(pages.size()))
    {
        for (int n : features)
            sheet.capabilities[n / 32] |= bit(n);
        monitor_fixture::storeKeyName(sheet.printer, keyName());
        monitor_fixture::setMonitorNumber(keyName(), u"BidiLink", -1);
    }
    // What the sheet host frees when its sheet ends.
    ~Page1Sheet()
    {
        ui_FreeInfoRecord(&sheet);
        ui_FreeBitmapChain(&sheet);
        monitor_fixture::setMonitorNumber(keyName(), u"BidiLink", -1);
    }
    static std::u16string keyName() { return u"Page1Printer"; }
    // The monitor's flag item and its "BidiLink" value (-1: none), set on the UI thread.
    void setMonitor(UiSession& s, bool available, LONG bidiLink)
    {
        s.ui([&] {
            monitor_fixture::setMonitorFlag(ui, available);
            monitor_fixture::setMonitorNumber(keyName(), u"BidiLink", bidiLink);
            return 0;
        });
    }
    void enforceJobType()
    {
        const Special1Item enforced{334, 0, kCfgFlagEnforced};
        cfg_FreeSpecial1(printer->context->special1);
        printer->context->special1 = cfg_BuildSpecial1Settings(&enforced, 1, nullptr, 0);
    }
    void run(UiSession& s)
    {
        s.start([this] {
            page_fixture::runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui, resources(),
                                   u"Page 1");
        });
    }
};

inline HWND currentPage(UiSession& s)
{
    HWND frame = s.active();
    return s.ui([frame] { return PLT_SheetCurrentPage(frame); });
}

}  // namespace page1_fixture
