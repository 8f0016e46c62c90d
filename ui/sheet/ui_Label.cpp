#include "ui_Label.h"

#include <string>

#include "Controls.h"
#include "Loader.h"
#include "Memory.h"
#include "ui_PageTypes.h"
#include "ui_Services.h"
#include "util_String.h"

namespace {

using Text = std::u16string;

// String id into a text of at most chars characters; false for -3 or a missing string.
bool loadPart(HMODULE resources, LONG id, int chars, Text* out)
{
    out->clear();
    if (id == kUiNone)
        return false;
    WCHAR buffer[kUiLabelNameChars + 1] = {};
    if (LoadStringW(resources, static_cast<UINT>(id), buffer, chars + 1) <= 0)
        return false;
    *out = buffer;
    return true;
}

char16_t folded(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c - u'A' + u'a');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 0x20);
    return c;
}

// The letter after a single & (folded), 0 without one.
char16_t accessKeyOf(const Text& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return folded(text[i + 1]);
        ++i;
    }
    return 0;
}

Text textOf(HWND window)
{
    WCHAR buffer[kUiLabelNameChars * 2] = {};
    GetWindowTextW(window, buffer, kUiLabelNameChars * 2);
    return buffer;
}

bool isClass(HWND window, std::u16string_view name)
{
    WCHAR cls[32] = {};
    GetClassNameW(window, cls, 32);
    return std::u16string_view(cls) == name;
}

// A control that draws its text with the access key underlined.
bool showsAccessKey(HWND window)
{
    if (isClass(window, u"Button"))
        return true;
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD kind = style & 0x1F;
    return isClass(window, u"Static") && !(style & SS_NOPREFIX) && (kind <= SS_RIGHT || kind == SS_LEFTNOWORDWRAP);
}

// The access keys the keyboard reaches from the control: its page's or dialog's and the sheet's
// round it, not those of the sheet's other pages (another page may still be shown while this one
// is made).
void takenKeys(HWND parent, HWND page, HWND self, Text* taken)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == self)
            continue;
        if (isClass(child, u"#32770") && child != page && !IsChild(child, page) && !IsChild(page, child))
            continue;
        if (showsAccessKey(child))
            if (const char16_t key = accessKeyOf(textOf(child)))
                taken->push_back(key);
        takenKeys(child, page, self, taken);
    }
}

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// Where the access key goes in a text without one: the letter wanted when the text has it, else
// a word's first letter, else any letter, that is not taken; npos when none is free.
size_t keyPlace(const Text& text, char16_t wanted, const Text& taken)
{
    const auto free = [&](size_t i) { return isLetter(text[i]) && taken.find(folded(text[i])) == Text::npos; };
    if (wanted != 0)
        for (size_t i = 0; i < text.size(); ++i)
            if (folded(text[i]) == wanted && free(i))
                return i;
    for (size_t i = 0; i < text.size(); ++i)
        if ((i == 0 || !isLetter(text[i - 1])) && free(i))
            return i;
    for (size_t i = 0; i < text.size(); ++i)
        if (free(i))
            return i;
    return Text::npos;
}

}  // namespace

int ui_SetLabelText(HWND control, LPCWSTR text)
{
    if (control == nullptr || text == nullptr)
        return 0;
    Text label = text;
    if (accessKeyOf(label) == 0 && label.find(u'&') == Text::npos) {
        HWND root = GetAncestor(control, GA_ROOT);
        Text taken;
        takenKeys(root != nullptr ? root : GetParent(control), GetParent(control), control, &taken);
        const size_t at = keyPlace(label, accessKeyOf(textOf(control)), taken);
        if (at != Text::npos)
            label.insert(at, 1, u'&');
    }
    SetWindowTextW(control, label.c_str());
    return 1;
}

int ui_BuildLabelText(HMODULE resources, LPWSTR* out, LPCWSTR name, LONG mnemonicId, LONG suffixId, LPCWSTR extra)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr)
        return 0;
    Text mnemonic, suffix, marker;
    loadPart(resources, mnemonicId, kUiLabelPartChars, &mnemonic);
    loadPart(resources, suffixId, kUiLabelPartChars, &suffix);
    loadPart(resources, static_cast<LONG>(kUiStringMnemonicMarker), kUiLabelPartChars, &marker);
    Text label = name;
    bool found = false;
    const size_t at = marker.empty() ? Text::npos : mnemonic.find(marker[0]);
    if (at != Text::npos && at + 1 < mnemonic.size()) {
        const char16_t letter = folded(mnemonic[at + 1]);
        for (size_t i = 0; i < label.size() && !found; ++i) {
            if (folded(label[i]) == letter) {
                label.insert(i, 1, u'&');
                found = true;
            }
        }
    }
    if (extra != nullptr)
        label += extra;
    if (!found)
        label += mnemonic;
    label += suffix;
    *out = util_GlobalWcsnDup(label.c_str(), label.size());
    return *out != nullptr ? 1 : 0;
}

int ui_LoadLabelText(HMODULE resources, LPWSTR* out, LONG nameId, LONG mnemonicId, LONG suffixId, LPCWSTR extra)
{
    if (out != nullptr)
        *out = nullptr;
    Text name;
    if (!loadPart(resources, nameId, kUiLabelNameChars, &name))
        return 0;
    return ui_BuildLabelText(resources, out, name.c_str(), mnemonicId, suffixId, extra);
}

int ui_BuildItemLabel(HMODULE resources, LPWSTR* out, DdmContext* context, WORD id, LONG mnemonicId, LONG suffixId,
                      LPCWSTR extra)
{
    if (out != nullptr)
        *out = nullptr;
    LPWSTR name = ui_CopyItemName(context, id);
    if (name == nullptr)
        return 0;
    const int built = ui_BuildLabelText(resources, out, name, mnemonicId, suffixId, extra);
    GlobalFree(name);
    return built;
}
