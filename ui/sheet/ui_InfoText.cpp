/*
 * Fetches, shapes and draws the texts of the information list. Current values are read from the
 * devmode and printer data, then turned into option texts through the page's cached option lists,
 * or into a linked string where the value points to one. The join and duplicate functions work on
 * copies, which the caller frees with GlobalFree, while the option texts looked up here are only
 * borrowed.
 */
#include "ui_InfoText.h"

#include <string>

#include "Gdi.h"
#include "Loader.h"
#include "Memory.h"
#include "ddm_Context.h"
#include "ddm_ItemGroup.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "devq_LinkedItem.h"
#include "ui_OptionCache.h"
#include "ui_PageTypes.h"
#include "ui_TextBytes.h"
#include "util_Module.h"
#include "util_String.h"

namespace {

constexpr int kMeasureDepth = 9999;
constexpr WORD kTypeText = 6;

// The right edge the text reaches when drawn from (left, top).
LONG measuredRight(HDC dc, const std::u16string& text, int left, int top, int right)
{
    // DT_CALCRECT measures without drawing and moves the right edge to the end of the text, even
    // past the given one. DT_NOPREFIX must be the same here and when drawing, or an "&" would
    // change the width.
    RECT r{left, top, right, top + kMeasureDepth};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    return r.right;
}

LPWSTR globalCopy(const std::u16string& text)
{
    return util_GlobalWcsnDup(text.c_str(), text.size());
}

}  // namespace

int ui_DrawTextEllipsis(HDC dc, HMODULE resources, int left, int top, int right, LPCWSTR text)
{
    if (dc == nullptr || text == nullptr)
        return 0;
    WCHAR loaded[kInfoEllipsisChars + 1] = {};
    const std::u16string ellipsis =
        LoadStringW(resources, kInfoEllipsisString, loaded, kInfoEllipsisChars + 1) > 0 ? loaded : u"...";
    std::u16string rest(text, std::char_traits<char16_t>::length(text));
    // Done before measuring, which bounds the loop. A text cut here gets an ellipsis only if it is
    // still too wide.
    if (rest.size() > static_cast<size_t>(kInfoDrawnChars))
        rest.resize(kInfoDrawnChars);
    std::u16string form = rest;
    while (!rest.empty()) {
        if (measuredRight(dc, form, left, top, right) <= right)
            break;
        // One character goes per round and the ellipsis is put on anew: "Letter", "Lette...",
        // "Lett...". When none is left, the ellipsis alone remains for the test after the loop.
        rest.pop_back();
        form = rest + ellipsis;
    }
    // A column too narrow for the ellipsis itself shows nothing rather than its first dot.
    if (measuredRight(dc, form, left, top, right) > right)
        return 1;
    RECT r{left, top, right, top + kMeasureDepth};
    DrawTextW(dc, form.c_str(), -1, &r, DT_NOPREFIX);
    return 1;
}

int ui_JoinInfoText(LPCWSTR label, LPCWSTR value, int parenthesisMode, LPWSTR* out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (label == nullptr)
        return 0;
    std::u16string joined(label);
    if (parenthesisMode != 0) {
        // From the first "(" to the last ")": "Plain (A4)" gives "A4", and "x (a (b))" gives "a
        // (b)". Without such a pair the label stays whole.
        const size_t open = joined.find(u'(');
        const size_t close = joined.rfind(u')');
        if (open != std::u16string::npos && close != std::u16string::npos && close > open)
            joined = joined.substr(open + 1, close - open - 1);
    } else {
        // The suffix is stripped in place on a raw buffer, so a terminator is added to the string
        // first and the length is taken again afterwards.
        joined.push_back(0);
        ui_StripNameSuffix(joined.data(), 0, nullptr);
        joined.resize(std::char_traits<char16_t>::length(joined.c_str()));
    }
    // Makes sure a space ends the label without doubling one: "A4" and "Portrait" give "A4
    // Portrait". It is added even when no value follows.
    if (joined.empty() || joined.back() != u' ')
        joined.push_back(u' ');
    if (value != nullptr)
        joined += value;
    *out = globalCopy(joined);
    return *out != nullptr ? 1 : 0;
}

