// A query run from a page and applied as the user's change: the option values through the change
// path with their conflict messages, the trays, the address and the address field, as a user sees
// them on a test page with the address edit 1750 and a query button.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceQueryFixture.h"
#include "PageFixture.h"
#include "ui_SheetAccess.h"
#include "ui_Slots.h"
#include "support/ui/UiSession.h"

using namespace devq_fixture;

namespace {

// Runs a device query from a button on a one-page test sheet and checks what reaches the sheet's
// settings and the address field. A test scripts the device's answers, shows the page and clicks;
// the button's handler runs the query and stores its return value in results(), which the test
// compares once any conflict box is answered. The settings are then read back through ApplySheet.
// The script must be in place before the click, and the list of results is shared by the tests, so
// each new ApplySheet empties it.
constexpr LONG kQueryPage = 34;

const char* kQuerySource = R"(dialog 100
caption "Query"
style WS_CHILD | DS_CONTROL
at 0 0 200 120
control 1750 Edit "" 7 7 120 12 WS_TABSTOP exstyle WS_EX_CLIENTEDGE
control 1749 Button "&Query" 7 30 60 14 WS_TABSTOP
)";

// The finisher (group 3) and the memory size as printer-wide items; choosing finisher 1 asks the
// user while the memory size is 0.
const std::string kApplyOptions =
    "  record 22 2201 { value1 3 value2 4359 vtype 8 vlength 1 byte 129 value3 128 value4 0 texts [\"Fin\"] "
    "values [value 4 1 value 8 1 value 4 2 value 8 2] }\n"
    "  record 22 2202 { value1 1 value2 4353 vtype 8 vlength 1 byte 4 value3 0 value4 0 texts [\"Mem\"] values [] }\n"
    "  record 3 4359 { name \"Finisher\" control 2 default 2 options [1301 1302] }\n"
    "  record 13 1301 { name \"One\" rules7 [1] value value 8 1 }\n"
    "  record 13 1302 { name \"Two\" value value 8 2 }\n"
    "  record 3 4353 { name \"Memory\" control 2 default 1 options [1303 1304] }\n"
    "  record 13 1303 { name \"None\" value value 8 0 }\n"
    "  record 13 1304 { name \"64\" value value 8 64 }\n"
    "  record 7 951 { trigger (0 0 4359 value 8 none) flags 3 text \"\" conditions [(0 1 4353 value 8 0 3)] "
    "entries [] }\n";

// Each click adds one entry, so comparing with {1} or {0} checks the return value and also that
// the query ran exactly once.
std::vector<int>& results()
{
    static std::vector<int> list;
    return list;
}

// The entry is added only after devq_RunQueryAndApply returns, so a test answers the conflict box
// before it looks at results().
LONG_PTR queryButton(MessageContext* context, UINT message, WPARAM, LPARAM, const ControlRecord* record, const void*)
{
    if (message == WM_COMMAND)
        results().push_back(devq_RunQueryAndApply(context, record));
    return 0;
}

LONG_PTR idle(MessageContext*, UINT, WPARAM, LPARAM, const ControlRecord*, const void*)
{
    return 0;
}

// A dialog procedure has no parameter for the page number or kind, so both are fixed here; the
// number must agree with kInfo and kPages.
INT_PTR queryProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, kQueryPage, kUiProcPage);
}

constexpr BoundItem kOptionItems[] = {{4359, 0}, {4353, 0}};
// The first row has no control: it only ties the two options to the page, with a handler that does
// nothing. Its count of 2 must match kOptionItems.
constexpr ControlRecord kRows[] = {
    {kUiNone, 2, kOptionItems, 0, idle, nullptr, kUiNone, kUiNone, nullptr},
    {1749, 0, nullptr, 6, queryButton, nullptr, kUiNone, kUiNone, nullptr},
};
constexpr ControlSet kControls{kRows, 2, 1, nullptr, nullptr, 0};
// The 100 must match the dialog number in kQuerySource.
constexpr PageInfo kInfo{100, queryProcedure, kQueryPage, 300, 0, nullptr, 0};
constexpr PageRecord kPages[] = {{kQueryPage, &kControls, &kInfo}};

class ApplySheet : public page_fixture::OpenSheet {
public:
    ApplySheet()
        : OpenSheet(false, "apply", deviceModel("apply", kApplyOptions), kPages, 1),
          templates("Query page", {{"query.dlg", kQuerySource}})
    {
        // A constructor cannot use ASSERT_TRUE, which returns from the function; a failure here is
        // recorded and the test goes on.
        EXPECT_TRUE(placeLibrary());
        PLT_ResetDvql();
        results().clear();
        sheet.portName = port;
        ui_ReadCapabilityBits(&sheet);
    }
    LONG item(WORD id) const { return current(id); }

