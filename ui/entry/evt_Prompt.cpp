/*
 * Decides whether the user is asked for the job's values at document start, and by which means.
 * evt_PromptAtPrintTime reads the switches, prefers the component where it is wanted and found,
 * and otherwise falls back to the dialog run by runDialog. After an accepted dialog the per-user
 * settings are written or, in a protected-mode process, deleted.
 */
#include "evt_Prompt.h"

#include "Memory.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "evt_EntryComponent.h"
#include "pte_Dialog.h"
#include "reg_UserRegistry.h"
#include "reg_UserSettings.h"
#include "ui_Activation.h"
#include "util_Locale.h"
#include "util_Module.h"
#include "util_User.h"

namespace {

constexpr WORD kItemPrompt = 5203;
constexpr WORD kItemSwitchChoice = 5163;
constexpr WORD kItemSwitchFirst = 5164;
constexpr WORD kItemSwitchSecond = 5165;
constexpr WORD kItemUseComponent = 5186;
constexpr WORD kItemMode = 5183;
constexpr WORD kItemEntryClass = 381;
constexpr LONG kSwitchDialog = 1;
constexpr DWORD kUserSettingsAfterPrompt = 4;

// The per-user copy of the settings follows what was typed; a protected-mode browser may keep none.
void storeUserSettings(HANDLE printer, DdmContext* context, BYTE* printerData)
{
    if (util_IsProtectedModeProcess() == 1) {
        (void)reg_DeleteUserSettingInfo(printer, context);
        return;
    }
    UserSettingInfo record{};
    if (reg_UserSettingsFromPrinterData(printer, context, printerData, &record))
        (void)reg_WriteUserSettingInfo(printer, context, &record, kUserSettingsAfterPrompt);
}

int runDialog(HANDLE printer, BYTE* devmode, BYTE* printerData, DdmContext* context)
{
    // The dialog edits a copy of the DEVMODE, copied back only when it is accepted. The printer
    // data has no such copy: the dialog works on the caller's block.
    BYTE* working = util_AllocDevmode(0);
    if (working == nullptr)
        return -1;
    util_CopyDevmode(working, devmode, 0);
    PromptRecord record{printer, working, printerData, context, 0, 0};
    // The mode is fixed when the device class check answers 1 and item 381 is anything but 1.
    record.fixedMode =
        ddm_CheckDeviceClass2(context->primary, working) == 1 && ddm_ItemNumber(kItemEntryClass, working, printerData) != 1 ? 1
                                                                                                                      : 0;
    record.firstSet = ddm_ItemNumber(kItemSwitchChoice, working, printerData) == 0 ? 1 : 0;
    INT_PTR result = 0;
    {
        // The inner block ends the activation as soon as the dialog has closed.
        LibraryActivation activation;
        result = DialogBoxParamW(util_GetResourceModule(), MAKEINTRESOURCEW(kPromptTemplate), GetActiveWindow(),
                                 pte_DialogProc, reinterpret_cast<LPARAM>(&record));
    }
    // 0 is a cancelled dialog and -1 one that could not be opened; both cancel the job.
    if (result > 0)
        util_CopyDevmode(devmode, working, 0);
    GlobalFree(working);
    if (result <= 0)
        return -1;
    storeUserSettings(printer, context, printerData);
    return 1;
}

}  // namespace

int evt_PromptAtPrintTime(HANDLE printer, HDC, BYTE* devmode, BYTE* printerData, DdmContext* context)
{
    if (util_GetResourceModule() == nullptr || devmode == nullptr || printerData == nullptr || context == nullptr)
        return -1;
    if (ddm_ItemNumber(kItemPrompt, devmode, printerData) == 0)
        return 1;
    // Item 5163 tells which switch applies: 5164 when it is 0, otherwise 5165.
    const WORD switchItem = ddm_ItemNumber(kItemSwitchChoice, devmode, printerData) == 0 ? kItemSwitchFirst : kItemSwitchSecond;
    const LONG switchValue = ddm_ItemNumber(switchItem, devmode, printerData);
    if (ddm_ItemNumber(kItemUseComponent, devmode, printerData) != 0) {
        int found = 0;
        // A failed probe cancels the job, while a probe that finds no component falls through to
        // the dialog test.
        if (!util_ProbeComComponent(context->primary, &found))
            return -1;
        if (found != 0) {
            const int answer = evt_RunEntryComponent(GetActiveWindow(), devmode, printerData, context);
            if (answer != 1)
                return answer;
            // Records the answer as the dialog would be set up for it, with the switch at 1 and
            // the mode at 0. The job goes on only if both are written.
            const bool written = ddm_SetItemNumber(switchItem, devmode, printerData, kSwitchDialog) == 0 &&
                                 ddm_SetItemNumber(kItemMode, devmode, printerData, 0) == 0;
            return written ? 1 : -1;
        }
    }
    if (switchValue == kSwitchDialog)
        return runDialog(printer, devmode, printerData, context);
    return 1;
}
