/*
 * Reads the job's settings and model strings and makes from them the five blocks the decomposer is
 * started with. A maker allocates its block on the channel's count, hands it to the session at
 * once, reads the settings it needs and leaves the filling to hbb_BlockFill. A setting that cannot
 * be read becomes -1 and does not by itself stop the maker; a lack of memory, a name or path that
 * cannot be made, or a colour table index out of range does. The makers need the session and
 * pdev->channel in place first.
 */
#include "hbb_Blocks.h"

#include <cstring>
#include <string>

#include "File.h"
#include "Folder.h"
#include "Memory.h"
#include "Path.h"
#include "acc_Binding.h"
#include "chn_Channel.h"
#include "chn_TempFile.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Value.h"
#include "hbb_Session.h"
#include "pdev_State.h"
#include "util_Module.h"

namespace {

constexpr int kKindJbigPairs = 22;
constexpr int kModelStringDecomposer = 12;
constexpr WORD kFirstHalftoneId = 392;

// How the Part's type of an item widens its value.
enum class Width { Flag, Signed16, Unsigned16, Unsigned32 };

// Fetches the item's effective value and widens it. Unsigned16 keeps 65535 apart from the -1 of a
// failed read; Signed16 and Unsigned32 do not, as a value with all bits set also comes out as -1.
LONG readItem(PdevState* pdev, WORD id, Width width)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetEffectiveValueEx(id, pdev->devmode, pdev->printerData, &type, &size, &slot) != 0)
        return -1;
    switch (width) {
    case Width::Flag:
        // A flag goes through its stored type; the other widths copy the slot's first bytes and
        // ignore the type.
        return ddm_ValueAsInt(type, &slot);
    case Width::Signed16: {
        int16_t v;
        std::memcpy(&v, slot.bytes, 2);
        return v;
    }
    case Width::Unsigned16: {
        uint16_t v;
        std::memcpy(&v, slot.bytes, 2);
        return v;
    }
    case Width::Unsigned32: {
        uint32_t v;
        std::memcpy(&v, slot.bytes, 4);
        return static_cast<LONG>(v);
    }
    }
    return -1;
}

void readFormatSettings(PdevState* pdev, HbbSettings& s)
{
    s.toneCurveA = readItem(pdev, 1318, Width::Flag);
    s.toneCurveB = readItem(pdev, 1320, Width::Flag);
    s.screenFlag = readItem(pdev, 1346, Width::Flag);
    s.jbigOption = hbb_FindJbigOption(pdev, readItem(pdev, 4355, Width::Unsigned16));
}

void readColourSettings(PdevState* pdev, HbbSettings& s)
{
    s.colourMode = readItem(pdev, 270, Width::Unsigned16);
    s.toneCurveA = readItem(pdev, 1318, Width::Flag);
    s.toneCurveB = readItem(pdev, 1320, Width::Flag);
    s.screenFlag = readItem(pdev, 1346, Width::Flag);
    // A failed read arrives as 0xFFFFFFFF, so all three object bits then count as set.
    s.objectBits = static_cast<uint32_t>(readItem(pdev, 273, Width::Unsigned32));
    s.objectFlagsSplit = readItem(pdev, 1314, Width::Flag);
    s.imageFlag = readItem(pdev, 1309, Width::Flag);
    s.graphicsFlag = readItem(pdev, 1306, Width::Flag);
    s.matching = readItem(pdev, 286, Width::Unsigned16);
    s.matchingA = readItem(pdev, 287, Width::Signed16);
    s.matchingB = readItem(pdev, 288, Width::Signed16);
    // Items 392 to 403 land in halftone[0] to halftone[11]; hbb_FillColourBlock picks its rows by
    // that order.
    for (WORD i = 0; i < 12; ++i)
        hbb_HalftoneCode(pdev, static_cast<WORD>(kFirstHalftoneId + i), &s.halftone[i]);
}

void readInitSettings(PdevState* pdev, HbbSettings& s)
{
    s.inputResolutionX = readItem(pdev, 20, Width::Unsigned16);
    s.inputResolutionY = readItem(pdev, 21, Width::Unsigned16);
    s.lowImageResolution = readItem(pdev, 1302, Width::Flag);
    s.duplex = readItem(pdev, 16, Width::Signed16);
    s.binding = readItem(pdev, 321, Width::Unsigned16);
}

// A block of the session, allocated zeroed on the channel's count.
template <typename T>
T* allocBlock(PdevState* pdev)
{
    OutputChannel* channel = pdev->channel;
    // hbb_Stop checks this same counter at the end, so a block taken here must go back through
    // hbb_Free.
    return static_cast<T*>(hbb_Alloc(channel, &channel->liveAllocations, sizeof(T)));
}

// The 16-bit value of entry n of a kind-22 record; false when it cannot be read.
bool entryValue(const DddRecord* record, WORD n, WORD* value)
{
    DWORD length = 0;
    BYTE type = 0;
    const void* data = nullptr;
    if (ddd_GetKind11Entry(record, n, &length, &type, &data) != 0 || data == nullptr || length < 2)
        return false;
    std::memcpy(value, data, 2);
    return true;
}

}

bool hbb_HostPathA(LPCWSTR path, char (&out)[260])
{
    std::memset(out, 0, sizeof out);
    if (path == nullptr)
        return false;
    const std::string host = PLT_WindowsPathToHost(path);
    // One byte stays for the terminator, which the clearing above has already written. A longer
    // path is refused whole, with out left empty, and not cut.
    if (host.size() > sizeof out - 1)
        return false;
    std::memcpy(out, host.data(), host.size());
    return true;
}

