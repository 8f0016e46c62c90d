/*
 * Supplies the filter kind whose tag is the request's kind: the constructor allocates the shared
 * filter record, lets IMG_TagFilter_Init fill it, then installs the two functions that make it
 * this kind.
 */
#include "IMG_TagFilter2Bit.h"

#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_TagFilter2Bit";

int32_t destroy(IMG_TagFilter* filter)
{
    // The manager is reached through the filter itself, so it is read before the memory goes.
    MEM_Free(filter->context->memoryManager, filter);
    return 0;
}

// Neither the fixed tag nor the brush kind changes the tag.
int32_t computeTag(IMG_TagFilter*, const IMG_TagRequest* request, int32_t* tag)
{
    *tag = request->kind;
    return 0;
}

}  // namespace

IMG_TagFilter* IMG_TagFilter2Bit_New(IMG_JobContext* context, IMG_PageManagerInterface* pmi)
{
    if (context == nullptr)
        return nullptr;
    auto* filter = static_cast<IMG_TagFilter*>(MEM_Alloc(context->memoryManager, sizeof(IMG_TagFilter)));
    if (filter == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_TagFilter2Bit", kUnit, 49);
        return nullptr;
    }
    if (IMG_TagFilter_Init(filter, context, pmi) != 0) {
        MEM_Free(context->memoryManager, filter);
        return nullptr;
    }
    // Init overwrites the whole record, so the slots must be set after it.
    filter->destroy = destroy;
    filter->computeTag = computeTag;
    return filter;
}
