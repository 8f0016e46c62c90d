#include "Gdi.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Face {
    std::u16string family;
    std::u16string fullName;
    std::u16string style;
    DWORD fontType;
};

std::mutex fontsMutex;
std::vector<Face>& installed()
{
    static std::vector<Face> table;
    return table;
}

void copyName(WCHAR* out, size_t capacity, const std::u16string& name)
{
    const size_t n = name.size() < capacity - 1 ? name.size() : capacity - 1;
    std::memcpy(out, name.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

}

extern "C" int EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW callback, LPARAM data)
{
    if (callback == nullptr)
        return 0;
    std::vector<Face> faces;
    {
        std::lock_guard<std::mutex> guard(fontsMutex);
        faces = installed();
    }
    const std::u16string wanted = family != nullptr ? std::u16string(family) : std::u16string();
    std::vector<std::u16string> familiesSeen;
    int answer = 1;
    for (const Face& face : faces) {
        if (family != nullptr) {
            if (face.family != wanted)
                continue;
        } else {
            bool seen = false;
            for (const auto& name : familiesSeen)
                seen = seen || name == face.family;
            if (seen)
                continue;
            familiesSeen.push_back(face.family);
        }
        ENUMLOGFONTW font{};
        font.elfLogFont.lfHeight = -16;
        font.elfLogFont.lfWeight = 400;
        font.elfLogFont.lfCharSet = 1; // DEFAULT_CHARSET
        font.elfLogFont.lfOutPrecision = (face.fontType & TRUETYPE_FONTTYPE) ? 4 : 0;
        copyName(font.elfLogFont.lfFaceName, LF_FACESIZE, face.family);
        copyName(font.elfFullName, LF_FULLFACESIZE, face.fullName);
        copyName(font.elfStyle, LF_FACESIZE, face.style);
        NEWTEXTMETRICW metric{};
        metric.tm.tmHeight = 16;
        metric.tm.tmWeight = 400;
        metric.tm.tmPitchAndFamily = (face.fontType & TRUETYPE_FONTTYPE) ? 0x04 : 0;
        metric.ntmSizeEM = 2048;
        answer = callback(&font.elfLogFont, &metric.tm, face.fontType, data);
        if (answer == 0)
            break;
    }
    return answer;
}

void PLT_SetInstalledFonts(std::span<const PltFontFace> faces)
{
    std::vector<Face> table;
    for (const PltFontFace& face : faces)
        table.push_back({face.family ? face.family : u"", face.fullName ? face.fullName : u"",
                         face.style ? face.style : u"", face.fontType});
    std::lock_guard<std::mutex> guard(fontsMutex);
    installed() = std::move(table);
}
