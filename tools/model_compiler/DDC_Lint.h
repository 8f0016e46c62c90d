// The model compiler's check of a description: what a maker gets wrong that still compiles (an
// option list or a paper naming a record the file does not hold, a rule, preset or table on an
// item the model does not describe, an item with no options to show, a value of a type its
// setting does not take, a rule an item names that is not its own, an item described as a record
// of the other kind than the driver looks it up as), each as FILE:LINE: text.
#pragma once
#include <cstdint>
#include <string>

// The type a setting keeps its value in and the other type it also takes (0 for none); false
// for an id the driver keeps no setting for.
using DdcSettingTypes = bool (*)(int64_t id, int& type, int& otherType);
// The record kind the driver looks an item up as: 3 (printer-wide) or 4.
using DdcItemKind = int (*)(int64_t id);

// The warnings for the description source read from path, one a line; false when there are
// any, or when the description does not compile (the compiler's error, with the file's name).
// Without settingTypes no value's type is checked, without itemKind no item record's kind.
bool DDC_CheckDescription(const std::string& path, const std::string& source, std::string& report,
                          DdcSettingTypes settingTypes = nullptr, DdcItemKind itemKind = nullptr);
