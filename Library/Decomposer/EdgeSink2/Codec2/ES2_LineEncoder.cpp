/*
 * Holds what the line encoder families share: building and freeing the record, choosing a plane's
 * parameters, and handling a page's line nodes. A family supplies the stage, the coder and the
 * page functions, and ES2_BuildLineEncoder joins them to the shared part. SelectPlane must come
 * before a page starts. The page start makes a blank reference row; at each row end the finished
 * row becomes the reference, and nodes return to the pool as they are replaced or the page ends.
 */
#include "ES2_LineEncoder.h"

#include <cstring>

#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "Imager/HBS_HostContext.h"

namespace {

// The cast needs ops to sit at the very start of the record, since ES2_BuildLineEncoder hands out
// its address as the encoder.
Es2LineEncoder* asLine(EsEncoder* e)
{
    return reinterpret_cast<Es2LineEncoder*>(e);
}

// The format is copied, so the caller's may go away afterwards; a null one leaves the copy
// cleared. params stays a pointer and must outlive its use by the encoder.
Es2EncoderSet makeSet(Es2PlaneParams* params, int32_t planeBits, int32_t attributeCode, const EsPixelFormat* format)
{
    Es2EncoderSet set{params, planeBits, attributeCode, {}};
    if (format != nullptr)
        set.format = *format;
    return set;
}

void setRun(EsRun* run, uint32_t attr, int32_t x0, int32_t x1, uint8_t fill)
{
    run->attr = attr;
    run->x0 = int16_t(x0);
    run->x1 = int16_t(x1);
    std::memset(run->colour, fill, sizeof run->colour);
}

}

Es2LineEncoder* ES2_NewLineEncoder(uint32_t bytes, int32_t option, const EsComponentSpec* descriptor,
                                   int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                   Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                   const EsPixelFormat* format2, Es2PlaneParams* params2, EsLinePool* pool,
                                   HB_StreamArray* output, const uint8_t* levelTable, const uint8_t* classTable,
                                   HB_HostContext* memory)
{
    auto* e = static_cast<Es2LineEncoder*>(HBS_Alloc(memory, bytes));
    if (e == nullptr)
        return nullptr;
    // bytes is the family's record size, so this also clears what a family keeps beyond the shared
    // part.
    std::memset(static_cast<void*>(e), 0, bytes);
    e->option = option;
    e->descriptor = descriptor;
    e->pool = pool;
    e->memory = memory;
    e->output = output;
    e->levelTable = levelTable;
    e->classTable = classTable;
    e->first = makeSet(params1, planeBits1, attributeCode1, format1);
    e->second = makeSet(params2, planeBits2, attributeCode2, format2);
    // The option forces the coder variant of both sets.
    if (option != 0) {
        // This writes into the caller's own parameter records, not into copies.
        params1->coder = option;
        params2->coder = option;
    }
    e->planeFlag = -999;
    return e;
}

// A nonzero select takes the first set, 0 the second. Code 0x01000002 splits into 2 attribute bits
// and position 1. The format pointer leads into the encoder itself.
int32_t ES2_LineEncoderSelectPlane(EsEncoder* self, int32_t select, HB_Session*)
{
    Es2LineEncoder* e = asLine(self);
    const Es2EncoderSet& set = select != 0 ? e->first : e->second;
    e->planeFlag = select;
    e->selected.params = set.params;
    e->selected.planeBits = set.planeBits;
    e->selected.attributeBits = set.attributeCode & 0xFF;
    e->selected.attributePosition = int32_t(uint32_t(set.attributeCode) >> 24);
    e->selected.format = &set.format;
    return 0;
}

// Clearing the format makes the next page start fail until a plane is selected again.
int32_t ES2_LineEncoderReset(EsEncoder* self)
{
    Es2LineEncoder* e = asLine(self);
    e->planeFlag = -999;
    e->selected.format = nullptr;
    return 0;
}

EsLineNode* ES2_LineEncoderGetLineNode(EsEncoder* self)
{
    return ES_GetLineNode(asLine(self)->pool);
}

int32_t ES2_StartLineEncoderPage(Es2LineEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format,
                                 EsLineNode** reference)
{
    if (e->selected.format == nullptr || e->selected.params == nullptr)
        return -1;
    // Run ends are 16-bit and the pool's rows are as wide as the widest page.
    if (width < 1 || width > e->pool->width || width > INT16_MAX - e->descriptor->rightMargin || height < 0)
        return -1;
    if (format != nullptr)
        e->pageFormat = *format;
    e->width = width;
    e->height = height;
    e->lines = 0;
    const int32_t space = e->selected.format->colourSpace;
    const int32_t coder = e->selected.params->coder;
    if (space == 0 || space == 1) {
        e->bytesPerPixel = 1;
        e->fillValue = 0;
    } else if (space >= 2 && space <= 4) {
        e->bytesPerPixel = 4;
        // With four-byte pixels the coder decides the fill, so one without a known fill is
        // refused.
        if (coder == 1 || coder == 5)
            e->fillValue = 255;
        else if (coder == 4)
            e->fillValue = 0;
        else
            return -1;
    } else {
        return -1;
    }
    e->fillClass = e->classTable != nullptr ? e->classTable[e->fillValue] : 0;

    EsLineNode* row = ES_GetLineNode(e->pool);
    if (row == nullptr)
        return -1;
    const uint8_t fill = uint8_t(e->fillValue);
    // The blank row has a run on either side of the page: width 100 with margins of 8 gives
    // -8..-1, 0..99 and 100..107. Only the middle one is counted in runCount, and the node must
    // have room before runs[0].
    setRun(row->runs - 1, e->fillClass, -e->descriptor->leftMargin, -1, fill);
    setRun(row->runs, e->fillClass, 0, width - 1, fill);
    setRun(row->runs + 1, e->fillClass, width, width + e->descriptor->rightMargin - 1, fill);
    row->runCount = 1;
    row->imageKind = ES_IMAGE_NONE;
    *reference = row;
    return 0;
}