void hbb_ReadSettings(PdevState* pdev, HbbSettings* settings)
{
    if (pdev == nullptr || settings == nullptr)
        return;
    readFormatSettings(pdev, *settings);
    readColourSettings(pdev, *settings);
    readInitSettings(pdev, *settings);
}

WORD hbb_FindJbigOption(PdevState* pdev, LONG value)
{
    if (pdev == nullptr || pdev->model == nullptr)
        return 0;
    const DddPairRef pair{pdev->model, pdev->chainedModel};
    const WORD records = ddd_GetRecordCount(pdev->model, kKindJbigPairs);
    WORD found = 0;
    for (WORD index = 1; index <= records; ++index) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(TRUE, pair, kKindJbigPairs, index, &record) != 0)
            continue;
        const WORD count = ddd_GetKind11Count(record);
        // Entries count from 1 and go in pairs, option before key: with 5, 100, 7, 200 the value
        // 200 is met at n = 3 and gives 7. A record with an odd count is skipped.
        for (WORD n = 1; count % 2 == 0 && n < count; n += 2) {
            WORD option = 0, key = 0;
            if (!entryValue(record, n, &option) || !entryValue(record, static_cast<WORD>(n + 1), &key))
                break;
            if (key == static_cast<WORD>(value)) {
                found = option;
                break;
            }
        }
        // Both breaks above leave the inner loop only, so the record is freed on each path that
        // obtained it.
        ddd_FreeRecord(&record, kKindJbigPairs);
    }
    return found;
}

void hbb_HalftoneCode(PdevState* pdev, WORD id, BYTE* code)
{
    if (code == nullptr)
        return;
    *code = 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (pdev == nullptr || acc_GetValue(id, pdev->devmode, pdev->printerData, &type, &size, &slot) != 0)
        return;
    *code = hbb_HalftoneCodeOf(static_cast<uint32_t>(ddm_ValueAsInt(type, &slot)));
}

int hbb_MakeFormatBlock(PdevState* pdev, DecomposerSession* session)
{
    auto* block = allocBlock<HB_FormatBlock>(pdev);
    if (block == nullptr)
        return -1;
    session->formatBlock = block;
    HbbSettings s;
    readFormatSettings(pdev, s);
    hbb_FillFormatBlock(s, *block);
    return 0;
}

int hbb_MakeSpoolBlock(PdevState* pdev, DecomposerSession* session)
{
    auto* block = allocBlock<HB_SpoolBlock>(pdev);
    if (block == nullptr)
        return -1;
    // Stored before the steps that can fail, so hbb_Stop finds and frees the block even when one
    // of them answers -1.
    session->spoolBlock = block;
    block->size = sizeof *block;
    block->outputHandle = reinterpret_cast<uintptr_t>(pdev->channel->printer);
    if (pdev->model == nullptr)
        return -1;
    LPWSTR name = nullptr;
    if (ddd_GetModelString(pdev->model, kModelStringDecomposer, &name) != 0 || name == nullptr)
        return -1;
    WCHAR folder[MAX_PATH] = {};
    bool ok = util_GetModuleDirectory(folder, sizeof folder) == 1;
    if (ok) {
        hbb_ApplySpoolRule(name);
        std::u16string path(PLT_WideView(folder));
        path += PLT_WideView(name);
        ok = hbb_HostPathA(path.c_str(), block->spoolLibrary);
    }
    // The name is this function's to free, so a failed directory or path falls through to here and
    // does not return early.
    GlobalFree(name);
    return ok ? 0 : -1;
}

int hbb_MakeColourBlock(PdevState* pdev, DecomposerSession* session)
{
    auto* block = allocBlock<HB_ColorBlock>(pdev);
    if (block == nullptr)
        return -1;
    session->colourBlock = block;
    HbbSettings s;
    readColourSettings(pdev, s);
    // On -1 the block is filled and stays in the session, but hbb_Start gives up.
    return hbb_FillColourBlock(s, *block);
}

int hbb_MakeInitBlock(PdevState* pdev, DecomposerSession* session)
{
    auto* block = allocBlock<HB_InitBlock>(pdev);
    if (block == nullptr)
        return -1;
    session->initBlock = block;
    HbbSettings s;
    readInitSettings(pdev, s);
    hbb_FillInitBlock(s, *block);
    // The decomposer makes its own files from the name: the empty one the naming made goes.
    WCHAR temp[MAX_PATH] = {};
    if (util_GetTempFileName(temp) != 1)
        return -1;
    DeleteFileW(temp);
    return hbb_HostPathA(temp, block->tempDirectory) ? 0 : -1;
}

int hbb_MakeDebugBlock(PdevState* pdev, DecomposerSession* session)
{
    auto* block = allocBlock<HbbDebugBlock>(pdev);
    if (block == nullptr)
        return -1;
    session->debugBlock = block;
    block->size = sizeof *block;
    WCHAR system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // Windows answers the size it needs when the buffer is too small, so a length of MAX_PATH or
    // more means that no path was written.
    if (length == 0 || length >= MAX_PATH)
        return -1;
    std::u16string path(PLT_WideView(system));
    path += u"\\Spool\\Drivers\\x64\\3\\QYDBG.tmp";
    // The path is only written into the block; no file is opened or made here, yet a path over 259
    // bytes fails the start.
    return hbb_HostPathA(path.c_str(), block->path) ? 0 : -1;
}
