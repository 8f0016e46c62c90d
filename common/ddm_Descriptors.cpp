/*
 * Holds the items whose default, check or option list the driver works out by itself, and the
 * table that ties item ids to them. A lookup by id yields a descriptor; its mask says which
 * operations it claims, and its handler receives the operation and a DdmHandlerArgs block that
 * carries both input and answer. Numbers and texts are put into that block by a few helpers, and
 * texts given as defaults are new GlobalAlloc blocks that pass to the asker. List entries work
 * differently: their display text sits in one shared buffer that the next entry overwrites.
 */
#include "ddm_Descriptors.h"

#include <cstring>

#include "Gdi.h"
#include "Loader.h"
#include "Memory.h"
#include "stamp_Store.h"
#include "cfg_DmePolicy.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_DeviceOptions.h"
#include "ddm_OptionList.h"
#include "util_Message.h"
#include "util_OsVersion.h"
#include "util_String.h"

namespace {

constexpr WORD kSpecVersion = 0x0401;
constexpr WORD kDriverVersion = 21048;
constexpr WORD kLayoutVersion = 8580;
constexpr WORD kPrinterDataSize = 5432;
constexpr WORD kPaperItem = 8;
constexpr DWORD kCustomPaperValue = 9;
// 31 characters and the terminator make 32, which is the 64 bytes of a device name field.
constexpr int kDeviceNameChars = 31;
constexpr int kFormNameChars = 31;
constexpr DWORD kDeviceNameBytes = 64;
constexpr DWORD kCustomNameBytes = 30;
constexpr DWORD kStampNameBytes = 66;
constexpr DWORD kTextItemBytes = 64;

// The memory is zeroed, so a text is terminated even when just its characters are written, and an
// untouched block is an empty text.
LPWSTR allocText(DWORD bytes)
{
    return static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes));
}

// A new text of `bytes` bytes holding at most `chars` characters of source.
LPWSTR copyInto(DWORD bytes, LPCWSTR source, size_t chars)
{
    LPWSTR text = allocText(bytes);
    if (text == nullptr)
        return nullptr;
    // One character is kept back for the terminator: 64 bytes leave room for 31. A null source
    // gives an empty text, not a failure.
    const size_t room = bytes / sizeof(WCHAR) - 1;
    size_t n = 0;
    while (source != nullptr && n < chars && n < room && source[n] != 0) {
        text[n] = source[n];
        ++n;
    }
    return text;
}

// The size counts the terminator, so a text of two characters takes 6 bytes. The scan has no
// limit, so the text must be terminated.
DWORD textBytes(LPCWSTR text)
{
    return static_cast<DWORD>((util_WcsnLen(text, static_cast<size_t>(-1)) + 1) * sizeof(WCHAR));
}

int giveNumber(DdmHandlerArgs* a, WORD type, LONG value)
{
    a->type = type;
    a->size = ddm_GetValueSize(nullptr, type, -1);
    // A narrow type fills just part of the slot, so the whole of it is cleared first and no old
    // bytes remain beside the number.
    a->result.whole = 0;
    return ddm_StoreValue(type, &a->result, value);
}

// Hands the text over to the asker, who must free it. A null text means that the allocation failed
// and turns into "not answered", so callers can pass an allocation straight in. The size is either
// the full field or the exact text, as the caller chooses.
int giveText(DdmHandlerArgs* a, LPWSTR text, DWORD size)
{
    if (text == nullptr)
        return 0;
    a->type = DDM_TYPE_STRING;
    a->size = size;
    a->result.whole = 0;
    a->result.pointer = text;
    return 1;
}

// A missing value counts as 0, which the range checks starting at 1 then reject.
LONG checkedValue(const DdmHandlerArgs* a)
{
    return a->value == nullptr ? 0 : ddm_ValueAsInt(a->valueType, a->value);
}

bool between(LONG v, LONG low, LONG high)
{
    return v >= low && v <= high;
}

