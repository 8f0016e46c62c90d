/*
 * Turns an incoming paper (code, name, size) into one that the spooler and the model both accept.
 * ddm_ResolveIncomingPaper chooses the order of the searches and sends code and name to
 * ddm_FindForm, dimensions to ddm_MatchFormBySize; both fall back to a custom size within the
 * model's range. A form's code is its position in the spooler's enumeration plus one, so codes and
 * indexes only make sense against the same list. Result records own their name, and the old name
 * is freed when a record is replaced, so out must be initialised before the call.
 */
#include "ddm_Forms.h"

#include <cstring>

#include "LastError.h"
#include "Memory.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "util_String.h"

namespace {

LPWSTR copyName(LPCWSTR text, size_t maxChars)
{
    return util_GlobalWcsnDup(text, maxChars);
}

bool sameName(LPCWSTR a, LPCWSTR b)
{
    return util_WcsEqual(a, b);
}

// The spooler's forms for the length of a search.
class FormList {
public:
    explicit FormList(HANDLE printer)
    {
        DWORD needed = 0;
        // A failed enumeration becomes an empty list, so users need only check count.
        if (util_EnumForms(printer, &forms_, &needed, &count_) != kDdmFormsOk) {
            forms_ = nullptr;
            count_ = 0;
        }
    }
    ~FormList() { GlobalFree(forms_); }
    // A copy would free the same block twice.
    FormList(const FormList&) = delete;
    FormList& operator=(const FormList&) = delete;
    const FORM_INFO_1W* forms() const { return forms_; }
    DWORD count() const { return count_; }

private:
    FORM_INFO_1W* forms_ = nullptr;
    DWORD count_ = 0;
};

// A form's size in tenths of a millimetre; false when it does not fit a DEVMODE's 16-bit field.
bool formSize(const FORM_INFO_1W& form, SHORT* width, SHORT* length)
{
    // Form sizes are in thousandths of a millimetre: 210000 becomes 2100. Anything below 100
    // becomes 0 and is refused, as is anything above 32767 tenths.
    const LONG w = form.Size.cx / 100;
    const LONG l = form.Size.cy / 100;
    if (w <= 0 || l <= 0 || w > 0x7FFF || l > 0x7FFF)
        return false;
    *width = static_cast<SHORT>(w);
    *length = static_cast<SHORT>(l);
    return true;
}

// {index + 1, size, copy of the name} of form index (0-based).
bool paperOfForm(const FORM_INFO_1W* forms, DWORD index, DdmPaperRecord* out)
{
    DdmPaperRecord r{};
    // The index limit keeps index + 1 within the 16-bit code.
    if (index >= 0x7FFF || !formSize(forms[index], &r.width, &r.length))
        return false;
    r.code = static_cast<SHORT>(index + 1);
    r.name = copyName(forms[index].pName, kDdmFormNameChars);
    if (r.name == nullptr)
        return false;
    // The old name goes only once the new record is complete, so a failure leaves out as it was.
    ddm_FreePaperRecord(out);
    *out = r;
    return true;
}

bool modelKnowsName(DdmContext* context, LPCWSTR name)
{
    if (name == nullptr)
        return false;
    // Only the name is filled in for this search of kind 3. The cast is there because the key's
    // name field is not const.
    DdmPaperMatch key{0, 0, 0, const_cast<LPWSTR>(name)};
    DdmPaperMatch match{};
    uint16_t status = 0;
    if (!ddm_FindPaperOption(context, kDdmPaperItem, 3, &key, &match, &status))
        return false;
    // Only the hit matters here, but the match record still has to be released.
    ddm_FreePaperMatch(&match);
    return true;
}

bool inCustomRange(DdmContext* context, LONG width, LONG length)
{
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    if (!ddm_GetCustomSizeRange(context, kDdmPaperCustomRecord, &minW, &minL, &maxW, &maxL))
        return false;
    // Both ends of the range are included. A model without a custom range accepts no size at all.
    return width >= minW && width <= maxW && length >= minL && length <= maxL;
}

// {256, size, no name} when the size lies within the model's custom range.
int customResult(DdmContext* context, LONG width, LONG length, DdmPaperRecord* out)
{
    if (width <= 0 || length <= 0 || width > 0x7FFF || length > 0x7FFF || !inCustomRange(context, width, length))
        return 0;
    ddm_FreePaperRecord(out);
    *out = DdmPaperRecord{kDdmPaperCustomSize, static_cast<SHORT>(width), static_cast<SHORT>(length), nullptr};
    return 1;
}

// The first form of that name (0-based), or count.
DWORD formByName(const FORM_INFO_1W* forms, DWORD count, LPCWSTR name)
{
    for (DWORD i = 0; i < count; ++i)
        if (sameName(forms[i].pName, name))
            return i;
    return count;
}

// The incoming paper unchanged, its name cut to a form name's room.
int takeIncoming(const DdmPaperRecord* incoming, DdmPaperRecord* out)
{
    if (incoming->width == 0 || incoming->length == 0)
        return 0;
    DdmPaperRecord r{incoming->code, incoming->width, incoming->length, nullptr};
    if (incoming->name != nullptr && (r.name = copyName(incoming->name, kDdmFormNameChars)) == nullptr)
        return 0;
    ddm_FreePaperRecord(out);
    *out = r;
    return 1;
}

}

