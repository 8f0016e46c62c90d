// The print-time prompt: dialog 3550 driven by a user at the screen (the two modes, the checks of
// each field with their messages, the stored password, Cancel, help), and the COM entry
// component's route with a component registered by the test (its value lists and the reading of
// its answer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Com.h"
#include "Edit.h"
#include "LastError.h"
#include "SheetFixture.h"
#include "WinHelp.h"
#include "ddm_Value.h"
#include "evt_EntryComponent.h"
#include "evt_Prompt.h"
#include "pte_Fields.h"
#include "PageFixture.h"
#include "support/ui/UiSession.h"
#include "util_Scramble.h"
#include "util_User.h"

namespace {

// The paper model with the five texts (options 1 and 2 their byte limits, a third the default
// where there is one; the model keeps these printer-wide items among its document items), model feature bits 30 (the component's third value is stored scrambled)
// and 43 (the component may be used).
std::string promptModel()
{
    std::string text = paperModelNamed("prompt", R"(  record 4 5174 { name "User ID" default 3 options [5301 5302 5303] }
  record 14 5301 { name "min" value value 3 1 }
  record 14 5302 { name "max" value value 3 32 }
  record 14 5303 { name "default" value value 6 "guest" }
  record 4 5175 { name "Password" default 0 options [5311 5312] }
  record 14 5311 { name "min" value value 3 4 }
  record 14 5312 { name "max" value value 3 12 }
  record 4 5176 { name "Account name" default 3 options [5321 5322 5323] }
  record 14 5321 { name "min" value value 3 1 }
  record 14 5322 { name "max" value value 3 32 }
  record 14 5323 { name "default" value value 6 "sales" }
  record 4 5184 { name "Account ID" default 3 options [5331 5332 5333] }
  record 14 5331 { name "min" value value 3 1 }
  record 14 5332 { name "max" value value 3 24 }
  record 14 5333 { name "default" value value 6 "A-1" }
  record 4 5185 { name "PIN" default 0 options [5341 5342] }
  record 14 5341 { name "min" value value 3 4 }
  record 14 5342 { name "max" value value 3 8 }
)");
    const std::string fields = "  field 41 12\n";
    text.replace(text.find(fields), fields.size(), fields + "  field 26 0x40000000\n  field 39 [0x00000800 0]\n");
    return text;
}

// A printer on that model with the prompt wanted through the dialog, in mode `mode`, its texts
// as the defaults left them; its driver's help file is an old-style one.
class PromptPrinter : public SheetPrinter {
public:
    explicit PromptPrinter(int mode = 0) : SheetPrinter(u"Prompt Printer", compiled())
    {
        placeSheetResources();
        EXPECT_EQ(PLT_EditPrinter(printer,
                                  [](PltPrinter& p) {
                                      p.helpFile = u"C:\\Driver\\zeph.hlp";
                                      return DWORD{ERROR_SUCCESS};
                                  }),
                  DWORD{ERROR_SUCCESS});
        set(5203, 1);
        set(5163, 0);
        set(5164, 1);
        set(5168, 1);
        set(5183, mode);
        // The model's device class fixes mode 0 unless item 381 frees it.
        set(381, mode == 1 ? 1 : 0);
    }

    std::u16string text(WORD id) const
    {
        DdmValueSlot slot{};
        WORD type = 0;
        DWORD size = 0;
        WCHAR out[128] = {};
        if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) == 0 && slot.pointer != nullptr)
            ddm_CopyText(slot.pointer, size, out, 128);
        return out;
    }
    void setText(WORD id, const std::u16string& value)
    {
        DdmValueSlot slot{};
        slot.pointer = const_cast<char16_t*>(value.c_str());
        EXPECT_EQ(ddm_SetValue(id, devmode, printerData, DDM_TYPE_STRING, LONG((value.size() + 1) * 2), &slot), 0);
    }
    // A stored scrambled text as it was typed.
    std::u16string revealed(WORD id) const
    {
        LPWSTR plain = nullptr;
        if (!util_ScrambleText(2, text(id).c_str(), &plain))
            return u"<not scrambled>";
        return takeText(plain);
    }

    int prompt() { return evt_PromptAtPrintTime(printer, nullptr, devmode, printerData, context); }

