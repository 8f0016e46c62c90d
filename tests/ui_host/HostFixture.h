// What the sheet-host tests share: a machine with a sample printer of the real user-interface
// library (libzephui.so, its resource file and the sample models in the build's driver folder),
// the sheets opened through zephprops' host on a user's UI thread, and the settings read back.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DevMode.h"
#include "DvqlDevice.h"
#include "Folder.h"
#include "Machine.h"
#include "Path.h"
#include "PrinterUi.h"
#include "Registry.h"
#include "Spooler.h"
#include "WindowTree.h"
#include "ZP_Host.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "reg_PrinterBlock.h"
#include "support/FolderBytes.h"
#include "support/ScratchDir.h"
#include "support/ui/UiSession.h"

inline std::string driverFile(const std::string& name)
{
    // Appended piece by piece: GCC 12 warns of a bound it invents in a chain of string sums.
    std::string path = ZEPH_DRIVER_DIR;
    return path.append("/").append(name);
}

// A file's whole text; empty when it cannot be read.
inline std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A program run through the shell, its standard output and error together.
struct Ran {
    int status;
    std::string output;
};

inline Ran runCommand(const std::string& command)
{
    Ran r{-1, {}};
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            r.output.append(buffer, n);
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

inline std::string shellQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// "WIDTH HEIGHT" of a picture as ImageMagick's identify reads it; empty when it cannot.
inline std::string identifyPicture(const std::string& path)
{
    std::string out;
    if (FILE* pipe = popen(("identify -format '%w %h' '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[64] = {};
        out = fgets(buffer, sizeof buffer, pipe) != nullptr ? buffer : "";
        pclose(pipe);
    }
    return out;
}

// A drop-down list shown in a stop's window tree (the .txt beside its picture): its id, the label
// before it, the value it shows and whether it is greyed.
struct ShownList {
    std::string id, label, value;
    bool greyed;
};

inline std::vector<ShownList> shownLists(const std::string& tree)
{
    std::vector<ShownList> out;
    std::string label;
    for (const TreeRow& r : treeRows(tree)) {
        if (r.cls == "Static" && !r.text.empty())
            label = r.text;
        if (r.cls == "ComboBox" && r.visible)
            out.push_back({std::to_string(r.id), label, r.text, !r.enabled});
    }
    return out;
}

// The drop-down lists a stop shows with no label: no text of a static or a button beside them
// (on their row, to their left) or just above them (up to 24 pixels, over their width) in their
// window. Each as its id and the value it shows.
inline std::vector<std::string> unlabelledLists(const std::string& tree)
{
    const std::vector<TreeRow> rows = treeRows(tree);
    std::vector<size_t> parent(rows.size(), rows.size());
    std::vector<size_t> open; // the rows whose children follow, innermost last
    for (size_t i = 0; i < rows.size(); ++i) {
        while (!open.empty() && rows[open.back()].indent >= rows[i].indent)
            open.pop_back();
        parent[i] = open.empty() ? rows.size() : open.back();
        open.push_back(i);
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TreeRow& list = rows[i];
        if (list.cls != "ComboBox" || !list.visible)
            continue;
        bool labelled = false;
        for (size_t j = 0; j < rows.size() && !labelled; ++j) {
            const TreeRow& t = rows[j];
            const bool text = t.cls == "Static" || t.cls == "Button";
            if (j == i || parent[j] != parent[i] || !t.visible || t.text.empty() || !text)
                continue;
            const bool beside = t.top < list.bottom && t.bottom > list.top && t.right <= list.left + 2;
            const bool above =
                t.bottom <= list.top && list.top - t.bottom <= 24 && t.left < list.right && t.right > list.left;
            labelled = beside || above;
        }
        if (!labelled)
            out.push_back("#" + std::to_string(list.id) + " \"" + list.text + "\"");
    }
    return out;
}

// The texts of the rules that grey an item in a sample model's description (the .ddt the build
// writes from the shared model and the printer's part): forbidding rules (kind 7) of conflict
// kind 1 whose trigger names the item and which the item's record lists among its rules (by
// their position among the file's kind-7 records).
inline std::vector<std::string> greyingReasons(const std::string& stem, int item)
{
    static const std::regex anyRule(R"re(^\s*record 7 )re");
    static const std::regex rule(R"re(^\s*record 7 \d+ \{ trigger \(\d+ \d+ (\d+) value [^)]*\) flags (\S+) text "([^"]*)")re");
    const std::regex owner("^\\s*record [34] " + std::to_string(item) + " \\{.* rules7 \\[([0-9 ]*)\\]");
    std::map<int, std::string> greying; // position -> text
    std::vector<int> listed;
    std::istringstream lines(fileText(std::string(ZEPH_SAMPLE_MODELS_DIR "/") + stem + ".ddt"));
    int position = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, anyRule))
            ++position;
        if (std::regex_search(line, m, rule) && std::stoi(m[1]) == item && (std::stol(m[2], nullptr, 0) & 0xFF) == 1)
            greying[position] = m[3];
        if (std::regex_search(line, m, owner)) {
            std::istringstream ids(m[1].str());
            for (int id = 0; ids >> id;)
                listed.push_back(id);
        }
    }
    std::vector<std::string> out;
    for (int at : listed)
        if (greying.count(at) != 0)
            out.push_back(greying[at]);
    return out;
}

// The row the window tree shows under a control's line (a check box's mark), trimmed; empty when
// the next line is another window's.
inline std::string rowUnder(const std::string& tree, int id)
{
    const size_t line = tree.find("#" + std::to_string(id) + " ");
    const size_t next = line == std::string::npos ? std::string::npos : tree.find('\n', line);
    if (next == std::string::npos)
        return {};
    const size_t end = tree.find('\n', next + 1);
    std::string row = tree.substr(next + 1, end == std::string::npos ? std::string::npos : end - next - 1);
    row.erase(0, row.find_first_not_of(' '));
    return row.find(" #") == std::string::npos ? row : std::string();
}

// A printer of the sample model stem ("class4"...), installed as the spooler does.
inline void addSamplePrinter(const std::u16string& name, const std::string& stem)
{
    ZP_AddPrinter(name, driverFile("libzephui.so"), driverFile(std::string(stem).append(".ddd")));
}

// A printer of the device-query model on the network port whose device answers run.sh's script
// (tools/zephprops/sample/devicequery-port.txt) through our device-configuration library.
inline void addDeviceQueryPrinter(const std::u16string& name)
{
    PltDvqlScript device;
    std::string line;
    ASSERT_TRUE(PLT_ParseDvqlScript(fileText(ZEPH_DEVICE_SCRIPT), &device, &line)) << line;
    PLT_SetDvqlScript("IP_192.168.0.50", device);
    ZP_AddPrinter(name, driverFile("libzephui.so"), driverFile("devicequery.ddd"), u"IP_192.168.0.50");
}

// The printers the tours open, as run.sh seeds them: one of every sample model and the
// device-query printer. False when the device's script does not read.
inline bool addTourPrinters()
{
    const char* samples[][2] = {{"Zeph Class 1", "class1"},        {"Zeph Class 3", "class3"},
                                {"Zeph Class 4 Fax", "class4fax"}, {"Zeph Multifunction", "variant2"},
                                {"Zeph Variant 3", "variant3"},    {"Zeph Color Class 2", "colour2"},
                                {"Zeph Device Options", "deviceoptions"},
                                {"Zeph Class 1 Second", "class1"}};
    for (const auto& sample : samples)
        addSamplePrinter(PLT_Utf8ToWide(sample[0]), sample[1]);
    addDeviceQueryPrinter(u"Zeph Device Query");
    return !::testing::Test::HasFatalFailure();
}

// A class-4 printer whose sheets' Help opens the help file in the folder through our HTML Help
// control, registered as the system registers it.
inline void addHelpPrinter(const std::u16string& name, const std::string& folder)
{
    PLT_SetRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32", nullptr,
                        PLT_HostPathToWindows(ZHHCTRL_PATH).c_str());
    std::filesystem::create_directories(folder);
    const std::string help = folder + "/zeph.chm";
    std::ofstream(help) << "help";
    ZP_AddPrinter(name, driverFile("libzephui.so"), driverFile("class4.ddd"), u"LPT1:", help);
}

// Edits a printer's stored printer-wide block as another program would.
inline void editStoredBlock(const std::function<void(BYTE*)>& edit, std::u16string name = u"Zeph Class 4")
{
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DdmContext* context = ddm_OpenContext(printer);
    ASSERT_NE(context, nullptr);
    std::vector<BYTE> block(DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(reg_GetPrinterData(printer, block.data(), context), 1);
    edit(block.data());
    ASSERT_EQ(reg_StorePrinterData(printer, block.data(), context, 1), 1);
    ddm_CloseContext(context);
    ClosePrinter(printer);
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(PLT_NewMachine(dir.path("machine"), "", &error)) << error;
        addSamplePrinter(u"Zeph Class 4", "class4");
        before = PLT_SnapshotSettings();
    }
    // A test's per-user values (such as a temporary document file's record) would be cleaned up
    // by the next test's sheet and counted as its writes.
    void TearDown() override
    {
        PLT_ClearPrinters();
        PLT_ClearRegistry();
    }

    // Opens a sheet through zephprops' host on the user's thread; the user takes it from there.
    void open(ZpSheet sheet, const std::u16string& printer = u"Zeph Class 4", std::string in = {},
              std::string out = {})
    {
        session.start([=, this] { result = ZP_RunSheet({sheet, printer, in, out}); });
    }

    // Printer data and per-user values written since the printer was set up, as
    // "printer data [P] N" and "registry [K] N" lines without their values.
    std::vector<std::string> writtenNames()
    {
        std::vector<std::string> names;
        for (const std::string& line : PLT_SettingsWritten(before))
            names.push_back(line.substr(0, line.find(" = ")));
        return names;
    }

    ScratchDir dir;
    PltSettingsSnapshot before;
    UiSession session;
    ZpResult result{-2, 0, {}};
};
