/*
 * Turns a dialog template into its resource bytes and back. DLG_Encode appends the header, the
 * strings and the items to a byte vector, padding after the strings so that the next record starts
 * on a 4-byte boundary; DLG_Decode walks the same order with a Reader. The two must change
 * together, since the bytes carry no tags and a field out of order would shift all that follows.
 */
#include "DialogTemplate.h"

#include <cstring>

namespace {

void putText(std::vector<uint8_t>& out, const std::u16string& text)
{
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

void pad(std::vector<uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

template <typename T>
void putRecord(std::vector<uint8_t>& out, const T& record)
{
    const size_t at = out.size();
    out.resize(at + sizeof record);
    std::memcpy(out.data() + at, &record, sizeof record);
}

// Reads forward through bytes it does not own. While at <= length holds, length - at cannot wrap;
// a failed align breaks that, so the reader must not be used after a false answer.
struct Reader {
    const uint8_t* data;
    uint32_t length;
    uint32_t at = 0;

    template <typename T>
    bool record(T* out)
    {
        if (length - at < sizeof(T))
            return false;
        std::memcpy(out, data + at, sizeof(T));
        at += sizeof(T);
        return true;
    }

    bool text(std::u16string* out)
    {
        out->clear();
        for (;;) {
            if (length - at < 2)
                return false;
            const char16_t c = static_cast<char16_t>(data[at] | data[at + 1] << 8);
            at += 2;
            if (c == 0)
                return true;
            out->push_back(c);
        }
    }

    bool align()
    {
        at = (at + 3) & ~3u;
        return at <= length;
    }
};

}

std::vector<uint8_t> DLG_Encode(const DlgTemplate& t)
{
    std::vector<uint8_t> out;
    putRecord(out, DlgTemplateHeader{t.style, t.exStyle, static_cast<uint16_t>(t.items.size()), t.pointSize, t.x, t.y,
                                     t.cx, t.cy});
    putText(out, t.title);
    putText(out, t.face);
    // The title "Yes" and an empty face take 8 + 2 bytes, which makes 30 with the header, so two
    // zero bytes follow.
    pad(out);
    for (const DlgItem& item : t.items) {
        putRecord(out, DlgTemplateItem{item.style, item.exStyle, item.x, item.y, item.cx, item.cy, item.id,
                                       item.imageId});
        putText(out, item.className);
        putText(out, item.imageId != 0 ? std::u16string() : item.text);
        pad(out);
    }
    return out;
}

bool DLG_Decode(const void* data, uint32_t length, DlgTemplate* out)
{
    if (data == nullptr || out == nullptr)
        return false;
    Reader r{static_cast<const uint8_t*>(data), length};
    DlgTemplateHeader h;
    // Filled apart from *out, which is set only once the whole template has been read: a false
    // answer leaves the caller's template as it was.
    DlgTemplate t;
    if (!r.record(&h) || !r.text(&t.title) || !r.text(&t.face) || !r.align())
        return false;
    t.style = h.style, t.exStyle = h.exStyle, t.pointSize = h.pointSize;
    t.x = h.x, t.y = h.y, t.cx = h.cx, t.cy = h.cy;
    for (uint16_t i = 0; i < h.count; ++i) {
        DlgTemplateItem item;
        DlgItem d{};
        if (!r.record(&item) || !r.text(&d.className) || !r.text(&d.text) || !r.align())
            return false;
        d.style = item.style, d.exStyle = item.exStyle;
        d.x = item.x, d.y = item.y, d.cx = item.cx, d.cy = item.cy;
        d.id = item.id, d.imageId = item.imageId;
        t.items.push_back(std::move(d));
    }
    *out = std::move(t);
    return true;
}
