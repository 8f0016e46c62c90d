// STAND-IN: a sample user-interface library (libzephui_sample.so) with a sheet of the platform's
// controls, which zephprops and its tour open until the real user-interface library is built (it
// goes with that issue). It exports what the system calls of a printer's user interface:
// DrvDevicePropertySheets, DrvDocumentPropertySheets and DrvDocumentProperties. Its settings
// (copies, collate, quality, paper, source, darkness, an overlay file and a colour) live in the
// DEVMODE (a private block behind the public part) for documents, under HKEY_CURRENT_USER for the
// user's defaults, and in printer data for the device sheet.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ComboBox.h"
#include "CommonControls.h"
#include "CommonDialogs.h"
#include "CommonSheetUi.h"
#include "Controls.h"
#include "Dialog.h"
#include "HelpLog.h"
#include "LastError.h"
#include "Launcher.h"
#include "ListBox.h"
#include "Loader.h"
#include "Path.h"
#include "Registry.h"
#include "Spooler.h"

// Shows a two-page property sheet for a printer and carries its settings between the controls and
// wherever they are kept. The two sheet exports lead into sheetFunction, whose init call builds
// one Sheet, fills its Settings and hands both pages a pointer to it. On PSN_APPLY the first page
// reads its controls into those Settings and then reports OK through the common UI's callback; the
// set-result call writes them out, and the destroy call frees the Sheet. DrvDocumentProperties
// either opens the same sheet through compstui.dll or, without DM_PROMPT, turns one DEVMODE into
// another with no window at all.
#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The whole block, public part, private part and padding. toDevmode clears and fills this many
// bytes, so an output buffer must hold at least 1576.
constexpr DWORD kDevmodeSize = 1576;
constexpr char kMagic[4] = {'Z', 'S', 'M', 'P'};
// Runs parallel to kPapers: Settings::paper is an index into both, and only the DEVMODE holds the
// code. Another paper needs an entry in each, and the 4 in indexOfPaper and the 3 in fromValues
// raised with them.
constexpr int kPaperCodes[] = {9, 1, 11, 5};  // A4, Letter, A5, Legal
constexpr const char16_t* kPapers[] = {u"A4", u"Letter", u"A5", u"Legal"};
// Settings::source is an index here and goes into dmDefaultSource unchanged; the limit of 3 in
// fromDevmode and fromValues is this table's last index.
constexpr const char16_t* kSources[] = {u"Automatic", u"Tray 1", u"Tray 2", u"Manual feed"};
constexpr char16_t kUserKey[] = u"Software\\Zeph\\Sample\\";

// The private block behind the public DEVMODE.
struct SamplePrivate {
    // Marks the block as this library's own. fromDevmode takes nothing from a private part that
    // does not start with it.
    char magic[4];
    DWORD darkness;
    DWORD colour;
    // 127 characters and a terminating zero; a longer path is cut when the DEVMODE is written.
    WCHAR overlay[128];
};
static_assert(sizeof(DEVMODEW) + sizeof(SamplePrivate) <= kDevmodeSize);

// The starting values are what a sheet shows when nothing stored could be read, and each reader
// replaces only what it finds.
struct Settings {
    int copies = 1;
    bool collate = false;
    bool fine = false;
    int paper = 0;
    int source = 0;
    int darkness = 5;
    std::u16string overlay;
    COLORREF colour = RGB(0, 0, 0);
};

// One per open sheet, owned by PROPSHEETUI_INFO::UserData from a successful init until the destroy
// call. The pages hold plain pointers to it.
struct Sheet {
    int kind;  // 1 device, 2 document
    HANDLE printer;
    std::u16string name, port;
    // The caller's header, not a copy, and null for a device sheet. It is read again when the
    // result is set, so it must outlive the sheet.
    DOCUMENTPROPERTYHEADER* document;
    PFNCOMPROPSHEET callback;
    HANDLE comPropSheet;
    LONG_PTR firstPage;  // the common UI's answer for the first page, for CPSFUNC_SET_RESULT
    Settings settings;
};