// ---- Version and size fields: a fixed default and, under operation 2, that value alone.
int constantHandler(WORD value, WORD second, WORD third, int operation, DdmHandlerArgs* a)
{
    if (operation == kDdmOpDefault)
        return giveNumber(a, DDM_TYPE_WORD, value);
    if (operation != kDdmOpCheck)
        return 0;
    const LONG v = checkedValue(a);
    // A 0 for second or third means that there is no such alternative, so a stored 0 cannot match
    // through an unused one. For the public size the values 220, 1576 and 212 pass.
    return v == value || (second != 0 && v == second) || (third != 0 && v == third);
}

int specVersion(DdmContext*, int op, WORD, void* args)
{
    return constantHandler(kSpecVersion, 0, 0, op, static_cast<DdmHandlerArgs*>(args));
}

int driverVersion(DdmContext*, int op, WORD, void* args)
{
    return constantHandler(kDriverVersion, 0, 0, op, static_cast<DdmHandlerArgs*>(args));
}

int layoutVersion(DdmContext*, int op, WORD, void* args)
{
    return constantHandler(kLayoutVersion, 0, 0, op, static_cast<DdmHandlerArgs*>(args));
}

int publicSize(DdmContext*, int op, WORD, void* args)
{
    return constantHandler(220, 1576, 212, op, static_cast<DdmHandlerArgs*>(args));
}

int driverExtra(DdmContext*, int op, WORD, void* args)
{
    // The default is 1576 - 220 = 1356. The second accepted value, 5356, is what ddm_MakeDcDevmode
    // writes into its larger block.
    return constantHandler(1576 - 220, 5356, 0, op, static_cast<DdmHandlerArgs*>(args));
}

// ---- Defaults drawn from the printer name, the model and dmFields.
int deviceName(DdmContext*, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op != kDdmOpDefault)
        return 0;
    // The printer name is cut to 31 characters, while the size given is that of the whole 64-byte
    // field.
    return giveText(a, copyInto(kDeviceNameBytes, a->printerName, kDeviceNameChars), kDeviceNameBytes);
}

int dmFields(DdmContext* context, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    DWORD fields = 0;
    if (op != kDdmOpDefault || !ddm_BuildDmFields(context, &fields, 1))
        return 0;
    return giveNumber(a, DDM_TYPE_DWORD, static_cast<LONG>(fields));
}

int paperLengthOrWidth(DdmContext* context, int op, WORD id, void* args)
{
    WORD width = 0;
    WORD length = 0;
    if (op != kDdmOpDefault || !ddm_GetDefaultPaperSize(context, kPaperItem, &width, &length, nullptr))
        return 0;
    // Item 9 is the length and item 10 the width, both taken from the default paper of item 8.
    return giveNumber(static_cast<DdmHandlerArgs*>(args), DDM_TYPE_SHORT, id == 9 ? length : width);
}

int formName(DdmContext* context, int op, WORD, void* args)
{
    if (op != kDdmOpDefault)
        return 0;
    LPWSTR name = ddm_GetDefaultOptionText(context, kPaperItem, nullptr);
    if (name == nullptr)
        return 0;
    // dmFormName holds 31 characters; a longer model name is cut rather than lost with the rest
    // of the public fields.
    LPWSTR cut = copyInto(kTextItemBytes, name, kFormNameChars);
    // The model's text is released before cut is tested, so it is freed on the failure path as
    // well.
    GlobalFree(name);
    return cut != nullptr && giveText(static_cast<DdmHandlerArgs*>(args), cut, textBytes(cut));
}

int customSlotSize(DdmContext* context, int op, WORD id, void* args)
{
    WORD width = 0;
    WORD length = 0;
    if (op != kDdmOpDefault ||
        !ddm_GetPaperDims(context, kPaperItem, kCustomPaperValue, &width, &length, nullptr, nullptr, nullptr))
        return 0;
    // Ids 5889-5908 are the widths of the 20 custom slots and 5909-5928 their lengths. Each slot
    // starts with the model's dimensions for paper value 9.
    return giveNumber(static_cast<DdmHandlerArgs*>(args), DDM_TYPE_WORD, id < 5909 ? width : length);
}

