/*
 * Tells whether a document sheet was opened from the printer folder's preferences window or by an
 * application, and gives access to the HTML Help control. The window test climbs the parent chain
 * for a title, lets the system version, module or sheet mode settle what they can, then tries the
 * resource title, the built-in titles and the system's own title, stopping at the first hit. The
 * help part keeps its library and entry point in one process-wide record, which ui_HtmlHelp fills
 * on demand and ui_ReleaseHtmlHelp empties.
 */
#include "ui_SheetTitle.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "Folder.h"
#include "Loader.h"
#include "LastError.h"
#include "Registry.h"
#include "Window.h"
#include "ui_Help.h"
#include "util_Module.h"
#include "util_OsVersion.h"

namespace {

// Matched as case-sensitive substrings, so spellings that differ only in their first letter need
// entries of their own. Repeated entries and longer forms of an earlier one do no harm: every hit
// gives the same answer, whatever its index.
constexpr const char16_t* kBuiltInTitles[kUiBuiltInTitleCount] = {
    u"印刷設定",
    u"Printing Preferences",
    u"打印首选项",
    u"列印喜好設定",
    u"인쇄 기본 설정",
    u"Voorkeursinstellingen",
    u"Options d'impression",
    u"Druckeinstellungen",
    u"Preferenze stampa",
    u"Preferências de impressão",
    u"Preferencias de impresión",
    u"utskriftsinställningar",
    u"Utskriftsinnstillinger",
    u"Udskriftsindstillinger",
    u"Tulostusmääritykset",
    u"Настройка печати",
    u"Preferencje drukowania",
    u"nyomtatási beállításai",
    u"Preferinţe imprimare",
    u"Předvolby tisku",
    u"Προτιμήσεις εκτύπωσης",
    u"Yazdırma Tercihleri",
    u"تفضيلات الطباعة",
    u"העדפות הדפסה",
    u"Nyomtatási beállítások",
    u"انخفاض مسحوق الحبر",
    u"Préférences de l'impression",
    u"Utskriftsinställningar för",
    u"utskriftsinnstillinger",
    u"Настройки друку",
    u"Préférences de l'impression",
    u"Preferenze stampa -",
    u"Druckeinstellungen für",
    u"Preferencias de impresión de",
    u"'Utskriftsinställningar för",
    u"Udskriftsindstillinger for",
    u"предпочитания за отпечатване",
    u"Preferencje drukowania:",
    u"nyomtatási beállításai",
    u"Preferinţe de imprimare",
    u"Preferințe de imprimare",
    u"– předvolby tisku",
    u"تفضيلات الطباعة",
    u"העדפות ההדפסה של",
    u"Voorkeursinstellingen voor afdrukken voor",
};

constexpr int kWindowTextChars = 512;

constexpr char16_t kMuiLanguageKey[] = u"Control Panel\\Desktop";
constexpr char16_t kMuiLanguageValue[] = u"MultiUILanguageID";
constexpr char16_t kPreferencesLibrary[] = u"printui.dll";
constexpr char16_t kHtmlHelpClass[] = u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
constexpr char16_t kHtmlHelpLibrary[] = u"hhctrl.ocx";
// Counted in bytes, as the registry wants it: 260 bytes hold 130 characters. A longer registered
// path makes the query fail, and the control is then loaded by its bare name.
constexpr DWORD kHtmlHelpPathBytes = 260;
constexpr WORD kHtmlHelpOrdinal = 15;

// The top window's module name without folder and extension, as stored.
std::u16string moduleBaseName(HWND top)
{
    auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
    WCHAR path[MAX_PATH];
    const DWORD n = module != nullptr ? GetModuleFileNameW(module, path, MAX_PATH) : 0;
    // A result of MAX_PATH means the path was cut. It counts as unknown, and the empty name
    // matches neither module the caller looks for.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::u16string name(path, n);
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    // The cut is at the first dot, so "a.b.dll" becomes "a". The folder has to be gone by now, or
    // a dot in it would end the name too early.
    const size_t dot = name.find(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

// Works with GetWindowsDirectoryW and GetSystemDirectoryW, which share this signature. Both return
// the length without terminator on success but the size needed when the buffer is too small, so a
// result of MAX_PATH or more is no valid text.
std::u16string systemFolder(UINT (*query)(LPWSTR, UINT))
{
    WCHAR folder[MAX_PATH];
    const UINT n = query(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::u16string(folder, n) : std::u16string();
}

// The preferences library the system title comes from; empty when no folder is known.
std::u16string preferencesLibraryPath()
{
    HKEY key = nullptr;
    WCHAR language[32] = {};
    // One character is held back from the query. The zeroed last element then ends the text even
    // if the value was stored without a terminator.
    DWORD size = sizeof language - sizeof(WCHAR);
    DWORD type = 0;
    bool haveLanguage = false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kMuiLanguageKey, 0, KEY_READ, &key) == LONG(ERROR_SUCCESS)) {
        haveLanguage = RegQueryValueExW(key, kMuiLanguageValue, nullptr, &type, reinterpret_cast<BYTE*>(language),
                                        &size) == LONG(ERROR_SUCCESS) &&
                       type == REG_SZ;
        RegCloseKey(key);
    }
    if (haveLanguage) {
        unsigned id = 0;
        size_t digits = 0;
        // Reads the value as hexadecimal up to the first other character. Eight digits at most
        // fill the 32 bits of id without overflow; "00000411" gives 0x411.
        for (const WCHAR* at = language; *at != 0 && digits < 8; ++at, ++digits) {
            const WCHAR c = *at;
            const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                              : c >= u'a' && c <= u'f' ? c - u'a' + 10
                              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                        : -1;
            if (digit < 0)
                break;
            id = id * 16 + static_cast<unsigned>(digit);
        }
        // A value that does not start with a hex digit counts as no language, and the library in
        // the system folder is used instead.
        haveLanguage = digits > 0;
        if (haveLanguage) {
            const std::u16string windows = systemFolder(GetWindowsDirectoryW);
            if (windows.empty())
                return {};
            static const char16_t hex[] = u"0123456789abcdef";
            std::u16string number;
            // Digits are put in front, lowest first, until the number is used up and at least four
            // stand there: 0x411 grows as "1", "11", "411", "0411". The folder is then
            // \MUI\Fallback\0411.
            for (unsigned rest = id; rest != 0 || number.size() < 4; rest >>= 4)
                number.insert(number.begin(), hex[rest & 0xF]);
            return windows + u"\\MUI\\Fallback\\" + number + u"\\" + kPreferencesLibrary + u".mui";
        }
    }
    const std::u16string system = systemFolder(GetSystemDirectoryW);
    return system.empty() ? std::u16string() : system + u"\\" + kPreferencesLibrary;
}

using HtmlHelpEntry = HWND (*)(HWND window, LPCWSTR file, UINT command, DWORD_PTR data);

// Before the first use all members are empty. After a successful binding module and entry are both
// set; after a failed one both are null and failed is true.
struct HtmlHelpBinding {
    HMODULE module;
    HtmlHelpEntry entry;
    bool failed;
};
HtmlHelpBinding g_htmlHelp{nullptr, nullptr, false};

HMODULE loadHtmlHelpControl()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kHtmlHelpClass, 0, KEY_READ, &key) == LONG(ERROR_SUCCESS)) {
        // One element longer than the query may fill and zeroed, so the path is terminated however
        // it was stored.
        WCHAR path[kHtmlHelpPathBytes / sizeof(WCHAR) + 1] = {};
        DWORD size = kHtmlHelpPathBytes;
        DWORD type = 0;
        const bool registered = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path),
                                                 &size) == LONG(ERROR_SUCCESS) &&
                                type == REG_SZ && path[0] != 0;
        RegCloseKey(key);
        // A registered path that does not load is no final failure; the bare file name below is
        // the second try.
        if (registered)
            if (HMODULE module = LoadLibraryW(path); module != nullptr)
                return module;
    }
    return LoadLibraryW(kHtmlHelpLibrary);
}

}  // namespace