// Finds the library by the address of something inside it, so the templates and titles are looked
// up here and not in the program that loaded it.
HMODULE ownModule()
{
    // Static, so that it has an address within this library's image; a variable on the stack would
    // belong to no loaded object and dladdr1 would fail.
    static const int anchor = 0;
    Dl_info info;
    struct link_map* map = nullptr;
    return dladdr1(&anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 ? map : nullptr;
}

// Asks twice: the first call, with no buffer, only tells the size needed. An empty text is the
// answer when either call yields nothing or the printer has no port name.
std::u16string portOf(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // pPortName points into the buffer, so the text is copied out before the buffer goes.
    return info->pPortName != nullptr ? std::u16string(PLT_WideView(info->pPortName)) : std::u16string();
}

// Code 5 gives index 3 (Legal). A code outside the table gives 0 (A4), so the result can always
// index kPaperCodes.
int indexOfPaper(int code)
{
    for (int i = 0; i < 4; ++i)
        if (kPaperCodes[i] == code)
            return i;
    return 0;
}

// ---- Where the settings live

void fromDevmode(const BYTE* bytes, Settings* s)
{
    // Copied to a local rather than read in place, so the bytes need no particular alignment.
    // Callers compare dmSize with sizeof(DEVMODEW) before they come here.
    DEVMODEW dm;
    std::memcpy(&dm, bytes, sizeof dm);
    // A count of 0 or below becomes 1, in step with the spin control's range of 1 to 999.
    s->copies = std::clamp<int>(dm.dmCopies, 1, 999);
    s->collate = dm.dmCollate != 0;
    // Only -4 counts as fine; other qualities, a resolution in dots per inch among them, show as
    // not fine. toDevmode writes -4 or -1 back.
    s->fine = dm.dmPrintQuality == -4;
    s->paper = indexOfPaper(dm.dmPaperSize);
    s->source = std::clamp<int>(dm.dmDefaultSource, 0, 3);
    SamplePrivate p;
    std::memcpy(&p, bytes + sizeof dm, sizeof p);
    // Both the declared extra size and the mark must fit before the private values count. A
    // DEVMODE from another driver therefore still gives its copies and paper, while darkness,
    // colour and overlay stay as they were.
    if (dm.dmDriverExtra >= sizeof p && std::memcmp(p.magic, kMagic, 4) == 0) {
        s->darkness = static_cast<int>(std::min<DWORD>(p.darkness, 10));
        s->colour = p.colour & 0xFFFFFF;
        // The text may fill all 128 places without a zero; this one makes sure that PLT_WideView
        // stops inside the array.
        p.overlay[127] = 0;
        s->overlay = PLT_WideView(p.overlay);
    }
}

void toDevmode(const Sheet& sheet, BYTE* bytes)
{
    // Clearing first gives the padding behind the private part a fixed content, so equal settings
    // give equal bytes.
    std::memset(bytes, 0, kDevmodeSize);
    DEVMODEW dm{};
    // Leaves room for the terminating zero that dm{} already put there; a longer printer name is
    // cut.
    const size_t n = std::min<size_t>(sheet.name.size(), CCHDEVICENAME - 1);
    std::memcpy(dm.dmDeviceName, sheet.name.data(), n * sizeof(WCHAR));
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    // Covers the padding too, so that dmSize and dmDriverExtra add up to 1576.
    dm.dmDriverExtra = static_cast<WORD>(kDevmodeSize - sizeof(DEVMODEW));
    dm.dmFields = DM_COPIES | DM_COLLATE | DM_PRINTQUALITY | DM_PAPERSIZE | DM_DEFAULTSOURCE;
    const Settings& s = sheet.settings;
    dm.dmCopies = static_cast<SHORT>(s.copies);
    dm.dmCollate = s.collate ? 1 : 0;
    dm.dmPrintQuality = s.fine ? -4 : -1;
    dm.dmPaperSize = static_cast<SHORT>(kPaperCodes[s.paper]);
    dm.dmDefaultSource = static_cast<SHORT>(s.source);
    std::memcpy(bytes, &dm, sizeof dm);
    SamplePrivate p{};
    std::memcpy(p.magic, kMagic, 4);
    p.darkness = static_cast<DWORD>(s.darkness);
    p.colour = s.colour;
    // At most 127 characters, since the last place must keep the zero from p{}: a path of 200
    // characters loses its last 73.
    const size_t m = std::min<size_t>(s.overlay.size(), 127);
    std::memcpy(p.overlay, s.overlay.data(), m * sizeof(WCHAR));
    std::memcpy(bytes + sizeof dm, &p, sizeof p);
}

// The user's defaults and the device's settings: the same values, in the registry or in printer
// data.
struct NamedValue {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
};

// The one list of names and types, used for writing and, in readValues, for knowing what to ask
// for. A new setting needs a line here and a branch in fromValues.
std::vector<NamedValue> valuesOf(const Settings& s)
{
    auto dword = [](DWORD v) {
        return std::vector<BYTE>(reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + 4);
    };
    const std::u16string overlay = s.overlay;
    // The terminating zero is part of the stored bytes: "ab" takes 6.
    std::vector<BYTE> text((overlay.size() + 1) * 2);
    std::memcpy(text.data(), overlay.c_str(), text.size());
    return {{u"Copies", REG_DWORD, dword(DWORD(s.copies))},     {u"Collate", REG_DWORD, dword(s.collate)},
            {u"Fine", REG_DWORD, dword(s.fine)},                {u"Paper", REG_DWORD, dword(DWORD(s.paper))},
            {u"Source", REG_DWORD, dword(DWORD(s.source))},     {u"Darkness", REG_DWORD, dword(DWORD(s.darkness))},
            {u"Colour", REG_DWORD, dword(s.colour)},            {u"Overlay", REG_SZ, text}};
}

void fromValues(const std::vector<NamedValue>& values, Settings* s)
{
    for (const NamedValue& v : values) {
        const std::u16string name = v.name;
        if (v.type == REG_SZ) {
            // Drops the terminator that valuesOf counted: 6 bytes give 6 / 2 - 1 = 2 characters,
            // and 2 bytes give an empty text. Fewer than 2 would make the length wrap round, hence
            // the test.
            if (name == u"Overlay" && v.bytes.size() >= 2)
                s->overlay.assign(reinterpret_cast<const char16_t*>(v.bytes.data()), v.bytes.size() / 2 - 1);
            continue;
        }
        // Numbers are told by their size; one that is not 4 bytes long is passed over and the
        // setting keeps its value.
        if (v.bytes.size() != 4)
            continue;
        DWORD d;
        std::memcpy(&d, v.bytes.data(), 4);
        // Stored values may be anything, so each is brought into range. Copies of 0xFFFFFFFF turn
        // into -1 and then 1, whereas Paper, compared unsigned, would turn into 3.
        if (name == u"Copies")
            s->copies = std::clamp<int>(static_cast<int>(d), 1, 999);
        else if (name == u"Collate")
            s->collate = d != 0;
        else if (name == u"Fine")
            s->fine = d != 0;
        else if (name == u"Paper")
            s->paper = static_cast<int>(std::min<DWORD>(d, 3));
        else if (name == u"Source")
            s->source = static_cast<int>(std::min<DWORD>(d, 3));
        else if (name == u"Darkness")
            s->darkness = static_cast<int>(std::min<DWORD>(d, 10));
        else if (name == u"Colour")
            s->colour = d & 0xFFFFFF;
    }
}

// Reads each named value through the given function, which must return true only on success and
// leave the byte count in *size. A value that cannot be read is left out, so its setting stays as
// it was.
template <typename Read>
void readValues(Settings* s, Read read)
{
    std::vector<NamedValue> values = valuesOf(*s);
    std::vector<NamedValue> found;
    for (NamedValue& v : values) {
        // Ample for an overlay from the page: 260 characters and a zero take 522 bytes. A longer
        // value fails to read and is skipped.
        std::vector<BYTE> bytes(1024);
        DWORD type = 0, size = static_cast<DWORD>(bytes.size());
        if (read(v.name, &type, bytes.data(), &size)) {
            bytes.resize(size);
            found.push_back({v.name, type, bytes});
        }
    }
    fromValues(found, s);
}

void readUserDefaults(Sheet& sheet)
{
    const std::u16string key = kUserKey + sheet.name;
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return;
    readValues(&sheet.settings, [k](const char16_t* name, DWORD* type, BYTE* data, DWORD* size) {
        return RegQueryValueExW(k, name, nullptr, type, data, size) == ERROR_SUCCESS;
    });
    RegCloseKey(k);
}

bool writeUserDefaults(const Sheet& sheet)
{
    const std::u16string key = kUserKey + sheet.name;
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    // The call stands before "&& ok", so the remaining values are still written after one has
    // failed, and the result tells whether all went through.
    for (const NamedValue& v : valuesOf(sheet.settings))
        ok = RegSetValueExW(k, v.name, 0, v.type, v.bytes.data(), static_cast<DWORD>(v.bytes.size())) == ERROR_SUCCESS && ok;
    RegCloseKey(k);
    return ok;
}

void readDeviceSettings(Sheet& sheet)
{
    HANDLE printer = sheet.printer;
    readValues(&sheet.settings, [printer](const char16_t* name, DWORD* type, BYTE* data, DWORD* size) {
        // GetPrinterDataW takes the buffer's size by value and reports the length separately; it
        // is passed on in *size because readValues trims the bytes to it.
        DWORD needed = 0;
        const bool ok = GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, data, *size, &needed) == ERROR_SUCCESS;
        *size = needed;
        return ok;
    });
}