// Frees the name, not the record itself. The name must be null or a GlobalAlloc block; clearing it
// makes a repeated call harmless.
void ddm_FreePaperRecord(DdmPaperRecord* record)
{
    if (record == nullptr)
        return;
    GlobalFree(record->name);
    record->name = nullptr;
}

int util_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count)
{
    if (forms == nullptr || needed == nullptr || count == nullptr)
        return kDdmFormsFailed;
    *forms = nullptr;
    *needed = 0;
    *count = 0;
    DWORD want = 0, returned = 0;
    // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
    // which yields the size. If it succeeds there was nothing to return, and that too is reported
    // as kDdmFormsFailed.
    if (EnumFormsW(printer, 1, nullptr, 0, &want, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return kDdmFormsFailed;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, want));
    if (block == nullptr)
        return kDdmFormsNoMemory;
    // If the forms grow between the two calls the buffer is too small and the whole call fails;
    // there is no retry.
    if (!EnumFormsW(printer, 1, block, want, &want, &returned)) {
        GlobalFree(block);
        return kDdmFormsFailed;
    }
    *forms = reinterpret_cast<FORM_INFO_1W*>(block);
    *needed = want;
    *count = returned;
    // The block holds the records and the strings they point at, so one GlobalFree releases
    // everything and no pName may be used after it.
    return kDdmFormsOk;
}

int util_IsBuiltinForm(HANDLE printer, int index)
{
    FormList list(printer);
    // The index is 1-based. Testing it below 1 first keeps a negative number from turning into a
    // huge DWORD.
    if (index < 1 || static_cast<DWORD>(index) > list.count())
        return 0;
    return (list.forms()[index - 1].Flags & FORM_BUILTIN) != 0 ? 1 : 0;
}

LPWSTR util_GetFormName(HANDLE printer, int index)
{
    FormList list(printer);
    if (index < 1 || static_cast<DWORD>(index) > list.count())
        return nullptr;
    // The limit is the largest possible character count, so the name is not cut. It must be a
    // copy, since the list's block is freed on return.
    return copyName(list.forms()[index - 1].pName, static_cast<size_t>(-1) / sizeof(WCHAR));
}

int ddm_ModelHasPaper(HANDLE printer, int index)
{
    DdmContext* context = ddm_OpenContext(printer);
    if (context == nullptr)
        return 0;
    // The number is looked up directly as a value of the model's paper item, without going through
    // the spooler.
    const int has = index >= 0 && ddm_HasOptionValue(context, kDdmPaperItem, static_cast<DWORD>(index)) ? 1 : 0;
    ddm_CloseContext(context);
    return has;
}