LPCWSTR ui_BuiltInPreferencesTitle(int index)
{
    return index >= 0 && index < kUiBuiltInTitleCount ? kBuiltInTitles[index] : nullptr;
}

// A pattern that is part of the printer's name proves nothing by itself. For a printer called
// "Printing Preferences A", the title "Printing Preferences A" gives 0, while "Printing
// Preferences A Printing Preferences" gives 1. The second search starts behind the first hit, so
// overlapping hits do not count twice.
int ui_TitleContains(LPCWSTR title, LPCWSTR pattern, LPCWSTR printerName)
{
    if (title == nullptr || pattern == nullptr || pattern[0] == 0)
        return 0;
    const std::u16string_view text(title);
    const std::u16string_view what(pattern);
    const size_t first = text.find(what);
    if (first == std::u16string_view::npos)
        return 0;
    if (printerName != nullptr && std::u16string_view(printerName).find(what) != std::u16string_view::npos &&
        text.find(what, first + what.size()) == std::u16string_view::npos)
        return 0;
    return 1;
}

int ui_MatchSheetTitle(HWND window, LPCWSTR printerName, SHORT sheetMode)
{
    WCHAR title[kWindowTextChars] = {};
    HWND top = window;
    // The text is read before each step up, so title ends as that of the last window that still
    // has a parent. A window without parent leaves it empty, and no pattern matches then.
    for (HWND parent = top != nullptr ? GetParent(top) : nullptr; parent != nullptr; parent = GetParent(top)) {
        GetWindowTextW(top, title, kWindowTextChars);
        top = parent;
    }
    if (!util_IsOsVersion51OrLater()) {
        if (window == nullptr)
            return kUiTitleApplication;
        const std::u16string module = moduleBaseName(top);
        if (module != u"SHELL32" && module != u"Explorer")
            return kUiTitleApplication;
    } else if ((sheetMode & 0x10) == 0) {
        // Of the sheet modes, 0x11 and 0x12 carry this bit and go on to the title comparison; 0x21
        // does not and ends here.
        return kUiTitleApplication;
    }
    WCHAR resourceTitle[kWindowTextChars];
    if (LoadStringW(util_GetResourceModule(), kUiStringPreferencesTitle, resourceTitle, kWindowTextChars) > 0 &&
        ui_TitleContains(title, resourceTitle, printerName))
        return kUiTitleResource;
    for (const char16_t* builtIn : kBuiltInTitles)
        if (ui_TitleContains(title, builtIn, printerName))
            return kUiTitleBuiltIn;
    WCHAR systemTitle[kUiSystemTitleChars + 1];
    // Tried last because it reads the registry and loads a library; a match above spares both.
    if (ui_LoadMuiPreferencesTitle(systemTitle, kUiSystemTitleChars + 1) &&
        ui_TitleContains(title, systemTitle, printerName))
        return kUiTitleSystem;
    return kUiTitleNoMatch;
}

