#include "pte_Fields.h"

#include "ddm_Context.h"
#include "ddm_Value.h"

namespace {

// Allowed single-byte ranges: blanks, letters and digits, punctuation; allowed double-byte
// ranges: the code page's double-byte characters, or its wide digits. No field forbids
// characters of its own.
constexpr UINT kIdSingle[] = {9235, 9220, 9221, 0};
constexpr UINT kIdDouble[] = {9222, 0};
constexpr UINT kTextSingle[] = {9235, 9220, 0};
constexpr UINT kTextDouble[] = {9233, 0};
constexpr UINT kDigitSingle[] = {9219, 0};

constexpr CharClassSet kIdClasses{kIdSingle, kIdDouble, nullptr, nullptr, 425};
constexpr CharClassSet kTextClasses{kTextSingle, kTextDouble, nullptr, nullptr, 738};
constexpr CharClassSet kDigitClasses{kDigitSingle, kTextDouble, nullptr, nullptr, 743};

}  // namespace

const EntryField g_entryFields[kEntryFieldCount] = {
    {1343, 1299, 5174, 0x0302, 32, 0, &kIdClasses},
    {1347, 1300, 5175, 0x2202, 12, 0, &kTextClasses},
    {3523, 3522, 5176, 0x0302, 32, 0, &kTextClasses},
    {3531, 3529, 5184, 0x0302, 24, 1, &kIdClasses},
    {3532, 3530, 5185, 0x2602, 12, 1, &kDigitClasses},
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
        const bool read = ddm_GetItemOption(context, field->item, position, &option, nullptr) &&
                          ddm_GetOptionFields(option, &value, nullptr, &type, nullptr) && value->data != nullptr &&
                          type != DDM_TYPE_STRING;
        if (read)
            limits[position - 1] = ddm_ValueAsInt(type, value->data);
        ddm_ReleaseItemOption(&option);
        if (!read)
            return 0;
    }
    *minimum = limits[0];
    *maximum = limits[1];
    return 1;
}
