// What the model says about feeding paper from a source: whether a side comes out turned (the
// source's feed byte for the paper, else the model bit and the settings) and whether a source,
// its tray unit and the media type can print on both sides.
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Value.h"
#include "pdev_Job.h"
#include "pdev_JobSettings.h"
#include "pdev_Pdev.h"
#include "util_Graphics.h"

namespace {

constexpr WORD kSourceAuto = 7;
constexpr WORD kSourceManual = 4;
constexpr WORD kPaperFollows = 267;
constexpr WORD kItemSourceRecord = 32770;
constexpr WORD kItemMediaRecord = 32771;
constexpr WORD kItemTrayUnitRecord = 32779;
constexpr int kNoFeedEntry = -1;

LONG effective(PdevState* pdev, WORD id)
{
    return static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, id));
}

DddPairRef modelOf(const PdevState* pdev)
{
    return DddPairRef{pdev->model, pdev->chainedModel};
}

// The source record's feed byte of a paper: its accepted papers (the second id list) are paired,
// position for position, with the digits of its second text. No record, no entry or no digit:
// kNoFeedEntry.
int feedByte(PdevState* pdev, WORD source, WORD paperId)
{
    if (pdev->model == nullptr)
        return kNoFeedEntry;
    const DddMapping map = ddd_MapDdmId(kItemSourceRecord, &source);
    DddRecord* record = nullptr;
    if (ddd_GetRecord(FALSE, modelOf(pdev), map.kind, map.id, 0, &record) != 0)
        return kNoFeedEntry;
    int feed = kNoFeedEntry;
    const DddLimits& limits = record->limits;
    for (WORD i = 0; i < limits.ids.count; ++i) {
        if (limits.ids.items[i].id != paperId)
            continue;
        const DWORD characters = limits.second.bytes / sizeof(WCHAR);
        if (limits.second.text != nullptr && i + 1u < characters) {
            const WCHAR digit = limits.second.text[i];
            if (digit >= u'0' && digit <= u'9')
                feed = digit - u'0';
        }
        break;
    }
    ddd_FreeRecord(&record, map.kind);
    return feed;
}

}

int pdev_IsSideTurned(PdevState* pdev)
{
    const EngineCounters& c = pdev->jobState.counters;
    const LayoutRecord& layout = pdev->layout;
    const PaperHead& head = layout.logical.paperId == kPaperFollows ? layout.physical : layout.logical;
    switch (feedByte(pdev, c.currentSource, head.paperId)) {
    case 2: return 1;
    case 1: return 0;
    default: break;
    }
    ModelBits bits;
    pdev_ReadModelBits(pdev, &bits);
    const bool bit31 = pdev_ModelBit(bits, 31);
    if (c.currentSource == kSourceManual)
        return bit31 == (effective(pdev, 438) == 1) ? 1 : 0;
    LONG item1352 = 0;
    ddm_ReadItemNumber(1352, pdev->devmode, pdev->printerData, &item1352);
    return bit31 != (item1352 != 0) ? 1 : 0;
}

int pdev_ModelItemAllows(PdevState* pdev, WORD item, WORD value)
{
    if (pdev->model == nullptr)
        return 1;
    const DddMapping map = ddd_MapDdmId(item, &value);
    DddRecord* record = nullptr;
    if (ddd_GetRecord(FALSE, modelOf(pdev), map.kind, map.id, 0, &record) != 0)
        return 1;
    BYTE capability = 1;
    if (record->kind == 19)
        capability = record->kind19.byte;
    else if (ddd_GetKind5Byte(record, &capability) != 0)
        capability = 1;
    ddd_FreeRecord(&record, map.kind);
    return capability != 0 ? 1 : 0;
}

int pdev_CanPrintTwoSided(PdevState* pdev, const PaperHead& head, WORD source)
{
    if ((source == kSourceAuto || source == kSourceManual) && head.twoSidedAllowed == 0)
        return 0;
    if (source != 0 && source != kSourceAuto && !pdev_ModelItemAllows(pdev, kItemSourceRecord, source))
        return 0;
    if (source == kSourceManual &&
        !pdev_ModelItemAllows(pdev, kItemTrayUnitRecord, static_cast<WORD>(effective(pdev, 388))))
        return 0;
    const WORD media = static_cast<WORD>(effective(pdev, 266));
    if (media != 0 && !pdev_ModelItemAllows(pdev, kItemMediaRecord, media))
        return 0;
    return 1;
}