bool writeDeviceSettings(const Sheet& sheet)
{
    bool ok = true;
    // Each entry is a copy because SetPrinterDataW takes a pointer to bytes it could change, which
    // a const entry would not give.
    for (NamedValue v : valuesOf(sheet.settings))
        ok = SetPrinterDataW(sheet.printer, const_cast<LPWSTR>(v.name), v.type, v.bytes.data(),
                             static_cast<DWORD>(v.bytes.size())) == ERROR_SUCCESS && ok;
    return ok;
}

// ---- The pages

std::u16string colourText(COLORREF c)
{
    char text[16];
    // A COLORREF keeps red in its lowest byte, so the bytes are printed from the low end up:
    // 0x0000FF, pure red, becomes #FF0000.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return PLT_Utf8ToWide(text);
}

// Needs the lists filled and the ranges set beforehand, as WM_INITDIALOG does; a selection in an
// empty list would not take.
void showSettings(HWND page, const Settings& s)
{
    SetDlgItemInt(page, 1001, static_cast<UINT>(s.copies), FALSE);
    CheckDlgButton(page, 1003, s.collate ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(page, 1004, 1005, s.fine ? 1005 : 1004);
    SendDlgItemMessageW(page, 1006, CB_SETCURSEL, static_cast<WPARAM>(s.paper), 0);
    SendDlgItemMessageW(page, 1007, LB_SETCURSEL, static_cast<WPARAM>(s.source), 0);
    SendDlgItemMessageW(page, 1008, TBM_SETPOS, TRUE, s.darkness);
    SetDlgItemTextW(page, 1010, s.overlay.c_str());
    SetDlgItemTextW(page, 1012, colourText(s.colour).c_str());
}

// Colour is missing on purpose of the flow: pickColour has already put it in the Settings, and
// control 1012 only displays it.
void readSettings(HWND page, Settings* s)
{
    BOOL ok = FALSE;
    const UINT copies = GetDlgItemInt(page, 1001, &ok, FALSE);
    // Text that is no number keeps the previous count. 0 becomes 1, and so does 4000000000, which
    // turns negative as an int.
    s->copies = ok ? std::clamp<int>(static_cast<int>(copies), 1, 999) : s->copies;
    s->collate = IsDlgButtonChecked(page, 1003) == BST_CHECKED;
    s->fine = IsDlgButtonChecked(page, 1005) == BST_CHECKED;
    // With nothing selected the control answers -1, which becomes the first entry, so the index
    // stays usable for kPaperCodes.
    s->paper = std::max<int>(0, static_cast<int>(SendDlgItemMessageW(page, 1006, CB_GETCURSEL, 0, 0)));
    s->source = std::max<int>(0, static_cast<int>(SendDlgItemMessageW(page, 1007, LB_GETCURSEL, 0, 0)));
    s->darkness = static_cast<int>(SendDlgItemMessageW(page, 1008, TBM_GETPOS, 0, 0));
    WCHAR overlay[261] = {};
    GetDlgItemTextW(page, 1010, overlay, 261);
    s->overlay = overlay;
}

// Changes only the edit's text. The path reaches the Settings when the sheet is applied, so
// cancelling the sheet drops it.
void browse(HWND page)
{
    WCHAR file[261] = {};
    GetDlgItemTextW(page, 1010, file, 261);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = page;
    // Pairs of label and pattern, each ended by a zero; the literal's own terminator adds the
    // second zero that closes the list.
    ofn.lpstrFilter = u"Bitmap File (*.Bmp)\0*.bmp\0All files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 261;
    ofn.lpstrInitialDir = u"C:";
    ofn.lpstrDefExt = u".bmp";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN | OFN_NONETWORKBUTTON;
    if (GetOpenFileNameW(&ofn))
        SetDlgItemTextW(page, 1010, file);
}

void pickColour(HWND page, Sheet& sheet)
{
    // Lives only for this call, so custom colours mixed in the dialog are not offered again. The
    // first place shows the present colour, the others white.
    COLORREF custom[16];
    std::fill(custom, custom + 16, RGB(255, 255, 255));
    custom[0] = sheet.settings.colour;
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = page;
    cc.rgbResult = sheet.settings.colour;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (ChooseColorW(&cc)) {
        // Goes straight into the Settings, ahead of any apply. Nothing is stored by it, since
        // sheetFunction writes only when the result is CPSUI_OK.
        sheet.settings.colour = cc.rgbResult;
        SetDlgItemTextW(page, 1012, colourText(cc.rgbResult).c_str());
    }
}

// Help through the HTML Help control the system registers (its InprocServer32 value).
void help(HWND page)
{
    WCHAR path[261] = {};
    // Holds back the last character of the zeroed buffer, so the path ends in a zero even if the
    // registry's text was stored without one.
    DWORD size = sizeof path - sizeof(WCHAR);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
        RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
    }
    // Loaded at the first call and kept for later ones, so the path read above matters only then.
    // A load that failed is not tried again, and help then does nothing.
    static HMODULE control = LoadLibraryW(path[0] != 0 ? path : u"hhctrl.ocx");
    using HtmlHelpProc = HWND (*)(HWND, LPCWSTR, UINT, DWORD_PTR);
    // A value this small in place of a name asks for the export by its ordinal, 15.
    auto htmlHelp = reinterpret_cast<HtmlHelpProc>(
        control != nullptr ? GetProcAddress(control, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(15))) : nullptr);
    if (htmlHelp != nullptr)
        htmlHelp(page, u"sample.chm", HH_HELP_CONTEXT, 9999);
}

