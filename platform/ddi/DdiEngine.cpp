/*
 * Plays the engine for the graphics library: it hands out glyph sets, brush storage, surfaces and
 * palettes, and reads the font, text, transform, colour and brush records a host has filled. Live
 * objects are kept by address in sets, so that a free or delete can tell them from strays before
 * touching them. The services that create or free things work under one lock and write to a shared
 * request log, which the DDI_ functions show to the host. The ddi_ functions lend the same lock,
 * switches and log to engine services elsewhere. The services that only read host records take no
 * lock.
 */
#include "DdiEngine.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include <cmath>

#include "CodePage.h"
#include "DdiEngineLog.h"
#include "DdiFontHost.h"
#include "Loader.h"

namespace {

// Guards the switches, counters, log and live sets below. It is not recursive, so code holding it
// must not call a service that locks it again.
std::mutex engineMutex;
bool failing[static_cast<int>(DdiService::Count)];
long strayFrees;

// Created on first use, so it is ready even for a call made during static initialisation. It grows
// until DDI_ClearRequests.
std::vector<DdiRequest>& requests()
{
    static std::vector<DdiRequest> list;
    return list;
}

// Glyph sets and brush storage share this set, because EngFreeMem takes back both.
std::set<void*>& liveBlocks()
{
    static std::set<void*> blocks;
    return blocks;
}

// What the engine keeps of a surface it made.
struct EngineSurface {
    DHSURF driverSurface;
    SIZEL size;
    ULONG format;
    // The device and the hooks stay null and 0 until EngAssociateSurface sets them.
    HDEV device;
    FLONG hooks;
};

struct EnginePalette {
    ULONG mode;
};

std::set<void*>& liveSurfaces()
{
    static std::set<void*> surfaces;
    return surfaces;
}

std::set<void*>& livePalettes()
{
    static std::set<void*> palettes;
    return palettes;
}

// One counter for surfaces, palettes and, through ddi_CountStrayDelete, paths.
long strayDeletes;

bool fails(DdiService service)
{
    return failing[static_cast<int>(service)];
}

// Only the address of the result is kept, so an entry may name an object that has since been
// freed.
void note(DdiService service, intptr_t a, intptr_t b, intptr_t c, const void* result)
{
    requests().push_back({service, {a, b, c}, result});
}

}

std::mutex& ddi_EngineMutex()
{
    return engineMutex;
}

// Takes no lock itself, as its callers ask while they already hold the engine mutex.
bool ddi_Fails(DdiService service)
{
    return fails(service);
}

void ddi_Note(DdiService service, intptr_t a, intptr_t b, intptr_t c, const void* result)
{
    note(service, a, b, c, result);
}

void ddi_CountStrayDelete()
{
    ++strayDeletes;
}

// Converts each byte on its own, sorts the results by character, and packs header, runs and
// handles into a single block, so one EngFreeMem releases them all.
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
            // A byte that does not give exactly one character by itself is left out of the set.
            if (MultiByteToWideChar(static_cast<UINT>(codePage), 0, &byte, 1, &wide, 1) == 1)
                glyphs.emplace_back(wide, static_cast<HGLYPH>(b));
        }
        // Bytes were added in ascending order and the sort is stable, so among bytes with the same
        // character the lowest comes first and is the one std::unique keeps.
        std::stable_sort(glyphs.begin(), glyphs.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                                 [](const auto& x, const auto& y) { return x.first == y.first; }),
                     glyphs.end());
        // A run ends where the next character is not the previous one plus 1: characters 65, 66,
        // 67 and 97 make two runs.
        ULONG runs = 0;
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (i == 0 || glyphs[i].first != glyphs[i - 1].first + 1)
                ++runs;
        if (!glyphs.empty()) {
            // Measured from the start of awcrun, not from the size of the whole record, so that no
            // run is counted twice. The handles follow the last run.
            const size_t head = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
            const size_t bytes = head + glyphs.size() * sizeof(HGLYPH);
            set = static_cast<FD_GLYPHSET*>(::operator new(bytes, std::nothrow));
            if (set != nullptr) {
                // The zeroes matter: the cGlyphs of each run is only ever incremented below.
                std::memset(set, 0, bytes);
                set->cjThis = static_cast<ULONG>(bytes);
                set->flAccel = GS_8BIT_HANDLES;
                set->cGlyphsSupported = static_cast<ULONG>(glyphs.size());
                set->cRuns = runs;
                auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
                WCRUN* run = nullptr;
                for (size_t i = 0; i < glyphs.size(); ++i) {
                    // This is the same test as in the counting loop, so exactly the runs that were
                    // given room are written. Each run points at its first handle inside the
                    // block.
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
    // Failed requests are logged as well, with a null result.
    note(DdiService::ComputeGlyphSet, codePage, firstChar, count, set);
    return set;
}

extern "C" void EngFreeMem(void* block)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    note(DdiService::FreeMem, 0, 0, 0, block);
    if (block == nullptr)
        return;
    // A pointer not in the set is never passed to operator delete, since freeing foreign memory or
    // freeing twice is undefined.
    if (liveBlocks().erase(block) == 0) {
        ++strayFrees;
        return;
    }
    ::operator delete(block);
}

// The services that hand something out or associate a surface read their switch; the freeing and
// deleting ones do their work regardless.
void DDI_FailService(DdiService service, bool fail)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    failing[static_cast<int>(service)] = fail;
}

