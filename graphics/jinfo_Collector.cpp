/*
 * Builds the job comment from a set of numbered fields and an array of page records, and hands it
 * out in buffer-sized pieces. The setters store a value and mark its field present;
 * jinfo_WritePiece walks the field numbers in ascending order, has fieldText form each line and
 * copies it behind the common prefix. Its position is kept in nextField and nextPage, so the
 * output resumes where the last piece stopped. Values and page records must be complete before the
 * first piece, because the page totals are taken then.
 */
#include "jinfo_Collector.h"

#include <cstring>

namespace {

constexpr char kPrefix[] = "@PJL COMMENT QYJOBINFO ";

struct Named {
    LONG value;
    const char* text;
};

// In these tables a value without an entry has no text, and the line or page item that needs it is
// left out.
constexpr Named kPdl[] = {{0, "UNKNOWN"}, {1, "ZINTAR"}, {2, "POSTSCRIPT"}, {3, "PCLXL"}, {4, "MORAV"}};
constexpr Named kJobType[] = {{0, "PRINT"}, {1, "VOREZOZID"}, {2, "INTERNETFAX"}, {3, "FORMREGISTRATION"}};
constexpr Named kStoredJobType[] = {{0, "IMMEDIATE"}, {1, "SECURITY"}, {2, "PROOF"},
                                    {3, "DELAY"},     {4, "QUICKCOPY"}, {5, "PERSONALBOX"}};
constexpr Named kDuplexType[] = {{0, "SIMPLEX"}, {1, "DUPLEX"}, {2, "TUMBLE"}};
constexpr Named kBookletType[] = {{0, "NOBOOKLET"}, {1, "NONEDIVIDE"}, {2, "AUTODIVIDE"}, {3, "MANUALDIVIDE"}};
constexpr Named kPageOrder[] = {{0, "1TON"}, {1, "NTO1"}};
constexpr Named kSlipSheet[] = {{0, "NOSLIPSHEET"}, {1, "EMPTY"}, {2, "COPY"}};
constexpr Named kTonerSave[] = {{0, "OFF"}, {1, "ON"}};
constexpr Named kMode[] = {{0, "UNKNOWN"}, {1, "COLOR"}, {2, "MONOCHROME"}, {3, "EMPTY"}};

template <size_t N>
const char* nameOf(const Named (&table)[N], LONG value)
{
    for (const Named& n : table)
        if (n.value == value)
            return n.text;
    return nullptr;
}

// A line being built: text appended without a terminator; lines are far shorter than the room.
struct Line {
    char text[kJobInfoPieceBytes];
    DWORD length = 0;

    // Text that does not fit is dropped whole, never cut, so length stays below the size of the
    // array.
    Line& put(const char* s)
    {
        const size_t n = std::strlen(s);
        if (length + n < sizeof text) {
            std::memcpy(text + length, s, n);
            length += DWORD(n);
        }
        return *this;
    }
    Line& number(unsigned long long v)
    {
        // Digits come out lowest first and are appended in reverse: 305 is stored as 5, 0, 3. The
        // do loop makes 0 print as one digit, and 24 places hold the 20 digits of the largest
        // 64-bit value.
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0 && length + 1 < sizeof text)
            text[length++] = digits[--n];
        return *this;
    }
    Line& signedNumber(long long v)
    {
        if (v < 0) {
            put("-");
            // Negating in unsigned arithmetic also works for the most negative value, whose
            // positive counterpart does not fit the signed type.
            return number(0ull - static_cast<unsigned long long>(v));
        }
        return number(static_cast<unsigned long long>(v));
    }
};

bool has(const JobInfoCollector* c, int field)
{
    // Field numbers serve directly as bit numbers, 1 to 25, so the set fits one DWORD.
    return (c->present >> field & 1) != 0;
}

// Field text of a named value; false when the value is outside its table.
template <size_t N>
bool named(Line& line, const char* key, const Named (&table)[N], LONG value)
{
    const char* text = nameOf(table, value);
    if (text == nullptr)
        return false;
    line.put(key).put(text);
    return true;
}

bool pageInfo(const JobInfoPageRecord& r, Line& line)
{
    line.put("PAGEINFO=");
    bool first = true;
    // Puts the colon before every item but the first, whichever item that is. A full record gives,
    // for example, PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[4]:INTRAY[1]:DUPLEX[SIMPLEX].
    const auto item = [&]() -> Line& {
        if (!first)
            line.put(":");
        first = false;
        return line;
    };
    if ((r.present & kJiSize) != 0 && r.size[0] != 0) {
        // One byte more than the record's text, zeroed, so the copy is terminated even when all 16
        // characters are used.
        char size[sizeof r.size + 1] = {};
        std::memcpy(size, r.size, sizeof r.size);
        item().put("SIZE[").put(size).put("]");
    }
    const char* mode = (r.present & kJiMode) != 0 ? nameOf(kMode, r.mode) : nullptr;
    if (mode != nullptr) {
        item().put("MODE[").put(mode).put("]");
        // The colour count appears for COLOR pages only; a negative count leaves it out.
        if (r.mode == 1 && (r.present & kJiColours) != 0 && r.colours >= 0)
            item().put("COLORS[").signedNumber(r.colours).put("]");
    }
    if ((r.present & kJiTray) != 0)
        item().put("INTRAY[").number(static_cast<DWORD>(r.tray)).put("]");
    const char* duplex = (r.present & kJiDuplex) != 0 ? nameOf(kDuplexType, r.duplex) : nullptr;
    if (duplex != nullptr)
        item().put("DUPLEX[").put(duplex).put("]");
    return true;
}

