/*
 * Formats a printf-style message into a fixed stack buffer and hands it to the host log.
 */
#include "ES_Message.h"

#include <cstdarg>
#include <cstdio>

#include "Imager/HBS_HostContext.h"

void ES_FormatMessage(HB_HostContext* context, const char* format, ...)
{
    char text[ES_MESSAGE_BUFFER];
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // After a failed conversion the buffer's contents are not usable, so an empty text is logged.
    if (written < 0)
        text[0] = '\0';
    HBS_Log(context, "EdgeSink : %s", text);
}

void ES_ReportFailure(HB_HostContext* context, const char* module, int32_t line)
{
    ES_FormatMessage(context, "Fatal Error at %s, %d\n", module, line);
}