// Returns a copy, so the caller can read it without the lock while further requests arrive.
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

extern "C" HSURF EngCreateDeviceSurface(DHSURF driverSurface, SIZEL size, ULONG format)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    EngineSurface* surface = nullptr;
    if (!fails(DdiService::CreateDeviceSurface) && size.cx > 0 && size.cy > 0) {
        surface = new (std::nothrow) EngineSurface{driverSurface, size, format, nullptr, 0};
        if (surface != nullptr)
            liveSurfaces().insert(surface);
    }
    // Width and height share one argument. The casts to uint32_t keep a negative height from
    // spreading its sign over the width; 640 by 480 is logged as 0x280000001E0.
    note(DdiService::CreateDeviceSurface, reinterpret_cast<intptr_t>(driverSurface),
         static_cast<intptr_t>((static_cast<uint64_t>(static_cast<uint32_t>(size.cx)) << 32) |
                               static_cast<uint32_t>(size.cy)),
         format, surface);
    return surface;
}

extern "C" BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    note(DdiService::AssociateSurface, reinterpret_cast<intptr_t>(surface), reinterpret_cast<intptr_t>(device), hooks,
         surface);
    // The handle is checked against the live set before it is dereferenced. Associating again
    // replaces the earlier device and hooks.
    if (fails(DdiService::AssociateSurface) || liveSurfaces().count(surface) == 0)
        return FALSE;
    auto* s = static_cast<EngineSurface*>(surface);
    s->device = device;
    s->hooks = hooks;
    return TRUE;
}

extern "C" BOOL EngDeleteSurface(HSURF surface)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    note(DdiService::DeleteSurface, reinterpret_cast<intptr_t>(surface), 0, 0, surface);
    // A null handle counts as a stray here, whereas EngFreeMem and EngDeletePath let null pass.
    if (liveSurfaces().erase(surface) == 0) {
        ++strayDeletes;
        return FALSE;
    }
    delete static_cast<EngineSurface*>(surface);
    return TRUE;
}

// Only the mode is kept. The colours are not read, just their count and address logged, and the
// three masks are ignored.
extern "C" HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colours, FLONG, FLONG, FLONG)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    EnginePalette* palette = nullptr;
    if (!fails(DdiService::CreatePalette)) {
        palette = new (std::nothrow) EnginePalette{mode};
        if (palette != nullptr)
            livePalettes().insert(palette);
    }
    note(DdiService::CreatePalette, mode, count, reinterpret_cast<intptr_t>(colours), palette);
    return palette;
}

extern "C" BOOL EngDeletePalette(HPALETTE palette)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    note(DdiService::DeletePalette, reinterpret_cast<intptr_t>(palette), 0, 0, palette);
    if (livePalettes().erase(palette) == 0) {
        ++strayDeletes;
        return FALSE;
    }
    delete static_cast<EnginePalette*>(palette);
    return TRUE;
}

