// The control rows, help maps and lookup tables of pages 5 and 46 and of the account dialog 47.
#include "ctl_Button.h"
#include "ctl_CharClasses.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "pg_Account.h"
#include "pg_Pages.h"

// The first column pairs 0 with item 5127 and 1 with 5178, the two items that kOwnerMode binds.
// With 0 in the third column a row ends in kAcctLogonName; with 7 it ends in an item of its own,
// 5121 or 5150, and both of those are bound in kOwnerName.
extern constexpr AcctCodeRow acct_OwnerNameTable[4] = {
    {0, 5127, 0, kAcctLogonName}, {1, 5178, 0, kAcctLogonName}, {0, 5127, 7, 5121}, {1, 5178, 7, 5150}};
// The first three columns repeat acct_OwnerNameTable row for row, but the result depends on the
// first alone: 0 gives 5152 and 1 gives 5148, whether the third holds 0 or 7.
extern constexpr AcctCodeRow acct_CodeFieldTable[4] = {
    {0, 5127, 0, 5152}, {1, 5178, 0, 5148}, {0, 5127, 7, 5152}, {1, 5178, 7, 5148}};
// Every control has two rows, one for 0 and one for 1, naming the same two items that its row in
// kPage47Rows binds; control 3523, for example, has 5166 and 5167, as in kComment.
extern constexpr AcctItemRow acct_ItemTable[kAcctItemRows] = {
    {0, 3521, 5164}, {1, 3521, 5165}, {0, 3524, 5164}, {1, 3524, 5165}, {0, 1061, 5127}, {1, 1061, 5178},
    {0, 3523, 5166}, {1, 3523, 5167}, {0, 3531, 5179}, {1, 3531, 5180}, {0, 3532, 5181}, {1, 3532, 5182},
    {0, 3525, 5168}, {1, 3525, 5169}, {0, 3526, 5170}, {1, 3526, 5171}, {0, 3527, 5172}, {1, 3527, 5173},
};

extern constexpr PageInfo pg_Info47{3520, page47_DialogProc, 47, kUiNone, 0, nullptr, 0};

namespace {

// The length of each of these arrays is written again by hand as the count in the row() calls, so
// an added item also needs a higher count there.
constexpr BoundItem kPromptOn[] = {{5203, 3}};
constexpr BoundItem kAccountMode[] = {{5163, 3}};
constexpr BoundItem kOwnerMode[] = {{5127, 3}, {5178, 3}};
constexpr BoundItem kOwnerName[] = {{0x9017, 3}, {5121, 3}, {5150, 3}, {0x9039, 3}};
constexpr BoundItem kCode[] = {{5148, 3}, {5152, 3}, {5161, 3}, {5160, 3}, {0x9039, 3}};
constexpr BoundItem kItem5138[] = {{5138, 3}};
constexpr BoundItem kItem5153[] = {{5153, 3}};
constexpr BoundItem kItem5202[] = {{5202, 3}};
constexpr BoundItem kItem5201[] = {{5201, 3}};
constexpr BoundItem kItem5200[] = {{5200, 3}};
constexpr BoundItem kItem5186[] = {{5186, 3}};
// Bound by two rows of dialog 47, 3521 and 3524, because the two buttons of one radio group each
// have a row.
constexpr BoundItem kPrompt[] = {{5164, 3}, {5165, 3}};
constexpr BoundItem kComment[] = {{5166, 3}, {5167, 3}};
constexpr BoundItem kFirstField[] = {{5179, 3}, {5180, 3}};
constexpr BoundItem kSecondField[] = {{5181, 3}, {5182, 3}};
constexpr BoundItem kBox1[] = {{5168, 3}, {5169, 3}};
constexpr BoundItem kBox2[] = {{5170, 3}, {5171, 3}};
constexpr BoundItem kBox3[] = {{5172, 3}, {5173, 3}};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};

constexpr BYTE kValidate = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;

