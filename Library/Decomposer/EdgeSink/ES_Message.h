// The one message function of the back end: every report leaves as "EdgeSink : %s" through the
// host context's log function.
#pragma once
#include <cstdint>

struct HB_HostContext;

constexpr int32_t ES_MESSAGE_BUFFER = 1024; // longer text is cut at 1023 characters

void ES_FormatMessage(HB_HostContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "Fatal Error at <module>, <line>\n", the report of every failure site.
void ES_ReportFailure(HB_HostContext* context, const char* module, int32_t line);
