// The job header and trailer of a job's output: built (or taken from the job header set the
// user-interface library sent, patched), kept in the decomposer session's slot and sent through
// the graphics-state filter; the stream header line; the user name of the job.
#pragma once
#include "WinTypes.h"

struct PdevState;

// The PDEV's copy of the job header set of escape 0x5025: this head, then the escape's data
// from its byte 20 on, whose three offsets (the escape's words 2, 3 and 4) the head keeps moved
// by 12 to this record: count items of itemSize bytes, each {32-bit header length, the header},
// then count booklet offsets, then count second-side offsets (32 bits each, into the entry's
// header; 0 for none).
struct JobHeaderSet {
    DWORD count;
    DWORD itemSize;
    DWORD items;
    DWORD bookletOffsets;
    DWORD secondSideOffsets;
    DWORD size; // of the whole record
    DWORD reserved[2];
};
static_assert(sizeof(JobHeaderSet) == 32);

// The record for the escape's input of size bytes (GlobalAlloc), or null when the input is
// shorter than its head or than (item size + 8) x count + 20, or memory runs out.
JobHeaderSet* pdev_CopyJobHeaderSet(const BYTE* input, DWORD size);
// Entry index of the set: its header and length, and its two offsets. False when the index is
// not below the count, the entry or its offsets lie outside the record, or the header's length
// does not fit its item.
bool pdev_JobHeaderEntry(const JobHeaderSet* set, DWORD index, const BYTE** header, DWORD* length,
                         DWORD* bookletOffset, DWORD* secondSideOffset);

constexpr LONG kJobTextTrailer = 0;
constexpr LONG kJobTextHeader = 1;

// Builds the header of unit (kind 1) or the trailer (kind 0) and sends it: gsf_SendJobText's
// result, or -1 when a size, an allocation or a writer fails first (nothing is sent then).
int pdev_BuildJobText(PdevState* pdev, LONG kind, DWORD unit);
// The stream header line's length, and the line into buffer when one is given; 0 unless the
// decomposer's output format code is 7.
int pdev_StreamHeaderLine(PdevState* pdev, BYTE* buffer);
// The three numbers of a decomposer version v as the printer reads them: the top three bytes.
void pdev_VersionNumbers(DWORD v, int numbers[3]);
// The job's user name: at most 63 characters and the terminator into out (64 characters).
void pdev_GetJobUserName(LPWSTR out);