int ui_LoadMuiPreferencesTitle(LPWSTR buffer, size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return 0;
    // From here on a failure leaves the caller an empty string rather than old contents.
    buffer[0] = 0;
    const std::u16string path = preferencesLibraryPath();
    if (path.empty())
        return 0;
    // Mapped as data, the library serves its resources without its code being run.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (library == nullptr)
        return 0;
    WCHAR title[kUiSystemTitleChars + 1];
    const int n = LoadStringW(library, kUiStringSystemPreferencesTitle, title, kUiSystemTitleChars + 1);
    // LoadStringW has copied the text into title, so the library can go before the text is used.
    FreeLibrary(library);
    if (n <= 0)
        return 0;
    // A title as long as the buffer is cut, never left unterminated.
    const size_t copied = std::min(static_cast<size_t>(n), capacity - 1);
    std::char_traits<char16_t>::copy(buffer, title, copied);
    // With a capacity of 1 nothing but the terminator is written, and the answer is still 1.
    buffer[copied] = 0;
    return 1;
}

HWND ui_HtmlHelp(HWND window, LPCWSTR file, UINT command, DWORD_PTR data)
{
    if (g_htmlHelp.failed)
        return nullptr;
    // Asking for or closing windows the process never opened needs no control: a sheet's close
    // would otherwise load it each time.
    if (g_htmlHelp.entry == nullptr && (command == kUiHtmlHelpGetWindow || command == kUiHtmlHelpCloseAll))
        return nullptr;
    if (g_htmlHelp.entry == nullptr) {
        g_htmlHelp.module = loadHtmlHelpControl();
        if (g_htmlHelp.module == nullptr) {
            g_htmlHelp.failed = true;
            return nullptr;
        }
        // An export is asked for by ordinal by passing the number in the low word of the name
        // pointer, with the rest zero.
        g_htmlHelp.entry = reinterpret_cast<HtmlHelpEntry>(
            GetProcAddress(g_htmlHelp.module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kHtmlHelpOrdinal))));
        if (g_htmlHelp.entry == nullptr) {
            // A library without the entry point is of no use, so it is unloaded at once and the
            // record holds nothing but the failure.
            FreeLibrary(g_htmlHelp.module);
            g_htmlHelp.module = nullptr;
            g_htmlHelp.failed = true;
            return nullptr;
        }
    }
    return g_htmlHelp.entry(window, file, command, data);
}

void ui_ReleaseHtmlHelp()
{
    // Its windows go first: their procedure is the control's code.
    if (g_htmlHelp.entry != nullptr)
        g_htmlHelp.entry(nullptr, nullptr, kUiHtmlHelpCloseAll, 0);
    if (g_htmlHelp.module != nullptr)
        FreeLibrary(g_htmlHelp.module);
    // This clears the failed mark as well, so a binding that failed earlier gets another try on
    // the next call.
    g_htmlHelp = HtmlHelpBinding{nullptr, nullptr, false};
}
