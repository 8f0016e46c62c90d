// Files replaced whole or not at all: what takes a file's place is written under a temporary name
// beside it and renamed over it only when complete and on the disk, so that a write that fails
// part-way (a full disk, a killed run) leaves the old file as it was. A temporary's name is a
// start of its own, the writing process's id, a dot and six characters mkstemp chose:
// ".sample.prn.4242.Ab12Cd". By the id the next run tells the temporaries of a run that was
// killed (its process is gone) from those of a run still going, and removes only the first.
#pragma once
#include <span>
#include <string>
#include <string_view>

// The start of the temporaries that replace the file named name: "." name ".".
std::string PLT_TemporaryStart(std::string_view name);
// A new, empty temporary in folder starting with start, an ordinary file (0666 less the umask);
// its path, or empty when it cannot be made (errno tells why).
std::string PLT_NewTemporary(const std::string& folder, const std::string& start);
// The bytes written into a new temporary beside path and flushed to the disk; its path, or empty
// with *error naming path and why (no temporary is left).
std::string PLT_WriteTemporary(const std::string& path, std::string_view bytes, std::string* error);
// The temporary renamed over path and the folder's entry flushed; false with *error (the
// temporary is removed).
bool PLT_PutInPlace(const std::string& temporary, const std::string& path, std::string* error);
// Both: path holds bytes whole, or what it held before; false with *error.
bool PLT_ReplaceFile(const std::string& path, std::string_view bytes, std::string* error);
// Removes the files of folder whose names begin with one of starts, then a process id and a dot,
// where that process is gone; the number removed.
int PLT_RemoveStaleTemporaries(const std::string& folder, std::span<const std::string> starts);

// The nth PLT_WriteTemporary from now (1: the next) writes half its bytes and fails as on a full
// disk; 0 cancels. For the tests of what a failed write leaves.
void PLT_FailTemporaryWrite(long nth);
