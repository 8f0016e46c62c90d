// Whether the device can be asked at all, and the link flag kept consistent with the address the
// last query left.
#pragma once
#include "WinTypes.h"

struct MessageContext;

// The link flag: set while the device answered its last query.
constexpr WORD kDevqItemLinkFlag = 5199;
constexpr WORD kDevqItemAddress = 8213;
constexpr WORD kDevqItemCommunity = 8212;

// 1 when model string 8 is longer than one character, else when the device tool is installed;
// 0 otherwise (or without a sheet).
int devq_IsQueryAvailable(MessageContext* context);
// An empty address with the link flag set: the flag written 0 and the page refreshed. The
// status of the last settings write (0 without anything to do).
int devq_ClearLinkWithoutAddress(MessageContext* context);
