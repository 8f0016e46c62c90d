// The value-entry dialogs of page 1's job types as a user fills them in: the secure job's user id
// and PIN (dialog 22), the held job's count, PIN and document name (dialog 44), the length each
// field takes by the model's features, and what OK and Cancel do with what was typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Edit.h"
#include "Page1Fixture.h"
#include "dlg_JobEntry.h"
#include "ui_Text.h"
#include "util_Scramble.h"

using namespace page1_fixture;

namespace {

constexpr int kSecureTemplate = 533;
constexpr int kHeldTemplate = 3400;
constexpr int kOkButton = 1092;
constexpr int kCancelButton = 1091;

// The job types' text items, empty by default (the user id, the document name, the PINs), and the
// held job's count, 1 by default, whose first option names the largest count after its carriage
// return (countNote). With pinLeast the secure job's PINs are lengths from pinLeast to 4 and to 12
// (the first two options), empty by default (the third).
std::string entryRecords(const std::string& countNote = "Sets\\r50", int pinLeast = -1)
{
    std::string text;
    for (const char* item : {"5129", "1831", "5130", "5159", "436", "1858"})
        if (pinLeast < 0 || (std::string(item) != "5130" && std::string(item) != "5159"))
            text += std::string("  record 4 ") + item + " { name \"Text\" control 6 default 1 options [941] }\n";
    if (pinLeast >= 0)
        text += "  record 4 5130 { name \"PIN\" control 6 default 3 options [951 952 941] }\n"
                "  record 4 5159 { name \"PIN\" control 6 default 3 options [951 953 941] }\n"
                "  record 14 951 { name \"least\" value value 2 " + std::to_string(pinLeast) + " }\n"
                "  record 14 952 { name \"most\" value value 2 4 }\n"
                "  record 14 953 { name \"most\" value value 2 12 }\n";
    return text + "  record 14 941 { name \"default\" value value 6 \"\" }\n" + countRecords(countNote);
}

// Opens the job type's dialog with the job-type button.
void openEntry(UiSession& s, Page1Sheet& open, LONG jobType, int templateId)
{
    open.setCurrent(kItemJobType, jobType);
    open.run(s);
    s.click(s.control(3833));
    ASSERT_EQ(s.dialogId(), templateId);
}

void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(text);
}

std::u16string boxText(UiSession& s)
{
    return s.lastBox().text;
}

constexpr WORD kItemUserId = 5129;
constexpr WORD kItemPin = 5130;
constexpr WORD kItemLongPin = 5159;

// A PIN as typed: the long PIN is stored scrambled.
std::u16string storedPin(const page_fixture::OpenSheet& open, WORD item)
{
    const std::u16string stored = page_fixture::textItem(open, item);
    LPWSTR plain = nullptr;
    if (item != kItemLongPin || stored.empty())
        return stored;
    if (!util_ScrambleText(2, stored.c_str(), &plain))
        return u"<not scrambled>";
    std::u16string typed = plain;
    GlobalFree(plain);
    return typed;
}

// A text setting of the settings the open dialog works on.
std::u16string dialogText(UiSession& s, WORD item)
{
    HWND dialog = s.active();
    return s.ui([dialog, item] {
        BYTE* devmode = nullptr;
        BYTE* printerData = nullptr;
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot value{};
        WCHAR copy[64] = {};
        if (!ui_GetSettings(dialog, &devmode, &printerData) ||
            ddm_GetValue(item, devmode, printerData, &type, &size, &value) != 0)
            return std::u16string(u"(unreadable)");
        ddm_CopyText(static_cast<LPCWSTR>(value.pointer), size, copy, 64);
        return std::u16string(copy);
    });
}

// A text setting stored before the sheet opens.
void storeText(page_fixture::OpenSheet& open, WORD item, const std::u16string& text)
{
    DdmValueSlot slot{};
    slot.pointer = const_cast<char16_t*>(text.c_str());
    EXPECT_EQ(ddm_SetValue(item, open.ui->current.devmode, open.ui->current.printerData, DDM_TYPE_STRING,
                           static_cast<LONG>((text.size() + 1) * sizeof(char16_t)), &slot),
              0)
        << item;
}

