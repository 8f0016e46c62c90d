// The outside job-attribute library a model names (its file name is a model string): five entry
// points that answer ANSI attribute texts in the caller's buffer, non-zero for success. *size is
// the buffer's size in bytes on entry and the text's length on return.
//
// Our stand-in (platform/jobattr, libzqjcl.so) answers a fixed text per entry point. Its state
// lives here, in the platform library, so that a test sets the texts, fails an entry point and
// reads back the arguments each call received.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

using DHGetQJCLStringOfNupProc = int (*)(int mode, char* out, int* size, DWORD* value);
using DHGetQJCLStringOfHostAddressProc = int (*)(char* out, int* size, DWORD* value);
using DHGetQJCLStringOfJobOwnerFromInputAProc = int (*)(int kind, const char* owner, int layout, int tray, char* out,
                                                        int* size, DWORD* value);
using DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc = int (*)(int kind, int layout, int tray, char* out,
                                                                   int* size, DWORD* value);
using DHGetQJCLStringOfHostNameExProc = int (*)(int kind, char* out, int* size, int flags, DWORD* value);

enum class PltJobAttrEntry : int { Nup, HostAddress, OwnerFromInput, OwnerFromUserHost, HostName, Count };

// One call as the stand-in received it: the integer arguments in order, the owner text.
struct PltJobAttrCall {
    PltJobAttrEntry entry;
    std::vector<int> arguments;
    std::string owner;
    int bufferSize;
};

// Back to the fixed texts, no failures, no calls recorded.
void PLT_ResetJobAttrLibrary();
// The text an entry point answers (cut to the caller's buffer as the entry point's contract has
// it: at most size - 1 bytes and a terminator).
void PLT_SetJobAttrText(PltJobAttrEntry entry, const std::string& text);
void PLT_FailJobAttrEntry(PltJobAttrEntry entry, bool fail);
std::vector<PltJobAttrCall> PLT_JobAttrCalls();

// What the stand-in calls: records the call and answers the entry point's text into out; 0 when
// the entry point is made to fail.
int PLT_AnswerJobAttrCall(const PltJobAttrCall& call, char* out, int* size);
