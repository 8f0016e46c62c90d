// The resource writer: reads a resource source and writes a resource container
// (platform/ResourceFormat.h), as a file or as a C++ source that gives a library its own table.
//
// Source lines (UTF-8; blank lines and lines starting with # are skipped):
//   string ID "text"          a string; escapes \" \\ \n \t \r \0 \uXXXX
//   data TYPE ID "file"       the bytes of a file, relative to the source's folder
//   bitmap ID "file.bmp"      a BMP file's DIB (type 2, the file header dropped)
//   icon ID "file.ico"        the first picture of an icon file (type 3: a DIB of twice the
//                             height, colour rows then the mask)
//   dialog "file"             a dialog template source (ZRS_Dialog.h; type 5 with its id), whose
//                             @N texts are resolved against this source's strings
// Files are looked for beside the source, then in the include folders (pictures drawn at build
// time). An id given twice for one type fails with both lines.
// ID and TYPE are decimal or 0x hexadecimal, 0 to 65535.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZrsItem {
    uint16_t type;
    uint16_t id;
    std::vector<uint8_t> data;
};

// False with an error text naming the line when the source is malformed or a file is missing.
bool ZRS_ParseSource(std::string_view source, const std::string& folder, std::vector<ZrsItem>& items,
                     std::string& error);
bool ZRS_ParseSource(std::string_view source, const std::string& folder, const std::vector<std::string>& includes,
                     std::vector<ZrsItem>& items, std::string& error);
// A BMP file's bytes made its DIB, an icon file's its first picture; an error text, or empty.
std::string ZRS_DibOfBmp(std::vector<uint8_t>& bytes);
std::string ZRS_DibOfIco(std::vector<uint8_t>& bytes);
// Sorts the items by type and id; false for an item given twice or a container past 4 GiB.
bool ZRS_Build(std::vector<ZrsItem> items, std::vector<uint8_t>& container, std::string& error);
// A C++ source exporting the container as the library's own table.
std::string ZRS_CSource(const std::vector<uint8_t>& container);
