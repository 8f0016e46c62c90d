// The driver's dialog templates as the keyboard takes them: Tab goes through a dialog's controls in
// the order its template lists them, so that order has to follow the layout a user reads; Alt and
// a letter reach the control whose access key it is, so every label and check box has one and no
// two controls of a page or dialog share one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Controls.h"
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

// Every template of the driver's sources, decoded from the resource file: fn(file name, template).
void forEachTemplate(const std::function<void(const std::string&, const DlgTemplate&)>& fn)
{
    HMODULE module = LoadLibraryExW(PLT_HostPathToWindows(ZEPH_RESOURCE_FILE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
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
        fn(entry.path().filename().string(), t);
    }
    EXPECT_GT(checked, 0);
    FreeLibrary(module);
}

bool overlapAcross(const DlgItem& a, const DlgItem& b)
{
    return a.x < b.x + b.cx && b.x < a.x + a.cx;
}

} // namespace

TEST(TemplateTabOrderTest, EachTabStopAfterAnotherInItsColumnIsNotAboveIt)
{
    std::vector<std::string> backwards;
    forEachTemplate([&](const std::string& file, const DlgTemplate& t) {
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
                backwards.push_back(file + ": " + std::to_string(a.id) + " at " + std::to_string(a.y) + ", then " +
                                    std::to_string(b.id) + " at " + std::to_string(b.y));
        }
    });
    EXPECT_EQ(backwards, std::vector<std::string>{});
}

namespace {

bool isClass(const DlgItem& item, std::u16string_view name)
{
    return item.className == name;
}

// The letter after a single & of a text (upper case), 0 without one.
char16_t accessKeyOf(const std::u16string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1] >= u'a' && text[i + 1] <= u'z' ? static_cast<char16_t>(text[i + 1] - u'a' + u'A') : text[i + 1];
        ++i;
    }
    return 0;
}

bool hasLetter(const std::u16string& text)
{
    for (char16_t c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            return true;
    return false;
}

// A control that shows a text with its access key: a button of any kind, or a text static.
bool showsAccessKey(const DlgItem& item)
{
    constexpr uint32_t kKindMask = 0x1F, kNoPrefix = 0x80;
    const uint32_t kind = item.style & kKindMask;
    return isClass(item, u"Button") ||
           (isClass(item, u"Static") && !(item.style & kNoPrefix) && (kind <= SS_RIGHT || kind == SS_LEFTNOWORDWRAP));
}

// What a user reaches by Alt and the label's letter: a label (a text static with a letter, before
// a field, a list, a drop-down, a slider or a tree), a check box or a radio button wide enough
// to show its text.
bool wantsAccessKey(const std::vector<DlgItem>& items, size_t i)
{
    const DlgItem& item = items[i];
    if (item.text.empty() || !hasLetter(item.text) || !showsAccessKey(item))
        return false;
    constexpr int kBoxOnly = 12;  // dialog units: the box or the circle and no room for text
    if (isClass(item, u"Button")) {
        const uint32_t type = item.style & BS_TYPEMASK;
        const bool choice = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                            type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        return choice && item.cx > kBoxOnly;
    }
    if (i + 1 >= items.size())
        return false;
    const DlgItem& next = items[i + 1];
    return isClass(next, u"Edit") || isClass(next, u"ComboBox") || isClass(next, u"ListBox") ||
           isClass(next, u"msctls_trackbar32") || isClass(next, u"SysTreeView32");
}

} // namespace

TEST(TemplateTabOrderTest, EveryLabelAndCheckBoxHasAnAccessKeyNoneSharedInATemplate)
{
    std::vector<std::string> missing, shared;
    forEachTemplate([&](const std::string& file, const DlgTemplate& t) {
        std::map<char16_t, std::vector<const DlgItem*>> keys;
        for (size_t i = 0; i < t.items.size(); ++i) {
            const DlgItem& item = t.items[i];
            const char16_t key = showsAccessKey(item) ? accessKeyOf(item.text) : 0;
            if (key != 0)
                keys[key].push_back(&item);
            else if (wantsAccessKey(t.items, i))
                missing.push_back(file + ": #" + std::to_string(static_cast<int16_t>(item.id)) + " \"" +
                                  PLT_WideToUtf8(item.text) + "\"");
        }
        for (const auto& [key, items] : keys) {
            if (items.size() < 2)
                continue;
            std::string line = file + ": " + PLT_WideToUtf8(std::u16string(1, key)) + ":";
            for (const DlgItem* item : items)
                line += " \"" + PLT_WideToUtf8(item->text) + "\"";
            shared.push_back(line);
        }
    });
    EXPECT_EQ(missing, std::vector<std::string>{}) << "labels and check boxes without an access key";
    EXPECT_EQ(shared, std::vector<std::string>{}) << "access keys two controls share";
}