private:
    static std::string compiled()
    {
        std::string error;
        EXPECT_TRUE(DddModels::get().compile(promptModel(), &error)) << error;
        return "prompt.ddd";
    }
};

// Opens the prompt at the screen; the prompt's answer lands in *answer when it returns. True when
// dialog 3550 is what the user sees.
bool openPrompt(UiSession& s, PromptPrinter& p, int* answer)
{
    *answer = 0;
    s.start([&p, answer] { *answer = p.prompt(); });
    return s.dialogId() == kPromptTemplate;
}

void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(text);
}

}  // namespace

TEST(PromptDialogTest, ThePromptIsAskedOnlyWhenItIsWantedAndTheSwitchInUseSaysDialog)
{
    struct Case {
        const char* name;
        LONG wanted;   // 5203
        LONG choice;   // 5163: 0 the switch is 5164, else 5165
        LONG first;    // 5164
        LONG second;   // 5165
        bool dialog;
    };
    const Case cases[] = {
        {"prompt not wanted", 0, 0, 1, 1, false},
        {"first switch off", 1, 0, 0, 1, false},
        {"first switch in use and on", 1, 0, 1, 0, true},
        {"second switch in use and off", 1, 1, 1, 0, false},
        {"second switch in use and on", 1, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptPrinter p;
        p.set(5203, c.wanted);
        p.set(5163, c.choice);
        p.set(5164, c.first);
        p.set(5165, c.second);
        UiSession s;
        int answer = 0;
        const bool shown = openPrompt(s, p, &answer);
        if (!c.dialog) {
            EXPECT_TRUE(s.finished());
            EXPECT_EQ(answer, 1) << "the job goes on without a prompt";
            continue;
        }
        ASSERT_TRUE(shown);
        s.answer(1092);
        EXPECT_TRUE(s.finished());
        EXPECT_EQ(answer, 1);
    }
}

TEST(PromptDialogTest, InTheAccountModeOkWaitsForTheAccountIdAndThePinForItsField)
{
    PromptPrinter p(1);
    p.setText(5184, u"");
    p.setText(5174, u"bob");
    UiSession s;
    int answer = 0;
    ASSERT_TRUE(openPrompt(s, p, &answer));
    EXPECT_TRUE(s.visible(s.control(3531)));
    EXPECT_FALSE(s.visible(s.control(1343))) << "the user mode's fields are hidden";
    EXPECT_FALSE(s.enabled(s.control(1092))) << "no account id yet";
    EXPECT_FALSE(s.enabled(s.control(3532))) << "the PIN follows the account id";

    typeInto(s, 3531, u"ACC01");
    EXPECT_TRUE(s.enabled(s.control(1092)));
    EXPECT_TRUE(s.enabled(s.control(3532)));
    typeInto(s, 3532, u"1234");
    s.click(s.control(1092));
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(p.text(5184), u"ACC01");
    EXPECT_NE(p.text(5185), u"1234") << "the PIN is stored hidden";
    EXPECT_EQ(p.revealed(5185), u"1234");
    EXPECT_EQ(p.text(5174), u"guest") << "the user mode's texts go back to their defaults";
    EXPECT_EQ(p.text(5176), u"sales");
}

TEST(PromptDialogTest, APasswordIsStoredScrambledAndShownAsTypedWhenTheDialogOpensAgain)
{
    PromptPrinter p;
    {
        UiSession s;
        int answer = 0;
        ASSERT_TRUE(openPrompt(s, p, &answer));
        EXPECT_FALSE(s.enabled(s.control(3552))) << "this model's class fixes the mode";
        EXPECT_EQ(s.text(s.control(1343)), u"guest");
        typeInto(s, 1347, u"secret1");
        typeInto(s, 3523, u"Dept 7");
        s.tab();
        EXPECT_TRUE(s.png(page_fixture::outFolder() + "prompt-3550.png"));
        s.click(s.control(1092));
        ASSERT_TRUE(s.finished());
        EXPECT_EQ(answer, 1);
    }
    EXPECT_NE(p.text(5175), u"secret1");
    EXPECT_FALSE(p.text(5175).empty());
    EXPECT_EQ(p.revealed(5175), u"secret1");
    EXPECT_EQ(p.text(5176), u"Dept 7") << "a field without the flag is stored as typed";

    UiSession s;
    int answer = 0;
    ASSERT_TRUE(openPrompt(s, p, &answer));
    EXPECT_EQ(s.text(s.control(1347)), u"secret1");
    s.answer(1092);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(p.revealed(5175), u"secret1");
}

TEST(PromptDialogTest, AnInvalidTextShowsItsKindsLengthMessageAndGetsTheStoredValueBack)
{
    struct Case {
        int mode;
        int control;
        WORD item;
        const char16_t* typed;
        const char16_t* message;
    };
    const Case cases[] = {
        // Kind 425: the name, the limits, the limit again and half of it, after the refused
        // character (the length is not what is wrong).
        {0, 1343, 5174, u"ann\u00e9",
         u"The character \"\u00e9\" is not accepted here.\nUser ID: enter 1 to 32 bytes (32 single-byte or 16 "
         u"double-byte characters)."},
        // Kind 738: too short.
        {0, 1347, 5175, u"ab", u"Password: enter 4 to 12 bytes; a text of blanks alone is not accepted."},
        // Kind 738: blanks alone.
        {0, 3523, 5176, u"   ", u"Account name: enter 1 to 32 bytes; a text of blanks alone is not accepted."},
        // Kind 743: a letter among the digits, named.
        {1, 3532, 5185, u"12a4", u"The character \"a\" is not accepted here.\nPIN: enter 4 to 8 bytes without spaces."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        PromptPrinter p(c.mode);
        const std::u16string before = p.text(c.item);
        p.setText(5184, u"ACC01");
        UiSession s;
        int answer = 0;
        ASSERT_TRUE(openPrompt(s, p, &answer));
        typeInto(s, c.control, c.typed);
        const size_t boxes = s.boxes().size();
        s.tab();
        ASSERT_EQ(s.dialogId(), 0) << "leaving the field checks it: a message box\n" << s.tree();
        s.ok();
        ASSERT_EQ(s.boxes().size(), boxes + 1);
        EXPECT_EQ(s.lastBox().text, c.message);
        EXPECT_EQ(s.lastBox().caption, u"Printing Preferences");
        EXPECT_EQ(s.lastBox().style & MB_ICONMASK, MB_ICONEXCLAMATION);
        EXPECT_EQ(s.dialogId(), kPromptTemplate);
        EXPECT_EQ(s.focus(), s.control(c.control)) << "the field has the focus back";
        EXPECT_NE(s.text(s.control(c.control)), c.typed) << "and its stored value";
        EXPECT_EQ(p.text(c.item), before) << "nothing invalid is stored";
        s.answer(1091);
        s.ok();
    }
}

TEST(PromptDialogTest, CancelSaysTheDocumentWillNotPrintAndCancelsTheJob)
{
    PromptPrinter p;
    UiSession s;
    int answer = 0;
    ASSERT_TRUE(openPrompt(s, p, &answer));
    s.click(s.control(1091));
    ASSERT_EQ(s.dialogId(), 0) << "a message box";
    s.ok();
    EXPECT_EQ(s.lastBox().text, u"No job information was entered. The document will not be printed.");
    EXPECT_EQ(s.lastBox().caption, u"Printing Preferences");
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, -1);
}

TEST(PromptDialogTest, HelpOnAFieldUsesTheHelpMapAndTheHelpButtonItsOwnContext)
{
    PromptPrinter p;
    UiSession s;
    int answer = 0;
    ASSERT_TRUE(openPrompt(s, p, &answer));
    HWND field = s.control(1347);
    s.click(field);
    WinHelp_ClearLog();
    s.key(VK_F1);
    s.click(s.control(1341));
    const std::vector<WinHelpCall> calls = WinHelp_Log();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, u"C:\\Driver\\zeph.hlp");
    EXPECT_EQ(calls[0].command, HELP_WM_HELP);
    EXPECT_EQ(calls[0].window, field);
    const std::vector<DWORD> map = {3552, 42710, 3553, 42720, 1299, 40080, 1343, 40080, 1300, 40090, 1347, 40090,
                                    3522, 42530, 3523, 42530, 3529, 42580, 3531, 42580, 3530, 42590, 3532, 42590,
                                    1092, 1520, 1091, 1530, 1341, 7777};
    EXPECT_EQ(calls[0].pairs, map);
    EXPECT_EQ(calls[1].command, HELP_CONTEXT);
    EXPECT_EQ(calls[1].data, 42730u);
    s.answer(1092);
    EXPECT_EQ(answer, 1);
}

