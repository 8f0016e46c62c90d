// The media codes whose names the user types: each has a text setting of its own.
#pragma once
#include "WinTypes.h"

// The text item of a media code (13 to 17 give 6401 to 6405); 0 for a code without one.
WORD devq_MapLinkedItemId(LONG mediaCode);
