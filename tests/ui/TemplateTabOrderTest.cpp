// The driver's dialog templates as the keyboard takes them: Tab goes through a dialog's controls in
// the order its template lists them, so that order has to follow the layout a user reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Dialog.h"
#include "DialogTemplate.h"
#include "Loader.h"
#include "Path.h"
#include "ResourceImages.h"

namespace {

// The template id a source file names on its "dialog N" line; -1 without one.
int templateIdOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    static const std::regex line(R"(^dialog (\d+))");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            return std::stoi(m[1]);
    }
    return -1;
}

bool overlapAcross(const DlgItem& a, const DlgItem& b)
{
    return a.x < b.x + b.cx && b.x < a.x + a.cx;
}

} // namespace

TEST(TemplateTabOrderTest, EachTabStopAfterAnotherInItsColumnIsNotAboveIt)
{
    HMODULE module = LoadLibraryExW(PLT_HostPathToWindows(ZEPH_RESOURCE_FILE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    std::vector<std::string> backwards;
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZEPH_DIALOG_DIR)) {
        if (entry.path().extension() != ".dlg")
            continue;
        const int id = templateIdOf(entry.path());
        ASSERT_GT(id, 0) << entry.path();
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
        ASSERT_NE(found, nullptr) << entry.path();
        DlgTemplate t;
        ASSERT_TRUE(DLG_Decode(LockResource(LoadResource(module, found)), SizeofResource(module, found), &t)) << id;
        ++checked;
        // The controls shown when the dialog opens; the ones a dialog shows in their places take
        // the same order.
        std::vector<const DlgItem*> stops;
        for (const DlgItem& item : t.items)
            if ((item.style & WS_TABSTOP) && (item.style & WS_VISIBLE))
                stops.push_back(&item);
        // Going back up within a column: the next stop starts higher (more than a rounding of
        // dialog units) on a strip across that the last one shares.
        for (size_t i = 1; i < stops.size(); ++i) {
            const DlgItem& a = *stops[i - 1];
            const DlgItem& b = *stops[i];
            if (b.y + 2 < a.y && overlapAcross(a, b))
                backwards.push_back(entry.path().filename().string() + ": " + std::to_string(a.id) + " at " +
                                    std::to_string(a.y) + ", then " + std::to_string(b.id) + " at " + std::to_string(b.y));
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(backwards, std::vector<std::string>{});
    FreeLibrary(module);
}