// The Sheet arrives with WM_INITDIALOG and is kept in DWLP_USER. Messages that come earlier find
// null there, which is why the other cases test for it.
INT_PTR samplePage(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrW(page, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        sheet = reinterpret_cast<Sheet*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet));
        for (const char16_t* p : kPapers)
            SendDlgItemMessageW(page, 1006, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
        for (const char16_t* s : kSources)
            SendDlgItemMessageW(page, 1007, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // The two controls pack their ranges in opposite order: the spin control has its maximum
        // in the low word, the track bar on the next line its minimum.
        SendDlgItemMessageW(page, 1002, UDM_SETRANGE, 0, MAKELPARAM(999, 1));
        SendDlgItemMessageW(page, 1008, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        showSettings(page, sheet->settings);
        return TRUE;
    }
    case WM_COMMAND:
        if (sheet == nullptr || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case 1009: browse(page); return TRUE;
        case 1011: pickColour(page, *sheet); return TRUE;
        case 1013:
            ShellExecuteW(page, u"open", u"http://192.0.2.1/", u"", u"", SW_SHOW);
            return TRUE;
        case 1014: help(page); return TRUE;
        default: return FALSE;
        }
    case WM_NOTIFY:
        // The code field is unsigned while the PSN_ values are negative, hence the cast.
        if (sheet != nullptr && static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code) == PSN_APPLY) {
            // Must come before the callback: the result it reports is what makes sheetFunction
            // write the Settings out.
            readSettings(page, &sheet->settings);
            sheet->callback(sheet->comPropSheet, CPSFUNC_SET_RESULT, sheet->firstPage, CPSUI_OK);
            // Zero tells the sheet that the page accepts the apply and the sheet may close.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR detailsPage(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    const auto* sheet = reinterpret_cast<const Sheet*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
    SetDlgItemTextW(page, 1101, sheet->name.c_str());
    SetDlgItemTextW(page, 1102, sheet->port.c_str());
    // The kind is tested first because a device sheet has no document header to look into.
    const char16_t* how = sheet->kind == 1 ? u"printer properties"
                          : (sheet->document->fMode & DM_USER_DEFAULT) ? u"printing preferences"
                                                                       : u"document properties";
    SetDlgItemTextW(page, 1103, how);
    // Filled once, when the page is created, so help calls made after that are not added to the
    // list.
    for (const PltHelpCall& call : PLT_HelpLog()) {
        const std::u16string line = PLT_DescribeHelpCall(call);
        SendDlgItemMessageW(page, 1104, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    return TRUE;
}

// ---- The sheet function

LONG sheetFunction(int kind, PROPSHEETUI_INFO* info, LPARAM lParam)
{
    auto* sheet = reinterpret_cast<Sheet*>(info->UserData);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        // Held by the unique_ptr until both pages are in, so each early return below frees it.
        auto made = std::make_unique<Sheet>();
        made->kind = kind;
        made->callback = info->pfnComPropSheet;
        made->comPropSheet = info->hComPropSheet;
        if (kind == 1) {
            const auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
            if (header == nullptr || header->cbSize != sizeof(DEVICEPROPERTYHEADER))
                return -1;
            made->printer = header->hPrinter;
            readDeviceSettings(*made);
        } else {
            made->document = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
            if (made->document == nullptr || made->document->cbSize != sizeof(DOCUMENTPROPERTYHEADER))
                return -1;
            made->printer = made->document->hPrinter;
            // Outside the user's defaults, an input with another dmSize is passed over and the
            // sheet opens on the values Settings starts with.
            if (made->document->fMode & DM_USER_DEFAULT)
                readUserDefaults(*made);
            else if (made->document->pdmIn != nullptr && made->document->pdmIn->dmSize == sizeof(DEVMODEW))
                fromDevmode(reinterpret_cast<const BYTE*>(made->document->pdmIn), &made->settings);
        }
        // Name and port are filled before the pages are added, since detailsPage shows them as
        // soon as it is created.
        DWORD needed = 0;
        GetPrinterW(made->printer, 1, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed != 0 && GetPrinterW(made->printer, 1, buffer.data(), needed, &needed))
            made->name = PLT_WideView(reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data())->pName);
        made->port = portOf(made->printer);
        const struct {
            int templateId;
            DLGPROC proc;
        } pages[] = {{100, samplePage}, {101, detailsPage}};
        for (const auto& p : pages) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = sizeof psp;
            psp.dwFlags = PSP_USETITLE;
            psp.hInstance = ownModule();
            psp.pszTemplate = MAKEINTRESOURCEW(p.templateId);
            // Titles are string resources numbered from the template: 100 gives 1 and 101 gives 2.
            psp.pszTitle = MAKEINTRESOURCEW(p.templateId - 99);
            psp.pfnDlgProc = p.proc;
            psp.lParam = reinterpret_cast<LPARAM>(made.get());
            HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
            const LONG_PTR added = page != nullptr ? info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                                           reinterpret_cast<LPARAM>(page), 0)
                                                   : 0;
            if (added == 0)
                return -1;
            // Keeps the answer for the first page only, the one samplePage later reports its
            // result for.
            if (made->firstPage == 0)
                made->firstPage = added;
        }
        // From here UserData owns the Sheet, and the destroy call must come to free it.
        info->UserData = reinterpret_cast<ULONG_PTR>(made.release());
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        if (sheet == nullptr || header == nullptr)
            return -1;
        header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
        // Points into the Sheet's own text, which stays put because the name is not changed after
        // init.
        header->pTitle = sheet->name.data();
        header->hInst = ownModule();
        header->IconID = 64082;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (sheet == nullptr || set == nullptr)
            return -1;
        // Any other result, a cancel for one, writes nothing and is only passed on.
        if (set->Result == CPSUI_OK) {
            if (kind == 1) {
                writeDeviceSettings(*sheet);
            } else if (sheet->document->fMode & (DM_UPDATE | DM_COPY)) {
                // An output that is absent or smaller than 1576 bytes is skipped, without holding
                // up the user's defaults below.
                if (sheet->document->pdmOut != nullptr && sheet->document->cbOut >= kDevmodeSize)
                    toDevmode(*sheet, reinterpret_cast<BYTE*>(sheet->document->pdmOut));
                if (sheet->document->fMode & DM_USER_DEFAULT)
                    writeUserDefaults(*sheet);
            }
        }
        info->Result = static_cast<ULONG_PTR>(set->Result);
        return 1;
    }
    // Also right after an init that failed and left UserData null, as deleting null does nothing.
    case PROPSHEETUI_REASON_DESTROY:
        delete sheet;
        info->UserData = 0;
        return 1;
    default:
        return -1;
    }
}

} // namespace

