/*
 * Builds label texts from a name, a mnemonic text, an extra text and a suffix. Both loading
 * functions only obtain the name, from a resource string or from the model, and leave the assembly
 * to ui_BuildLabelText, which returns a new GlobalAlloc text.
 */
#include "ui_Label.h"

#include <string>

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
    // The buffer holds kUiLabelNameChars and a terminator, so chars must not exceed that.
    WCHAR buffer[kUiLabelNameChars + 1] = {};
    if (LoadStringW(resources, static_cast<UINT>(id), buffer, chars + 1) <= 0)
        return false;
    *out = buffer;
    return true;
}

// Lower-cases ASCII and the Latin-1 capitals, 0xC4 becoming 0xE4. 0xD7 lies in that range but is
// the multiplication sign, not a letter.
char16_t folded(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c - u'A' + u'a');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 0x20);
    return c;
}

}  // namespace

int ui_BuildLabelText(HMODULE resources, LPWSTR* out, LPCWSTR name, LONG mnemonicId, LONG suffixId, LPCWSTR extra)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr)
        return 0;
    Text mnemonic, suffix, marker;
    // A part that cannot be loaded stays empty and simply adds nothing.
    loadPart(resources, mnemonicId, kUiLabelPartChars, &mnemonic);
    loadPart(resources, suffixId, kUiLabelPartChars, &suffix);
    loadPart(resources, static_cast<LONG>(kUiStringMnemonicMarker), kUiLabelPartChars, &marker);
    Text label = name;
    bool found = false;
    const size_t at = marker.empty() ? Text::npos : mnemonic.find(marker[0]);
    if (at != Text::npos && at + 1 < mnemonic.size()) {
        const char16_t letter = folded(mnemonic[at + 1]);
        // Only the name is searched, since extra is appended later. If the marker were "&" and the
        // mnemonic "(&P)", "Paper" would become "&Paper", while "Size" would end as "Size(&P)",
        // each followed by the suffix.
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
    // Cleared first so that a name that fails to load leaves null behind.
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
    // The label is a separate copy, so the name can go whether or not the build succeeded.
    GlobalFree(name);
    return built;
}