bool has(const std::u16string& text, const std::u16string& part)
{
    return text.find(part) != std::u16string::npos;
}

}  // namespace

// Each field takes as many characters as its format allows: the user id 8 (24 with feature 2),
// the PINs 4 (12 and 20 with feature 30), the document name 12 (24 with feature 2 or for the held
// job).
TEST(Page1EntryDialogTest, EachFieldTakesTheLengthOfItsFormat)
{
    struct Case {
        const char* name;
        LONG jobType;
        int templateId;
        std::vector<int> features;
        int field;
        size_t length;
    };
    const Case cases[] = {
        {"user id", 1, kSecureTemplate, {}, kUserIdEdit, 8},
        {"long user id", 1, kSecureTemplate, {2}, kUserIdEdit, 24},
        {"PIN", 1, kSecureTemplate, {}, kPinEdit, 4},
        {"long PIN", 1, kSecureTemplate, {30}, kPinEdit, 12},
        {"name", 1, kSecureTemplate, {}, kNameEdit, 12},
        {"long name", 1, kSecureTemplate, {2}, kNameEdit, 24},
        {"held job's name", 3, kHeldTemplate, {}, kNameEdit, 24},
        {"held job's PIN", 3, kHeldTemplate, {}, kCountPinEdit, 4},
        {"held job's long PIN", 3, kHeldTemplate, {30}, kCountPinEdit, 20},
    };
    const std::u16string typed = u"123456789012345678901234567890";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page1Sheet open(1, "entrylimits", {46}, 999, entryRecords());
        for (int n : c.features)
            open.sheet.capabilities[n / 32] |= bit(n);
        UiSession s;
        openEntry(s, open, c.jobType, c.templateId);
        typeInto(s, c.field, typed);
        EXPECT_EQ(s.text(s.control(c.field)), typed.substr(0, c.length));
        s.answer(kCancelButton);
        s.cancel();
    }
}

// Without feature 46 the secure job needs its user id: OK without it tells so (message 701 naming
// the job type) once and keeps the dialog; with it OK stores what was typed.
TEST(Page1EntryDialogTest, OkWithoutTheUserIdTellsWhatIsMissing)
{
    Page1Sheet open(1, "entry701", {}, 999, entryRecords());
    UiSession s;
    openEntry(s, open, 1, kSecureTemplate);
    s.png(page_fixture::outFolder() + "secure-22.png", true);
    s.answer(kOkButton);
    ASSERT_EQ(s.dialogId(), 0) << "a message is up";
    s.ok();
    ASSERT_EQ(s.boxes().size(), 1u) << "told once";
    EXPECT_TRUE(has(boxText(s), u"Job type") && has(boxText(s), u"Secure")) << PLT_WideToUtf8(boxText(s));
    EXPECT_EQ(s.dialogId(), kSecureTemplate) << "the dialog stays";
    typeInto(s, kUserIdEdit, u"alice");
    typeInto(s, kPinEdit, u"1234");
    s.answer(kOkButton);
    EXPECT_EQ(s.boxes().size(), 1u);
    EXPECT_NE(s.dialogId(), kSecureTemplate) << "OK closes the dialog once the user id is there";
    EXPECT_EQ(page_fixture::textItem(open, 5129), u"alice");
    EXPECT_EQ(page_fixture::textItem(open, 5130), u"1234");
    s.cancel();
}

