/*
 * Passes calls reported on a context to the text recorder and the device that may hang on it,
 * formatting the arguments once and handing the same string to both. The recorder is created on
 * request and lives until the context closes, which also ends the printer job and closes the
 * device.
 */
#include "GdiDevice.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

struct GdiRecorder {
    std::string text;
};

void GDI_Record(GdiContext& context, const char* name, const char* format, ...)
{
    if (context.recorder == nullptr && context.device == nullptr)
        return;
    // Arguments longer than 255 characters are cut by vsnprintf, which still ends the string with
    // a zero.
    char arguments[256];
    va_list list;
    va_start(list, format);
    std::vsnprintf(arguments, sizeof arguments, format, list);
    va_end(list);
    if (context.recorder != nullptr) {
        std::string& text = context.recorder->text;
        text += name;
        if (arguments[0] != '\0') {
            text += ' ';
            text += arguments;
        }
        text += '\n';
    }
    if (context.device != nullptr && context.device->call != nullptr)
        context.device->call(context.device, context, name, arguments);
}

bool GDI_StartRecording(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr)
        return false;
    if (context->recorder == nullptr)
        context->recorder = new (std::nothrow) GdiRecorder;
    return context->recorder != nullptr;
}

const char* GDI_Recorded(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    return context != nullptr && context->recorder != nullptr ? context->recorder->text.c_str() : "";
}

void GDI_CloseDevice(GdiContext& context)
{
    // The printer is closed first, while the context still has its recorder and device; the
    // pointers are cleared as each is released.
    GDI_ClosePrinter(context);
    delete context.recorder;
    context.recorder = nullptr;
    if (context.device != nullptr && context.device->close != nullptr)
        context.device->close(context.device);
    context.device = nullptr;
}

int GDI_DeviceCaps(const GdiContext& context, int index)
{
    return context.device != nullptr && context.device->caps != nullptr ? context.device->caps(context.device, index)
                                                                         : 0;
}