constexpr EditParams kOwnerEdit5{0x0102, 31, &ctl_IdClasses, nullptr, kValidate, nullptr};
// Differs from kOwnerEdit5 in the single bit 0x0200 of the first field (0x0302 against 0x0102), so
// other changes to the owner field belong in both.
constexpr EditParams kOwnerEdit47{0x0302, 31, &ctl_IdClasses, nullptr, kValidate, nullptr};
constexpr EditParams kCommentEdit{0x0302, 32, &ctl_TextClasses, nullptr, kValidate, nullptr};
constexpr EditParams kFirstEdit{0x0302, 24, &ctl_IdClasses, nullptr, kValidate, nullptr};
constexpr EditParams kSecondEdit{0x2602, 12, &ctl_DigitClasses, nullptr, kValidate, nullptr};
// The code fields switch their stored-scrambled flag with the 16-character variant.
EditParams codeEdit5{0x0202, 12, &ctl_CodeClasses, nullptr, kValidate, nullptr};
// Not constexpr, like codeEdit5, because the flag is switched while the program runs. The two are
// separate objects, so switching one leaves the other as it is. The character class differs too:
// ctl_TextClasses here, ctl_CodeClasses on page 5.
EditParams codeEdit47{0x0202, 12, &ctl_TextClasses, nullptr, kValidate, nullptr};
// An edit row's args is the start of an array of pointers, not the EditParams itself. Since row()
// takes const void*, passing &kOwnerEdit5 directly would compile and then be read as a pointer.
constexpr const EditParams* kOwnerArgs5[1] = {&kOwnerEdit5};
constexpr const EditParams* kOwnerArgs47[1] = {&kOwnerEdit47};
constexpr const EditParams* kCommentArgs[1] = {&kCommentEdit};
constexpr const EditParams* kFirstArgs[1] = {&kFirstEdit};
constexpr const EditParams* kSecondArgs[1] = {&kSecondEdit};
EditParams* const kCodeArgs5[1] = {&codeEdit5};
EditParams* const kCodeArgs47[1] = {&codeEdit47};

constexpr LONG kPromptRadioIds[] = {3521, 3524};
constexpr RadioGroupParams kPromptRadio{2, kPromptRadioIds};

constexpr SubDialogSpec kOpenForms{&pg_Info24, 0, 0, kUiNone, 0};
constexpr SubDialogSpec kOpenAccount{&pg_Info47, 0, 0, kUiNone, 0};
constexpr ButtonAction kOpenFormsAction{kButtonSubDialog, &kOpenForms};
constexpr ButtonAction kOpenAccountAction{kButtonSubDialog, &kOpenAccount};
constexpr ButtonAction kDefaults{kButtonDefaults, nullptr};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

constexpr ControlFlags kKeep{kUiFlagKeepOnReadOnly};
constexpr ControlFlags kLabel{kUiFlagLabelFollows};

// How args is read depends on kind: in these tables 1 goes with ListParams, 4 with an array of
// EditParams pointers, 5 with RadioGroupParams, 6 with ButtonAction and 7 with null. The compiler
// cannot check this through const void*, so kind and args have to be changed together.
constexpr ControlRecord row(LONG id, LONG count, const BoundItem* items, SHORT kind, ControlHandler handler,
                            const void* args, LONG label = kUiNone, LONG labelText = kUiNone,
                            const ControlFlags* flags = nullptr)
{
    return {id, count, items, kind, handler, args, label, labelText, flags};
}

constexpr ControlRecord kPage5Rows[] = {
    row(3484, 1, kPromptOn, 7, nullptr, nullptr, 3484, 9278),
    row(3474, 1, kAccountMode, 1, nullptr, &kOptions, 3473, 9300),
    row(1061, 2, kOwnerMode, 1, acct_ItemHandler, &kOptions, 1298, 9060, &kLabel),
    row(1343, 4, kOwnerName, 4, acct_OwnerNameHandler, kOwnerArgs5, 1299, 9061, &kLabel),
    row(1065, 0, nullptr, 6, nullptr, &kOpenFormsAction, kUiNone, kUiNone, &kKeep),
    row(1347, 5, kCode, 4, acct_CodeFieldHandler, kCodeArgs5, 1300, 9062, &kLabel),
    row(1090, 0, nullptr, 6, acct_DefaultsButtonHandler, &kDefaults, kUiNone, kUiNone, &kLabel),
    row(1063, 1, kItem5138, 1, nullptr, &kOptions, 1301, 9063),
    row(3470, 1, kItem5153, 7, nullptr, nullptr, 3470, 9064),
    row(3483, 1, kItem5202, 1, acct_PassThroughHandler, &kOptions, 3482, 9275),
    row(3480, 1, kItem5201, 7, acct_DmeFlagHandler, nullptr, 3480, 9276),
    row(3481, 1, kItem5200, 7, nullptr, nullptr, 3481, 9277),
};

// The owner mode, owner name and code rows of page 5 are absent here; they are in dialog 47, which
// button 3581 opens.
constexpr ControlRecord kPage46Rows[] = {
    row(3484, 1, kPromptOn, 7, nullptr, nullptr, 3484, 9278),
    row(3479, 1, kItem5186, 7, nullptr, nullptr, 3479, 9262),
    row(3474, 1, kAccountMode, 1, nullptr, &kOptions, 3473, 9300),
    row(3581, 0, nullptr, 6, acct_SetupButtonHandler, &kOpenAccountAction, kUiNone, kUiNone, &kLabel),
    row(1065, 0, nullptr, 6, nullptr, &kOpenFormsAction, kUiNone, kUiNone, &kKeep),
    row(1090, 0, nullptr, 6, acct_DefaultsButtonHandler, &kDefaults),
    row(1063, 1, kItem5138, 1, nullptr, &kOptions, 1301, 9063),
    row(3470, 1, kItem5153, 7, nullptr, nullptr, 3470, 9064),
    row(3483, 1, kItem5202, 1, acct_PassThroughHandler, &kOptions, 3482, 9275),
    row(3480, 1, kItem5201, 7, acct_DmeFlagHandler, nullptr, 3480, 9276),
    row(3481, 1, kItem5200, 7, nullptr, nullptr, 3481, 9277),
};

