// Stand-ins for the subsystems of the graphics library that are not built yet (StandIns.cpp):
// the fax road's refusal and the fax destinations an escape hands over, recorded and not kept.
// Tests read what it received, in order, and set what it answers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "xlt_Services.h"

struct StandInCall {
    std::string operation;
    std::vector<intptr_t> arguments; // pointers and numbers as they came
};

std::vector<StandInCall> StandIns_Calls();
void StandIns_ClearCalls();
// The answer of an operation from now on (a status, a BOOL, or 0 to make an allocating one fail);
// StandIns_ResetAnswers restores every default.
void StandIns_SetAnswer(const std::string& operation, intptr_t answer);
void StandIns_ResetAnswers();
struct PdevState;
// -1 at the start of page data on fax devices, whose destination loop is not built yet; the job
// aborts.
int pdev_RefuseIndirectJob(PdevState* pdev);
// The fax destinations an escape hands over (length bytes of block): 0, or -1. Answers 0 and keeps
// nothing until the fax destinations are built.
int fax_PrepareDestinations(PdevState* pdev, DWORD length, const BYTE* block);