namespace {

// A component of the test: it records the value lists it is handed and answers its buffer.
struct FakeEntry {
    IPrintEntry object;
    std::vector<std::string> fields;  // "name|filter|value|value"
    std::string names;
    std::vector<char> answer;
    HRESULT result = S_OK;
};
FakeEntry* fake = nullptr;

std::string listText(LPCSTR list)
{
    std::string out;
    for (LPCSTR at = list; *at != 0; at += std::strlen(at) + 1)
        out += (out.empty() ? "" : "|") + std::string(at);
    return out;
}

HRESULT fakeQuery(IUnknown*, const IID*, void**)
{
    return E_NOINTERFACE;
}
ULONG fakeCount(IUnknown*)
{
    return 1;
}
HRESULT fakeUnused(IPrintEntry*)
{
    return E_FAIL;
}
HRESULT fakeSet(IPrintEntry*, LPCSTR name, LPCSTR values)
{
    fake->fields.push_back(std::string(name) + "|" + listText(values));
    return S_OK;
}
HRESULT fakeRun(IPrintEntry*, HWND, LPCSTR names, LPSTR answer, DWORD size)
{
    fake->names = listText(names);
    std::memcpy(answer, fake->answer.data(), std::min<size_t>(size, fake->answer.size()));
    return fake->result;
}
const IPrintEntryVtbl kFakeSlots = {{fakeQuery, fakeCount, fakeCount}, fakeUnused, fakeUnused, fakeSet, fakeRun};

IUnknown* makeFake()
{
    return reinterpret_cast<IUnknown*>(&fake->object);
}

// The component is installed for the test's length.
class Installed {
public:
    Installed()
    {
        entry_.object.lpVtbl = &kFakeSlots;
        fake = &entry_;
        PLT_RegisterComClass(g_utilProbeClass, g_utilProbeInterface, CLSCTX_INPROC_SERVER, makeFake);
    }
    ~Installed()
    {
        PLT_UnregisterComClasses();
        fake = nullptr;
    }
    FakeEntry& entry() { return entry_; }

private:
    FakeEntry entry_;
};

// Texts one after the other, each with its terminator; padded with zeros to the buffer's size.
std::vector<char> answerOf(std::initializer_list<std::string> texts)
{
    std::vector<char> bytes;
    for (const std::string& t : texts)
        bytes.insert(bytes.end(), t.c_str(), t.c_str() + t.size() + 1);
    bytes.resize(kEntryAnswerBytes, 0);
    return bytes;
}

}  // namespace

