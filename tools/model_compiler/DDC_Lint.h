// The model compiler's check of a description: what a maker gets wrong that still compiles (an
// option list or a paper naming a record the file does not hold, a rule, preset or table on an
// item the model does not describe, an item with no options to show), each as FILE:LINE: text.
#pragma once
#include <string>

// The warnings for the description source read from path, one a line; false when there are
// any, or when the description does not compile (the compiler's error, with the file's name).
bool DDC_CheckDescription(const std::string& path, const std::string& source, std::string& report);