int customSlotName(DdmContext*, int op, WORD id, void* args)
{
    if (op != kDdmOpDefault)
        return 0;
    LPWSTR text = allocText(kCustomNameBytes);
    if (text == nullptr)
        return 0;
    // Id 5929 is slot 0 and 5948 slot 19. The buffer's 30 bytes give the formatter 15 characters,
    // terminator included.
    if (!util_FormatCustomName(static_cast<uint16_t>(id - 5929), text, kCustomNameBytes / sizeof(WCHAR))) {
        GlobalFree(text);
        return 0;
    }
    return giveText(static_cast<DdmHandlerArgs*>(args), text, textBytes(text));
}

// As a default the model's name is handed over to the asker; as a check it is compared with the
// stored text and freed here. Texts of different length are unequal at once, so the character loop
// stays inside both.
int modelName(DdmContext* context, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op != kDdmOpDefault && op != kDdmOpCheck)
        return 0;
    LPWSTR name = ddm_GetModelName(context, nullptr);
    if (name == nullptr)
        return 0;
    if (op == kDdmOpDefault)
        return giveText(a, name, textBytes(name));
    // The stored text may fill its field without a terminator: compare within its size.
    const void* held = nullptr;
    if (a->value != nullptr)
        std::memcpy(&held, a->value, sizeof held);
    const size_t length = held == nullptr ? 0 : ddm_TextLength(held, a->size);
    const size_t nameLength = textBytes(name) / sizeof(WCHAR) - 1;
    int equal = held != nullptr && length == nameLength;
    for (size_t i = 0; equal && i < length; ++i) {
        WCHAR c = 0;
        // Copying each character out avoids relying on the alignment of the stored field.
        std::memcpy(&c, static_cast<const BYTE*>(held) + i * sizeof(WCHAR), sizeof c);
        equal = c == name[i];
    }
    GlobalFree(name);
    return equal;
}

// ---- Lists of names: the stamp names (298) and the caller's text table (305, 358).
int stampName(DdmContext*, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    static const WCHAR empty[1] = {0};
    switch (op) {
    case kDdmOpDefault:
        return giveText(a, allocText(kStampNameBytes), kStampNameBytes);
    case kDdmOpListHeader:
        a->list->controlKind = 2;
        a->list->count = a->callerCount + 1;
        return 1;
    case kDdmOpListEntry: {
        if (a->index == 0)
            return ddm_SetHandlerText(kDdmStringNoStamp, nullptr, empty, DDM_TYPE_STRING, a);
        // The names follow one another, each ended by its NUL.
        LPCWSTR name = static_cast<LPCWSTR>(a->callerData);
        // The walk below trusts the count, so an index beyond it has to be turned away first.
        if (name == nullptr || a->index > a->callerCount)
            return 0;
        // Each step skips one name and its terminator. For index 2 and the names "AB" and "C", it
        // moves 3 characters on and stands at "C".
        for (int i = 1; i < a->index; ++i)
            name += textBytes(name) / sizeof(WCHAR);
        return ddm_SetHandlerText(0, name, name, DDM_TYPE_STRING, a);
    }
    default:
        return 0;
    }
}

// The header takes its count from optionWord, while entries are bounded by callerCount and need a
// table in callerData, so the caller has to fill in all three. A count of 0 is answered as no list
// at all.
int textTableList(int op, DdmHandlerArgs* a)
{
    switch (op) {
    case kDdmOpListHeader:
        if (a->optionWord == 0)
            return 0;
        a->list->controlKind = 2;
        a->list->count = static_cast<LONG>(a->optionWord);
        return 1;
    case kDdmOpListEntry: {
        const LPCWSTR* table = static_cast<const LPCWSTR*>(a->callerData);
        if (table == nullptr || a->index < 0 || a->index >= a->callerCount || table[a->index] == nullptr)
            return 0;
        // The display text is copied, but the value stays a pointer to the caller's own string, so
        // the table must outlive the use of the entry.
        return ddm_SetHandlerText(0, table[a->index], table[a->index], DDM_TYPE_STRING, a);
    }
    default:
        return 0;
    }
}