int ddm_MapFormToPaper(HANDLE printer, int formIndex, DWORD* paper)
{
    if (paper == nullptr)
        return kDdmError;
    *paper = 0;
    // For a built-in form the position itself serves as the paper code if the model has that
    // value: form 9 gives paper 9. Other forms are matched by name below.
    if (util_IsBuiltinForm(printer, formIndex) && ddm_ModelHasPaper(printer, formIndex)) {
        *paper = static_cast<DWORD>(formIndex);
        return 1;
    }
    LPWSTR formName = util_GetFormName(printer, formIndex);
    if (formName == nullptr)
        return 10;
    DdmContext* context = ddm_OpenContext(printer);
    if (context == nullptr) {
        GlobalFree(formName);
        return kDdmError;
    }
    uint16_t status = kDddOk;
    // Walks the model's papers from position 1 until the names agree or the read fails. Without a
    // match the reader's last status is returned and *paper stays 0.
    for (WORD position = 1; status == kDddOk; ++position) {
        LPWSTR name = nullptr;
        void* value = nullptr;
        WORD type = 0;
        status = ddd_GetOptionNameAndValue(ddm_Pair(context), kDdmPaperItem, position, &name, &value, &type);
        const bool equal = status == kDddOk && sameName(name, formName) && value != nullptr;
        if (equal)
            *paper = static_cast<DWORD>(ddm_ValueAsInt(type, value));
        // Name and value are allocated anew for each position, so they are freed on every turn,
        // after the value has been read.
        GlobalFree(name);
        GlobalFree(value);
        if (equal) {
            status = 1;
            break;
        }
        // Stops before the 16-bit position wraps to 0 and the walk starts over.
        if (position == 0xFFFF)
            break;
    }
    GlobalFree(formName);
    ddm_CloseContext(context);
    return status;
}

int ddm_GetCustomSizeRange(DdmContext* context, int code, LONG* minWidth, LONG* minLength, LONG* maxWidth,
                           LONG* maxLength)
{
    if (context == nullptr || code < 0)
        return 0;
    int kind = 0;
    uint16_t status = 0;
    DddRecord* paper = ddm_GetOptionTarget(context, kDdmPaperItem, static_cast<DWORD>(code), &kind, &status);
    if (paper == nullptr)
        return 0;
    int ok = 0;
    // Records of another kind carry no range: the answer is 0 and the outputs stay untouched.
    if (paper->kind == 10) {
        // Pairs 3 and 4 are the margins, 5 and 6 the lower and upper limits.
        const DddPair* p = paper->paper.pairs;
        // The limits don't include the margins, so the margins are added to both: margins of 50
        // and 50 turn limits 900 and 3000 into 1000 and 3100.
        const LONG marginW = LONG(p[2].first) + p[3].first;
        const LONG marginL = LONG(p[2].second) + p[3].second;
        if (minWidth != nullptr)
            *minWidth = p[4].first + marginW;
        if (minLength != nullptr)
            *minLength = p[4].second + marginL;
        if (maxWidth != nullptr)
            *maxWidth = p[5].first + marginW;
        if (maxLength != nullptr)
            *maxLength = p[5].second + marginL;
        ok = 1;
    }
    ddd_FreeRecord(&paper, -1);
    return ok;
}

// Accepts the candidate by built-in code, then by name, then by size. Only the size test can
// change the candidate.
int ddm_CheckModelPaper(DdmContext* context, BYTE*, BYTE*, const FORM_INFO_1W* forms, DWORD count,
                        DdmPaperRecord* candidate)
{
    if (context == nullptr || forms == nullptr || candidate == nullptr)
        return 0;
    if (candidate->code >= 1 && static_cast<DWORD>(candidate->code) <= count &&
        (forms[candidate->code - 1].Flags & FORM_BUILTIN) != 0)
        return 1;
    if (modelKnowsName(context, candidate->name))
        return 1;
    DdmPaperMatch key{0, static_cast<WORD>(candidate->width), static_cast<WORD>(candidate->length), nullptr};
    DdmPaperMatch match{};
    uint16_t status = 0;
    if (!ddm_FindPaperOption(context, kDdmPaperItem, 2, &key, &match, &status))
        return 0;
    // The model knows this size under another name: take the spooler form of that name.
    const DWORD named = formByName(forms, count, match.name);
    // If no form has that name, or its record can't be built, the candidate stays as it was and is
    // still accepted.
    if (named < count)
        paperOfForm(forms, named, candidate);
    ddm_FreePaperMatch(&match);
    return 1;
}

