// Every push button of every page table that opens a dialog or a sheet says what it opens: its
// template text, without its access key and "...", is the caption of the dialog it opens (or words
// the caption names); a button that opens one of several by a value names what they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "Loader.h"
#include "SheetFixture.h"
#include "Path.h"
#include "User.h"
#include "ctl_Button.h"
#include "pg_Page1.h"
#include "pg_Pages.h"
#include "util_Module.h"

namespace {

// The words of a button or caption in lower case: access keys ("&", "(&X)"), the "..." and ":"
// endings and " - " dropped; "A/B" reads "A and B".
std::vector<std::u16string> wordsOf(std::u16string text)
{
    for (size_t at = text.find(u"(&"); at != std::u16string::npos && at + 3 < text.size() + 1; at = text.find(u"(&"))
        text.erase(at, std::min<size_t>(4, text.size() - at));
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : text + u" ") {
        if (c == u'&')
            continue;
        if (c == u' ' || c == u'.' || c == u':' || c == u'-' || c == u'/') {
            if (!word.empty())
                words.push_back(word);
            if (c == u'/')
                words.push_back(u"and");
            word.clear();
            continue;
        }
        word += c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    return words;
}

// The caption names the button's words, in their order and side by side.
bool captionNames(const std::u16string& caption, const std::u16string& button)
{
    const std::vector<std::u16string> c = wordsOf(caption), b = wordsOf(button);
    return !b.empty() && std::search(c.begin(), c.end(), b.begin(), b.end()) != c.end();
}

bool decode(LONG templateId, DlgTemplate* out)
{
    const void* data = nullptr;
    uint32_t length = 0;
    return PLT_FindResource(util_GetResourceModule(), kResourceTypeDialog, static_cast<uint16_t>(templateId), &data,
                            &length) &&
           DLG_Decode(data, length, out);
}

std::u16string resourceString(LONG id)
{
    WCHAR text[256] = {};
    return LoadStringW(util_GetResourceModule(), static_cast<UINT>(id), text, 256) > 0 ? std::u16string(text)
                                                                                     : std::u16string();
}

// A dialog that sets its own caption from a resource string when it opens (the new bitmap overlay).
struct TitleAtInit {
    LONG pageId;
    LONG title;
};
constexpr TitleAtInit kTitleAtInit[] = {{50, 9376}};

// The button's label and what it opens are both titled by the model's name of one item: they agree
// by that, whatever the template says.
bool titledByItsItem(const ControlRecord& row, const ButtonAction& action)
{
    const auto* spec = static_cast<const SubDialogSpec*>(action.data);
    if (spec == nullptr || spec->pages == nullptr)
        return false;
    const WORD item = action.action == kButtonSubSheet ? spec->titleItem : spec->pages->titleItem;
    return item != 0 && row.labelId == row.controlId && row.itemCount > 0 && row.items[0].id == item;
}

// The captions a user may see over what the action opens: a dialog's title string or template
// caption; a sheet's title string, else its tabs (the start page's caption first).
std::vector<std::u16string> openedCaptions(const ButtonAction& action)
{
    const auto* spec = static_cast<const SubDialogSpec*>(action.data);
    std::vector<std::u16string> captions;
    if (spec == nullptr || spec->pages == nullptr)
        return captions;
    const bool sheet = action.action == kButtonSubSheet;
    if (sheet && spec->title != kUiNone)
        captions.push_back(resourceString(spec->title));
    for (LONG i = 0; i < (sheet ? spec->second : 1); ++i) {
        const PageInfo& info = spec->pages[i];
        // A sheet's tabs are its pages' captions; the button names the page it opens at (the first
        // without a start page).
        const bool startNamed = std::any_of(spec->pages, spec->pages + spec->second,
                                            [&](const PageInfo& p) { return p.templateId == spec->third; });
        if (sheet && (startNamed ? info.templateId != spec->third : i != 0))
            continue;
        DlgTemplate t;
        const auto own = std::find_if(std::begin(kTitleAtInit), std::end(kTitleAtInit),
                                      [&](const TitleAtInit& a) { return a.pageId == info.pageId; });
        captions.push_back(own != std::end(kTitleAtInit)  ? resourceString(own->title)
                           : info.title != kUiNone        ? resourceString(info.title)
                           : decode(info.templateId, &t) ? t.title
                                                          : std::u16string());
    }
    return captions;
}

}  // namespace

TEST(ButtonCaptionTest, TheWordMatchHoldsOnlyForWordsTheCaptionNames)
{
    const struct {
        const char16_t* caption;
        const char16_t* button;
        bool names;
    } cases[] = {
        {u"Timing", u"T&iming...", true},
        {u"Layout Options", u"&Layout...", true},
        {u"Job Details", u"&Details...", true},
        {u"Paper and Output", u"Paper and Output(&P)...", true},
        {u"Paper and Output", u"Paper/&Output...", true},
        {u"Extra Sheets - Banner Page", u"E&xtra Sheets...", true},
        {u"Timing", u"&Delivery...", false},
        {u"Layout Options", u"T&iming...", false},
        {u"Banner Page", u"&Messages...", false},
        {u"Covers and Inserts", u"&Inserts and Covers...", false},
        {u"Output", u"...", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captionNames(c.caption, c.button), c.names)
            << PLT_WideToUtf8(c.caption) << " / " << PLT_WideToUtf8(c.button);
}

TEST(ButtonCaptionTest, EveryButtonThatOpensADialogCarriesItsCaption)
{
    placeSheetResources();
    LONG count = 0;
    const PageRecord* pages = pg_AllPages(&count);
    std::vector<std::string> wrong;
    int checked = 0;
    for (LONG p = 0; p < count; ++p) {
        const PageInfo* info = pages[p].info != nullptr ? pages[p].info : pg_GetPageInfo(pages[p].pageId);
        DlgTemplate page;
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(decode(info->templateId, &page)) << info->templateId;
        for (LONG r = 0; pages[p].controls != nullptr && r < pages[p].controls->count; ++r) {
            const ControlRecord& row = pages[p].controls->table[r];
            // Rows whose handlers pick their action from a table by a value.
            const LONG actions = row.handler == page1_JobTypeButtonHandler       ? 5
                                 : row.handler == page1_StringListButtonHandler ? 3
                                                                                : 1;
            if (row.kind != 6 || row.args == nullptr)
                continue;
            const auto item = std::find_if(page.items.begin(), page.items.end(),
                                           [&](const DlgItem& i) { return i.id == static_cast<uint16_t>(row.controlId); });
            ASSERT_NE(item, page.items.end()) << row.controlId;
            for (LONG a = 0; a < actions; ++a) {
                const ButtonAction& action = static_cast<const ButtonAction*>(row.args)[a];
                if (action.action != kButtonSubDialog && action.action != kButtonSubSheet)
                    continue;
                if (titledByItsItem(row, action))
                    continue;
                const std::vector<std::u16string> captions = openedCaptions(action);
                ++checked;
                if (std::none_of(captions.begin(), captions.end(),
                                 [&](const std::u16string& c) { return captionNames(c, item->text); }))
                    wrong.push_back("template " + std::to_string(info->templateId) + " button " +
                                    std::to_string(row.controlId) + " \"" + PLT_WideToUtf8(item->text) + "\" opens \"" +
                                    (captions.empty() ? std::string() : PLT_WideToUtf8(captions.front())) + "\"");
            }
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}