int textTable(DdmContext*, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op == kDdmOpDefault)
        return giveText(a, allocText(kTextItemBytes), kTextItemBytes);
    return textTableList(op, a);
}

// Shares its list with the plain text table and differs in the default, which is the face name of
// the default stamp font in a 64-byte field.
int stampFontFace(DdmContext*, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op != kDdmOpDefault)
        return textTableList(op, a);
    LOGFONTW font{};
    if (!stamp_GetDefaultFont(&font))
        return 0;
    return giveText(a, copyInto(kTextItemBytes, font.lfFaceName, LF_FACESIZE - 1), kTextItemBytes);
}

int stampFont(DdmContext*, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op != kDdmOpDefault)
        return 0;
    // The font goes to the asker as an allocated LOGFONTW, so it cannot live on the stack as it
    // does in stampFontFace. It is freed here when there is no default font to fill it with.
    auto* font = static_cast<LOGFONTW*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(LOGFONTW)));
    if (font == nullptr)
        return 0;
    if (!stamp_GetDefaultFont(font)) {
        GlobalFree(font);
        return 0;
    }
    a->type = DDM_TYPE_LOGFONT;
    a->size = sizeof(LOGFONTW);
    a->result.whole = 0;
    a->result.pointer = font;
    return 1;
}

// ---- The paper list: the model's papers, or the device options when the context has them.
int paperList(DdmContext* context, int op, WORD id, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op == kDdmOpListHeader) {
        WORD kind = 0;
        DWORD count = 0;
        LPCWSTR name = nullptr;
        DddRecord* record = nullptr;
        if (!ddm_GetItemInfo(context, id, &kind, &count, &name, &record, nullptr))
            return 0;
        // The name points into the record, so the title has to be copied before the record is
        // released. An item without a name gives a null title, but a failed copy fails the header.
        LPWSTR title = util_GlobalWcsnDup(name, static_cast<size_t>(-1));
        ddm_ReleaseItemInfo(record);
        if (name != nullptr && title == nullptr)
            return 0;
        a->list->title = title;
        a->list->controlKind = kind;
        a->list->count = static_cast<LONG>(count);
        LONG all = 0;
        // The device options replace the model's count, because the entries below then come from
        // them too. If they cannot be counted, the model's count stands.
        if (ddm_HasDeviceOptions(context) && ddm_CountDeviceOptions(context, &all, 3) == kDdmDoOk)
            a->list->count = all;
        return 1;
    }
    if (op != kDdmOpListEntry)
        return 0;
    // This must make the same choice of source as the header, or the count and the entries would
    // belong to different lists.
    if (ddm_HasDeviceOptions(context)) {
        WORD paperId = 0;
        LPCWSTR name = nullptr;
        if (ddm_GetDeviceOptionAt(context, a->index, 1, &paperId) != kDdmDoOk ||
            ddm_GetDeviceOptionAt(context, a->index, 3, &name) != kDdmDoOk)
            return 0;
        a->type = DDM_TYPE_SHORT;
        a->result.whole = 0;
        ddm_StoreValue(DDM_TYPE_SHORT, &a->result, paperId);
        return ddm_SetHandlerText(0, name, nullptr, DDM_TYPE_SHORT, a);
    }
    DddRecord* option = nullptr;
    // List indexes start at 0 and the model's option positions at 1, so entry 0 asks for position
    // 1.
    if (!ddm_GetItemOption(context, id, static_cast<WORD>(a->index + 1), &option, nullptr))
        return 0;
    const DddValue* value = nullptr;
    LPCWSTR text = nullptr;
    WORD type = 0;
    int done = ddm_GetOptionFields(option, &value, &text, &type, nullptr);
    if (done && type == DDM_TYPE_STRING) {
        done = ddm_SetHandlerText(0, text, value != nullptr ? static_cast<LPCWSTR>(value->data) : nullptr,
                                  DDM_TYPE_STRING, a);
    } else if (done) {
        LONG number = 0;
        // At most 4 bytes are copied into a zeroed number, so shorter data is extended with zeros:
        // the two bytes 09 00 give 9. An option without data gives 0.
        if (value != nullptr && value->data != nullptr)
            std::memcpy(&number, value->data, value->length < 4 ? value->length : 4);
        a->type = type;
        a->result.whole = 0;
        done = ddm_StoreValue(type, &a->result, number);
        // The number is already in the slot at this point; for types other than text
        // ddm_SetHandlerText adds the display text and leaves type and result alone.
        if (done)
            done = ddm_SetHandlerText(0, text, nullptr, type, a);
    }
    ddm_ReleaseItemOption(&option);
    return done;
}