// Picks from forms already chosen by size; collected holds 0-based indexes into forms. Mode 1
// compares names, mode 4 codes, and another mode finds nothing.
int ddm_PickKnownForm(DdmContext* context, BYTE* devmode, BYTE* printerData, const FORM_INFO_1W* forms,
                      const DWORD* collected, DWORD collectedCount, int mode, const DdmPaperRecord* incoming,
                      DdmPaperRecord* out)
{
    if (context == nullptr || forms == nullptr || collected == nullptr || incoming == nullptr || out == nullptr)
        return 0;
    if (mode == 1) {
        if (incoming->name == nullptr || ddm_IsCustomPaperName(devmode, printerData, incoming->name, 1))
            return 0;
        for (DWORD i = 0; i < collectedCount; ++i) {
            const FORM_INFO_1W& form = forms[collected[i]];
            if (sameName(form.pName, incoming->name) && modelKnowsName(context, form.pName))
                return paperOfForm(forms, collected[i], out) ? 1 : 0;
        }
        return 0;
    }
    if (mode == 4) {
        for (DWORD i = 0; i < collectedCount; ++i)
            if (static_cast<LONG>(collected[i]) + 1 == incoming->code) {
                // Indexes are not repeated in collected, so once the code fits but the model
                // doesn't know the name, no later entry can match.
                if (!modelKnowsName(context, forms[collected[i]].pName))
                    return 0;
                return paperOfForm(forms, collected[i], out) ? 1 : 0;
            }
    }
    return 0;
}

int ddm_MatchFormBySize(DdmContext* context, BYTE* devmode, BYTE* printerData, HANDLE printer, DWORD searchMask,
                        const DdmPaperRecord* incoming, DdmPaperRecord* out)
{
    if (context == nullptr || incoming == nullptr || out == nullptr)
        return 0;
    FormList list(printer);
    DWORD* collected = nullptr;
    DWORD collectedCount = 0;
    if (list.count() != 0) {
        collected = static_cast<DWORD*>(GlobalAlloc(GPTR, list.count() * sizeof(DWORD)));
        if (collected == nullptr)
            return 0;
        for (DWORD i = 0; i < list.count(); ++i) {
            SHORT w = 0, l = 0;
            // Keeps each form whose size matches the incoming one; code and name then only decide
            // between these.
            if (formSize(list.forms()[i], &w, &l) && ddm_SizesMatch(w, l, incoming->width, incoming->length))
                collected[collectedCount++] = i;
        }
    }
    int result = 0;
    if (collectedCount != 0) {
        if ((searchMask & kDdmSearchCode) != 0)
            result = ddm_PickKnownForm(context, devmode, printerData, list.forms(), collected, collectedCount, 4,
                                       incoming, out);
        if (result == 0 && (searchMask & kDdmSearchName) != 0)
            result = ddm_PickKnownForm(context, devmode, printerData, list.forms(), collected, collectedCount, 1,
                                       incoming, out);
        // When neither code nor name settled it, the first form of this size that the model knows
        // is taken.
        for (DWORD i = 0; result == 0 && i < collectedCount; ++i)
            if (modelKnowsName(context, list.forms()[collected[i]].pName))
                result = paperOfForm(list.forms(), collected[i], out) ? 1 : 0;
    }
    GlobalFree(collected);
    // Also reached when the spooler gave no forms at all, so a custom size doesn't depend on the
    // enumeration.
    if (result == 0)
        result = customResult(context, incoming->width, incoming->length, out);
    return result;
}