TEST(PromptDialogTest, TheComponentGetsEachFieldsFilterAndItsAnswerFillsTheThreeItems)
{
    PromptPrinter p;
    p.set(5186, 1);
    p.set(5164, 0);
    p.set(5183, 1);
    Installed installed;
    installed.entry().answer = answerOf({"UserID=alice", "AccountName=Dept 9", "Password=pw12"});
    EXPECT_EQ(p.prompt(), 1);
    // The filters, worked by hand from strings 9235, 9220, 9221 with 9222 (the user id) and 9235,
    // 9220 with 9233 (the others): pairs as ranges, a blank pair as one value, and of the
    // double-byte codes only their lead bytes (81,40,9F,FC,E0,40,FC,FC gives 81-9F,E0-FC; the
    // wide digits 82,4F,82,58 give 82 alone).
    const std::vector<std::string> fields = {
        "UserID|chars:20,30-39,41-5A,61-7A,21-2F,3A-40,5B-60,7B-7E,81-9F,E0-FC|32|0",
        "AccountName|chars:20,30-39,41-5A,61-7A,82|32|0",
        "Password|chars:20,30-39,41-5A,61-7A,82|12|1",
    };
    EXPECT_EQ(installed.entry().fields, fields);
    EXPECT_EQ(installed.entry().names, "UserID|AccountName|Password");
    EXPECT_EQ(p.text(5174), u"alice");
    EXPECT_EQ(p.text(5176), u"Dept 9");
    EXPECT_EQ(p.revealed(5175), u"pw12") << "model feature bit 30 hides the third value";
    EXPECT_EQ(p.item(5164), 1) << "the switch in use says the values were entered";
    EXPECT_EQ(p.item(5183), 0);
}

