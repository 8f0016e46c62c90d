/*
 * Turns a text description of a Windows dialog into its binary resource item. ZRS_CompileDialog
 * reads the source line by line, splits each line into words and fills one DlgTemplate, which
 * DLG_Encode turns into bytes only after the last line has passed. The dialog line has to come
 * first; after it the others may come in any order. A repeated caption, style, font or at line
 * replaces the earlier one, while control lines add up in source order. ZRS_StyleValue resolves
 * the flag expressions of the dialog and of its controls.
 */
#include "ZRS_Dialog.h"

#include <charconv>

#include "DialogTemplate.h"
#include "Path.h"

namespace {

struct Flag {
    const char* name;
    uint32_t value;
};

// Some names are not single bits. WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so ~WS_CAPTION
// clears both. The button, static and combo box kinds are numbers in the low bits: joining
// BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2) gives 3, which is BS_AUTOCHECKBOX. Names with the value
// 0 change nothing, with or without ~.
constexpr Flag kFlags[] = {
    {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8}, {"DS_CONTROL", 0x400},
    {"DS_CENTER", 0x800}, {"DS_SHELLFONT", 0x48},
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
    {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
    {"BS_AUTORADIOBUTTON", 0x9}, {"BS_LEFTTEXT", 0x20}, {"BS_MULTILINE", 0x2000},
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_SIMPLE", 0xB},
    {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11},
    {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200},
    {"SS_REALSIZEIMAGE", 0x800}, {"SS_SUNKEN", 0x1000},
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_AUTOVSCROLL", 0x40},
    {"ES_AUTOHSCROLL", 0x80}, {"ES_PASSWORD", 0x20}, {"ES_READONLY", 0x800}, {"ES_NUMBER", 0x2000},
    {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_NOHIDESEL", 0x100}, {"ES_WANTRETURN", 0x1000},
    {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_AUTOHSCROLL", 0x40}, {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200},
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_WANTKEYBOARDINPUT", 0x400},
    {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1},
    {"UDS_SETBUDDYINT", 0x2}, {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20},
    {"TVS_HASBUTTONS", 0x1}, {"TVS_HASLINES", 0x2}, {"TVS_LINESATROOT", 0x4},
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
    {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_STATICEDGE", 0x20000},
    {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_LAYOUTRTL", 0x400000},
};

// The style each control starts from; its flags can take a bit away again, as ~WS_VISIBLE does.
// The dialog's own style starts from 0.
constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000;

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is dropped at the end only, so that sources with CRLF line ends read the
    // same as those with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads a whole word as a decimal or 0x number; characters left over or an overflow make it fail.
// The minus comes off first, since the prefix is looked for at the front, and from_chars does not
// take a 0x prefix itself: -0x10 becomes 0x10, then 10 in base 16, then -16. After a failure value
// may already have changed ("12x" leaves 12), so test the result first.
bool number(std::string_view word, long& value)
{
    bool negative = !word.empty() && word[0] == '-';
    if (negative)
        word.remove_prefix(1);
    // A bare 0x does not count as hex; it is read as decimal 0 with an x left over and refused.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    if (hex)
        word.remove_prefix(2);
    if (word.empty())
        return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, hex ? 16 : 10);
    if (ec != std::errc() || end != word.data() + word.size())
        return false;
    value = negative ? -value : value;
    return true;
}

// The words of a line; a quoted text is one word, kept with its quotes.
bool split(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size())
            break;
        const size_t start = at;
        if (line[at] == '"') {
            // A backslash skips the character after it, so \" does not end the text. If the
            // backslash is the last character, the position passes the end of the line and the
            // test below reports an unterminated text.
            for (++at; at < line.size() && line[at] != '"'; ++at)
                if (line[at] == '\\')
                    ++at;
            if (at >= line.size())
                return false;
            ++at;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t')
                ++at;
        }
        // The words are views into the caller's line, so they are valid only as long as the source
        // text is.
        words.push_back(line.substr(start, at - start));
    }
    return true;
}

// A quoted word's text, its escapes resolved.
bool unquote(std::string_view word, std::u16string& text)
{
    std::string quoted(word);
    std::vector<ZrsItem> items;
    std::string error;
    // The word is wrapped in a one-line string resource source and given to the resource parser,
    // so escapes mean the same in dialogs as in string items. Anything but exactly one resulting
    // item counts as malformed.
    if (!ZRS_ParseSource("string 1 " + quoted + "\n", std::string(), items, error) || items.size() != 1)
        return false;
    text.clear();
    // The item's data is read as UTF-16 with the low byte first: 0x41 0x00 becomes 0x0041, the
    // letter A.
    for (size_t i = 0; i + 1 < items[0].data.size(); i += 2)
        text.push_back(static_cast<char16_t>(items[0].data[i] | items[0].data[i + 1] << 8));
    return true;
}

} // namespace

// Applies the parts of a "A | B | ~C" expression to base from left to right, so a later part wins
// over an earlier one. From the controls' base 0x50000000, "~WS_VISIBLE | WS_TABSTOP" first gives
// 0x40000000, then 0x40010000. An empty expression returns base as it is.
bool ZRS_StyleValue(std::string_view expression, uint32_t base, uint32_t& value)
{
    value = base;
    expression = trim(expression);
    while (!expression.empty()) {
        const size_t bar = expression.find('|');
        std::string_view token = trim(expression.substr(0, bar));
        // A bar at the very end leaves nothing more to read and is accepted; an empty part between
        // two bars is an unknown token and fails.
        expression.remove_prefix(bar == std::string_view::npos ? expression.size() : bar + 1);
        const bool remove = !token.empty() && token[0] == '~';
        if (remove)
            token = trim(token.substr(1));
        long n = 0;
        uint32_t flag = 0;
        // A number is tried before the names, so flags the table lacks can be given by value.
        bool known = number(token, n) && n >= 0 && n <= 0xFFFFFFFFL;
        flag = static_cast<uint32_t>(n);
        for (const Flag& f : kFlags)
            if (!known && token == f.name) {
                flag = f.value;
                known = true;
            }
        if (!known)
            return false;
        value = remove ? value & ~flag : value | flag;
    }
    return true;
}

bool ZRS_CompileDialog(std::string_view source, const std::string& name, const std::map<uint16_t, std::u16string>& strings,
                       ZrsItem& item, std::string& error)
{
    DlgTemplate t;
    bool haveId = false;
    size_t lineNumber = 0;
    std::vector<std::string_view> w;
    const auto fail = [&](const std::string& what) {
        error = name + " line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    // A text word: "quoted", @string or #image.
    const auto text = [&](std::string_view word, std::u16string& out, uint16_t* image) {
        // Returns an empty string on success and the error text otherwise, which the callers pass
        // on to fail. This n is separate from the line loop's n.
        long n = 0;
        if (word.starts_with('"'))
            return unquote(word, out) ? std::string() : std::string("malformed text ") + std::string(word);
        if ((word.starts_with('@') || (image != nullptr && word.starts_with('#'))) && number(word.substr(1), n) &&
            n > 0 && n <= 0xFFFF) {
            // Reached only when the caller passed an image pointer; the text is then left as it
            // was and only the image id is set.
            if (word[0] == '#') {
                *image = static_cast<uint16_t>(n);
                return std::string();
            }
            const auto found = strings.find(static_cast<uint16_t>(n));
            if (found == strings.end())
                return "string " + std::to_string(n) + " is missing";
            out = found->second;
            return std::string();
        }
        return "expected \"text\", @string" + std::string(image != nullptr ? " or #image" : "") + ", got " +
               std::string(word);
    };
    const auto units = [&](size_t at, int16_t* out) {
        // Reads four words starting at position at; each must fit the signed 16-bit fields of the
        // template. Too few words fail before w is read past its end.
        for (int k = 0; k < 4; ++k) {
            long n = 0;
            if (at + k >= w.size() || !number(w[at + k], n) || n < -32768 || n > 32767)
                return false;
            out[k] = static_cast<int16_t>(n);
        }
        return true;
    };
    while (!source.empty()) {
        // Counted before blank and comment lines are skipped, so error texts give the line of the
        // source as written.
        ++lineNumber;
        const size_t end = source.find('\n');
        const std::string_view line = trim(source.substr(0, end));
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        // A # starts a comment only at the front of a line; further on it can be an image
        // reference such as #12.
        if (line.empty() || line[0] == '#')
            continue;
        if (!split(line, w))
            return fail("unterminated text");
        const std::string_view key = w[0];
        long n = 0;
        if (!haveId && key != "dialog")
            return fail("the first line must be dialog ID");
        if (key == "dialog") {
            // The test above makes this the first line that counts, and haveId refuses a second
            // one. Id 0 is refused as well.
            if (haveId || w.size() != 2 || !number(w[1], n) || n <= 0 || n > 0xFFFF)
                return fail("expected dialog ID once");
            // Type and id are set right away, so after a later error item may hold them while its
            // data is unchanged.
            item.type = kResourceTypeDialog;
            item.id = static_cast<uint16_t>(n);
            haveId = true;
        } else if (key == "caption") {
            if (w.size() != 2)
                return fail("expected caption TEXT");
            // A null image pointer makes #image an error here; only a control's text may be an
            // image.
            if (std::string e = text(w[1], t.title, nullptr); !e.empty())
                return fail(e);
        } else if (key == "style" || key == "exstyle") {
            std::string rest(line.substr(key.size()));
            // Here rest still holds the blank after the keyword, which is why the message has none
            // of its own.
            if (!ZRS_StyleValue(rest, 0, key == "style" ? t.style : t.exStyle))
                return fail("unknown flag in" + rest);
        } else if (key == "font") {
            if (w.size() != 3 || !number(w[1], n) || n <= 0 || n > 72 || !unquote(w[2], t.face))
                return fail("expected font POINTS \"face\"");
            t.pointSize = static_cast<uint16_t>(n);
        } else if (key == "at") {
            int16_t r[4];
            if (w.size() != 5 || !units(1, r))
                return fail("expected at X Y CX CY");
            t.x = r[0], t.y = r[1], t.cx = r[2], t.cy = r[3];
        } else if (key == "control") {
            DlgItem c{};
            int16_t r[4];
            // The words by position: 1 id, 2 class, 3 text or image, 4 to 7 the rectangle, 8
            // onward the flags. With no flags there are exactly 8 words.
            if (w.size() < 8 || !number(w[1], n) || n < -1 || n > 0xFFFF || !units(4, r))
                return fail("expected control ID CLASS TEXT X Y CX CY [FLAGS] [exstyle FLAGS]");
            // An id of -1 is stored as 0xFFFF, the usual id of controls that are never addressed.
            c.id = static_cast<uint16_t>(n < 0 ? 0xFFFF : n);
            c.className = PLT_Utf8ToWide(w[2]);
            if (std::string e = text(w[3], c.text, &c.imageId); !e.empty())
                return fail(e);
            c.x = r[0], c.y = r[1], c.cx = r[2], c.cy = r[3];
            // Flags run to the end of the line or to "exstyle".
            std::string flags, exFlags;
            bool ex = false;
            // The words are joined with blanks again and split at the bars later, so "A|B" and "A
            // | B" read the same. Two flags without a bar between them become one unknown token.
            for (size_t k = 8; k < w.size(); ++k) {
                if (w[k] == "exstyle") {
                    ex = true;
                    continue;
                }
                (ex ? exFlags : flags) += std::string(w[k]) + " ";
            }
            if (!ZRS_StyleValue(flags, kChild | kVisible, c.style) || !ZRS_StyleValue(exFlags, 0, c.exStyle))
                return fail("unknown flag in control " + std::to_string(n));
            t.items.push_back(std::move(c));
            // A dialog template counts its controls in 16 bits, so 65535 is the most it can hold.
            if (t.items.size() > 0xFFFF)
                return fail("too many controls");
        } else {
            return fail("unknown line " + std::string(key));
        }
    }
    // Reached when the source is empty or holds only blank and comment lines; there is no line to
    // name in the error.
    if (!haveId) {
        error = name + ": no dialog line";
        return false;
    }
    item.data = DLG_Encode(t);
    return true;
}
