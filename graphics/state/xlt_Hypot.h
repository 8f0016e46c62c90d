// Integer vector length for the text path.
#pragma once
#include "WinTypes.h"

// The smallest whole number not below the length of (a, b), found without floating point.
LONG xlt_IntHypot(LONG a, LONG b);
