/*
 * Holds the table of the dialog's text fields and answers two questions about it: which field a
 * control belongs to, and how many bytes its text may have, taken from the model's options or else
 * from the table.
 */
#include "pte_Fields.h"

#include "ctl_CharClasses.h"
#include "ddm_Context.h"
#include "ddm_Value.h"

const EntryField g_entryFields[kEntryFieldCount] = {
    {1343, 1299, 5174, 0x0302, 32, 0, &ctl_IdClasses},
    {1347, 1300, 5175, 0x2202, 12, 0, &ctl_TextClasses},
    {3523, 3522, 5176, 0x0302, 32, 0, &ctl_TextClasses},
    {3531, 3529, 5184, 0x0302, 24, 1, &ctl_IdClasses},
    {3532, 3530, 5185, 0x2602, 12, 1, &ctl_DigitClasses},
};

const EntryField* pte_FindField(LONG control)
{
    for (const EntryField& field : g_entryFields)
        if (field.control == control)
            return &field;
    return nullptr;
}

int pte_GetByteLimits(DdmContext* context, const EntryField* field, LONG* minimum, LONG* maximum)
{
    *minimum = 0;
    *maximum = field->maxChars;
    LONG limits[2] = {};
    for (WORD position = 1; position <= 2; ++position) {
        DddRecord* option = nullptr;
        const DddValue* value = nullptr;
        WORD type = 0;
        // Both options must be read as numbers. One failure leaves 0 and maxChars in place,
        // because the results are assigned only after the loop.
        const bool read = ddm_GetItemOption(context, field->item, position, &option, nullptr) &&
                          ddm_GetOptionFields(option, &value, nullptr, &type, nullptr) && value->data != nullptr &&
                          type != DDM_TYPE_STRING;
        if (read)
            limits[position - 1] = ddm_ValueAsInt(type, value->data);
        // Released on both paths, before the failure is acted on.
        ddm_ReleaseItemOption(&option);
        if (!read)
            return 0;
    }
    *minimum = limits[0];
    *maximum = limits[1];
    return 1;
}