int ddm_FindForm(DdmContext* context, BYTE* devmode, BYTE* printerData, HANDLE printer, int mode,
                 const DdmPaperRecord* incoming, DdmPaperRecord* out)
{
    if (context == nullptr || incoming == nullptr || out == nullptr || (mode != 1 && mode != 4))
        return 0;
    if (mode == 1 && (incoming->name == nullptr || incoming->name[0] == 0))
        return 0;
    FormList list(printer);
    // The count stands for "no such form" until a search sets a real index.
    DWORD index = list.count();
    if (mode == 1)
        index = formByName(list.forms(), list.count(), incoming->name);
    else if (incoming->code >= 1 && static_cast<DWORD>(incoming->code) <= list.count())
        index = static_cast<DWORD>(incoming->code - 1);
    DdmPaperRecord candidate{};
    if (index >= list.count() || !paperOfForm(list.forms(), index, &candidate))
        return 0;
    // With a device option list present the model check is skipped and the form is accepted as
    // found.
    if (context->deviceOptions != nullptr ||
        ddm_CheckModelPaper(context, devmode, printerData, list.forms(), list.count(), &candidate)) {
        ddm_FreePaperRecord(out);
        *out = candidate;
        // The candidate's name now belongs to out, so it is not freed here.
        return 1;
    }
    // The custom size is taken from the form that was found, not from the incoming record.
    const int result = customResult(context, candidate.width, candidate.length, out);
    ddm_FreePaperRecord(&candidate);
    return result;
}

int ddm_ResolveIncomingPaper(DdmContext* context, BYTE* devmode, BYTE* printerData, HANDLE printer,
                             const DdmPaperRecord* incoming, DdmPaperRecord* out, DWORD incomingFields,
                             int dimensionFlag)
{
    if (context == nullptr || incoming == nullptr || out == nullptr || (incomingFields & kDdmPaperFields) == 0)
        return 0;
    const bool bothDims = incoming->width != 0 && incoming->length != 0;
    DWORD mask = 0;
    if ((incomingFields & kDdmSearchCode) != 0)
        mask |= kDdmSearchCode;
    if ((incomingFields & kDdmSearchName) != 0)
        mask |= kDdmSearchName;
    if ((incomingFields & kDdmSearchDims) != 0 && bothDims)
        mask |= kDdmSearchDims;

    DWORD order[3] = {kDdmSearchDims, kDdmSearchCode, kDdmSearchName};
    const bool custom = incoming->code == kDdmPaperCustomSize;
    // A custom code counts as allowed only when item 5200 is non-zero for this devmode and printer
    // data.
    const bool customAllowed = custom && ddm_GetItem5200(devmode, printerData) != 0;
    if (custom) {
        if (!customAllowed) {
            // Custom is not allowed: with both dimensions known only a size search remains;
            // otherwise the mask stays as built from the fields.
            if (bothDims)
                mask = kDdmSearchDims;
        } else if ((incomingFields & kDdmSearchDims) == kDdmSearchDims) {
            // A custom paper whose dimension fields are all set needs no search.
            return takeIncoming(incoming, out);
        } else {
            mask = kDdmSearchCode;
        }
    } else if (dimensionFlag) {
        // The flag moves dimensions to the end: code 9 with a size is looked up by code first, and
        // by size only if that fails. Without the flag the size comes first.
        order[0] = kDdmSearchCode;
        order[1] = kDdmSearchName;
        order[2] = kDdmSearchDims;
    }
    for (DWORD kind : order) {
        if ((mask & kind) == 0)
            continue;
        // The size search is final, even when it finds nothing. Code and name still take part in
        // it through the mask.
        if (kind == kDdmSearchDims)
            return ddm_MatchFormBySize(context, devmode, printerData, printer, mask, incoming, out);
        if (ddm_FindForm(context, devmode, printerData, printer, kind == kDdmSearchCode ? 4 : 1, incoming, out))
            return 1;
        // An allowed custom code that matches no form is taken as it came, provided both
        // dimensions are non-zero.
        if (kind == kDdmSearchCode && customAllowed)
            return takeIncoming(incoming, out);
    }
    return 0;
}