// ---- Public fields and the two private items whose checks are the driver's own.
int orientation(DdmContext*, int op, WORD, void* args)
{
    // 1 is portrait and 2 landscape. The mask covers the two checks, so the default comes from the
    // model file.
    const LONG v = checkedValue(static_cast<DdmHandlerArgs*>(args));
    return (op == kDdmOpCheck || op == kDdmOpPublicCheck) && (v == 1 || v == 2);
}

int scale(DdmContext*, int op, WORD, void* args)
{
    return (op == kDdmOpCheck || op == kDdmOpPublicCheck) && checkedValue(static_cast<DdmHandlerArgs*>(args)) != 0;
}

// The strict check is bound to the model's maximum, while the public one takes any number but 0.
// With a maximum of 99, a value of 150 fails operation 2 and passes operation 16.
int copies(DdmContext* context, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    const LONG maximum = ddm_GetModelField4(context);
    switch (op) {
    case kDdmOpDefault:
        return giveNumber(a, DDM_TYPE_SHORT, 1);
    case kDdmOpCheck:
        return between(checkedValue(a), 1, maximum);
    case kDdmOpPublicCheck:
        return checkedValue(a) != 0;
    case kDdmOpListHeader:
        a->list->controlKind = kDdmKindRange;
        a->list->count = 3;
        return 1;
    case kDdmOpListEntry: {
        if (a->index < 0 || a->index > 2)
            return 0;
        a->text = nullptr;
        // Entries 0 and 2 are 1 and entry 1 is the maximum, so a maximum of 99 lists 1, 99, 1.
        return giveNumber(a, DDM_TYPE_SHORT, a->index == 1 ? maximum : 1);
    }
    default:
        return 0;
    }
}

// Any value passes when the policy's DME section is on, item 5201 is set and the category merges.
bool mergeAcceptsAnything(DdmContext* context, const DdmHandlerArgs* a, int category)
{
    // A null context or policy means that nothing is merged, and the ordinary checks decide.
    if (context == nullptr || context->policy == nullptr || !cfg_DmeSectionPresent(context->policy))
        return false;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    // Item 5201 is read from the buffers being checked, so the handler arguments must carry the
    // DEVMODE and PrinterData of the value in question. A failed read counts as not set.
    if (ddm_GetValue(5201, a->devmode, a->printerData, &type, &size, &value) != 0 || ddm_ValueAsInt(type, &value) == 0)
        return false;
    WORD merge = 0;
    return cfg_GetDmeMerge(context->policy, category, &merge) && merge == 1;
}

