// The registry base of the temp-file records: the driver's HKLM key text, process-wide under its
// lock, replaced at every job start by the model file's base.
#pragma once
#include "WinTypes.h"

constexpr int kTmpRegistryBaseChars = 128;

// Copies at most 127 characters and the terminator; a null text leaves the base alone.
void tmp_SetRegistryBase(LPCWSTR base);
// The base into out (128 characters).
void tmp_GetRegistryBase(LPWSTR out);

// The record of a live temp file: HKLM\<base>TempFile\<path with "/" for "\">, its default
// value the local time of creation. 0, -1 on a registry failure.
int tmp_RecordFile(LPCWSTR path);
int tmp_ForgetFile(LPCWSTR path);
// Removes the files of earlier jobs that are no longer held and the records of files gone. 0, or
// -1 when the key cannot be opened, a record cannot be deleted or the walk fails.
int tmp_CleanLeftovers();
