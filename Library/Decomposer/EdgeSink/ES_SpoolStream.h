// The stream kinds backed by temporary files: the temp-file printer writer (kind 1), which sends
// a page to the printer at Commit, and the spool file (kind 2), whose page can be read back and
// written again pass after pass.
#pragma once
#include <cstdio>

#include "ES_Stream.h"

struct EsTempStream {
    EsStream base;
    FILE* tempFile;
    int32_t inBuffer; // 1 after Open until a byte goes to the file
    EsStream reader;  // shares the writer's buffer and file; see ES_StreamReadBack
};

struct EsSpoolStream {
    EsStream base;
    FILE* current;
    FILE* previous;
    EsStream* reader; // kind 4, on the previous file
};

EsStream* ES_CreateTempStream(int32_t bufferSize, HB_WriteFunction write, HB_HostContext* context);
EsStream* ES_CreateSpoolStream(int32_t bufferSize, HB_WriteFunction write, HB_HostContext* context);
void ES_SetTempStreamOps(EsStream* stream);
void ES_SetSpoolStreamOps(EsStream* stream);

// Kind 2: ends the writing pass; the written file becomes readable through the returned reader.
EsStream* ES_StreamRewind(EsStream* stream);
// Kind 2: starts a new writing pass in a new file and puts the reader back to the start of the
// last rewound file; null when a file cannot be closed or created.
EsStream* ES_StreamReopen(EsStream* stream);
// Kind 1: a reader at the start of what was written; null when the flush fails.
EsStream* ES_StreamReadBack(EsStream* stream);
// Drops the page in progress of a writer of any kind: pending bytes go, temporary files are
// closed and deleted unsent (every plane of a set). 0, or the first failure to close a file.
int32_t ES_StreamDiscard(EsStream* stream);