// The two radio rows carry the same items and parameters and differ in control id and text. The
// row with kUiNone as its id has no control, items or kind and is there for
// acct_DialogStateHandler alone.
constexpr ControlRecord kPage47Rows[] = {
    row(3521, 2, kPrompt, 5, acct_ItemHandler, &kPromptRadio, kUiNone, 9301, &kLabel),
    row(1061, 2, kOwnerMode, 1, acct_ItemHandler, &kOptions, 1298, 9302, &kLabel),
    row(1343, 4, kOwnerName, 4, acct_OwnerNameHandler, kOwnerArgs47, 1299, 9303, &kLabel),
    row(1347, 5, kCode, 4, acct_CodeFieldHandler, kCodeArgs47, 1300, 9304, &kLabel),
    row(3523, 2, kComment, 4, acct_ItemHandler, kCommentArgs, 3522, 9305, &kLabel),
    row(3531, 2, kFirstField, 4, acct_ItemHandler, kFirstArgs, 3529, 9252, &kLabel),
    row(3532, 2, kSecondField, 4, acct_ItemHandler, kSecondArgs, 3530, 9253, &kLabel),
    row(3524, 2, kPrompt, 5, acct_ItemHandler, &kPromptRadio, kUiNone, 9306, &kLabel),
    row(3525, 2, kBox1, 7, acct_ItemHandler, nullptr, 3525, 9307, &kLabel),
    row(3526, 2, kBox2, 7, acct_ItemHandler, nullptr, 3526, 9308, &kLabel),
    row(3527, 2, kBox3, 7, acct_ItemHandler, nullptr, 3527, 9309, &kLabel),
    row(3534, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, &kLabel),
    row(3533, 0, nullptr, 6, acct_DialogDefaultsHandler, &kDefaults, kUiNone, kUiNone, &kLabel),
    row(kUiNone, 0, nullptr, 0, acct_DialogStateHandler, nullptr),
    // The shared row of 1091 has no action: without its own row the dialog could not be left but
    // by OK, which message 5191 can refuse.
    row(1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, &kKeep),
};

// A label and its control share a topic, so help on 1298 or 1061 gives the same 40070. ControlSet
// gets no length for the map, so the {0, 0} entry marks the end and must stay last.
constexpr HelpMapEntry kHelp5[] = {
    {1298, 40070}, {1061, 40070}, {1299, 40080}, {1343, 40080}, {1300, 40090}, {1347, 40090}, {1301, 40100},
    {1063, 40100}, {3470, 40110}, {1064, 4030},  {1065, 4040},  {1090, 1190},  {3473, 42420}, {3474, 42420},
    {3482, 42440}, {3483, 42440}, {3480, 42450}, {3481, 42460}, {3484, 42470}, {0, 0},
};
constexpr HelpMapEntry kHelp46[] = {
    {1301, 40100}, {1063, 40100}, {3470, 40110}, {1064, 4030},  {1065, 4040},  {1090, 1190},
    {3473, 42420}, {3474, 42420}, {3482, 42440}, {3483, 42440}, {3480, 42450}, {3481, 42460},
    {3484, 42470}, {3581, 42410}, {3479, 42430}, {0, 0},
};
constexpr HelpMapEntry kHelp47[] = {
    {3521, 42510}, {1298, 40070}, {1061, 40070}, {1299, 40080}, {1343, 40080}, {1300, 40090}, {1347, 40090},
    {3522, 42530}, {3523, 42530}, {3529, 42580}, {3531, 42580}, {3530, 42590}, {3532, 42590}, {3524, 42520},
    {3525, 42540}, {3526, 42550}, {3527, 42560}, {3534, 1520},  {3533, 1540},  {1091, 1530},  {1341, 7777},
    {0, 0},
};

}  // namespace

// The row count is written by hand and must follow the table: 12 rows here, 11 for page 46 and 15
// for dialog 47, where the row without a control counts too.
extern constexpr ControlSet pg_Page5Controls{kPage5Rows, 12, kUiTopPageHelp, kHelp5, nullptr, 0};
extern constexpr ControlSet pg_Page46Controls{kPage46Rows, 11, kUiTopPageHelp, kHelp46, nullptr, 0};
extern constexpr ControlSet pg_Page47Controls{kPage47Rows, 15, 42570, kHelp47, nullptr, 0};