int defaultSource(DdmContext* context, int op, WORD id, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op != kDdmOpCheck && op != kDdmOpPublicCheck)
        return 0;
    // The merge rule comes first because it lets through sources that the model does not list.
    // After it, the strict check needs a model option, and the public one any number but 0.
    if (mergeAcceptsAnything(context, a, kDmeBin))
        return 1;
    const LONG v = checkedValue(a);
    return op == kDdmOpCheck ? ddm_HasOptionValue(context, id, static_cast<DWORD>(v)) : v != 0;
}

int collate(DdmContext* context, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op != kDdmOpCheck && op != kDdmOpPublicCheck)
        return 0;
    const LONG v = checkedValue(a);
    // Apart from the merge rule, both checks accept the same two values, 0 and 1.
    return mergeAcceptsAnything(context, a, kDmeCollate) || v == 0 || v == 1;
}

int color(DdmContext* context, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op == kDdmOpCheck || op == kDdmOpPublicCheck) {
        const LONG v = checkedValue(a);
        return v == 1 || v == 2;
    }
    if (op != kDdmOpDefault)
        return 0;
    // Looks up the default of another item through ddm_GetItemDefault, which can lead back into
    // this table. Asking for the colour item itself here would never end.
    auto defaultIsOne = [context](WORD item) {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot value{};
        const int found = ddm_GetItemDefault(context, item, &type, &size, &value);
        // A text or font slot holds a pointer, so these types are ruled out before the slot is
        // read as a number.
        const bool one = found == 1 && type != DDM_TYPE_STRING && type != DDM_TYPE_LOGFONT &&
                         ddm_ValueAsInt(type, &value) == 1;
        if (found == 1)
            ddm_FreeItemDefault(item, &value, type);
        return one;
    };
    // The default is 1 (monochrome) when items 270 and 345 both default to 1. If either differs or
    // has no default, it is 2 (colour).
    return giveNumber(a, DDM_TYPE_SHORT, defaultIsOne(270) && defaultIsOne(345) ? 1 : 2);
}

int duplex(DdmContext* context, int op, WORD id, void* args)
{
    const LONG v = checkedValue(static_cast<DdmHandlerArgs*>(args));
    // The public check takes the three standard duplex values. The strict one asks the model's
    // options, so a value the model does not offer fails there although it passes here.
    if (op == kDdmOpPublicCheck)
        return between(v, 1, 3);
    return op == kDdmOpCheck && ddm_HasOptionValue(context, id, static_cast<DWORD>(v));
}

int ttOption(DdmContext*, int op, WORD, void* args)
{
    return (op == kDdmOpCheck || op == kDdmOpPublicCheck) && between(checkedValue(static_cast<DdmHandlerArgs*>(args)), 1, 4);
}

int icmCheck(int op, const DdmHandlerArgs* a)
{
    if (op != kDdmOpCheck && op != kDdmOpPublicCheck)
        return 0;
    WORD osClass = 0;
    // On these two OS classes any value passes. On others, or when the class cannot be read, the
    // value must lie between 1 and 4.
    if (util_GetOsClass(&osClass) == 1 && (osClass == 0x101 || osClass == 0x201))
        return 1;
    return between(checkedValue(a), 1, 4);
}

int icmMethod(DdmContext*, int op, WORD, void* args)
{
    auto* a = static_cast<DdmHandlerArgs*>(args);
    if (op == kDdmOpDefault)
        return giveNumber(a, DDM_TYPE_DWORD, 1);
    return icmCheck(op, a);
}

int icmIntent(DdmContext*, int op, WORD, void* args)
{
    return icmCheck(op, static_cast<DdmHandlerArgs*>(args));
}

// Accepts whatever is stored under both checks, yet its descriptor has mask 0. ddm_CheckItemValue
// therefore reaches it for the public check alone, and the strict one goes to the model's options.
int anyValue(DdmContext*, int op, WORD, void*)
{
    return op == kDdmOpCheck || op == kDdmOpPublicCheck;
}

