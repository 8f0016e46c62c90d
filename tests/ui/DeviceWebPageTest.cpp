// The device's web page as the first page's button opens it: the device tool where the printer
// sits on a local bidirectional port and the tool is installed, else the address the device
// gives in a mode-2 connection opened as "http://%s/"; nothing when the device cannot be asked.
#include <gtest/gtest.h>

#include <string>

#include "DeviceQueryFixture.h"
#include "Launcher.h"
#include "PageFixture.h"
#include "Registry.h"
#include "ddm_Context.h"
#include "devq_DeviceTool.h"

using namespace devq_fixture;

namespace {

constexpr char16_t kToolRoot[] = u"SOFTWARE\\Zeph\\DeviceTool";

// The device tool installed for the sheet's model at path, or taken away (empty path).
void installTool(DdmContext* context, const std::u16string& path)
{
    uint16_t status = 0;
    // The name comes back in global memory that the caller frees; checkKey takes its copy before
    // GlobalFree.
    LPWSTR model = ddm_GetModelName(context, &status);
    ASSERT_NE(model, nullptr);
    const std::u16string checkKey = std::u16string(kToolRoot) + u"\\Models\\" + model;
    GlobalFree(model);
    if (!path.empty()) {
        PLT_SetRegistryText(HKEY_LOCAL_MACHINE, checkKey.c_str(), u"Installed", u"1");
        PLT_SetRegistryText(HKEY_LOCAL_MACHINE, kToolRoot, u"ToolPath", path.c_str());
        return;
    }
    // Only the model's key goes. ToolPath stays under the root, so a path without the model's key
    // must not count as an installed tool.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, checkKey.c_str());
}

}  // namespace

TEST(DeviceWebPageTest, TheToolOnALocalBidirectionalPortElseTheDevicesOwnAddress)
{
    struct Case {
        const char* what;
        const char16_t* port;
        DWORD attributes;
        bool tool;
        bool answers;
        int opened;
        PltLaunch::Kind kind;
        const char16_t* started;  // the tool's command line or the page's address
    };
    constexpr DWORD kLocal = PRINTER_ATTRIBUTE_LOCAL;
    constexpr DWORD kBidi = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    // The tool starts only in the row that has the USB port, the bidirectional attribute and the
    // tool together; the two USB rows after it each drop one of these and fall back to the web
    // page.
    const Case cases[] = {
        {"network port", u"IP_10.0.0.9", kLocal, true, true, 1, PltLaunch::Shell, u"http://192.168.1.20/"},
        {"bidirectional USB with the tool", u"USB001", kBidi, true, true, 1, PltLaunch::Process,
         u"\"C:\\Tools\\devtool.exe\" /L:Engine printer"},
        {"bidirectional USB without the tool", u"USB001", kBidi, false, true, 1, PltLaunch::Shell,
         u"http://192.168.1.20/"},
        {"USB without bidirectional support", u"USB001", kLocal, true, true, 1, PltLaunch::Shell,
         u"http://192.168.1.20/"},
        {"a device that does not answer", u"IP_10.0.0.9", kLocal, false, false, 0, PltLaunch::Shell, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page_fixture::OpenSheet open(false, "webpage", deviceModel("webpage", ""));
        ASSERT_TRUE(placeLibrary());
        PLT_ResetDvql();
        setPort(open.sheet.printer, c.port, c.attributes);
        // The sheet is given a pointer into this string, so it must stay alive and unchanged while
        // the page is in use.
        std::u16string port = c.port;
        open.sheet.portName = port.data();
        // This stored address differs from the one expected in the shell rows, so opening it
        // instead of the device's own answer would fail the test.
        const std::u16string stored = u"10.0.0.9";
        LPCWSTR text = stored.c_str();
        ASSERT_EQ(ddm_SetValueSized(8213, open.ui->current.devmode, open.ui->current.printerData, -1, 6, &text), 1);
        if (c.answers)
            PLT_SetDvqlScript(std::string(port.begin(), port.end()), deviceScript("stationery"));
        else
            PLT_FailDvqlEntry("DVQL_OpenDevice", "", true);
        // The key depends on the sheet's model, so this needs the open sheet's context.
        installTool(open.sheet.context, c.tool ? u"C:\\Tools\\devtool.exe" : u"");
        page_fixture::TestTemplates templates;
        HWND page = page_fixture::pageWindow(templates.module, open.ui);
        ASSERT_NE(page, nullptr);

        // Cleared after the page is built, so the log holds only what the call below starts.
        PLT_ClearLauncherLog();
        EXPECT_EQ(devq_OpenDeviceWebPage(page), c.opened);
        const std::vector<PltLaunch> log = PLT_LauncherLog();
        if (c.started == nullptr) {
            EXPECT_TRUE(log.empty());
        } else {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].kind, c.kind);
            // A process launch is checked by its whole command line, with the tool's path quoted
            // and the printer's name after /L:. A shell launch is checked by its file, verb and
            // remaining arguments.
            if (c.kind == PltLaunch::Process) {
                EXPECT_EQ(log[0].commandLine, c.started);
            } else {
                EXPECT_EQ(log[0].file, c.started);
                EXPECT_EQ(log[0].verb, u"open");
                EXPECT_EQ(log[0].parameters, u"");
                EXPECT_EQ(log[0].directory, u"");
                EXPECT_EQ(log[0].show, SW_SHOW);
            }
        }
        page_fixture::closePage(page);
        // The tool's key is removed while the sheet's context still exists, and the failure switch
        // is turned off whether or not this case set it, so neither reaches the next case.
        installTool(open.sheet.context, u"");
        PLT_FailDvqlEntry("DVQL_OpenDevice", "", false);
    }
}
