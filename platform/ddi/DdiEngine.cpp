#include "DdiEngine.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "CodePage.h"

namespace {

std::mutex engineMutex;
bool failing[static_cast<int>(DdiService::Count)];
long strayFrees;

std::vector<DdiRequest>& requests()
{
    static std::vector<DdiRequest> list;
    return list;
}

std::set<void*>& liveBlocks()
{
    static std::set<void*> blocks;
    return blocks;
}

void note(DdiService service, intptr_t a, intptr_t b, intptr_t c, const void* result)
{
    requests().push_back({service, {a, b, c}, result});
}

}

extern "C" FD_GLYPHSET* EngComputeGlyphSet(INT codePage, INT firstChar, INT count)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    FD_GLYPHSET* set = nullptr;
    if (!failing[static_cast<int>(DdiService::ComputeGlyphSet)] && firstChar >= 0 && count > 0 &&
        firstChar + count <= 256) {
        // (character, glyph handle), first byte of a character wins.
        std::vector<std::pair<WCHAR, HGLYPH>> glyphs;
        for (INT b = firstChar; b < firstChar + count; ++b) {
            const char byte = static_cast<char>(b);
            WCHAR wide = 0;
            if (MultiByteToWideChar(static_cast<UINT>(codePage), 0, &byte, 1, &wide, 1) == 1)
                glyphs.emplace_back(wide, static_cast<HGLYPH>(b));
        }
        std::stable_sort(glyphs.begin(), glyphs.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                                 [](const auto& x, const auto& y) { return x.first == y.first; }),
                     glyphs.end());
        ULONG runs = 0;
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (i == 0 || glyphs[i].first != glyphs[i - 1].first + 1)
                ++runs;
        if (!glyphs.empty()) {
            const size_t head = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
            const size_t bytes = head + glyphs.size() * sizeof(HGLYPH);
            set = static_cast<FD_GLYPHSET*>(::operator new(bytes, std::nothrow));
            if (set != nullptr) {
                std::memset(set, 0, bytes);
                set->cjThis = static_cast<ULONG>(bytes);
                set->flAccel = GS_8BIT_HANDLES;
                set->cGlyphsSupported = static_cast<ULONG>(glyphs.size());
                set->cRuns = runs;
                auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
                WCRUN* run = nullptr;
                for (size_t i = 0; i < glyphs.size(); ++i) {
                    if (i == 0 || glyphs[i].first != glyphs[i - 1].first + 1) {
                        run = run == nullptr ? set->awcrun : run + 1;
                        run->wcLow = glyphs[i].first;
                        run->phg = handles + i;
                    }
                    ++run->cGlyphs;
                    handles[i] = glyphs[i].second;
                }
                liveBlocks().insert(set);
            }
        }
    }
    note(DdiService::ComputeGlyphSet, codePage, firstChar, count, set);
    return set;
}

extern "C" void EngFreeMem(void* block)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    note(DdiService::FreeMem, 0, 0, 0, block);
    if (block == nullptr)
        return;
    if (liveBlocks().erase(block) == 0) {
        ++strayFrees;
        return;
    }
    ::operator delete(block);
}

void DDI_FailService(DdiService service, bool fail)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    failing[static_cast<int>(service)] = fail;
}

std::vector<DdiRequest> DDI_Requests()
{
    std::lock_guard<std::mutex> guard(engineMutex);
    return requests();
}

void DDI_ClearRequests()
{
    std::lock_guard<std::mutex> guard(engineMutex);
    requests().clear();
}

long DDI_LiveEngineBlocks()
{
    std::lock_guard<std::mutex> guard(engineMutex);
    return static_cast<long>(liveBlocks().size());
}

long DDI_StrayFrees()
{
    std::lock_guard<std::mutex> guard(engineMutex);
    return strayFrees;
}