SAMPLE_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    return info != nullptr ? sheetFunction(1, info, lParam) : -1;
}

// With a null info, lParam is itself the document header; otherwise it belongs to the call that
// info->Reason names.
SAMPLE_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    if (info == nullptr) {
        // A DEVMODE asked for without a sheet: the size, or the settings of the input.
        auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
        if (header == nullptr)
            return -1;
        header->cbOut = kDevmodeSize;
        return header->fMode == 0 || header->pdmOut == nullptr ? static_cast<LONG>(kDevmodeSize) : 1;
    }
    return sheetFunction(2, info, lParam);
}

SAMPLE_EXPORT LONG DrvDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                          DWORD mode)
{
    // Either condition makes this a question about size: the caller learns how much to allocate
    // and nothing is written.
    if (mode == 0 || out == nullptr)
        return static_cast<LONG>(kDevmodeSize);
    // On the stack, which is enough because the sheet is shown and closed within the call to show.
    // It states 1576 bytes for out, so the caller must have provided them.
    DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, printer, device, in, out, kDevmodeSize, mode};
    if (!(mode & DM_PROMPT)) {
        Sheet sheet{};
        sheet.name = device != nullptr ? std::u16string(PLT_WideView(device)) : std::u16string();
        // The input is read completely before the output is written, so in and out may be the same
        // buffer. Without a usable input, out receives the starting values.
        if (in != nullptr && in->dmSize == sizeof(DEVMODEW))
            fromDevmode(reinterpret_cast<const BYTE*>(in), &sheet.settings);
        toDevmode(sheet, reinterpret_cast<BYTE*>(out));
        return 1;
    }
    HMODULE compstui = LoadLibraryA("compstui.dll");
    auto show = reinterpret_cast<CommonPropertySheetUIWProc>(
        compstui != nullptr ? GetProcAddress(compstui, "CommonPropertySheetUIW") : nullptr);
    DWORD result = 0;
    const LONG answer = show != nullptr ? show(owner, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result)
                                        : -1;
    if (compstui != nullptr)
        FreeLibrary(compstui);
    // A negative answer is passed on as the failure it is. Otherwise OK becomes 1 and everything
    // else 2, the values of IDOK and IDCANCEL.
    return answer < 0 ? answer : result == static_cast<DWORD>(CPSUI_OK) ? 1 : 2;
}