TEST(PromptDialogTest, TheComponentsAnswerIsReadOnlyWithinItsBufferAndStoredWholeOrNotAtAll)
{
    // A first name long enough that the third text's terminator is the buffer's last byte.
    const std::string tail = "=alice";
    const size_t rest = std::string("AccountName=sales").size() + 1 + std::string("Password=pw12").size() + 1;
    const std::string longName(kEntryAnswerBytes - rest - tail.size() - 1, 'N');
    std::vector<char> atEnd = answerOf({longName + tail, "AccountName=sales", "Password=pw12"});
    std::vector<char> noTerminator = atEnd;
    noTerminator.back() = 'x';
    struct Case {
        const char* name;
        std::vector<char> answer;
        HRESULT result;
        int expected;
    };
    const Case cases[] = {
        {"good", answerOf({"UserID=alice", "AccountName=sales", "Password=pw12"}), S_OK, 1},
        {"ends exactly at the buffer's end", atEnd, S_OK, 1},
        {"no terminator within the buffer", noTerminator, S_OK, -1},
        {"no equals sign", answerOf({"UserID=alice", "AccountName sales", "Password=pw12"}), S_OK, -1},
        {"a value longer than its item", answerOf({"UserID=" + std::string(33, 'a'), "AccountName=sales", "Password=pw"}),
         S_OK, -1},
        // Sixteen characters fill the third item's 34 bytes as typed, not once hidden.
        {"a third value too long once hidden",
         answerOf({"UserID=alice", "AccountName=sales", "Password=" + std::string(16, 'p')}), S_OK, -1},
        {"an empty value", answerOf({"UserID=alice", "AccountName=", "Password=pw12"}), S_OK, 1},
        {"the user cancelled", answerOf({"UserID=alice", "AccountName=sales", "Password=pw12"}), S_FALSE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptPrinter p;
        p.setText(5174, u"old1");
        p.setText(5176, u"old2");
        p.setText(5175, u"old3");
        Installed installed;
        installed.entry().answer = c.answer;
        installed.entry().result = c.result;
        EXPECT_EQ(evt_RunEntryComponent(nullptr, p.devmode, p.printerData, p.context), c.expected);
        if (c.expected == 1) {
            EXPECT_EQ(p.text(5174), u"alice");
            EXPECT_EQ(p.revealed(5175), u"pw12");
        } else {
            EXPECT_EQ(p.text(5174), u"old1") << "nothing is stored";
            EXPECT_EQ(p.text(5176), u"old2");
            EXPECT_EQ(p.text(5175), u"old3");
        }
        EXPECT_EQ(PLT_ComInitCount(), 0) << "COM is left as it was found";
    }
}

TEST(PromptDialogTest, CharacterFiltersReadEachPartInPairs)
{
    struct Case {
        const char* single;
        const char* doubles;
        const char* filter;
    };
    const Case cases[] = {
        {"30,39", "82,4F,82,58", "p:30-39,82"},
        {"39,30,41,41", "", "p:41"},           // an end below its start goes, equal ends are one value
        {"", "81,40,9F,FC", "p:81-9F"},        // only the lead bytes of the two codes
        {"20,20,30", "", "p:20,30"},           // a lone last value stays
        {"", "", "p:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evt_BuildCharFilter("p:", c.single, c.doubles), c.filter) << c.single << " / " << c.doubles;
}

TEST(PromptDialogTest, WithTheComponentWantedButAbsentTheDialogAsks)
{
    PromptPrinter p;
    p.set(5186, 1);
    UiSession s;
    int answer = 0;
    EXPECT_TRUE(openPrompt(s, p, &answer));
    s.answer(1092);
    EXPECT_EQ(answer, 1);
}