long DDI_LiveSurfaces()
{
    std::lock_guard<std::mutex> guard(engineMutex);
    return static_cast<long>(liveSurfaces().size());
}

long DDI_LivePalettes()
{
    std::lock_guard<std::mutex> guard(engineMutex);
    return static_cast<long>(livePalettes().size());
}

long DDI_StrayDeletes()
{
    std::lock_guard<std::mutex> guard(engineMutex);
    return strayDeletes;
}

// Font, text, path, transform, colour and brush services (DdiFont.h) over the host records of
// DdiFontHost.h.
extern "C" ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, void** glyph)
{
    auto* f = reinterpret_cast<DdiFontObject*>(font);
    if (f == nullptr || glyphs == nullptr || glyph == nullptr || count == 0)
        return 0;
    for (ULONG i = 0; i < count; ++i) {
        const DdiGlyph* found = nullptr;
        for (ULONG g = 0; g < f->glyphCount && found == nullptr; ++g)
            if (f->glyphs[g].hg == glyphs[i])
                found = &f->glyphs[g];
        // One unknown handle fails the whole call and leaves *glyph untouched, even if earlier
        // handles were found.
        if (found == nullptr)
            return 0;
        // The font has a single record to hand out, so each glyph overwrites the one before. A
        // caller that needs every glyph must ask for them one at a time and use each before the
        // next call.
        f->handed = GLYPHDATA{};
        f->handed.hg = found->hg;
        if (mode == FO_PATHOBJ && found->path != nullptr)
            f->handed.gdf.ppo = &found->path->po;
        else if (mode == FO_GLYPHBITS && found->bits != nullptr)
            f->handed.gdf.pgb = found->bits;
        else
            return 0;
    }
    *glyph = &f->handed;
    return count;
}

extern "C" IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font)
{
    return font != nullptr ? reinterpret_cast<DdiFontObject*>(font)->ifi : nullptr;
}

extern "C" XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font)
{
    auto* f = reinterpret_cast<DdiFontObject*>(font);
    return f != nullptr && f->xform != nullptr ? &f->xform->xo : nullptr;
}

extern "C" BOOL XFORMOBJ_Transform(XFORMOBJ* xform, ULONG count, const POINTL* in, POINTL* out)
{
    const auto* x = reinterpret_cast<const DdiXform*>(xform);
    if (x == nullptr || in == nullptr || out == nullptr)
        return FALSE;
    for (ULONG i = 0; i < count; ++i) {
        // Both coordinates are read before the output is written, so in and out may be the same
        // array. The offsets dx and dy are left out because these are vectors, and halves round
        // away from zero: 2.5 gives 3 and -2.5 gives -3.
        const double px = in[i].x;
        const double py = in[i].y;
        out[i].x = static_cast<LONG>(std::lround(x->m11 * px + x->m21 * py));
        out[i].y = static_cast<LONG>(std::lround(x->m12 * px + x->m22 * py));
    }
    return TRUE;
}

extern "C" ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* terms)
{
    const auto* x = reinterpret_cast<const DdiXform*>(xform);
    const XFORML t = x != nullptr ? XFORML{x->m11, x->m12, x->m21, x->m22, x->dx, x->dy}
                                  : XFORML{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    if (terms != nullptr)
        *terms = t;
    // Tested from the most general kind down, so a scale with an offset answers GX_SCALE and any
    // rotation or shear GX_GENERAL.
    if (t.eM12 != 0.0f || t.eM21 != 0.0f)
        return GX_GENERAL;
    if (t.eM11 != 1.0f || t.eM22 != 1.0f)
        return GX_SCALE;
    return t.eDx != 0.0f || t.eDy != 0.0f ? GX_OFFSET : GX_IDENTITY;
}

extern "C" void PATHOBJ_vEnumStart(PATHOBJ* path)
{
    if (path != nullptr)
        reinterpret_cast<DdiPath*>(path)->next = 0;
}

extern "C" BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data)
{
    auto* p = reinterpret_cast<DdiPath*>(path);
    // Past the end the caller gets a zeroed record rather than a stale one.
    if (p == nullptr || data == nullptr || p->next >= p->recordCount) {
        if (data != nullptr)
            *data = PATHDATA{};
        return FALSE;
    }
    *data = p->records[p->next++];
    // The last record comes with FALSE, so a caller must use the data before testing the answer:
    // three records answer TRUE, TRUE, FALSE.
    return p->next < p->recordCount ? TRUE : FALSE;
}

