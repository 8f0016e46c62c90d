// The tray part of the device query: the model's papers, media and trays, the device's trays, and
// the values that say what each tray holds.
#include <cstring>
#include <string>
#include <vector>

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_ItemGroup.h"
#include "ddm_Value.h"
#include "devq_LinkedItem.h"
#include "devq_Query.h"
#include "pjl_Condition.h"

namespace {

constexpr int kPaperKind = 10;
constexpr int kTrayKind = 5;
constexpr int kMediaKind = 19;
constexpr int kMappingKind = 23;
// Paper codes reported when no paper of the model or the user fits: 275 when the size still lies
// within the tray's limits, 273 otherwise.
constexpr WORD kPaperOutside = 273;
constexpr WORD kPaperInsideLimits = 275;
constexpr WORD kMediaUnknown = 28;
constexpr LONG kTolerance = 1000;  // micrometres
constexpr int kFieldOrientation = 26;
constexpr WORD kOrientationElement = 4;
// Five numbers (paper, width, height, orientation, media) and one text for the name of a custom
// medium.
constexpr WORD kSlotsPerTray = 6;

constexpr BYTE kJoinOr = 2;

struct Paper {
    WORD code;
    LONG width;
    LONG height;
};

struct Media {
    WORD code;
    std::u16string name;
};

// What the model file says of a tray. The limits are compared in tenths of a millimetre.
// deviceIndex is filled from the mapping records; 0 means the tray has no counterpart in the
// device and gets no values.
struct ModelTray {
    WORD code;
    DddPair minimum;
    DddPair maximum;
    std::vector<WORD> accepted;
    WORD deviceIndex;
};

// One tray as the device reports it. Once readDeviceTrays has stored it, feed and cross are in
// micrometres whichever path they came from.
struct DeviceTray {
    LONG index;
    LONG direction;
    LONG feed;
    LONG cross;
    WCHAR media[kDevqTextChars];
};

struct Model {
    std::vector<Paper> papers;
    std::vector<Media> media;
    std::vector<ModelTray> trays;
    bool orientationReversed;
};

// Every record of the kind through read; false when there is none or one does not read.
template <typename Read>
bool eachRecord(DdmContext* context, int kind, Read read)
{
    // Positions count from 1. The record is freed after each round, whether or not it was read, so
    // a reader has to copy what it wants to keep.
    const WORD count = ddd_GetRecordCount(context->primary, kind);
    for (WORD position = 1; position <= count; ++position) {
        DddRecord* record = nullptr;
        const bool ok = ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kind, position, &record) == 0 && read(*record);
        ddd_FreeRecord(&record, -1);
        if (!ok)
            return false;
    }
    return count != 0;
}

bool isTrue(int result)
{
    return result == 1;
}

// 1 true, 0 false, -1 error.
int compareCondition(const DddCondition& condition, const DeviceValue& queried)
{
    const DddValue& operand = condition.operand;
    if (operand.type != queried.type)
        return -1;
    const int op = condition.op;
    switch (queried.type) {
    case 6: {
        if (op != 1 && op != 2)
            return -1;
        LPCWSTR a = static_cast<LPCWSTR>(operand.data);
        LPCWSTR b = nullptr;
        // A text value holds a pointer in its eight bytes; it is copied out because the byte array
        // need not be aligned for one.
        std::memcpy(&b, queried.value, sizeof b);
        if (a == nullptr || b == nullptr)
            return -1;
        const bool equal = std::u16string_view(a) == std::u16string_view(b);
        return op == 1 ? equal : !equal;
    }
    case 1: {
        if ((op != 1 && op != 2) || queried.size < 4 || operand.length < 4)
            return -1;
        // Both sides are reduced to zero or nonzero first, so 1 and 5 count as the same boolean.
        const bool equal = (ddm_ValueAsDword(1, operand.data) != 0) == (ddm_ValueAsDword(1, queried.value) != 0);
        return op == 1 ? equal : !equal;
    }
    case 2:
    case 4:
        if (queried.size < (queried.type == 2 ? 2u : 4u) || operand.length < queried.size)
            return -1;
        return pjl_CompareSigned(op, ddm_ValueAsInt(queried.type, operand.data),
                                 ddm_ValueAsInt(queried.type, queried.value));
    case 3:
    case 5:
    case 8:
    case 10: {
        // The smallest size each type may have: 2 bytes for type 3, 1 for type 8, 4 for types 5
        // and 10. A shorter value or operand is an error, so no bytes beyond it are read.
        const DWORD needed = queried.type == 3 ? 2 : queried.type == 8 ? 1 : 4;
        if (queried.size < needed || operand.length < needed)
            return -1;
        return pjl_CompareUnsigned(op, ddm_ValueAsDword(queried.type, operand.data),
                                   ddm_ValueAsDword(queried.type, queried.value));
    }
    default:
        return -1;
    }
}