// ---- The table.
constexpr BYTE kCheckBoth = kDdmOpCheck | kDdmOpPublicCheck;
// With this mask the paper item answers list requests itself, while its default and strict check
// go to the model file.
constexpr BYTE kLists = kDdmOpListHeader | kDdmOpListEntry;

// The flags are 0, so this record supplies no default, and its descriptor claims no operation
// either.
constexpr DdmFixedRecord kFixedByteZero{0, DDM_TYPE_BYTE, -1, 0, {}};
constexpr DdmFixedRecord kFixedBlockSize{kDdmFixedDefault, DDM_TYPE_WORD, -1, kPrinterDataSize, {}};

constexpr DdmSpecialDescriptor kDeviceName{nullptr, deviceName, kDdmMaskAll};
constexpr DdmSpecialDescriptor kSpecVersionD{nullptr, specVersion, kDdmMaskAll};
constexpr DdmSpecialDescriptor kDriverVersionD{nullptr, driverVersion, kDdmMaskAll};
constexpr DdmSpecialDescriptor kLayoutVersionD{nullptr, layoutVersion, kDdmMaskAll};
constexpr DdmSpecialDescriptor kSize{nullptr, publicSize, kDdmMaskAll};
constexpr DdmSpecialDescriptor kDriverExtra{nullptr, driverExtra, kDdmMaskAll};
constexpr DdmSpecialDescriptor kFields{nullptr, dmFields, kDdmMaskAll};
constexpr DdmSpecialDescriptor kPaperDims{nullptr, paperLengthOrWidth, kDdmMaskAll};
constexpr DdmSpecialDescriptor kFormName{nullptr, formName, kDdmMaskAll};
constexpr DdmSpecialDescriptor kCustomSize{nullptr, customSlotSize, kDdmMaskAll};
constexpr DdmSpecialDescriptor kCustomName{nullptr, customSlotName, kDdmMaskAll};
constexpr DdmSpecialDescriptor kStampName{nullptr, stampName, kDdmMaskAll};
constexpr DdmSpecialDescriptor kTextTable{nullptr, textTable, kDdmMaskAll};
constexpr DdmSpecialDescriptor kStampFont{nullptr, stampFont, kDdmMaskAll};
constexpr DdmSpecialDescriptor kPaperList{nullptr, paperList, kLists};
constexpr DdmSpecialDescriptor kAnyValue{nullptr, anyValue, 0};
constexpr DdmSpecialDescriptor kFixedZero{&kFixedByteZero, nullptr, 0};
// The default, 5432, needs no handler. Having none also sends the checks of this item to the
// model's options.
constexpr DdmSpecialDescriptor kFixedSize{&kFixedBlockSize, nullptr, kDdmOpDefault};
constexpr DdmSpecialDescriptor kOrientation{nullptr, orientation, kCheckBoth};
constexpr DdmSpecialDescriptor kScale{nullptr, scale, kCheckBoth};
constexpr DdmSpecialDescriptor kCopies{nullptr, copies, kDdmMaskAll};
constexpr DdmSpecialDescriptor kDefaultSource{nullptr, defaultSource, kCheckBoth};
constexpr DdmSpecialDescriptor kColor{nullptr, color, kDdmMaskAll};
// The strict check is left out of the mask, so ddm_CheckItemValue searches the model's options
// directly instead of calling the handler.
constexpr DdmSpecialDescriptor kDuplex{nullptr, duplex, kDdmOpPublicCheck};
constexpr DdmSpecialDescriptor kTtOption{nullptr, ttOption, kCheckBoth};
constexpr DdmSpecialDescriptor kCollate{nullptr, collate, kCheckBoth};
constexpr DdmSpecialDescriptor kIcmMethod{nullptr, icmMethod, kDdmMaskAll};
constexpr DdmSpecialDescriptor kIcmIntent{nullptr, icmIntent, kCheckBoth};
constexpr DdmSpecialDescriptor kModelName{nullptr, modelName, kDdmMaskAll};
constexpr DdmSpecialDescriptor kStampFace{nullptr, stampFontFace, kDdmMaskAll};

