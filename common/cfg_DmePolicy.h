// The DEVMODE merge policy of the model's configuration file (section "DME,1"): which public
// fields a merge takes from an incoming DEVMODE, how incoming collate, source and media values
// translate, how resolution and colour are handled, and whether the device-option list is used.
#pragma once
#include "WinTypes.h"

struct DmeEntry {
    DWORD result;
    DWORD source;
    BYTE differs;
};

// Key values are 16-bit; 0xFFFF is "not set".
struct DmeCategory {
    WORD id;
    DWORD read;
    WORD merge;
    WORD defaultValue;
    WORD mode;
    WORD windowsValue;
    WORD entryCount;
    DmeEntry* entries;
};

struct DmePolicy {
    DWORD sectionFound;
    DWORD formdbMode;
    DmeCategory* categories;
    WORD categoryCount;
};

constexpr int kDmeCategoryCount = 6;
enum : int {
    kDmeFields = 0,
    kDmeCollate = 1,
    kDmeResolution = 2,
    kDmeBin = 3,
    kDmeMedia = 4,
    kDmeColor = 5,
};
constexpr WORD kDmeNotSet = 0xFFFF;

// Null when the file does not exist or memory runs out; a policy with sectionFound 0 when the
// file lacks the section.
DmePolicy* cfg_LoadDmePolicy(LPCWSTR path, int sectionNumber);
// 1; -1 for null.
int cfg_FreeDmePolicy(DmePolicy* policy);
int cfg_DmeSectionPresent(const DmePolicy* policy);
int cfg_IsFormDbMode(const DmePolicy* policy);
// 1; -2 for a category that has no such key; -1 for a null policy.
int cfg_GetDmeMerge(const DmePolicy* policy, int category, WORD* value);
int cfg_GetDmeMode(const DmePolicy* policy, int category, WORD* value);
int cfg_MapDmeValue(const DmeCategory* category, DWORD value, DWORD* mapped);
// Translates dmCollate, dmDefaultSource and dmMediaType of the DEVMODE in place. -5 when an
// item cannot be read or written.
int cfg_MapDmeValues(const DmePolicy* policy, BYTE* devmode);
int cfg_ApplyDmeFieldActions(const DmePolicy* policy, DWORD fields, DWORD* out);
int cfg_ComputeDmeFields(const DmePolicy* policy, DWORD fields, DWORD collate, DWORD* allowed);
