// The model compiler's check mode: a compiled model file opened through the driver's own
// model-file reader (the common library), its header and every record of every kind read back
// and listed, and any status the reader gives named with the record it stopped at.
#pragma once
#include <cstdint>
#include <string>

// The listing of the model file at hostPath (and its chained file); false when the reader
// refused the file or any record, with the first thing refused, in one line, in *fault.
bool DDC_CheckModel(const std::string& hostPath, std::string& listing, std::string* fault = nullptr);

// The type the driver keeps a setting in and the other type it takes, from the driver's own
// table of settings; false for an id it keeps no setting for.
bool DDC_SettingTypes(int64_t id, int& type, int& otherType);

// The record kind (3 printer-wide, 4) the driver's model-file reader looks an item up as.
int DDC_ItemKind(int64_t id);