// A run of consecutive ids that share a descriptor; first and last both belong to it.
struct DescriptorRun {
    WORD first;
    WORD last;
    const DdmSpecialDescriptor* descriptor;
};

// The runs ascend and do not overlap, so each id has at most one descriptor. Ids in the gaps, such
// as 14, 20 and 21, have none and are served by the model file. A handler shared by several ids
// tells them apart by the id it is given.
constexpr DescriptorRun kRuns[] = {
    {1, 1, &kDeviceName},        {2, 2, &kSpecVersionD},     {3, 3, &kDriverVersionD},
    {4, 4, &kSize},              {5, 5, &kDriverExtra},      {6, 6, &kFields},
    {7, 7, &kOrientation},       {8, 8, &kPaperList},        {9, 10, &kPaperDims},
    {11, 11, &kScale},           {12, 12, &kCopies},         {13, 13, &kDefaultSource},
    {15, 15, &kColor},           {16, 16, &kDuplex},         {17, 17, &kTtOption},
    {18, 18, &kCollate},         {19, 19, &kFormName},       {22, 22, &kIcmMethod},
    {23, 23, &kIcmIntent},       {24, 25, &kAnyValue},       {257, 257, &kDriverVersionD},
    {258, 258, &kLayoutVersionD}, {259, 259, &kModelName},   {298, 298, &kStampName},
    {305, 305, &kTextTable},     {357, 357, &kStampFont},    {358, 358, &kStampFace},
    {439, 439, &kFixedZero},     {463, 463, &kFixedZero},    {1793, 1793, &kDriverVersionD},
    {5889, 5928, &kCustomSize},  {5929, 5948, &kCustomName}, {8202, 8202, &kFixedSize},
    {8203, 8203, &kLayoutVersionD}, {8204, 8204, &kDriverVersionD},
};

// Counts ids, not runs: 5889-5928 adds 40, 5929-5948 adds 20, and the whole table comes to 95. The
// assertion below stops the build when a run is changed without the declared count.
constexpr int runTotal()
{
    int n = 0;
    for (const DescriptorRun& r : kRuns)
        n += r.last - r.first + 1;
    return n;
}
static_assert(runTotal() == kDdmSpecialDescriptorCount);

// Shared answer buffers of the list entries.
WCHAR g_entryText[256];

}  // namespace

// Null is an ordinary answer and means that the item has no special treatment.
const DdmSpecialDescriptor* ddm_SpecialDescriptorOf(WORD id)
{
    for (const DescriptorRun& r : kRuns)
        if (id >= r.first && id <= r.last)
            return r.descriptor;
    return nullptr;
}

// Fills in a list entry's display text and, for a text item, its value. The display text is copied
// into the shared buffer, so it has to be used or copied before the next call. The value is stored
// as the pointer given and must stay valid on its own. For a number the caller sets type and
// result itself.
int ddm_SetHandlerText(UINT stringId, LPCWSTR text, LPCWSTR valueText, WORD valueType, DdmHandlerArgs* args)
{
    if (args == nullptr)
        return 0;
    if (stringId == 0) {
        size_t n = 0;
        // A text longer than 255 characters is cut, which leaves the last place for the
        // terminator; a null text gives an empty one.
        while (text != nullptr && n < 255 && text[n] != 0) {
            g_entryText[n] = text[n];
            ++n;
        }
        g_entryText[n] = 0;
    } else if (LoadStringW(args->resourceModule, stringId + static_cast<UINT>(args->index), g_entryText, 256) <= 0) {
        return 0;
    }
    args->text = g_entryText;
    // Other types are left untouched here, since the caller's number would otherwise be
    // overwritten by a pointer.
    if (valueType == DDM_TYPE_STRING) {
        args->type = valueType;
        args->result.whole = 0;
        args->result.pointer = const_cast<LPWSTR>(valueText);
    }
    return 1;
}