// An option that was not queried is an error, and this is tested before the operand: only for a
// queried option does a missing operand make the condition plainly false. Id 0 marks an empty slot
// and never matches. Should an id occur twice, the last one is used.
int testCondition(const DddCondition& condition, const DeviceValueList* group3)
{
    const DeviceValue* queried = nullptr;
    for (WORD i = 0; group3 != nullptr && i < group3->count; ++i)
        if (group3->values[i].id == condition.ddmId && condition.ddmId != 0)
            queried = &group3->values[i];
    if (queried == nullptr)
        return -1;
    if (condition.operand.data == nullptr || condition.operand.count == 0)
        return 0;
    const int result = compareCondition(condition, *queried);
    return result < 0 ? -1 : result;
}

// Joins 3 and 4 both close a clause; the test loop treats them alike.
bool endsClause(BYTE join)
{
    return join == 3 || join == 4;
}

// Papers, media and trays are all required: the chain stops at the first kind that has no records
// or does not read. Mappings may be absent; each tray then keeps device index 0.
bool readModel(DdmContext* context, const DeviceValueList* group3, Model* model)
{
    const bool papers = eachRecord(context, kPaperKind, [&](const DddRecord& r) {
        model->papers.push_back({r.id, r.paper.pairs[0].first, r.paper.pairs[0].second});
        return true;
    });
    const bool media = papers && eachRecord(context, kMediaKind, [&](const DddRecord& r) {
        model->media.push_back({r.id, r.kind19.name.text != nullptr ? std::u16string(r.kind19.name.text) : u""});
        return true;
    });
    const bool trays = media && eachRecord(context, kTrayKind, [&](const DddRecord& r) {
        ModelTray tray{r.id, r.limits.pairA, r.limits.pairB, {}, 0};
        for (WORD i = 0; i < r.limits.ids.count; ++i)
            tray.accepted.push_back(r.limits.ids.items[i].id);
        model->trays.push_back(tray);
        return true;
    });
    if (!trays)
        return false;
    // The first mapping whose conditions hold and that has a row for the tray decides.
    const WORD mappings = ddd_GetRecordCount(context->primary, kMappingKind);
    std::vector<bool> decided(model->trays.size(), false);
    for (WORD position = 1; position <= mappings; ++position) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kMappingKind, position, &record) != 0) {
            ddd_FreeRecord(&record, -1);
            return false;
        }
        const int holds = devq_TestTrayCondition(record->table.conditions.items, record->table.conditions.count,
                                                 group3);
        for (size_t t = 0; t < model->trays.size(); ++t) {
            if (decided[t])
                continue;
            // A condition that cannot be evaluated settles every tray still open, with device
            // index 0. Later mappings are not consulted for them, as it is unknown whether this
            // one should have applied.
            if (holds < 0) {
                decided[t] = true;
                continue;
            }
            // In a row, value 0 is the model's tray code and value 1 the device's tray index. When
            // the conditions hold but no row names the tray, it stays undecided and a later
            // mapping may still place it.
            for (WORD e = 0; holds == 1 && e < record->table.entries.count; ++e)
                if (record->table.entries.items[e].values[0] == model->trays[t].code) {
                    model->trays[t].deviceIndex = record->table.entries.items[e].values[1];
                    decided[t] = true;
                    break;
                }
        }
        ddd_FreeRecord(&record, -1);
    }
    model->orientationReversed =
        static_cast<LONG>(ddd_GetFieldValue(context->primary, kFieldOrientation, 4, kOrientationElement)) < 0;
    return true;
}