int ui_DupInfoText(LPCWSTR text, int trim, LPWSTR* out)
{
    if (out == nullptr)
        return 0;
    *out = text != nullptr ? util_GlobalWcsnDup(text, SIZE_MAX) : nullptr;
    if (*out == nullptr)
        return 0;
    // Stripping works on the copy, so the text handed in, which may belong to an option list,
    // stays as it was.
    if (trim != 0)
        ui_StripNameSuffix(*out, 2, nullptr);
    return 1;
}

int ui_GetInfoItemText(MessageContext* context, WORD id, int* nonEmpty, LPWSTR* text)
{
    if (context == nullptr || nonEmpty == nullptr || text == nullptr)
        return 0;
    *nonEmpty = 0;
    *text = nullptr;
    LONG value = 0;
    if (!ddm_ReadItemNumber(id, context->devmode, context->printerData, &value))
        return 0;
    const WORD linked = devq_MapLinkedItemId(value);
    // A value without a linked item is no failure: the result is 1 with a null text and nonEmpty
    // 0, and drawDetail then takes the option text.
    if (linked == 0)
        return 1;
    DdmValueSlot slot{};
    WORD type = 0;
    DWORD size = 0;
    // The slot's pointer may be read as a string only when the type is text, so any other type
    // fails here.
    if (ddm_GetValue(linked, context->devmode, context->printerData, &type, &size, &slot) != 0 || type != kTypeText)
        return 0;
    const auto* stored = static_cast<LPCWSTR>(slot.pointer);
    *text = util_GlobalWcsnDup(stored != nullptr ? stored : u"", SIZE_MAX);
    if (*text == nullptr)
        return 0;
    *nonEmpty = (*text)[0] != 0 ? 1 : 0;
    return 1;
}

int ui_GetInfoFieldFormat(WORD key, WORD* first, WORD* second, WORD* third)
{
    // The three outputs are written only on success; on 0 they keep what the caller had in them.
    uint16_t ids[kDdmGroupIds] = {};
    if (first == nullptr || second == nullptr || third == nullptr || !ddm_GetItemGroupIds(key, ids))
        return 0;
    *first = ids[0];
    *second = ids[1];
    *third = ids[2];
    return 1;
}

LPCWSTR ui_GetInfoOptionText(MessageContext* context, WORD id, LONG value)
{
    if (context == nullptr)
        return nullptr;
    // The list is acquired only when the cache does not hold it yet, and 0 means success here. It
    // is then read from the cache again.
    if (ui_GetCachedOptionList(context->window, id) == nullptr &&
        ui_AcquireOptionList(context->window, util_GetResourceModule(), context->context, id) != 0)
        return nullptr;
    const DdmOptionList* list = ui_GetCachedOptionList(context->window, id);
    DdmValueSlot slot{};
    if (list == nullptr || !ddm_StoreValue(list->valueType, &slot, value))
        return nullptr;
    return ddm_GetOptionText(list, ui_FindOptionIndex(list, &slot, list->valueType));
}

// Null when the item cannot be read or has no text; ui_JoinInfoText (for its label) and
// ui_DupInfoText answer such a null with 0.
LPCWSTR ui_GetInfoCurrentText(MessageContext* context, WORD id)
{
    LONG value = 0;
    return context != nullptr && ddm_ReadItemNumber(id, context->devmode, context->printerData, &value)
               ? ui_GetInfoOptionText(context, id, value)
               : nullptr;
}

std::u16string ui_GetFirstOptionText(DdmContext* context, WORD id)
{
    DddRecord* option = nullptr;
    uint16_t status = 0;
    if (ddm_GetItemOption(context, id, 1, &option, &status) != 1)
        return {};
    const DddValue* value = nullptr;
    LPCWSTR text = nullptr;
    WORD valueType = 0, picture = 0;
    std::u16string shown;
    // The text is copied into the string before the option is released, because it may not outlive
    // the option.
    if (ddm_GetOptionFields(option, &value, &text, &valueType, &picture) == 1 && text != nullptr)
        shown = text;
    ddm_ReleaseItemOption(&option);
    return shown;
}