// The text of one field (the selected page record for PAGEINFO); false when nothing is written.
bool fieldText(JobInfoCollector* c, int field, Line& line)
{
    const LONG v = c->values[field];
    switch (field) {
    case kJiVersion: line.put("VERSION=1.1.0"); return true;
    case kJiBegin: line.put("BEGIN"); return true;
    case kJiPdlType: {
        const char* pdl = nameOf(kPdl, v);
        if (pdl == nullptr)
            return false;
        line.put("PDLTYPE=PDL[").put(pdl).put("]:VERSION[").put(c->pdlVersion).put("]");
        return true;
    }
    case kJiJobType: return named(line, "JOBTYPE=", kJobType, v);
    case kJiStoredJobType: return named(line, "STOREDJOBTYPE=", kStoredJobType, v);
    case kJiJobCopies:
    case kJiPageCopies:
    case kJiNup:
    case kJiPoster: {
        if (v <= 0)
            return false;
        // Indexed by distance from kJiJobCopies, so the order must match the enum. DUPLEXTYPE=
        // only fills the place of field 8, which has its own case: kJiNup is 9, and 9 - 6 = 3
        // selects NUP=.
        static constexpr const char* kKeys[] = {"JOBCOPIES=", "PAGECOPIES=", "DUPLEXTYPE=", "NUP=", "POSTER="};
        line.put(kKeys[field - kJiJobCopies]).signedNumber(v);
        return true;
    }
    case kJiDuplexType: return named(line, "DUPLEXTYPE=", kDuplexType, v);
    case kJiBookletType: {
        const char* type = nameOf(kBookletType, v);
        if (type == nullptr)
            return false;
        line.put("BOOKLETTYPE=TYPE[").put(type).put("]");
        if (v >= 2) {
            // The divided kinds need a threshold. Without a positive one the whole line is
            // dropped, including the text already put into it.
            if (c->threshold <= 0)
                return false;
            line.put(":THRESHOLD[").signedNumber(c->threshold).put("]");
        }
        return true;
    }
    case kJiPageOrder: return named(line, "PAGEORDER=", kPageOrder, v);
    case kJiSlipSheet: return named(line, "SLIPSHEET=", kSlipSheet, v);
    case kJiTonerSave: return named(line, "TONERSAVE=", kTonerSave, v);
    case kJiPhysicalPages: line.put("PHYSICALPAGES=").number(static_cast<DWORD>(v)); return true;
    case kJiLogicalPages: line.put("LOGICALPAGES=").number(static_cast<DWORD>(v)); return true;
    case kJiEstimatedSheets: line.put("ESTIMATEDSHEETS=").number(static_cast<DWORD>(v)); return true;
    case kJiPageInfoBegin: line.put("PAGEINFOBEGIN"); return true;
    case kJiPageInfo: {
        // Depends on the caller having selected the record, as jinfo_WritePiece does just before.
        const auto* r = static_cast<const JobInfoPageRecord*>(seg_Current(&c->pages));
        return r != nullptr && pageInfo(*r, line);
    }
    case kJiPageInfoEnd: line.put("PAGEINFOEND"); return true;
    case kJiEnd: line.put("END"); return true;
    default: return false;
    }
}

void mark(JobInfoCollector* c, int field)
{
    c->present |= 1u << field;
}

}

int jinfo_Init(JobInfoCollector* c)
{
    *c = JobInfoCollector{};
    std::strcpy(c->lineEnd, "\n");
    // The version, begin and end lines frame the comment and are present even when no value was
    // set.
    c->present = 1u << kJiVersion | 1u << kJiBegin | 1u << kJiEnd;
    return seg_New(&c->pages, sizeof(JobInfoPageRecord), 10, 10);
}

void jinfo_Release(JobInfoCollector* c)
{
    seg_Free(&c->pages);
}

void jinfo_SetPdlType(JobInfoCollector* c, LONG index, const char* version)
{
    c->values[kJiPdlType] = index;
    // strncpy leaves no terminator on a text of 64 characters or more, hence the explicit zero in
    // the last place.
    std::strncpy(c->pdlVersion, version != nullptr ? version : "", sizeof c->pdlVersion - 1);
    c->pdlVersion[sizeof c->pdlVersion - 1] = 0;
    mark(c, kJiPdlType);
}

