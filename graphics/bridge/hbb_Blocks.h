// The parameter blocks of a document as the PDEV's settings and model make them: each maker
// allocates its block with hbb_Alloc, stores it in the session field of its name and answers 0
// or -1. The settings are read here and the blocks filled by hbb_BlockFill.h.
#pragma once
#include "WinTypes.h"
#include "hbb_BlockFill.h"

struct PdevState;
struct DecomposerSession;

// The job's settings for the blocks, from its DEVMODE and PrinterData block and its model.
void hbb_ReadSettings(PdevState* pdev, HbbSettings* settings);
// The first entry of the first pair of a kind-22 record whose second entry is value (a later
// record overrides); 0 when none matches.
WORD hbb_FindJbigOption(PdevState* pdev, LONG value);
// The code byte of a halftone item (DDM 392-403) read with its stored type; 0 when unreadable.
void hbb_HalftoneCode(PdevState* pdev, WORD id, BYTE* code);

int hbb_MakeFormatBlock(PdevState* pdev, DecomposerSession* session);
int hbb_MakeSpoolBlock(PdevState* pdev, DecomposerSession* session);
int hbb_MakeColourBlock(PdevState* pdev, DecomposerSession* session);
int hbb_MakeInitBlock(PdevState* pdev, DecomposerSession* session);
int hbb_MakeDebugBlock(PdevState* pdev, DecomposerSession* session);

// A driver path as the decomposer's calls take it (the host path, UTF-8), at most 259 bytes;
// false when it does not fit or there is none.
bool hbb_HostPathA(LPCWSTR path, char (&out)[260]);
