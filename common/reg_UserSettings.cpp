/*
 * Moves user settings between a fixed-layout record, a PrinterData block and the model's defaults,
 * driven by item tables whose rows give an item's id, field offset and capacity. Filling from the
 * block clears the record and takes the header table too; filling from the model overlays section
 * fields only. The way back writes the sections a mask selects. Row loops end at id 0.
 */
#include "reg_UserSettings.h"

#include <cstring>

#include "DMA_Records.h"
#include "Memory.h"
#include "ddm_Context.h"
#include "ddm_Value.h"

namespace {

// Table 0 has no mask bit and no row in kSections, so reg_ApplyUserSettings and
// reg_UserSettingsFromModel do not walk it.
constexpr int kHeaderTable = 0;

// The section tables in the order of their mask bits' meaning: A, B, C.
struct Section {
    int table;
    WORD bit;
};
constexpr Section kSections[] = {{1, kRegSectionA}, {2, kRegSectionB}, {3, kRegSectionC}};

bool isRecordType(WORD type)
{
    return type == DDM_TYPE_BOOL || type == DDM_TYPE_SHORT || type == DDM_TYPE_WORD || type == DDM_TYPE_STRING ||
           type == DDM_TYPE_BYTE;
}

// Items of a table must read as a type a record field holds.
bool readableAsRecordTypes(const DdmItem* table, BYTE* printerData)
{
    // Runs before dma_GetRecordFields on the same table, so one item of another type stops the
    // read before that table's fields are copied.
    for (const DdmItem* row = table; row->id != 0; ++row) {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot slot{};
        if (ddm_GetValue(row->id, nullptr, printerData, &type, &size, &slot) != DMA_OK || !isRecordType(type))
            return false;
    }
    return true;
}

void setSizes(UserSettingInfo* record)
{
    record->sizeA = kRegSectionSizeA;
    record->sizeB = kRegSectionSizeB;
    record->sizeC = kRegSectionSizeC;
    record->sectionMask = kRegAllSections;
}

// A model default into its record field: texts cut to the field with their terminator.
void putDefault(BYTE* field, const DdmItem& row, WORD type, const DdmValueSlot& slot)
{
    if (type == DDM_TYPE_STRING) {
        const auto* text = static_cast<const WCHAR*>(slot.pointer);
        const size_t chars = row.capacity / sizeof(WCHAR);
        size_t n = 0;
        // Keeps room for the terminator: a capacity of 10 bytes is 5 characters, so at most 4 are
        // copied. A null text leaves the field all zero.
        while (text != nullptr && n + 1 < chars && text[n] != 0)
            ++n;
        std::memset(field, 0, row.capacity);
        if (n != 0)
            std::memcpy(field, text, n * sizeof(WCHAR));
        return;
    }
    std::memcpy(field, slot.bytes, row.capacity < 4 ? row.capacity : 4);
}

}  // namespace

int reg_UserSettingsFromPrinterData(HANDLE, DdmContext* context, BYTE* printerData, UserSettingInfo* record)
{
    if (printerData == nullptr || record == nullptr)
        return 0;
    std::memset(record, 0, sizeof *record);
    record->version = DMA_USER_SETTING_VERSION;
    setSizes(record);
    auto* bytes = reinterpret_cast<BYTE*>(record);
    for (int t = kHeaderTable; t <= 3; ++t) {
        const DdmItem* table = dma_UserSettingTable(t);
        if (!readableAsRecordTypes(table, printerData) || !dma_GetRecordFields(nullptr, printerData, table, bytes))
            return 0;
    }
    uint16_t status = kDdmOk;
    LPWSTR name = context != nullptr ? ddm_GetModelName(context, &status) : nullptr;
    // The name is optional: without one the field stays zero from the memset and the answer is
    // still 1.
    if (name != nullptr) {
        size_t n = 0;
        while (n < 32 && name[n] != 0)
            ++n;
        std::memcpy(record->modelName, name, n * sizeof(WCHAR));
        GlobalFree(name);
    }
    return 1;
}

// Does not clear the record, so the caller prepares it. On failure the rows handled so far stay
// written.
int reg_UserSettingsFromModel(UserSettingInfo* record, DdmContext* context)
{
    if (record == nullptr || context == nullptr)
        return 0;
    setSizes(record);
    auto* bytes = reinterpret_cast<BYTE*>(record);
    for (const Section& section : kSections)
        for (const DdmItem* row = dma_UserSettingTable(section.table); row->id != 0; ++row) {
            DdmValueSlot slot{};
            WORD type = 0;
            uint16_t status = kDdmOk;
            if (ddm_GetModelDefault(context, row->id, &slot, &type, &status) != 1) {
                if (status == kDdmNotFound)
                    continue;
                return 0;
            }
            putDefault(bytes + row->offset, *row, type, slot);
            (void)ddm_FreeModelValue(&slot, type);
        }
    return 1;
}

int reg_ApplyUserSettings(BYTE* printerData, const UserSettingInfo* record, WORD mask)
{
    if (printerData == nullptr || record == nullptr)
        return 0;
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    // Goes in kSections order: mask 3 writes A (bit 2), then B (bit 1). If B fails, A is already
    // changed in the block. Mask 0 writes nothing and answers 1.
    for (const Section& section : kSections)
        if ((mask & section.bit) != 0 && !dma_PutRecordFields(nullptr, printerData, dma_UserSettingTable(section.table), bytes))
            return 0;
    return 1;
}

int reg_IsUserSettingItem(WORD id)
{
    for (const Section& section : kSections)
        for (const DdmItem* row = dma_UserSettingTable(section.table); row->id != 0; ++row)
            if (row->id == id)
                return 1;
    return 0;
}