void jinfo_SetValue(JobInfoCollector* c, int field, LONG value)
{
    // Slot 0 of the values is not a field. Output tray, staple, punch and fold are accepted here,
    // but fieldText gives them no line.
    if (field < 1 || field > kJobInfoFields)
        return;
    c->values[field] = value;
    mark(c, field);
}

void jinfo_SetBookletType(JobInfoCollector* c, LONG type, LONG threshold)
{
    c->threshold = threshold;
    jinfo_SetValue(c, kJiBookletType, type);
}

JobInfoPageRecord* jinfo_AppendPage(JobInfoCollector* c)
{
    if (seg_Append(&c->pages) != 0)
        return nullptr;
    return static_cast<JobInfoPageRecord*>(seg_Current(&c->pages));
}

int jinfo_WritePiece(JobInfoCollector* c, BYTE* buffer, LONG* more)
{
    // Runs once per collector, before its first line. Pages appended afterwards are not in
    // pageCount and get no line.
    if (c->nextField == 0) {
        c->pageCount = seg_Count(&c->pages);
        DWORD physical = 0;
        for (DWORD i = 1; i <= c->pageCount; ++i) {
            seg_Select(&c->pages, i);
            // EMPTY pages are left out of the physical total but still get their own PAGEINFO
            // line: three records with one EMPTY give 2 physical pages and three lines.
            physical += static_cast<const JobInfoPageRecord*>(seg_Current(&c->pages))->mode != 3 ? 1 : 0;
        }
        if (c->pageCount > 0) {
            c->values[kJiPhysicalPages] = static_cast<LONG>(physical);
            mark(c, kJiPhysicalPages);
            mark(c, kJiPageInfoBegin);
            mark(c, kJiPageInfo);
            mark(c, kJiPageInfoEnd);
        }
        c->nextField = kJiVersion;
        c->nextPage = 1;
    }
    DWORD used = 0;
    *more = 0;
    const size_t prefix = sizeof kPrefix - 1, end = std::strlen(c->lineEnd);
    while (c->nextField <= kJobInfoFields) {
        const int field = c->nextField;
        Line line;
        bool written = false;
        if (field == kJiPageInfo) {
            // This field repeats, one line per record from 1 to pageCount, and the walk moves to
            // the next field only when the records run out.
            if (c->nextPage <= c->pageCount && seg_Select(&c->pages, c->nextPage) == 0)
                written = fieldText(c, field, line);
            else {
                ++c->nextField;
                continue;
            }
        } else if (has(c, field)) {
            written = fieldText(c, field, line);
        }
        if (written) {
            const DWORD length = DWORD(prefix + line.length + end);
            // A line is never split. One that does not fit is discarded and the position left
            // unchanged, so the next call builds it again as its first line. VERSION=1.1.0 with an
            // LF end takes 23 + 13 + 1 = 37 bytes.
            if (used + length > kJobInfoPieceBytes) {
                *more = 1;
                return static_cast<int>(used);
            }
            std::memcpy(buffer + used, kPrefix, prefix);
            std::memcpy(buffer + used + prefix, line.text, line.length);
            std::memcpy(buffer + used + prefix + line.length, c->lineEnd, end);
            used += length;
        }
        // Also reached when nothing was written, so a field or record without text is skipped and
        // cannot stall the loop.
        if (field == kJiPageInfo)
            ++c->nextPage;
        else
            ++c->nextField;
    }
    // Back to the first field, not to 0: a repeated comment uses the totals already taken.
    c->nextField = kJiVersion;
    c->nextPage = 1;
    return static_cast<int>(used);
}

DWORD jinfo_EstimatedSheets(const JobInfoSheetFacts& f)
{
    // Four sides share a booklet sheet, rounded up: 9 sides in 2 copies give 2 * ((9 + 3) / 4) =
    // 6. The first case that applies wins, so a booklet is counted this way even with a fax cover.
    if (f.booklet)
        return f.copies * ((f.sidesEnded + 3) / 4);
    if (f.poster)
        return f.sheets * f.copies * f.posterColumns * f.posterRows;
    if (f.formFile)
        return 0;
    if (f.faxCover)
        return f.sheets + 1;
    return f.sheets * f.copies;
}

void jinfo_SizeText(LONG width, LONG length, bool custom, char out[16])
{
    // Ordering the sides makes the text independent of orientation: 2970 by 2100 gives
    // 210.0X297.0, and *210.0X297.0 when custom.
    const LONG small = width < length ? width : length, large = width < length ? length : width;
    Line line;
    if (custom)
        line.put("*");
    line.number(DWORD(small / 10)).put(".").number(DWORD(small % 10)).put("X");
    line.number(DWORD(large / 10)).put(".").number(DWORD(large % 10));
    // At most 15 characters are copied over the zeroed 16, so the result is always terminated.
    const DWORD n = line.length < 15 ? line.length : 15;
    std::memset(out, 0, 16);
    std::memcpy(out, line.text, n);
}