// One value that does not read fails the whole query. The position used for reading counts from 0
// and is separate from the InputTrayIndex it returns, which is what the model's trays are matched
// against.
bool readDeviceTrays(DevqSource source, std::vector<DeviceTray>* trays)
{
    DWORD count = 0;
    if (!devq_ReadValue(4, source, u"NumberOfInputTray", 0, &count))
        return false;
    // The position is passed on as a WORD, so the loop ends at 0xFFFF even if a larger count is
    // reported.
    for (DWORD i = 0; i < count && i <= 0xFFFF; ++i) {
        DeviceTray tray{};
        const WORD index = static_cast<WORD>(i);
        if (!devq_ReadValue(4, source, u"InputTrayIndex", index, &tray.index) ||
            !devq_ReadValue(4, source, u"InputTrayMediaDirection", index, &tray.direction) ||
            !devq_ReadValue(4, source, u"InputTrayMediaDimFeedDirChosen", index, &tray.feed) ||
            !devq_ReadValue(4, source, u"InputTrayMediaDimXFeedDirChosen", index, &tray.cross) ||
            !devq_ReadValue(6, source, u"InputTrayMediaType", index, tray.media))
            return false;
        // The language monitor counts in tenths of a millimetre, the library in micrometres.
        if (source.printer != nullptr && source.device == nullptr) {
            // For example 2970 tenths become 297000 micrometres, the unit the paper comparison
            // works in.
            tray.feed *= 100;
            tray.cross *= 100;
        }
        trays->push_back(tray);
    }
    return true;
}

bool within(LONG value, LONG target, LONG tolerance)
{
    const LONG difference = value > target ? value - target : target - value;
    return difference <= tolerance;
}

// 1 matched (*code), 0 no paper of that size, -1 a paper of that size the tray does not take.
int matchPaperSize(const Model& model, const ModelTray& tray, LONG minimum, LONG maximum, LONG tolerance, WORD* code)
{
    for (const Paper& paper : model.papers) {
        if (ddm_IsCustomPaperCode(paper.code) || !within(paper.width * 100, minimum, tolerance) ||
            !within(paper.height * 100, maximum, tolerance))
            continue;
        for (WORD accepted : tray.accepted)
            if (accepted == paper.code) {
                *code = paper.code;
                return 1;
            }
        return -1;
    }
    return 0;
}

struct PaperMatch {
    WORD code;
    LONG width;
    LONG height;
};

PaperMatch matchTrayPaper(const Model& model, const ModelTray& tray, const DeviceTray& device, WORD userCount,
                          const DevqUserPaper* users)
{
    // A negative dimension is no usable size, so the tray is reported as 273 with width and height
    // 0.
    if (device.feed < 0 || device.cross < 0)
        return {kPaperOutside, 0, 0};
    const LONG minimum = device.feed < device.cross ? device.feed : device.cross;
    const LONG maximum = device.feed < device.cross ? device.cross : device.feed;
    // The size reported is the measured one, not that of the matched paper: 210400 by 297000
    // micrometres gives 2104 by 2970 even when a paper of 2100 by 2970 matched.
    const PaperMatch sized{0, minimum / 100, maximum / 100};
    WORD code = 0;
    // The exact pass runs over all papers before the tolerant one. Otherwise a paper up to 1 mm
    // off that stands earlier in the list would win over the exact one. Both 0 and -1 lead on to
    // the user papers.
    if (matchPaperSize(model, tray, minimum, maximum, 0, &code) == 1 ||
        matchPaperSize(model, tray, minimum, maximum, kTolerance, &code) == 1)
        return {code, sized.width, sized.height};
    for (WORD i = 0; users != nullptr && i < userCount; ++i)
        if (within(users[i].width * 100, minimum, kTolerance) && within(users[i].height * 100, maximum, kTolerance))
            return {users[i].code, sized.width, sized.height};
    const bool inside = sized.width >= tray.minimum.first && sized.width <= tray.maximum.first &&
                        sized.height >= tray.minimum.second && sized.height <= tray.maximum.second;
    return {inside ? kPaperInsideLimits : kPaperOutside, sized.width, sized.height};
}

