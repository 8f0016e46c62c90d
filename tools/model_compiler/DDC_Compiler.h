// The model-file compiler: writes model files (DDD), their chained second files and the string
// libraries they name from a readable description. It is written from the file format and
// shares no code with the reader, so that the two check each other.
//
// A description is a list of blocks (# starts a comment; numbers are decimal or 0x hex):
//
//   file "name.ddd" {                  a model file
//     identifier "..."  version "V:1.2.3"  reserved N  format N  model "..."  chain "name.ddd"
//     field K VALUE                    fields 1-41 (field 0, their length, is worked out)
//     record KIND ID { KEY VALUE ... } a record; keys by kind below, missing keys are 0 or empty
//     link KIND ID                     an index entry of this file pointing into the chained
//                                      file's record KIND ID (file byte 1)
//     entry KIND ID FILEBYTE OFFSET    an index entry written as given
//   }
//   library "name.zrs" { ID "text" ... }   a string library (resource container)
//
// Texts: "text" is an inline text (its bytes and a NUL, each inverted; "" is the single byte
// 0xFF); ref LIB ID is a string reference; raw HEX is the n bytes as given. Values: value TYPE
// [len N] DATA where DATA is a number (width by type: 1 and 8 one byte, 2, 3 and 128 two, 4, 5,
// 7 (float) and 10 four), a text, hex HEX, or nothing; a flag always writes one byte and a
// 32-bit value four, whatever len says. Lists: [ ... ]; condition entries (V OP ID value ...),
// joined conditions (V OP ID value ... JOIN), placements (A B ID), pairs (A B), table entries
// (A B C), presets (ID value ...).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DdcOutput {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Compiles a description into its files; false with an error text naming the line.
bool DDC_Compile(const std::string& source, std::vector<DdcOutput>& outputs, std::string& error);

// The record keys of every kind with the form of their values, in file order, one a line (what
// they mean: docs/model-compiler.md).
std::string DDC_RecordKeys();

// A record of a description as the maker wrote it, for the check of what it names: its kind,
// id, name and line, and each key's numbers with the key's line (a number as one tuple, a
// list's numbers or tuples one tuple each, a tuple's numbers in order; values and texts left
// out). A written value's type is kept apart: per tuple in types (0 where the tuple has no value
// or its value is none), and for a key that is a value alone in valueType.
struct DdcWrittenKey {
    std::string name;
    int line = 0;
    std::vector<std::vector<int64_t>> tuples;
    std::vector<int> types;
    int valueType = 0;
};
struct DdcWrittenRecord {
    int kind = 0;
    uint32_t id = 0;
    int line = 0;
    std::string name;
    std::vector<DdcWrittenKey> keys;
};

// The records of every model file of a description that compiles; false with the compiler's
// error text when it does not.
bool DDC_ReadWritten(const std::string& source, std::vector<DdcWrittenRecord>& records, std::string& error);
