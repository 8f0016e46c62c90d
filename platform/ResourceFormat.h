// The resource container: one file format for the user-interface resource file (zephres.zrs),
// the string libraries a model file names and each driver library's own string table (which the
// library carries as private bytes, found through a note "ZEPH" of type kZrsNoteType in its image:
// a 32-bit offset from the offset field itself to the bytes, then their 32-bit size).
// tools/resource_writer writes it; the loader reads it (Loader.h). All numbers little-endian.
//
//   header  16 bytes: "ZRS1", version (1), entry count, total size in bytes
//   entries 16 bytes each: type, id, language (0 neutral), flags (0), data offset, data length
//   data    each item at a 4-byte aligned offset from the start of the container
//
// A string is type 6 with its id, its data the UTF-16 characters without a terminator.
#pragma once
#include <cstdint>

constexpr char kZrsMagic[4] = {'Z', 'R', 'S', '1'};
constexpr uint32_t kZrsVersion = 1;
constexpr uint16_t kZrsTypeString = 6;

struct ZrsHeader {
    char magic[4];
    uint32_t version;
    uint32_t count;
    uint32_t size;
};
static_assert(sizeof(ZrsHeader) == 16);

struct ZrsEntry {
    uint16_t type;
    uint16_t id;
    uint16_t language;
    uint16_t flags;
    uint32_t offset;
    uint32_t length;
};
static_assert(sizeof(ZrsEntry) == 16);

#define ZRS_TABLE_SYMBOL "zeph_resource_table"
#define ZRS_NOTE_NAME "ZEPH"
constexpr uint32_t kZrsNoteType = 0x5253525A; // "ZRSR"