// The media code of the device's name; a custom medium's name in parentheses into *custom.
WORD matchMediaType(const Model& model, LPCWSTR name, std::u16string* custom)
{
    const std::u16string_view device(name);
    // Media codes 13 to 17 are the custom ones, recognised by their name followed by "("; the
    // others need the whole name to be equal. The first hit in model order is taken.
    for (const Media& media : model.media) {
        if (media.code < 13 || media.code > 17) {
            if (device == media.name)
                return media.code;
            continue;
        }
        const std::u16string prefix = media.name + u"(";
        if (device.substr(0, prefix.size()) != prefix)
            continue;
        // The name runs from the first "(" to the last ")", so parentheses inside it survive:
        // "Name(a(b))" gives "a(b)". Without a closing one the code is still returned, but the
        // name is empty and no text value is made.
        const size_t open = device.find(u'(');
        const size_t close = device.rfind(u')');
        *custom = close != std::u16string_view::npos && close > open
                      ? std::u16string(device.substr(open + 1, close - open - 1))
                      : std::u16string();
        return media.code;
    }
    return kMediaUnknown;
}

// For direction 1 the sides decide: feed 210000 and cross 297000 give 2, or 1 when the model's
// orientation is reversed. Equal sides give 2 in both cases. Direction 2 gives 2, or 3 when
// reversed, and any other direction gives 1.
WORD orientationOf(const Model& model, const DeviceTray& device)
{
    if (device.direction == 1) {
        const bool notLarger = model.orientationReversed ? device.feed >= device.cross : device.feed <= device.cross;
        return notLarger ? 2 : 1;
    }
    if (device.direction == 2)
        return model.orientationReversed ? 3 : 2;
    return 1;
}

// Type 3 is a 16-bit number, so two of the eight bytes are used and the rest stay zero.
DeviceValue number(WORD id, WORD value)
{
    DeviceValue out{id, 3, 2, {}};
    std::memcpy(out.value, &value, sizeof value);
    return out;
}

// Returns false only when the text cannot be allocated. A tray code without an item group is no
// error; its six slots keep id 0 and so count as empty.
bool buildTrayValues(const Model& model, const ModelTray& tray, const DeviceTray& device, WORD userCount,
                     const DevqUserPaper* users, DeviceValue* slots)
{
    WORD ids[kDdmGroupIds] = {};
    if (!ddm_GetItemGroupIds(tray.code, ids))
        return true;
    const PaperMatch paper = matchTrayPaper(model, tray, device, userCount, users);
    std::u16string custom;
    const WORD media = matchMediaType(model, device.media, &custom);
    slots[0] = number(ids[0], paper.code);
    // The slot order is not the order of the group's ids: width and height come from ids 3 and 4,
    // orientation and media from ids 1 and 2.
    slots[1] = number(ids[3], static_cast<WORD>(paper.width));
    slots[2] = number(ids[4], static_cast<WORD>(paper.height));
    slots[3] = number(ids[1], orientationOf(model, device));
    slots[4] = number(ids[2], media);
    // Only a medium that has a linked item and a name from the device fills the sixth slot;
    // otherwise it stays empty.
    const WORD linked = devq_MapLinkedItemId(media);
    if (linked == 0 || custom.empty())
        return true;
    return devq_MakeTextValue(&slots[5], linked, custom.c_str()) != 0;
}

}  // namespace

