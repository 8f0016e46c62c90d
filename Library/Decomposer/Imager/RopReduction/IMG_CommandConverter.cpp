/*
 * Runs a linked chain of reference-counted converters over the commands of a replay. Execute
 * checks its arguments, brings the attribute up to date and calls the kind's execute slot; that
 * slot may call Forward, which enters Execute of the next link or, at the end of the chain,
 * replays the command into the filter. Finish passes down the chain in the same order through each
 * link's finish slot. New, Append and Release manage the records, each link holding one reference
 * to the one behind it.
 */
#include "IMG_CommandConverter.h"

#include <cstring>

#include "IMG_Command.h"
#include "IMG_DrawingAttribute.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_CommandConverter";

// Nothing of its own to close: the chain behind it still gets its finish.
int32_t finishPlain(IMG_CommandConverter* converter, IMG_CommandFilter* next)
{
    return converter->next != nullptr ? IMG_CommandConverter_Finish(converter->next, next) : 0;
}

}  // namespace

bool IMG_CommandConverter_IsValid(const IMG_CommandConverter* converter)
{
    return converter != nullptr && converter->context != nullptr && converter->finish != nullptr &&
           converter->destroy != nullptr && converter->execute != nullptr;
}

void* IMG_CommandConverter_New(IMG_JobContext* context, uint32_t bytes, const char* typeName,
                               int32_t (*execute)(IMG_CommandConverter*, IMG_DrawingAttribute*, IMG_Command*,
                                                  IMG_CommandFilter*, uint8_t))
{
    // The caller's type starts with an IMG_CommandConverter, so a size smaller than that could not
    // hold the fields set below.
    if (context == nullptr || context->memoryManager == nullptr || bytes < sizeof(IMG_CommandConverter))
        return nullptr;
    auto* converter = static_cast<IMG_CommandConverter*>(MEM_Alloc(context->memoryManager, bytes));
    if (converter == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, typeName, kUnit, __LINE__);
        return nullptr;
    }
    // Clears the kind's own fields too, and leaves next null, so a new converter is a chain of
    // one.
    std::memset(static_cast<void*>(converter), 0, bytes);
    converter->finish = finishPlain;
    converter->destroy = IMG_CommandConverter_DestroyPlain;
    converter->execute = execute;
    converter->context = context;
    converter->references = 1;
    return converter;
}

int32_t IMG_CommandConverter_DestroyPlain(IMG_CommandConverter* converter)
{
    if (converter == nullptr || converter->context == nullptr)
        return -1;
    int32_t result = 0;
    // Dropping the reference destroys the next link only if nobody else holds it. A failure there
    // is reported, but this record is still freed.
    if (converter->next != nullptr && IMG_CommandConverter_Release(converter->next) != 0)
        result = -1;
    MEM_Free(converter->context->memoryManager, converter);
    return result;
}

int32_t IMG_CommandConverter_Execute(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute,
                                     IMG_Command* command, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_CommandConverter_IsValid(converter) || attribute == nullptr || !IMG_Command_IsValid(command))
        return -1;
    // The attribute shows the state in force at the command.
    if ((command->commandClass & (IMG_CMD_BRUSH | IMG_CMD_ATTRIBUTE)) != 0 &&
        IMG_DrawingAttribute_Apply(attribute, command) != 0)
        return -1;
    // The slot runs after the attribute was updated, so a kind can read the state that already
    // includes this command.
    return converter->execute(converter, attribute, command, next, handOver);
}

int32_t IMG_CommandConverter_Forward(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute,
                                     IMG_Command* command, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_CommandConverter_IsValid(converter) || !IMG_Command_IsValid(command))
        return -1;
    if (converter->next != nullptr)
        return IMG_CommandConverter_Execute(converter->next, attribute, command, next, handOver);
    // The filter is needed only at the end of the chain; before that a null one is passed along.
    if (next == nullptr)
        return -1;
    return command->replay(command, next, handOver);
}

int32_t IMG_CommandConverter_Finish(IMG_CommandConverter* converter, IMG_CommandFilter* next)
{
    if (!IMG_CommandConverter_IsValid(converter) || next == nullptr)
        return -1;
    return converter->finish(converter, next);
}

int32_t IMG_CommandConverter_Append(IMG_CommandConverter* converter, IMG_CommandConverter* other)
{
    // At 255 references one more would wrap the 8-bit count to 0.
    if (!IMG_CommandConverter_IsValid(converter) || !IMG_CommandConverter_IsValid(other) ||
        other->references == UINT8_MAX)
        return -1;
    IMG_CommandConverter* last = converter;
    while (last->next != nullptr) {
        if (last == other)
            return -1;  // would close a loop
        last = last->next;
    }
    // The loop stops before it tests the last link, so that one is compared here. This also
    // catches appending a single converter to itself.
    if (last == other)
        return -1;
    ++other->references;
    last->next = other;
    return 0;
}

int32_t IMG_CommandConverter_Release(IMG_CommandConverter* converter)
{
    if (!IMG_CommandConverter_IsValid(converter) || converter->references == 0)
        return -1;
    // The caller must not use the converter after giving up its reference, since the last release
    // destroys it.
    if (--converter->references == 0)
        return converter->destroy(converter);
    return 0;
}
