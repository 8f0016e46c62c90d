/*
 * Supplies what the Huffman coder variants have in common: the record with its two parameter sets,
 * the start of a page and the release. A variant's creator gets the record with symbol slots that
 * refuse everything. Selecting a set copies it into the selected fields, which the attribute check
 * and the literal writers read, so selection has to come before either. Opening a page resets the
 * mode and the streams.
 */
#include "ES_OVRA2HuffmanCoder.h"

#include "Imager/HBS_HostContext.h"
#include "Imager/HB_StreamArray.h"

namespace {

int32_t refuseSwitch(Es2HuffmanCoder*, int32_t)
{
    return -1;
}

int32_t refuseRun(Es2HuffmanCoder*, int32_t, int32_t)
{
    return -1;
}

int32_t refuseLiteral(Es2HuffmanCoder*, const Es2LiteralInfo*)
{
    return -1;
}

}

Es2HuffmanCoder* ES2_NewHuffmanCoder(int32_t buffers, int32_t (*startPage)(Es2HuffmanCoder*, int32_t),
                                     int32_t (*endPage)(Es2HuffmanCoder*), int32_t planeBits1, int32_t attributeCode1,
                                     const EsPixelFormat* format1, const Es2PlaneParams* params1, int32_t planeBits2,
                                     int32_t attributeCode2, const EsPixelFormat* format2,
                                     const Es2PlaneParams* params2, HB_StreamArray* output,
                                     const uint8_t* levelTable, HB_HostContext* memory)
{
    auto* coder = ES2_AllocCoder<Es2HuffmanCoder>(memory, buffers);
    if (coder == nullptr)
        return nullptr;
    coder->StartPage = startPage;
    coder->EndPage = endPage;
    coder->SwitchTable = refuseSwitch;
    coder->PutRun = refuseRun;
    coder->PutLiteral = refuseLiteral;
    coder->Destroy = ES2_DestroyHuffmanCoder;
    coder->first = ES2_MakeCoderSet(params1, planeBits1, attributeCode1, format1);
    coder->second = ES2_MakeCoderSet(params2, planeBits2, attributeCode2, format2);
    coder->output = output;
    coder->levelTable = levelTable;
    coder->memory = memory;
    // The order is binding: ES2_ModeTable uses the mode itself as index, so run-mode codes stay at
    // 0 and literal-mode codes at 1, and the other entries are fetched by their ES2_TABLE_
    // constants.
    const void* tables[ES2_TABLES] = {ES2_GetRunModeCodes(), ES2_GetLiteralModeCodes(), ES2_GetRunRangeBase(),
                                      ES2_GetRunRangeBits(), ES2_GetRunCodes(),         ES2_GetDiffCodes(),
                                      ES2_GetAttrCodes2(),   ES2_GetAttrCodes3()};
    for (int32_t i = 0; i < ES2_TABLES; ++i)
        coder->tables[i] = tables[i];
    return coder;
}

void ES2_SelectHuffmanSet(Es2HuffmanCoder* coder, int32_t planeFlag)
{
    coder->planeFlag = planeFlag;
    // This is a copy, so a later change to first or second has no effect until the next selection.
    coder->selected = planeFlag != 0 ? coder->first : coder->second;
}

void ES2_OpenHuffmanPage(Es2HuffmanCoder* coder, int32_t streamCount)
{
    // Table switches flip the mode with an exclusive or, so each page needs this known starting
    // value.
    coder->mode = 0;
    coder->streamCount = streamCount;
    ES2_OpenStreams(coder->output, coder->streams, streamCount);
}

int32_t ES2_HuffmanPlainAttribute(const Es2HuffmanCoder* coder)
{
    int32_t n = coder->selected.attributeBits;
    if (n == 0)
        return 1;
    // ES2_AttributeDifference reads the level table without a null test, so attribute bits without
    // a table are turned down here.
    return (n == 2 || n == 3) && coder->selected.attributePosition == 0 && coder->levelTable != nullptr;
}

int32_t ES2_DestroyHuffmanCoder(Es2HuffmanCoder* coder)
{
    HB_HostContext* memory = coder->memory;
    // The streams lie inside the record, so their buffers are released before it.
    ES2_FreeStreams(memory, coder->streams, ES2_MAX_STREAMS);
    HBS_Free(memory, coder);
    return 0;
}