    WCHAR port[16] = u"IP_10.0.0.9";
    page_fixture::TemplateModule templates;
};

TEST(DeviceApplyTest, AQueryWritesWhatTheDeviceAnsweredAndShowsItsAddress)
{
    ApplySheet open;
    PLT_SetDvqlScript("IP_10.0.0.9", deviceScript("customPaper2(Gloss)"));
    UiSession s;
    // start comes back while the sheet is still shown, and the lambda refers to open. Declaring
    // open before s makes it outlive the session.
    s.start([&] { page_fixture::runPages(kPages, 1, &open.sheet, open.ui, open.templates.module, u"Query sheet"); });
    HWND address = s.control(1750);
    s.ui([address] { return SetWindowTextW(address, u"old address"); });
    const size_t boxes = s.boxes().size();
    s.click(s.control(1749));
    // The finisher's rule asks before the value goes in.
    ASSERT_EQ(s.dialogId(), 0) << s.tree();
    s.ok();
    // One box for the whole query: the finisher is set while the memory size is still 0, and the
    // later change to 64 asks nothing.
    EXPECT_EQ(s.boxes().size(), boxes + 1);
    ASSERT_EQ(results(), std::vector<int>{1});
    EXPECT_EQ(s.text(s.control(1750)), u"192.168.1.20");
    EXPECT_EQ(open.item(4359), 1);
    EXPECT_EQ(open.item(4353), 64);
    EXPECT_EQ(page_fixture::textItem(open, 8213), u"192.168.1.20");
    EXPECT_EQ(page_fixture::textItem(open, 8212), u"private");
    EXPECT_EQ(open.item(8214), 3);
    // Tray 1 holds A4 of custom medium 14 named "Gloss".
    EXPECT_EQ(open.item(6145), 9);
    EXPECT_EQ(open.item(6175), 14);
    // Sizes are in tenths of a millimetre: 2100 by 2970 is 210.0 by 297.0 mm.
    EXPECT_EQ(open.item(6190), 2100);
    EXPECT_EQ(open.item(6205), 2970);
    EXPECT_EQ(page_fixture::textItem(open, 6402), u"Gloss");
    s.cancel();
}

TEST(DeviceApplyTest, ACancelledConflictKeepsTheOptionAndTheRestIsWritten)
{
    ApplySheet open;
    PLT_SetDvqlScript("IP_10.0.0.9", deviceScript("customPaper2(Gloss)"));
    UiSession s;
    s.start([&] { page_fixture::runPages(kPages, 1, &open.sheet, open.ui, open.templates.module, u"Query sheet"); });
    s.click(s.control(1749));
    ASSERT_EQ(s.dialogId(), 0) << s.tree();
    s.cancel();
    // Declining one option does not fail the query: it still returns 1, the finisher stays at its
    // default of 2, and memory and tray are written.
    ASSERT_EQ(results(), std::vector<int>{1});
    EXPECT_EQ(open.item(4359), 2) << "the user kept the finisher";
    EXPECT_EQ(open.item(4353), 64);
    EXPECT_EQ(open.item(6145), 9);
    // The first cancel answered the conflict box; this one closes the sheet.
    s.cancel();
}

TEST(DeviceApplyTest, AFailedQueryClearsTheAddressFieldAndWritesNothing)
{
    ApplySheet open;
    PltDvqlScript script = deviceScript("customPaper2(Gloss)");
    // One missing answer fails the whole query, so even the finisher, which the script still
    // answers, must stay as it was.
    script.erase({"InputTrayMediaType", 0});
    PLT_SetDvqlScript("IP_10.0.0.9", script);
    const LONG finisher = open.item(4359);
    UiSession s;
    s.start([&] { page_fixture::runPages(kPages, 1, &open.sheet, open.ui, open.templates.module, u"Query sheet"); });
    HWND address = s.control(1750);
    // Text put in beforehand shows that the query itself empties the field.
    s.ui([address] { return SetWindowTextW(address, u"old address"); });
    const size_t boxes = s.boxes().size();
    s.click(s.control(1749));
    ASSERT_EQ(results(), std::vector<int>{0});
    EXPECT_EQ(s.boxes().size(), boxes) << "no box";
    EXPECT_EQ(s.text(s.control(1750)), u"");
    EXPECT_EQ(open.item(4359), finisher);
    EXPECT_EQ(page_fixture::textItem(open, 8213), u"");
    EXPECT_EQ(PLT_OpenDvqlDevices(), 0);
    s.cancel();
}

}  // namespace