extern "C" BOOL STROBJ_bEnum(STROBJ* text, ULONG* count, GLYPHPOS** positions)
{
    auto* s = reinterpret_cast<DdiString*>(text);
    if (s == nullptr || count == nullptr || positions == nullptr)
        return FALSE;
    const ULONG left = s->so.cGlyphs - std::min(s->next, s->so.cGlyphs);
    // A batch of 0 hands out all that is left. With a batch of 4, ten glyphs come as 4, 4 and 2,
    // the last with FALSE.
    const ULONG batch = s->batch == 0 ? left : std::min(s->batch, left);
    *positions = s->positions + s->next;
    *count = batch;
    s->next += batch;
    return s->next < s->so.cGlyphs ? TRUE : FALSE;
}

extern "C" ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG colour)
{
    auto* x = reinterpret_cast<DdiXlate*>(xlate);
    if (x == nullptr)
        return colour;
    ++x->calls;
    // The table wins over the translate function, and an index beyond it gives 0: with 16 entries,
    // colour 20 becomes 0.
    if ((x->xo.flXlate & XO_TABLE) != 0 && x->xo.pulXlate != nullptr)
        return colour < x->xo.cEntries ? x->xo.pulXlate[colour] : 0;
    return x->translate != nullptr ? x->translate(colour) : colour;
}

extern "C" void* BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG bytes)
{
    std::lock_guard<std::mutex> guard(engineMutex);
    if (brush == nullptr || failing[static_cast<int>(DdiService::AllocRbrush)])
        return nullptr;
    // A request for 0 bytes still yields a tracked block, of one byte.
    void* block = ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
    if (block != nullptr) {
        std::memset(block, 0, bytes);
        liveBlocks().insert(block);
    }
    note(DdiService::AllocRbrush, bytes, 0, 0, block);
    return block;
}

extern "C" void* BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush)
{
    if (brush == nullptr)
        return nullptr;
    // An existing realisation is reused, so the driver is not asked again.
    if (brush->pvRbrush != nullptr)
        return brush->pvRbrush;
    // A solid brush has nothing to realise.
    if (brush->iSolidColor != 0xFFFFFFFFu)
        return nullptr;
    auto* b = reinterpret_cast<DdiBrush*>(brush);
    if (b->realize == nullptr)
        return nullptr;
    // Counts attempts, including those that fail. The engine lock is not held here, because the
    // callback may call BRUSHOBJ_pvAllocRbrush, which takes it.
    ++b->realizations;
    // Only TRUE itself counts as success. The callback must leave its result in pvRbrush, or the
    // caller gets null.
    if (b->realize(brush, b->target, b->pattern, nullptr, b->xlate, b->hatch) != TRUE)
        return nullptr;
    return brush->pvRbrush;
}

ULONG DDI_XlateIdentity(ULONG colour)
{
    return colour;
}

// Swaps the lowest and third bytes and drops the top one: 0x00112233 becomes 0x00332211.
ULONG DDI_XlateSwapRedBlue(ULONG colour)
{
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

ULONG DDI_XlateLow24(ULONG colour)
{
    return colour & 0xFFFFFF;
}

extern "C" void* EngFindResource(HANDLE module, int name, int type, ULONG* size)
{
    const void* data = nullptr;
    uint32_t length = 0;
    // Cleared first, so a failed lookup leaves a size of 0.
    if (size != nullptr)
        *size = 0;
    // The lookup takes the type before the name, the reverse of this function's own order, and
    // both are cut to 16 bits.
    if (!PLT_FindResource(static_cast<HMODULE>(module), static_cast<uint16_t>(type), static_cast<uint16_t>(name),
                          &data, &length))
        return nullptr;
    if (size != nullptr)
        *size = length;
    // The cast only fits the signature; the lookup gives const data, so callers should treat it as
    // read-only.
    return const_cast<void*>(data);
}
