// The registry base of the temp-file records: the driver's HKLM key text, process-wide under its
// lock, replaced at every job start by the model file's base.
#pragma once
#include "WinTypes.h"

constexpr int kTmpRegistryBaseChars = 128;

// Copies at most 127 characters and the terminator; a null text leaves the base alone.
void tmp_SetRegistryBase(LPCWSTR base);
// The base into out (128 characters).
void tmp_GetRegistryBase(LPWSTR out);