// Clauses closed by join 3 or 4 are alternatives: the first that holds gives 1. Within a clause,
// conditions joined by 2 form an "or" chain, and with any other join each one must hold. An error
// in a condition that is reached ends the test with -1, but skipped conditions are not evaluated
// and cannot cause one.
int devq_TestTrayCondition(const DddJoinedCondition* conditions, WORD count, const DeviceValueList* group3)
{
    WORD held = 0;
    for (WORD i = 0; i < count; ++i) {
        const int result = testCondition(conditions[i].entry, group3);
        if (result < 0)
            return -1;
        const BYTE join = conditions[i].join;
        if (isTrue(result)) {
            ++held;
            if (endsClause(join))
                return 1;
            if (join == kJoinOr) {
                // The rest of the "or" chain is not needed: on to its last condition.
                while (i + 1 < count && conditions[i].join == kJoinOr)
                    ++i;
                if (endsClause(conditions[i].join))
                    return 1;
            }
            continue;
        }
        if (join == kJoinOr)
            continue;
        // The clause has failed, so what held in it no longer counts. i stops at the closing
        // condition and the loop's own step enters the next clause. If there is none, the result
        // is 0.
        held = 0;
        while (i < count && !endsClause(conditions[i].join))
            ++i;
    }
    // Reached with held above 0 when the list runs out without a closing join; what held up to
    // there is then enough.
    return held != 0 || count == 0 ? 1 : 0;
}

int devq_GetUserPaperEntry(WORD slot, BYTE* printerData, WORD* code, LONG* width, LONG* height, LPCWSTR* name)
{
    if (slot == 0)
        return code == nullptr && width == nullptr && height == nullptr && name == nullptr ? kDevqUserPaperSlots : 0;
    if (slot > kDevqUserPaperSlots || printerData == nullptr)
        return 0;
    const WORD n = static_cast<WORD>(slot - 1);
    // The codes lie in two runs: slots 1 to 5 give 262 to 266, slots 6 to 20 give 287 to 301. The
    // item ids below run on without a gap, so slot 6 reads 5894, 5914 and 5934.
    const WORD paper = n < 5 ? static_cast<WORD>(262 + n) : static_cast<WORD>(287 + n - 5);
    LONG w = 0;
    LONG h = 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot text{};
    // Everything is read before anything is stored, so a failure leaves the outputs untouched. The
    // name is read only if it is asked for.
    if (!ddm_ReadItemNumber(static_cast<WORD>(5889 + n), nullptr, printerData, &w) ||
        !ddm_ReadItemNumber(static_cast<WORD>(5909 + n), nullptr, printerData, &h) ||
        (name != nullptr &&
         ddm_GetValue(static_cast<WORD>(5929 + n), nullptr, printerData, &type, &size, &text) != 0))
        return 0;
    if (code != nullptr)
        *code = paper;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (name != nullptr)
        *name = static_cast<LPCWSTR>(text.pointer);
    return 1;
}

// The list is emptied before any work, so it never keeps old pointers; values it held before must
// have been freed by the caller. A device that reports no trays is a success with an empty list.
// group3 must already hold the queried options, as the tray mappings are tested against it.
int devq_QueryTrays(DevqSource source, DdmContext* context, WORD userCount, const DevqUserPaper* users,
                    DeviceValueList* trays, const DeviceValueList* group3)
{
    if (context == nullptr || trays == nullptr)
        return 0;
    *trays = DeviceValueList{};
    Model model;
    std::vector<DeviceTray> device;
    if (!readModel(context, group3, &model) || !readDeviceTrays(source, &device))
        return 0;
    if (device.empty())
        return 1;
    const size_t slots = device.size() * kSlotsPerTray;
    // The count is a WORD, so at most 10922 trays fit: 10922 x 6 = 65532.
    if (slots > 0xFFFF)
        return 0;
    // GPTR zeroes the block, which gives every slot id 0. Trays of the device that no model tray
    // maps to are thus left as empty slots.
    trays->values = static_cast<DeviceValue*>(GlobalAlloc(GPTR, slots * sizeof(DeviceValue)));
    if (trays->values == nullptr)
        return 0;
    trays->count = static_cast<WORD>(slots);
    for (size_t d = 0; d < device.size(); ++d)
        for (const ModelTray& tray : model.trays)
            if (tray.deviceIndex != 0 && tray.deviceIndex == device[d].index) {
                if (!buildTrayValues(model, tray, device[d], userCount, users, &trays->values[d * kSlotsPerTray])) {
                    // Trays done earlier may already own text, so the whole list is released, not
                    // just the current slots.
                    devq_FreeValues(trays);
                    return 0;
                }
                break;
            }
    return 1;
}