// Clearing the pointer makes a second call do nothing, so page end and destruction can both give
// back the same slot.
void ES2_GiveBackLineNode(Es2LineEncoder* e, EsLineNode** node)
{
    if (*node != nullptr)
        ES_PutLineNode(e->pool, *node);
    *node = nullptr;
}

bool ES2_TakeLineNode(Es2LineEncoder* e, EsLineNode* node, const EsLineNode* reference)
{
    if (node == nullptr)
        return false;
    if (reference == nullptr) {
        // The node goes back here, so a caller that gets false has nothing to release.
        ES_PutLineNode(e->pool, node);
        return false;
    }
    return true;
}

// The old reference is returned before the finished row replaces it, and row is cleared so that
// the node is not given back twice.
void ES2_EndLineEncoderRow(Es2LineEncoder* e, EsLineNode** reference, EsLineNode** row)
{
    ++e->lines;
    ES2_StrictEndLine(e->stage);
    ES2_GiveBackLineNode(e, reference);
    *reference = *row;
    *row = nullptr;
}

int32_t ES2_EndLineEncoderPage(Es2LineEncoder* e, int32_t result, EsLineNode** reference)
{
    ES2_GiveBackLineNode(e, reference);
    if (result == 0)
        ++e->pageNumber;
    return result;
}

int32_t ES2_DestroyLineEncoder(Es2LineEncoder* e, int32_t (*destroyCoder)(Es2LineEncoder* e), EsLineNode** reference,
                               EsLineNode** row)
{
    // Both nodes have to return before the pool they came from is released.
    ES2_GiveBackLineNode(e, reference);
    ES2_GiveBackLineNode(e, row);
    ES2_FreeLineEncoder(e, destroyCoder, true);
    return 0;
}

// A null stage or huffman pointer marks a part that was not built, so this also clears up after a
// half-finished build. The record goes last because its fields are read until then.
void ES2_FreeLineEncoder(Es2LineEncoder* e, int32_t (*destroyCoder)(Es2LineEncoder* e), bool releasePool)
{
    if (releasePool && e->pool != nullptr)
        (void)ES_ReleaseLinePool(e->pool);
    if (e->stage != nullptr)
        (void)e->stage->Destroy(e->stage);
    if (e->coder.huffman != nullptr)
        (void)destroyCoder(e);
    HBS_Free(e->memory, e);
}

EsEncoder* ES2_BuildLineEncoder(const Es2LineEncoderFamily* family, int32_t option, const EsComponentSpec* descriptor,
                                int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                const EsPixelFormat* format2, Es2PlaneParams* params2, EsLinePool* pool,
                                HB_StreamArray* output, const uint8_t* levelTable, const uint8_t* classTable,
                                HB_HostContext* memory)
{
    if (descriptor == nullptr || params1 == nullptr || params2 == nullptr || pool == nullptr)
        return nullptr;
    Es2LineEncoder* e = ES2_NewLineEncoder(family->recordBytes, option, descriptor, planeBits1, attributeCode1,
                                           format1, params1, planeBits2, attributeCode2, format2, params2, pool,
                                           output, levelTable, classTable, memory);
    if (e == nullptr)
        return nullptr;
    family->prepare(e);
    e->stage = family->makeStage(e);
    // A failed build leaves the pool with the caller, hence the false; after a successful one,
    // ES2_DestroyLineEncoder releases it.
    if (e->stage == nullptr || !family->makeCoder(e)) {
        ES2_FreeLineEncoder(e, family->destroyCoder, false);
        return nullptr;
    }
    return &e->ops;
}

void ES2_SetLineEncoderOps(EsEncoder* encoder, const Es2LineEncoderFamily* family)
{
    encoder->SelectPlane = ES2_LineEncoderSelectPlane;
    encoder->Reset = ES2_LineEncoderReset;
    encoder->StartPage = family->startPage;
    encoder->EndPage = family->endPage;
    encoder->GetLineNode = ES2_LineEncoderGetLineNode;
    encoder->Reserved = ES_StubReserved;
    encoder->EncodeLine = family->encodeLine;
    encoder->EncodeBuffer = ES_StubEncodeBuffer;
    encoder->Destroy = family->destroy;
}
