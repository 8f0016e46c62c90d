// An independent reader of job headers, in Python: it takes a header (hex) with the two offsets
// the writer reported and whether the model writes the JOBATTR form, and answers "ok" or what is
// wrong with it. In JOBATTR form every "@PJL SET JOBATTR=" value is a quoted text without a quote
// inside, or an unquoted one without any.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "support/PythonReferee.h"

// The script answers one line per request line and stops at the first rule a header breaks.
// Offsets count bytes from the start of the header: the first line after the nine-byte UEL starts
// at 9, and each further line adds its UTF-8 length plus one for the LF. An offset of 0 means the
// writer kept none, so its check is skipped. The second-side line must be 28 characters: 23 up to
// the equals sign and a five-place number padded with spaces on the left.
inline constexpr const char* kPjlReaderScript = R"py(
import sys, datetime, re

def check(data, booklet, second, jobattr):
    uel = b"\x1b%-12345X"
    if not data.startswith(uel + b"@PJL JOB MODE="):
        return "no UEL and job mode line at the start"
    body = data[len(uel):]
    if not body.endswith(b"\n"):
        return "last line without its end"
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError as e:
        return "not UTF-8: %s" % e
    lines = text.split("\n")[:-1]
    starts = []
    at = len(uel)
    for line in lines:
        starts.append(at)
        at += len(line.encode("utf-8")) + 1
    if len(lines) < 4 or lines[1] != "@PJL SET STRINGCODESET=UTF8":
        return "no code-set line second"
    fax = re.compile(r'^(@PJL SET JOBATTR=")?@FA(NU|EN)=')
    for line in lines:
        is_fax = fax.match(line) is not None
        if is_fax != line.endswith("\r"):
            return "line end CR LF on a line that is %sa fax line: %r" % ("" if is_fax else "not ", line)
        core = line[:-1] if is_fax else line
        for ch in core:
            if ord(ch) < 0x20 or ord(ch) == 0x7f:
                return "control character %r in %r" % (ch, line)
        if jobattr and core.startswith('@PJL SET JOBATTR='):
            value = core[17:]
            quoted = value.startswith('"')
            if quoted and (len(value) < 2 or not value.endswith('"') or '"' in value[1:-1]):
                return "a quote inside a quoted value: %r" % line
            if not quoted and '"' in value:
                return "a quote in an unquoted value: %r" % line
    dates = [l for l in lines if l.startswith("@PJL COMMENT DATE=")]
    times = [l for l in lines if l.startswith("@PJL COMMENT TIME=")]
    if len(dates) != 1 or len(times) != 1:
        return "date and time comments missing"
    try:
        datetime.datetime.strptime(dates[0][18:], "%m/%d/%Y")
        datetime.datetime.strptime(times[0][18:], "%H:%M:%S")
    except ValueError as e:
        return "bad date or time: %s" % e
    if len(dates[0]) != 28 or len(times[0]) != 26:
        return "date or time not in two-digit fields"
    def line_at(offset):
        return lines[starts.index(offset)] if offset in starts else None
    if booklet:
        l = line_at(booklet)
        ok = l is not None and (l in (" " * 20, " " * 38) or re.fullmatch(r'(@PJL SET JOBATTR=")?@BKTP=\d+"?', l))
        if not ok:
            return "booklet offset %d not at its placeholder" % booklet
    if second:
        l = line_at(second)
        if l is None or not re.fullmatch(r"@PJL SET IWASIDE2START= *\d+", l) or len(l) != 28:
            return "second-side offset %d not at its line" % second
    return "ok"

for request in sys.stdin:
    parts = request.split()
    print(check(bytes.fromhex(parts[0]), int(parts[1]), int(parts[2]), parts[3] == "1"))
)py";

// Builds the request as four fields parted by blanks, in the order the script reads them: header,
// booklet offset, second-side offset, form flag. The header must not be empty, or the split would
// shift the other fields by one.
inline std::string pjlRequest(const std::string& header, DWORD booklet, LONG second, bool jobAttr)
{
    // Hex keeps a request on one line, although the header itself holds line feeds, an ESC and
    // perhaps bytes that are not valid UTF-8.
    std::string hex;
    // Two hex digits and the terminator.
    char pair[3];
    // The unsigned type matters: byte 0xE9 as a negative char would be widened to ffffffe9 and cut
    // to "ff".
    for (unsigned char c : header) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    // The flag goes out as 1 or 0 because the script compares the fourth field with the text "1".
    return hex + " " + std::to_string(booklet) + " " + std::to_string(second) + (jobAttr ? " 1" : " 0");
}

// One answer per header.
inline std::vector<std::string> readHeaders(const std::vector<std::string>& requests)
{
    // Answers belong to headers by position, so callers compare the two counts before they index.
    return askPython(kPjlReaderScript, requests);
}