// A PIN whose least length (its item's first option) is positive is required: OK with the user id
// but no PIN tells so once (message 701 with the job type and the PIN's line), keeps the dialog
// and stores no PIN; with the PIN typed OK closes and stores it. A PIN of least length 0 may stay
// empty. With feature 30 the long PIN's item decides.
TEST(Page1EntryDialogTest, ARequiredPinLeftEmptyTellsWhatIsMissing)
{
    struct Case {
        const char* name;
        int least;
        std::vector<int> features;
        WORD item;
        const char16_t* pin;
    };
    const Case cases[] = {
        {"required", 1, {}, kItemPin, u"1234"},
        {"required long", 1, {30}, kItemLongPin, u"123456789012"},
        {"optional", 0, {}, kItemPin, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page1Sheet open(1, "entrypin", {}, 999, entryRecords("Sets\\r50", c.least));
        for (int n : c.features)
            open.sheet.capabilities[n / 32] |= bit(n);
        UiSession s;
        openEntry(s, open, 1, kSecureTemplate);
        typeInto(s, kUserIdEdit, u"alice");
        s.answer(kOkButton);
        if (c.least > 0) {
            ASSERT_EQ(s.dialogId(), 0) << "a message is up";
            if (c.features.empty())
                s.png(page_fixture::outFolder() + "secure-22-pin-missing.png");
            s.ok();
            ASSERT_EQ(s.boxes().size(), 1u) << "told once";
            const std::u16string text = boxText(s);
            for (const std::u16string& part : {std::u16string(u"Job type"), std::u16string(u"Secure"),
                                               u"PIN: " + resourceText(306)})
                EXPECT_TRUE(has(text, part)) << PLT_WideToUtf8(text);
            EXPECT_EQ(s.dialogId(), kSecureTemplate) << "the dialog stays";
            EXPECT_EQ(storedPin(open, c.item), u"");
            typeInto(s, kPinEdit, c.pin);
            s.answer(kOkButton);
        }
        EXPECT_EQ(s.boxes().size(), c.least > 0 ? 1u : 0u);
        EXPECT_NE(s.dialogId(), kSecureTemplate) << "OK closes the dialog";
        EXPECT_EQ(storedPin(open, c.item), c.pin);
        EXPECT_EQ(open.current(kItemJobType), 1);
        s.cancel();
    }
}

// Without a user id there is no PIN: a PIN stored with an empty user id is emptied when the dialog
// opens, and emptying the user id field empties the PIN's field and item; a user id keeps the PIN.
TEST(Page1EntryDialogTest, AnEmptyUserIdEmptiesThePin)
{
    struct Case {
        const char* name;
        const char16_t* userId;  // stored
        bool cleared;            // the user empties the field
        const char16_t* pin;     // afterwards
    };
    const Case cases[] = {
        {"opened without a user id", u"", false, u""},
        {"user id emptied", u"alice", true, u""},
        {"with a user id", u"alice", false, u"1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page1Sheet open(1, "entrypinclear", {46}, 999, entryRecords());
        storeText(open, kItemUserId, c.userId);
        storeText(open, kItemPin, u"1234");
        UiSession s;
        openEntry(s, open, 1, kSecureTemplate);
        if (c.cleared) {
            HWND field = s.control(kUserIdEdit);
            s.click(field);
            s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
            s.key(VK_DELETE);
            ASSERT_EQ(s.text(field), u"");
        }
        EXPECT_EQ(s.text(s.control(kPinEdit)), c.pin);
        EXPECT_EQ(dialogText(s, kItemPin), c.pin);
        s.answer(kCancelButton);
        s.cancel();
    }
}

// Cancel goes back to the settings the dialog opened with; when they hold the user id but no PIN
// and the PIN is required, the secure job is given up: message 711 names the job type of value 0
// once, and the job type goes back to 0. A PIN that is not required lets Cancel keep the job type.
TEST(Page1EntryDialogTest, CancelWithoutARequiredPinPutsTheJobTypeBack)
{
    struct Case {
        const char* name;
        int least;
        LONG jobType;  // after Cancel
    };
    for (const Case& c : {Case{"required", 1, 0}, Case{"optional", 0, 1}}) {
        SCOPED_TRACE(c.name);
        Page1Sheet open(1, "entrypincancel", {}, 999, entryRecords("Sets\\r50", c.least));
        storeText(open, kItemUserId, u"alice");
        UiSession s;
        openEntry(s, open, 1, kSecureTemplate);
        ASSERT_EQ(s.text(s.control(kUserIdEdit)), u"alice");
        typeInto(s, kPinEdit, u"12");
        s.answer(kCancelButton);
        if (c.jobType == 0) {
            ASSERT_EQ(s.dialogId(), 0) << "a message is up";
            s.ok();
            ASSERT_EQ(s.boxes().size(), 1u) << "told once";
            EXPECT_TRUE(has(boxText(s), u"Job type: Normal")) << PLT_WideToUtf8(boxText(s));
        }
        EXPECT_TRUE(s.boxes().size() == (c.jobType == 0 ? 1u : 0u));
        EXPECT_NE(s.dialogId(), kSecureTemplate) << "Cancel closes the dialog";
        EXPECT_EQ(open.current(kItemJobType), c.jobType);
        EXPECT_EQ(storedPin(open, kItemPin), u"") << "the PIN typed is dropped";
        EXPECT_EQ(page_fixture::textItem(open, kItemUserId), u"alice");
        s.cancel();
    }
}

// The held job's count runs from 1 to the number after the carriage return of its first option
// (500 without one): leaving the field with another count shows message 446 once, shows the held
// count again and keeps the focus; Cancel drops a typed count without judging it.
TEST(Page1EntryDialogTest, TheCountIsJudgedAgainstItsMaximumExceptOnCancel)
{
    struct Case {
        const char* name;
        std::string countNote;
        const char16_t* typed;
        bool accepted;
        const char16_t* maximum;  // in the message
    };
    const Case cases[] = {
        {"zero", "Sets\\r50", u"0", false, u"50"},
        {"above the maximum", "Sets\\r50", u"51", false, u"50"},
        {"the maximum", "Sets\\r50", u"50", true, u""},
        {"above 500", "Sets", u"501", false, u"500"},
        {"500", "Sets", u"500", true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page1Sheet open(1, "entrycount", {46}, 999, entryRecords(c.countNote));
        UiSession s;
        openEntry(s, open, 3, kHeldTemplate);
        typeInto(s, kNameEdit, u"Report");
        typeInto(s, kCountEdit, c.typed);
        s.tab();
        if (c.accepted) {
            EXPECT_TRUE(s.boxes().empty());
            s.answer(kOkButton);
            EXPECT_NE(s.dialogId(), kHeldTemplate);
            EXPECT_EQ(page_fixture::textItem(open, 435), c.typed);
            s.cancel();
            continue;
        }
        ASSERT_EQ(s.dialogId(), 0) << "message 446 is up";
        s.ok();
        ASSERT_EQ(s.boxes().size(), 1u) << "told once";
        EXPECT_TRUE(has(boxText(s), c.maximum)) << PLT_WideToUtf8(boxText(s));
        EXPECT_EQ(s.dialogId(), kHeldTemplate);
        EXPECT_EQ(s.text(s.control(kCountEdit)), u"1") << "the held count again";
        EXPECT_EQ(s.focus(), s.control(kCountEdit));
        // Typed again and cancelled: no message, and the count stays as it was.
        typeInto(s, kCountEdit, c.typed);
        s.answer(kCancelButton);
        EXPECT_EQ(s.boxes().size(), 1u) << "Cancel judges nothing";
        EXPECT_NE(s.dialogId(), kHeldTemplate);
        EXPECT_EQ(page_fixture::textItem(open, 435), u"1");
        s.cancel();
    }
}

// The held job needs its document name: OK with the name empty shows string 4723 once, puts the
// stored name back, focuses the field and keeps the dialog.
TEST(Page1EntryDialogTest, TheHeldJobNeedsItsDocumentName)
{
    Page1Sheet open(1, "entryname", {46}, 999, entryRecords());
    UiSession s;
    openEntry(s, open, 3, kHeldTemplate);
    s.png(page_fixture::outFolder() + "held-44.png", true);
    s.answer(kOkButton);
    ASSERT_EQ(s.dialogId(), 0) << "message 4723 is up";
    s.ok();
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_EQ(boxText(s), resourceText(4723));
    EXPECT_EQ(s.dialogId(), kHeldTemplate);
    EXPECT_EQ(s.focus(), s.control(kNameEdit));
    EXPECT_EQ(s.text(s.control(kNameEdit)), u"");
    typeInto(s, kNameEdit, u"Report");
    s.answer(kOkButton);
    EXPECT_EQ(s.boxes().size(), 1u);
    EXPECT_NE(s.dialogId(), kHeldTemplate);
    EXPECT_EQ(page_fixture::textItem(open, 1831), u"Report");
    s.cancel();
}
