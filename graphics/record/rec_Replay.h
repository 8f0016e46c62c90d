// The replay of a stored page: its recorded commands read back from the page store through the
// caller's buffer, each drawn at once through the decomposer bridge's wrappers, whatever the
// channel's mode.
#pragma once
#include "WinTypes.h"

struct OutputChannel;

// The buffer the driver core gives for each run of recorded data.
constexpr DWORD kReplayBlockSize = 1024;
// The longest value read in one piece: a buffer must hold it.
constexpr DWORD kReplayMinBlockSize = 4;

// 0 when the stored data ended between commands (or inside an opcode's two letters); -1 when the
// store could not be read (or no channel, or a buffer under kReplayMinBlockSize); -3 for bytes that
// are no opcode or data that ended inside a command; -4 when a command failed otherwise (the
// decomposer refused it, the opcode is refused, memory ran out, a length is impossible).
int rec_Replay(OutputChannel* channel, DWORD length, BYTE* buffer);
