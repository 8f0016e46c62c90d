/*
 * Compiles a text description into a model file, an optional chained file and string libraries.
 * tokenize cuts the source, Parser builds value nodes, and compileRecord turns a record's keys
 * into bytes in the order of the kindSpecs table. layOut then places header, fields, directory,
 * index lists and records. Record offsets tie the steps together: writeFile lays a file out twice
 * to learn its own, and the chained file must be written before the primary's links can use its.
 * Errors travel as CompileError up to DDC_Compile; DDC_ReadWritten walks the same source again to
 * report it as written.
 */
#include "DDC_Compiler.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "ZRS_Writer.h"

namespace {

// ---- Format tables ----------------------------------------------------------------------

constexpr size_t kHeaderSize = 224;

// Field table: {count (0 = stored 16-bit count), size (0 = every element has its 16-bit length)}.
struct FieldShape {
    int count;
    int size;
};
// The position in the table is the field number. Field 3 is {0, 2}, a counted list of 16-bit
// numbers, so [5 6] is written as 02 00 05 00 06 00; field 13 is {1, 0}, a single text; field 28
// is {0, 0}, a counted list of texts. Field 0 is the section's length and is filled in by layOut.
constexpr FieldShape kFields[42] = {
    {1, 4}, {1, 2}, {1, 4}, {0, 2}, {1, 2}, {1, 1}, {1, 4}, {1, 1}, {1, 4}, {1, 4}, {1, 2}, {1, 4}, {1, 4}, {1, 0},
    {0, 1}, {1, 4}, {1, 2}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 2}, {1, 4}, {0, 2},
    {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 2}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 4}, {1, 2}, {1, 2},
};

// The order of the directory's places and of the index lists behind it. It is not numeric: kind 17
// stands after kind 6. layOut goes by position in this table, so moving an entry changes the file.
constexpr int kKindOrder[21] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

// Names the byte layout of a record field. putField writes each form and formText describes it, so
// a new form needs a case in both.
enum class Form {
    U8, U16, U32, Text, Ids, Cond, CondList, JoinedList, Placement, Pair, TextList, ValueList, TableList,
    Value, Bytes16, Bytes32, Dib, TextArray, Values16, Presets, ArrayElements
};

// One key of a record description. The order of these entries in a kind's list is the order of the
// bytes in the record.
struct FieldSpec {
    const char* key;
    Form form;
    uint32_t since; // data-format version from which the field is written
};

struct KindSpec {
    std::vector<int> kinds;
    std::vector<FieldSpec> fields;
};

const std::vector<KindSpec>& kindSpecs()
{
    // Built once, at the first call, and read by the compiler as well as by DDC_RecordKeys. For
    // kind 10 a file of format 1024 gets everything up to "d", since 1024 is at least 512, but not
    // "last", which needs 1280.
    static const std::vector<KindSpec> specs = {
        {{3, 4},
         {{"name", Form::Text, 0}, {"control", Form::U8, 0}, {"default", Form::U16, 0}, {"id", Form::U16, 0},
          {"options", Form::Ids, 0}, {"rules7", Form::Ids, 0}, {"rules8", Form::Ids, 0}, {"data", Form::U16, 0},
          {"second", Form::Text, 1024}}},
        {{5, 6},
         {{"name", Form::Text, 0}, {"size", Form::U16, 0}, {"value", Form::U16, 0}, {"ddmids", Form::Ids, 0},
          {"ids", Form::Ids, 0}, {"byte", Form::U8, 512}, {"second", Form::Text, 1024}}},
        {{7, 8},
         {{"trigger", Form::Cond, 0}, {"flags", Form::U16, 0}, {"text", Form::Text, 0},
          {"conditions", Form::JoinedList, 0}, {"entries", Form::CondList, 0}}},
        {{9}, {{"conditions", Form::JoinedList, 0}, {"placement", Form::Placement, 0}}},
        {{10},
         {{"name", Form::Text, 0}, {"byte", Form::U8, 0}, {"a", Form::U16, 0}, {"c", Form::U16, 0},
          {"b", Form::U16, 0}, {"value1", Form::U16, 0}, {"value2", Form::U16, 0}, {"byte2", Form::U8, 512},
          {"d", Form::U16, 512}, {"last", Form::U16, 1280}}},
        {{11},
         {{"name", Form::Text, 0}, {"second", Form::Text, 0}, {"list1", Form::TextArray, 0},
          {"list2", Form::TextArray, 0}, {"skipped", Form::Bytes16, 0}, {"data", Form::Bytes32, 0},
          {"value", Form::U16, 0}, {"values", Form::Values16, 1024}}},
        {{12},
         {{"format", Form::U8, 0}, {"value1", Form::U16, 0}, {"value2", Form::U16, 0},
          {"skipped", Form::Bytes16, 0}, {"dib", Form::Dib, 0}}},
        {{13, 14},
         {{"name", Form::Text, 0}, {"refkind", Form::U16, 0}, {"refid", Form::U16, 0}, {"id2", Form::U16, 0},
          {"rules7", Form::Ids, 0}, {"rules8", Form::Ids, 0}, {"value", Form::Value, 0}, {"data", Form::U16, 0}}},
        {{15},
         {{"value", Form::U16, 0}, {"conditions", Form::JoinedList, 0}, {"command", Form::Text, 0},
          {"second", Form::Text, 0}, {"last", Form::U16, 1280}}},
        {{16},
         {{"conditions", Form::JoinedList, 0}, {"byte1", Form::U8, 0}, {"byte2", Form::U8, 0},
          {"bytes", Form::Bytes16, 0}}},
        {{17}, {{"a", Form::Pair, 0}, {"b", Form::Pair, 0}}},
        {{18}, {{"bytes", Form::Bytes16, 0}}},
        {{19}, {{"name", Form::Text, 0}, {"byte", Form::U8, 0}, {"second", Form::Text, 1024}}},
        {{20},
         {{"value", Form::U16, 0}, {"type", Form::U8, 0}, {"size", Form::U16, 0}, {"reserved", Form::U32, 0},
          {"elements", Form::ArrayElements, 0}}},
        {{21}, {{"name", Form::Text, 0}, {"reserved", Form::U32, 0}, {"presets", Form::Presets, 0}}},
        {{22},
         {{"value1", Form::U16, 0}, {"value2", Form::U16, 0}, {"vtype", Form::U8, 0}, {"vlength", Form::U16, 0},
          {"byte", Form::U8, 0}, {"value3", Form::U16, 0}, {"value4", Form::U16, 0}, {"texts", Form::TextList, 0},
          {"values", Form::ValueList, 0}}},
        {{23}, {{"conditions", Form::JoinedList, 0}, {"entries", Form::TableList, 0}}},
    };
    return specs;
}

const char* formText(Form form)
{
    switch (form) {
    case Form::U8: return "number (1 byte)";
    case Form::U16: return "number (2 bytes)";
    case Form::U32: return "number (4 bytes)";
    case Form::Text: return "text";
    case Form::Ids: return "[ID ...]";
    case Form::Cond: return "(V OP ID value)";
    case Form::CondList: return "[(V OP ID value) ...]";
    case Form::JoinedList: return "[(V OP ID value JOIN) ...]";
    case Form::Placement: return "(A B ID)";
    case Form::Pair: return "(A B)";
    case Form::TextList: return "[text ...]";
    case Form::ValueList: return "[value ...]";
    case Form::TableList: return "[(A B C) ...]";
    case Form::Value: return "value";
    case Form::Bytes16: return "hex HEX (16-bit count)";
    case Form::Bytes32: return "hex HEX (32-bit count)";
    case Form::Dib:
        return "hex HEX (bitmap information header and bits), \"FILE.bmp\" (a bitmap file, whole; or payload hex "
               "HEX: the whole file)";
    case Form::TextArray: return "[text ...] (counted, then lengths, then texts)";
    case Form::Values16: return "[value ...] (16-bit count)";
    case Form::Presets: return "[(DDMID value) ...]";
    case Form::ArrayElements: return "[number ...] (each written in `size` bytes)";
    }
    return "";
}

// ---- Tokens and nodes --------------------------------------------------------------------

struct Token {
    // Punct is a single bracket; String has lost its quotes and had its escapes resolved. End
    // closes every token list, which is what lets the parser look ahead without testing for the
    // end of the vector.
    enum Kind { Word, String, Punct, End } kind;
    std::string text;
    int line;
};

struct CompileError : std::runtime_error {
    CompileError(int line, const std::string& what) : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

std::vector<Token> tokenize(const std::string& s)
{
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        // Tested before isspace, which also takes a line feed; otherwise the line count would
        // stand still.
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            // Stops in front of the line feed, so that the main loop counts it.
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '\n')
                    throw CompileError(line, "unterminated text");
                if (s[i] == '\\' && i + 1 < s.size()) {
                    ++i;
                    text += s[i] == 'n' ? '\n' : s[i] == 'r' ? '\r' : s[i] == 't' ? '\t' : s[i];
                } else {
                    text += s[i];
                }
                ++i;
            }
            if (i >= s.size())
                throw CompileError(line, "unterminated text");
            ++i;
            out.push_back({Token::String, text, line});
        } else if (std::strchr("{}[]()", c) != nullptr) {
            out.push_back({Token::Punct, std::string(1, c), line});
            ++i;
        } else {
            size_t j = i;
            // A bracket, quote or # ends a word without a blank between them, so (7 is cut into a
            // bracket and a word.
            while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && std::strchr("{}[]()\"#", s[j]) == nullptr)
                ++j;
            out.push_back({Token::Word, s.substr(i, j - i), line});
            i = j;
        }
    }
    out.push_back({Token::End, "", line});
    return out;
}

// One parsed value of the description. A number is kept as a double whether it was written whole
// or with a point; whole numbers stay exact up to 2 to the power of 53, far beyond the 32 bits
// written to the file.
struct Node {
    enum Kind { Number, Text, Ref, Raw, Hex, List, Tuple, Value, None } kind;
    int line = 0;
    double number = 0;
    std::string text;
    // For ref 2 100, a is 2 and b is 100; for value 10 len 2 5, a is 10, b is 2 and the 5 is the
    // single entry of items.
    uint32_t a = 0, b = 0; // ref library and id; value type and stored length
    // Kept apart from b, so that a written length of 0 differs from none written.
    bool hasLength = false;
    std::vector<std::unique_ptr<Node>> items; // list or tuple items; a value's data
};
using NodePtr = std::unique_ptr<Node>;

// Reads the tokens with one token of look-ahead and throws CompileError at the first that does not
// fit. The token list does not change after construction, so a reference from peek stays valid
// after next has moved on.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    const Token& peek() const { return t_[pos_]; }
    // Does not move past the End token, so repeated calls at the end of the source keep returning
    // it.
    const Token& next() { return t_[pos_ == t_.size() - 1 ? pos_ : pos_++]; }
    bool at(const char* punct) const { return peek().kind == Token::Punct && peek().text == punct; }
    void expect(const char* punct)
    {
        if (!at(punct))
            throw CompileError(peek().line, std::string("expected ") + punct);
        next();
    }
    std::string word()
    {
        if (peek().kind != Token::Word)
            throw CompileError(peek().line, "expected a word");
        return next().text;
    }
    std::string string()
    {
        if (peek().kind != Token::String)
            throw CompileError(peek().line, "expected a text in quotes");
        return next().text;
    }
    int64_t integer()
    {
        const Token& tok = peek();
        if (tok.kind != Token::Word)
            throw CompileError(tok.line, "expected a number");
        next();
        try {
            size_t used = 0;
            // Base 0 takes the notation from the text: 16 and 0x10 are the same number, and a
            // leading 0 means octal, so 010 is 8.
            const long long v = std::stoll(tok.text, &used, 0);
            // The whole word has to be a number: for 12ab stoll stops after two characters and the
            // word is refused.
            if (used != tok.text.size())
                throw CompileError(tok.line, "bad number " + tok.text);
            return v;
        } catch (const std::logic_error&) {
            // Both failures of stoll, no digits and out of range, are logic errors. The
            // CompileError thrown above is not, so it leaves with its own message.
            throw CompileError(tok.line, "bad number " + tok.text);
        }
    }

    // Reads one value and calls itself for the items of lists, tuples and values, so these can be
    // nested. The node keeps the line of its first token for later error messages.
    NodePtr node()
    {
        auto n = std::make_unique<Node>();
        const Token& tok = peek();
        n->line = tok.line;
        if (tok.kind == Token::String) {
            n->kind = Node::Text;
            n->text = next().text;
        } else if (at("[") || at("(")) {
            const bool list = at("[");
            next();
            n->kind = list ? Node::List : Node::Tuple;
            while (!at(list ? "]" : ")")) {
                if (peek().kind == Token::End)
                    throw CompileError(tok.line, "unclosed list");
                n->items.push_back(node());
            }
            next();
        } else if (tok.kind == Token::Word && tok.text == "ref") {
            next();
            n->kind = Node::Ref;
            n->a = static_cast<uint32_t>(integer());
            n->b = static_cast<uint32_t>(integer());
        } else if (tok.kind == Token::Word && (tok.text == "raw" || tok.text == "hex")) {
            n->kind = tok.text == "raw" ? Node::Raw : Node::Hex;
            next();
            // The word that follows is taken as the digits, whatever it is. No bytes must
            // therefore be written as - when another key comes next; in front of a bracket the
            // digits can be left out.
            n->text = peek().kind == Token::Word ? word() : std::string();
            if (n->text == "-")
                n->text.clear();
        } else if (tok.kind == Token::Word && tok.text == "none") {
            next();
            n->kind = Node::None;
        } else if (tok.kind == Token::Word && tok.text == "value") {
            next();
            n->kind = Node::Value;
            n->a = static_cast<uint32_t>(integer());
            if (peek().kind == Token::Word && peek().text == "len") {
                next();
                n->b = static_cast<uint32_t>(integer());
                n->hasLength = true;
            }
            // A value node gets exactly one item, none included, which is why putValue can take
            // the front of the list untested.
            n->items.push_back(node());
        } else if (tok.kind == Token::Word) {
            n->kind = Node::Number;
            const std::string text = next().text;
            try {
                size_t used = 0;
                // Only a point makes a word a decimal number. 1e5 goes to stoll, which stops after
                // the 1, and is refused.
                if (text.find('.') != std::string::npos)
                    n->number = std::stod(text, &used);
                else
                    n->number = static_cast<double>(std::stoll(text, &used, 0));
                if (used != text.size())
                    throw CompileError(tok.line, "bad number " + text);
            } catch (const std::logic_error&) {
                throw CompileError(tok.line, "bad number " + text);
            }
        } else {
            throw CompileError(tok.line, "unexpected " + tok.text);
        }
        return n;
    }

private:
    std::vector<Token> t_;
    size_t pos_ = 0;
};

// ---- Byte writing --------------------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

// Keeps the low 8 bits and drops the rest; put16 and put32 build on this, so a range check has to
// come before them.
void put8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void put16(Bytes& b, uint32_t v)
{
    // Low byte first: 0x1234 is written as 34 12.
    put8(b, v);
    put8(b, v >> 8);
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, v);
    put16(b, v >> 16);
}
// Overwrites four bytes that are already there, for lengths and offsets known only after what
// follows them has been written.
void set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes hexBytes(const std::string& hex, int line)
{
    if (hex.size() % 2 != 0)
        throw CompileError(line, "odd number of hex digits");
    Bytes out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        // Both characters are tested first because stoul would also accept a sign or a blank in
        // the pair.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            throw CompileError(line, "bad hex " + hex);
        out.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return out;
}

// UTF-8 source text to single bytes (code points up to 255, as the 1252 page's Latin-1 part).
Bytes latin1(const std::string& text, int line)
{
    Bytes out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // Joins the two bytes of a UTF-8 pair: 0xC3 0xA9 gives 0xC0 | 0x29, which is 0xE9.
            // Longer sequences lie beyond 0xFF and end in the refusal below.
            const uint32_t cp = ((c & 0x1Fu) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            if (cp > 0xFF)
                throw CompileError(line, "character outside Latin-1");
            out.push_back(static_cast<uint8_t>(cp));
            i += 2;
        } else {
            throw CompileError(line, "character outside Latin-1");
        }
    }
    return out;
}

uint32_t number(const Node* n)
{
    if (n == nullptr || n->kind != Node::Number)
        throw CompileError(n != nullptr ? n->line : 0, "expected a number");
    // Goes through a signed 64-bit number so that -1 becomes 0xFFFFFFFF; a negative double cast
    // straight to unsigned is undefined. A fraction is cut off, 2.9 giving 2.
    return static_cast<uint32_t>(static_cast<int64_t>(n->number));
}

// ---- Refusals: what the file format cannot hold, or what would be written where it should not

constexpr int64_t kLargestId = 0xFFFF; // ids are 16-bit everywhere in the file

int64_t checkedId(int64_t id, int line)
{
    if (id < 0 || id > kLargestId)
        throw CompileError(line, "id " + std::to_string(id) + " is outside 0-" + std::to_string(kLargestId));
    return id;
}

// Used for lists of ids in place of number, since put16 would quietly turn 65537 into 1.
uint32_t idNumber(const Node* n)
{
    number(n); // refuses what is no number
    return static_cast<uint32_t>(checkedId(static_cast<int64_t>(n->number), n->line));
}

// A name of a file in the folder itself: no path, no folder of its own.
bool plainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// An output name is a plain file name: the compiler writes only into the output folder.
void checkOutputName(const std::string& name, int line)
{
    if (!plainFileName(name))
        throw CompileError(line, "\"" + name + "\" is no plain file name (the output goes into the output folder)");
}

// The n bytes of a model-file text.
Bytes textBytes(const Node* n)
{
    // An absent text is written just like an empty one: the complement of its closing zero.
    if (n == nullptr)
        return Bytes{0xFF};
    switch (n->kind) {
    case Node::Text: {
        // The zero is added before the complement, so it is inverted too: "A" becomes BE FF.
        Bytes b = latin1(n->text, n->line);
        b.push_back(0);
        for (uint8_t& c : b)
            c = static_cast<uint8_t>(~c);
        return b;
    }
    case Node::Ref: {
        // A reference to a library string is not inverted: ref 2 100 gives 52 02 00 64 00 00.
        Bytes b{'R'};
        put16(b, n->a);
        put16(b, n->b);
        put8(b, 0);
        return b;
    }
    // Raw bytes go in as given, with neither complement nor closing zero, so the description has
    // to supply both where they are wanted.
    case Node::Raw: return hexBytes(n->text, n->line);
    default: throw CompileError(n->line, "expected a text");
    }
}

void putText(Bytes& b, const Node* n)
{
    const Bytes t = textBytes(n);
    // An absent text is a single byte, so n is not null when this throws.
    if (t.size() > 0xFFFF)
        throw CompileError(n->line, "text too long");
    put16(b, static_cast<uint32_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
}

// Writes a type byte, a 16-bit length and the data. The type decides how many bytes a plain number
// takes; for a type without a number form the data has to come as hex, raw, text, reference or
// none.
void putValue(Bytes& b, const Node* n)
{
    if (n == nullptr) { // no value: type 0, length 0
        put8(b, 0);
        put16(b, 0);
        return;
    }
    if (n->kind != Node::Value)
        throw CompileError(n->line, "expected a value");
    const uint32_t type = n->a;
    const Node* data = n->items.front().get();
    Bytes payload;
    switch (data->kind) {
    case Node::None: break;
    case Node::Text:
    case Node::Ref:
    case Node::Raw: payload = textBytes(data); break;
    case Node::Hex: payload = hexBytes(data->text, data->line); break;
    case Node::Number: {
        if (type == 7) {
            const float f = static_cast<float>(data->number);
            uint32_t bits;
            // Copies the bits of the 32-bit float: 1.5 is written as 00 00 C0 3F.
            std::memcpy(&bits, &f, 4);
            put32(payload, bits);
        } else if (type == 1 || type == 8) {
            put8(payload, number(data));
        } else if (type == 2 || type == 3 || type == 128) {
            put16(payload, number(data));
        } else if (type == 4 || type == 5 || type == 10) {
            put32(payload, number(data));
        } else {
            throw CompileError(data->line, "type " + std::to_string(type) + " needs hex data");
        }
        break;
    }
    default: throw CompileError(data->line, "bad value data");
    }
    // A given len replaces the stored length but does not cut or pad the data, apart from types 1
    // and 10 below.
    const uint32_t length = n->hasLength ? n->b : static_cast<uint32_t>(payload.size());
    put8(b, type);
    put16(b, length);
    // With a stored length of 0 no data follows, even if the description gave some.
    if (length == 0)
        return;
    // A flag is one byte and a 32-bit value four, whatever the stored length says.
    if (type == 1)
        payload.resize(1);
    else if (type == 10)
        payload.resize(4);
    b.insert(b.end(), payload.begin(), payload.end());
}

// A list: 32-bit length of the rest, 16-bit count, the elements.
template <typename F>
void putList(Bytes& b, const Node* n, F element)
{
    // Remembers where the length goes, as it is known only once the elements are written. The ids
    // [5 6] give 06 00 00 00 02 00 05 00 06 00; an absent list gives length 2 and count 0.
    const size_t at = b.size();
    put32(b, 0);
    const size_t count = n != nullptr ? n->items.size() : 0;
    if (n != nullptr && n->kind != Node::List)
        throw CompileError(n->line, "expected a list");
    put16(b, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
        element(b, n->items[i].get());
    // The length does not count its own four bytes.
    set32(b, at, static_cast<uint32_t>(b.size() - at - 4));
}

const Node* tupleItem(const Node* n, size_t i)
{
    // Also refuses a node that is no tuple, so callers can pass on whatever the description holds.
    if (n == nullptr || n->kind != Node::Tuple || i >= n->items.size())
        throw CompileError(n != nullptr ? n->line : 0, "tuple too short");
    return n->items[i].get();
}

void putCondition(Bytes& b, const Node* n)
{
    // An absent condition is eight zero bytes: 2 + 1 + 2 for the numbers and 3 for an empty value.
    if (n == nullptr) {
        put16(b, 0);
        put8(b, 0);
        put16(b, 0);
        putValue(b, nullptr);
        return;
    }
    // The tuple (1 2 3 value 4 9) gives 01 00, 02, 03 00 and then the value 04 04 00 09 00 00 00.
    put16(b, number(tupleItem(n, 0)));
    put8(b, number(tupleItem(n, 1)));
    put16(b, number(tupleItem(n, 2)));
    putValue(b, tupleItem(n, 3));
}

Bytes bitmapFile(const std::string& path, int line);

// A bitmap file as an option's icon is stored: its packed DIB (the file header left off) whose
// height counts the colour rows and, after them, the rows of a mask that hides nothing (one
// 32-bit word a row, as the driver reads icons of up to 32 pixels).
Bytes iconDib(const std::string& path, int line)
{
    Bytes data = bitmapFile(path, line);
    // bitmapFile has made sure of at least 18 bytes, so there are 14 to take off.
    data.erase(data.begin(), data.begin() + 14);
    const auto at32 = [&data](size_t i) {
        return static_cast<int32_t>(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                                    uint32_t(data[i + 3]) << 24);
    };
    // The size is tested first, because at32 reads without a bound; past this point offsets up to
    // 39 exist.
    if (data.size() < 40 || at32(0) < 40)
        throw CompileError(line, "an icon needs a bitmap information header: " + path);
    const int32_t width = at32(4), height = at32(8);
    // A negative height means rows stored top-down, which is refused along with zero.
    if (width <= 0 || width > 32 || height <= 0 || height > 32)
        throw CompileError(line, "an icon is 1 to 32 pixels wide and high, its rows bottom-up: " + path);
    // An icon 16 rows high is stored with height 32 and gets 16 * 4 = 64 mask bytes of zero behind
    // its colour rows.
    const uint32_t doubled = static_cast<uint32_t>(height) * 2;
    for (int i = 0; i < 4; ++i)
        data[8 + i] = static_cast<uint8_t>(doubled >> (8 * i));
    data.insert(data.end(), size_t(height) * 4, 0);
    return data;
}

void putBytes(Bytes& b, const Node* n, bool wide)
{
    Bytes data;
    // A quoted text is taken as the name of an icon's bitmap file; hex gives the bytes themselves.
    if (n != nullptr && n->kind == Node::Text) {
        data = iconDib(n->text, n->line);
    } else if (n != nullptr) {
        if (n->kind != Node::Hex)
            throw CompileError(n->line, "expected hex bytes or a bitmap file's name");
        data = hexBytes(n->text, n->line);
    }
    // Checked for the 16-bit count only; without this the count would be cut and the reader would
    // lose its place in the record.
    if (!wide && data.size() > 0xFFFF)
        throw CompileError(n->line, "more bytes than a 16-bit count holds");
    if (wide)
        put32(b, static_cast<uint32_t>(data.size()));
    else
        put16(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

// A bitmap file taken whole (pictures drawn by the art tool at build time).
Bytes bitmapFile(const std::string& path, int line)
{
    // The path is used as written, so a relative one starts from the working directory of the
    // process. Binary mode keeps the bytes from being translated.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(line, "cannot read bitmap file " + path);
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file header and at least the size of an information header.
    if (data.size() < 14 + 4 || data[0] != 'B' || data[1] != 'M')
        throw CompileError(line, "not a bitmap file: " + path);
    return data;
}

using RecordKeys = std::map<std::string, NodePtr>;

const Node* key(const RecordKeys& keys, const char* name)
{
    // Null means that the description leaves the key out. The put functions take null and write
    // the field's empty form, so that the fields behind it keep their places.
    auto it = keys.find(name);
    return it == keys.end() ? nullptr : it->second.get();
}

void putField(Bytes& b, const FieldSpec& spec, const RecordKeys& keys)
{
    const Node* n = key(keys, spec.key);
    switch (spec.form) {
    case Form::U8: put8(b, n != nullptr ? number(n) : 0); break;
    case Form::U16: put16(b, n != nullptr ? number(n) : 0); break;
    case Form::U32: put32(b, n != nullptr ? number(n) : 0); break;
    case Form::Text: putText(b, n); break;
    case Form::Ids: putList(b, n, [](Bytes& o, const Node* e) { put16(o, idNumber(e)); }); break;
    case Form::Cond: putCondition(b, n); break;
    case Form::CondList: putList(b, n, putCondition); break;
    case Form::JoinedList:
        putList(b, n, [](Bytes& o, const Node* e) {
            putCondition(o, e);
            // The join is the fifth item of the tuple and is written behind the condition's value;
            // putCondition has read the first four.
            put8(o, number(tupleItem(e, 4)));
        });
        break;
    case Form::Placement:
        for (size_t i = 0; i < 3; ++i)
            put16(b, n != nullptr ? number(tupleItem(n, i)) : 0);
        break;
    case Form::Pair:
        for (size_t i = 0; i < 2; ++i)
            put16(b, n != nullptr ? number(tupleItem(n, i)) : 0);
        break;
    case Form::TextList: putList(b, n, putText); break;
    case Form::ValueList: putList(b, n, putValue); break;
    case Form::TableList:
        putList(b, n, [](Bytes& o, const Node* e) {
            for (size_t i = 0; i < 3; ++i)
                put16(o, number(tupleItem(e, i)));
        });
        break;
    case Form::Value: putValue(b, n); break;
    case Form::Bytes16: putBytes(b, n, false); break;
    case Form::Bytes32: putBytes(b, n, true); break;
    case Form::Dib: {
        // The bitmap's bytes follow a 14-byte file header; "payload" gives the bytes as they are.
        Bytes data;
        // A payload wins over the dib key and is stored untouched, without a test that it is a
        // bitmap.
        if (const Node* payload = key(keys, "payload")) {
            data = hexBytes(payload->text, payload->line);
        } else if (n != nullptr && n->kind == Node::Text) {
            data = bitmapFile(n->text, n->line);
        } else {
            const Bytes dib = n != nullptr ? hexBytes(n->text, n->line) : Bytes();
            // Puts a file header in front of a bare DIB: one of 104 bytes gets the file size 118,
            // a zero word and the offset 54.
            data = {'B', 'M'};
            put32(data, static_cast<uint32_t>(14 + dib.size()));
            put32(data, 0);
            put32(data, 14 + 40);
            data.insert(data.end(), dib.begin(), dib.end());
        }
        put32(b, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
        break;
    }
    case Form::TextArray: {
        const size_t count = n != nullptr ? n->items.size() : 0;
        // Unlike TextList there is no 32-bit length, and the lengths stand together ahead of the
        // texts: ["A" "B"] gives 02 00, 02 00 02 00, BE FF BD FF. The texts are therefore built
        // first and written in two passes.
        put16(b, static_cast<uint32_t>(count));
        std::vector<Bytes> texts;
        for (size_t i = 0; i < count; ++i)
            texts.push_back(textBytes(n->items[i].get()));
        for (const Bytes& t : texts)
            put16(b, static_cast<uint32_t>(t.size()));
        for (const Bytes& t : texts)
            b.insert(b.end(), t.begin(), t.end());
        break;
    }
    case Form::Values16: {
        const size_t count = n != nullptr ? n->items.size() : 0;
        // Differs from ValueList in having a 16-bit count alone, without the 32-bit length in
        // front.
        put16(b, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            putValue(b, n->items[i].get());
        break;
    }
    case Form::Presets: {
        const size_t count = n != nullptr ? n->items.size() : 0;
        put16(b, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            put16(b, number(tupleItem(n->items[i].get(), 0)));
            putValue(b, tupleItem(n->items[i].get(), 1));
        }
        break;
    }
    case Form::ArrayElements: {
        // The width comes from the size key of the same record: with size 2 the number 300 is
        // written as 2C 01. Without that key the count is written but no element bytes.
        const uint32_t size = key(keys, "size") != nullptr ? number(key(keys, "size")) : 0;
        const size_t count = n != nullptr ? n->items.size() : 0;
        put16(b, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = number(n->items[i].get());
            for (uint32_t byte = 0; byte < size; ++byte)
                put8(b, byte < 4 ? v >> (8 * byte) : 0);
        }
        break;
    }
    }
}

// ---- Files -------------------------------------------------------------------------------------

struct Record {
    int kind;
    uint32_t id;
    Bytes bytes;
    // Position in the file, counted from its start. layOut sets it, and the primary's links read
    // it from the chained file's records.
    uint32_t offset = 0;
};

struct IndexEntry {
    int kind;
    uint32_t id;
    // Tells which file holds the record: 2 for the primary, 1 for the chained file. writeFile sets
    // it for own records and an entry statement gives it freely.
    uint8_t fileByte;
    uint32_t offset;      // as given, or
    // Holds three cases: 0 and up is a record of the chained file, -1 leaves the offset as given,
    // and -2 and down is an own record, numbered -2 minus this value. So -2 is record 0 and -5 is
    // record 3.
    int linkRecord = -1;  // a record of the chained file
    int line = 0;         // where the description names it
};

// One file statement as parsed, complete enough for layOut to write it. The header texts, fields
// and index can come in any order, but format has to stand before the records, as compileRecord
// reads it while parsing.
struct ModelFile {
    std::string name;
    std::string identifier, version = "V:1.0.0", model, chain;
    uint32_t reserved = 0, format = 0;
    std::map<int, NodePtr> fields;
    std::vector<Record> records;
    std::vector<IndexEntry> index; // entries in order; own records are added as they come
    // The position of each link in index, with its source line. Positions are kept because
    // references would not survive the growth of the vector.
    std::vector<std::pair<int, uint32_t>> links;
    int line = 0;
    int chainLine = 0;
};

struct Library {
    std::string name;
    std::vector<ZrsItem> strings;
    // Runs parallel to strings, so both must be added to together.
    std::vector<int> lines; // where each string is given
};

void refuseDuplicateString(const Library& lib, uint16_t id, int line)
{
    // Called before the new string is added, so a match is an earlier one.
    for (size_t i = 0; i < lib.strings.size(); ++i)
        if (lib.strings[i].id == id)
            throw CompileError(line, "string " + std::to_string(id) + " of \"" + lib.name +
                                         "\" a second time (first on line " + std::to_string(lib.lines[i]) + ")");
}

void putHeaderText(Bytes& b, size_t at, const std::string& text, size_t width, int line)
{
    const Bytes t = latin1(text, line);
    // A text may fill its place to the last byte, in which case no zero follows it. A shorter one
    // is followed by the zeros layOut put there.
    if (t.size() > width)
        throw CompileError(line, "header text longer than " + std::to_string(width));
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!t.empty())
        std::memcpy(b.data() + at, t.data(), t.size());
}

void putFieldValue(Bytes& b, int k, const Node* n)
{
    const FieldShape shape = kFields[k];
    // Writes one element in the field's width. An absent number becomes zeros and an absent text
    // the empty text 01 00 FF. The widths in kFields go up to 4, so the shift stays within 32
    // bits.
    auto element = [&](const Node* e) {
        if (shape.size == 0)
            putText(b, e);
        else
            for (int i = 0; i < shape.size; ++i)
                put8(b, e != nullptr ? number(e) >> (8 * i) : 0);
    };
    if (shape.count == 0) {
        if (n != nullptr && n->kind != Node::List)
            throw CompileError(n->line, "field " + std::to_string(k) + " takes a list");
        const size_t count = n != nullptr ? n->items.size() : 0;
        // An absent list still writes its count of 0, because the reader meets the fields by order
        // alone.
        put16(b, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            element(n->items[i].get());
    } else {
        element(n);
    }
}

// Builds the whole file and, on the way, sets the offset of each record in f. No size in it
// depends on an offset's value, so calling it again with the offsets filled in gives the same
// layout. For links the chained file must have been laid out before.
Bytes layOut(ModelFile& f, const ModelFile* chained)
{
    Bytes b(kHeaderSize, 0);
    putHeaderText(b, 0, f.identifier, 64, f.line);
    putHeaderText(b, 64, f.version, 24, f.line);
    set32(b, 88, f.reserved);
    // Stored high byte first, unlike the other numbers: format 1280 gives 00 00 05 00.
    for (int i = 0; i < 4; ++i)
        b[92 + i] = static_cast<uint8_t>(f.format >> (8 * (3 - i)));
    putHeaderText(b, 96, f.model, 64, f.line);
    putHeaderText(b, 160, f.chain, 64, f.line);

    // Holds the place of field 0, the length of the field section without these four bytes.
    put32(b, 0);
    // Fields carry no number in the file, so all 41 are written in order, whether the description
    // gives them or not.
    for (int k = 1; k < 42; ++k) {
        auto it = f.fields.find(k);
        putFieldValue(b, k, it != f.fields.end() ? it->second.get() : nullptr);
    }
    set32(b, kHeaderSize, static_cast<uint32_t>(b.size() - kHeaderSize - 4));

    // The directory is written as zeros first: a 6-byte head and 21 places of 7 bytes, 153 in all.
    // The list offsets are patched in below.
    const size_t directory = b.size();
    put32(b, 0);
    put16(b, 0);
    for (int i = 0; i < 21; ++i) {
        put8(b, 0);
        put16(b, 0);
        put32(b, 0);
    }
    // Index lists in directory order, then the records.
    size_t indexBytes = 0;
    for (int kind : kKindOrder) {
        size_t count = 0;
        for (const IndexEntry& e : f.index)
            count += e.kind == kind;
        // A list takes 4 bytes of length, 2 of count and 7 for each entry (file byte, id, offset),
        // so 3 entries take 27.
        indexBytes += 6 + 7 * count;
    }
    // The records start behind the last index list. Their offsets have to be fixed now, before the
    // lists that quote them are written.
    uint32_t at = static_cast<uint32_t>(b.size() + indexBytes);
    for (Record& r : f.records) {
        r.offset = at;
        at += static_cast<uint32_t>(r.bytes.size());
    }
    for (int place = 0; place < 21; ++place) {
        const int kind = kKindOrder[place];
        // The 3 skips the byte and the 16-bit number in front of the place's offset.
        set32(b, directory + 6 + 7 * place + 3, static_cast<uint32_t>(b.size()));
        size_t count = 0;
        for (const IndexEntry& e : f.index)
            count += e.kind == kind;
        // Counts the 16-bit count and the entries, but not itself. A kind without entries still
        // gets a list, of length 2.
        put32(b, static_cast<uint32_t>(2 + 7 * count));
        put16(b, static_cast<uint32_t>(count));
        for (const IndexEntry& e : f.index) {
            if (e.kind != kind)
                continue;
            uint32_t offset = e.offset;
            // A link takes its offset from the chained record; other entries use the offset they
            // carry.
            if (e.linkRecord >= 0 && chained != nullptr)
                offset = chained->records[e.linkRecord].offset;
            put8(b, e.fileByte);
            put16(b, e.id);
            put32(b, offset);
        }
    }
    // Must keep the order in which the offsets were handed out above.
    for (const Record& r : f.records)
        b.insert(b.end(), r.bytes.begin(), r.bytes.end());
    return b;
}

// The reader finds a record by its kind and id: a second entry of the same pair would never be read.
void refuseDuplicates(const ModelFile& f)
{
    // Compares each entry with those before it. Records, links and entry statements share the
    // index, so a link also clashes with an own record of the same kind and id.
    for (size_t i = 0; i < f.index.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (f.index[i].kind == f.index[j].kind && f.index[i].id == f.index[j].id)
                throw CompileError(f.index[i].line, "kind " + std::to_string(f.index[i].kind) + " id " +
                                                        std::to_string(f.index[i].id) + " a second time (first on line " +
                                                        std::to_string(f.index[j].line) + ")");
}

Record compileRecord(Parser& p, const ModelFile& f)
{
    Record r;
    // Taken before the numbers are read, so that errors point to the line where the record begins.
    const int line = p.peek().line;
    r.kind = static_cast<int>(p.integer());
    r.id = static_cast<uint32_t>(checkedId(p.integer(), line));
    const KindSpec* spec = nullptr;
    for (const KindSpec& s : kindSpecs())
        for (int k : s.kinds)
            if (k == r.kind)
                spec = &s;
    if (spec == nullptr)
        throw CompileError(line, "no record kind " + std::to_string(r.kind));
    RecordKeys keys;
    p.expect("{");
    while (!p.at("}")) {
        const int keyLine = p.peek().line;
        const std::string name = p.word();
        // payload is no field of its own: it replaces the bytes of dib, so it is missing from the
        // table and allowed by hand for kind 12.
        bool known = name == "payload" && r.kind == 12;
        for (const FieldSpec& field : spec->fields)
            known = known || name == field.key;
        if (!known)
            throw CompileError(keyLine, "kind " + std::to_string(r.kind) + " has no " + name);
        // A key given twice keeps its last value.
        keys[name] = p.node();
    }
    p.expect("}");
    // A record starts with four zero bytes and its 16-bit id; the fields follow.
    put32(r.bytes, 0);
    put16(r.bytes, r.id);
    // Goes by the table, so the order of keys in the description does not matter. A key that the
    // file's format is too old for is accepted but not written.
    for (const FieldSpec& field : spec->fields)
        if (f.format >= field.since)
            putField(r.bytes, field, keys);
    return r;
}

ModelFile compileFile(Parser& p)
{
    ModelFile f;
    f.line = p.peek().line;
    f.name = p.string();
    checkOutputName(f.name, f.line);
    p.expect("{");
    while (!p.at("}")) {
        const int line = p.peek().line;
        const std::string what = p.word();
        if (what == "identifier") {
            f.identifier = p.string();
        } else if (what == "version") {
            f.version = p.string();
        } else if (what == "model") {
            f.model = p.string();
        } else if (what == "chain") {
            f.chain = p.string();
            f.chainLine = line;
        } else if (what == "reserved") {
            f.reserved = static_cast<uint32_t>(p.integer());
        } else if (what == "format") {
            f.format = static_cast<uint32_t>(p.integer());
        } else if (what == "field") {
            const int64_t k = p.integer();
            // Field 0 is left out because layOut computes it.
            if (k < 1 || k > 41)
                throw CompileError(line, "field numbers run from 1 to 41");
            f.fields[static_cast<int>(k)] = p.node();
        } else if (what == "record") {
            f.records.push_back(compileRecord(p, f));
            const Record& r = f.records.back();
            // The file byte 2 is provisional; writeFile sets the one that fits the file.
            f.index.push_back({r.kind, r.id, 2, 0, -1, line});
            // Stores the record's number as -2 minus the number, which keeps it clear of -1 and of
            // chained records: the first record gets -2, the second -3.
            f.index.back().linkRecord = -2 - static_cast<int>(f.records.size() - 1); // own record
        } else if (what == "link") {
            const int kind = static_cast<int>(p.integer());
            const uint32_t id = static_cast<uint32_t>(checkedId(p.integer(), line));
            // Its linkRecord stays -1 until DDC_Compile has the chained file and can look the
            // record up.
            f.index.push_back({kind, id, 1, 0, -1, line});
            f.links.emplace_back(static_cast<int>(f.index.size() - 1), static_cast<uint32_t>(line));
        } else if (what == "entry") {
            const int kind = static_cast<int>(p.integer());
            const uint32_t id = static_cast<uint32_t>(checkedId(p.integer(), line));
            const uint8_t fileByte = static_cast<uint8_t>(p.integer());
            const uint32_t offset = static_cast<uint32_t>(p.integer());
            // File byte and offset go into the index as given, with no record behind them;
            // linkRecord -1 keeps writeFile from changing them.
            f.index.push_back({kind, id, fileByte, offset, -1, line});
        } else {
            throw CompileError(line, "unknown statement " + what);
        }
    }
    p.expect("}");
    refuseDuplicates(f);
    return f;
}

// The reader looks for the chained file by the name its model gives, in the model's folder: the
// name must be a plain file name, and the description's second file, which is written beside it.
void checkChain(const ModelFile& primary, const ModelFile* chained)
{
    // A model without a chain name has nothing to look for, so nothing is checked.
    if (primary.chain.empty())
        return;
    const std::string& name = primary.chain;
    if (!plainFileName(name))
        throw CompileError(primary.chainLine, "chain \"" + name +
                                                  "\" is no plain file name (the reader looks for the chained file "
                                                  "beside the model)");
    if (chained == nullptr || chained->name != name)
        throw CompileError(primary.chainLine, "chain \"" + name +
                                                  "\" names no file of the description (the chained file is its "
                                                  "second file, written beside the model)");
}

// Own records get their offsets once laid out: a first layout fixes them, a second writes them.
Bytes writeFile(ModelFile& f, const ModelFile* chained, uint8_t ownByte)
{
    // ownByte is 2 for the primary and 1 for the chained file. Links and entry statements have a
    // linkRecord above -2 and keep their byte.
    for (IndexEntry& e : f.index)
        if (e.linkRecord <= -2)
            e.fileByte = ownByte;
    // Run for the offsets it leaves in f.records; the bytes of this first pass are thrown away.
    layOut(f, chained);
    for (IndexEntry& e : f.index)
        if (e.linkRecord <= -2)
            e.offset = f.records[static_cast<size_t>(-2 - e.linkRecord)].offset;
    return layOut(f, chained);
}

} // namespace

bool DDC_Compile(const std::string& source, std::vector<DdcOutput>& outputs, std::string& error)
{
    try {
        Parser p(tokenize(source));
        std::vector<ModelFile> files;
        std::vector<Library> libraries;
        // The position among the file statements decides the role: the first is the primary, the
        // second the chained file. Libraries may stand anywhere between them.
        while (p.peek().kind != Token::End) {
            const int line = p.peek().line;
            const std::string what = p.word();
            if (what == "file") {
                files.push_back(compileFile(p));
            } else if (what == "library") {
                Library lib;
                lib.name = p.string();
                checkOutputName(lib.name, line);
                p.expect("{");
                while (!p.at("}")) {
                    const int idLine = p.peek().line;
                    // The check comes before the cast to 16 bits, which would hide an id that is
                    // too large.
                    const auto id = static_cast<uint16_t>(checkedId(p.integer(), idLine));
                    refuseDuplicateString(lib, id, idLine);
                    std::u16string wide;
                    for (uint8_t c : latin1(p.string(), line))
                        wide += static_cast<char16_t>(c);
                    ZrsItem item{6, id, {}};
                    for (char16_t c : wide) {
                        // Strings are stored as UTF-16, low byte first and with no closing zero
                        // from here: é becomes E9 00.
                        item.data.push_back(static_cast<uint8_t>(c));
                        item.data.push_back(static_cast<uint8_t>(c >> 8));
                    }
                    lib.strings.push_back(std::move(item));
                    lib.lines.push_back(idLine);
                }
                p.expect("}");
                libraries.push_back(std::move(lib));
            } else {
                throw CompileError(line, "expected file or library, not " + what);
            }
        }
        if (files.empty() && libraries.empty())
            throw CompileError(1, "the description holds no file and no library: nothing to write");
        if (files.size() > 2)
            throw CompileError(0, "a description holds a model file and at most one chained file");
        // The chained file is written first: the primary's links need its record offsets.
        ModelFile* chained = files.size() == 2 ? &files[1] : nullptr;
        if (!files.empty())
            checkChain(files[0], chained);
        // Earlier contents stay if parsing fails. A failure after this point can leave part of the
        // outputs, so they count only when true is returned.
        outputs.clear();
        Bytes chainedBytes;
        if (chained != nullptr)
            chainedBytes = writeFile(*chained, nullptr, 1);
        if (!files.empty()) {
            ModelFile& primary = files[0];
            for (const auto& [entry, line] : primary.links) {
                IndexEntry& e = primary.index[static_cast<size_t>(entry)];
                if (chained == nullptr)
                    throw CompileError(static_cast<int>(line), "link without a chained file");
                // refuseDuplicates has left at most one record of a kind and id in the chained
                // file, so a match is the right one.
                for (size_t i = 0; i < chained->records.size(); ++i)
                    if (chained->records[i].kind == e.kind && chained->records[i].id == e.id)
                        e.linkRecord = static_cast<int>(i);
                if (e.linkRecord < 0)
                    throw CompileError(static_cast<int>(line), "the chained file has no such record");
            }
            // The primary comes first in the outputs although the chained file was built before
            // it; the libraries follow in the order of the description.
            outputs.push_back({primary.name, writeFile(primary, chained, 2)});
        }
        if (chained != nullptr)
            outputs.push_back({chained->name, chainedBytes});
        for (Library& lib : libraries) {
            DdcOutput out{lib.name, {}};
            if (!ZRS_Build(lib.strings, out.bytes, error))
                return false;
            outputs.push_back(std::move(out));
        }
        return true;
    } catch (const std::exception& e) {
        // Also catches what the standard library throws, so no std::exception leaves the function.
        error = e.what();
        return false;
    }
}

std::string DDC_RecordKeys()
{
    // Reads the same table as the compiler, so the help text follows any change to it. A line for
    // format 1280 reads: last number (2 bytes), written from format 1280.
    std::string out;
    for (const KindSpec& spec : kindSpecs()) {
        out += "record";
        for (size_t i = 0; i < spec.kinds.size(); ++i)
            out += (i == 0 ? " " : ", ") + std::to_string(spec.kinds[i]);
        out += ":\n";
        for (const FieldSpec& field : spec.fields) {
            out += "  " + std::string(field.key) + " " + formText(field.form);
            if (field.since != 0)
                out += ", written from format " + std::to_string(field.since);
            out += "\n";
        }
    }
    return out;
}

// ---- The description as written, for the maker's check --------------------------------------

namespace {

// A number gives itself and a tuple its direct numbers; texts, lists and nested values give
// nothing. For (7 1 40 value 2 5) the result is 7, 1, 40, without the 5 inside the value.
std::vector<int64_t> numbersOf(const Node& n)
{
    std::vector<int64_t> out;
    if (n.kind == Node::Number)
        out.push_back(static_cast<int64_t>(n.number));
    for (const NodePtr& item : n.items)
        if (n.kind == Node::Tuple && item->kind == Node::Number)
            out.push_back(static_cast<int64_t>(item->number));
    return out;
}

// The type of a written value that holds one, else 0.
int valueTypeOf(const Node& n)
{
    // A value written with none counts as holding nothing and gives 0, whatever type it names.
    return n.kind == Node::Value && !n.items.empty() && n.items[0]->kind != Node::None ? static_cast<int>(n.a) : 0;
}

int tupleValueType(const Node& n)
{
    // The first value in the tuple decides; further ones are not looked at.
    for (const NodePtr& item : n.items)
        if (n.kind == Node::Tuple && item->kind == Node::Value)
            return valueTypeOf(*item);
    return 0;
}

DdcWrittenKey writtenKey(const std::string& name, int line, const Node& n)
{
    DdcWrittenKey key{name, line, {}, {}, valueTypeOf(n)};
    // tuples and types grow together, so the same position in both belongs to one item. The list
    // [3 4] gives the tuples {3} and {4} with types 0 and 0; an item without numbers leaves no
    // trace in either.
    if (n.kind == Node::List) {
        for (const NodePtr& item : n.items)
            if (!numbersOf(*item).empty()) {
                key.tuples.push_back(numbersOf(*item));
                key.types.push_back(tupleValueType(*item));
            }
    } else if (!numbersOf(n).empty()) {
        key.tuples.push_back(numbersOf(n));
        key.types.push_back(tupleValueType(n));
    }
    return key;
}

void readWrittenFile(Parser& p, std::vector<DdcWrittenRecord>& records)
{
    // Checks neither ids nor keys, because DDC_ReadWritten has compiled the same source first.
    p.string();
    p.expect("{");
    while (!p.at("}")) {
        const std::string what = p.word();
        if (what == "record") {
            DdcWrittenRecord r;
            r.line = p.peek().line;
            r.kind = static_cast<int>(p.integer());
            r.id = static_cast<uint32_t>(p.integer());
            p.expect("{");
            while (!p.at("}")) {
                const int line = p.peek().line;
                const std::string name = p.word();
                const NodePtr n = p.node();
                // A name given as a reference or raw bytes leaves the record's name empty.
                if (name == "name" && n->kind == Node::Text)
                    r.name = n->text;
                r.keys.push_back(writtenKey(name, line, *n));
            }
            p.expect("}");
            records.push_back(std::move(r));
        } else if (what == "field") {
            // A field statement has a number ahead of its value, so two reads are needed to stay
            // in step.
            p.integer();
            p.node();
        } else if (what == "link" || what == "entry") {
            // A link has two numbers behind it, kind and id; an entry has four.
            for (int i = what == "link" ? 2 : 4; i > 0; --i)
                p.integer();
        } else {
            // The remaining statements, such as version or format, carry one text or number, which
            // node reads either way.
            p.node();
        }
    }
    p.expect("}");
}

} // namespace

bool DDC_ReadWritten(const std::string& source, std::vector<DdcWrittenRecord>& records, std::string& error)
{
    std::vector<DdcOutput> outputs;
    // Compiles the source for its checks and drops the result, so the walk below can rely on a
    // well-formed description and gives up here with the compiler's own message.
    if (!DDC_Compile(source, outputs, error))
        return false;
    Parser p(tokenize(source));
    while (p.peek().kind != Token::End) {
        // Whatever is no file must be a library, since the compiler refuses other words.
        const bool file = p.word() == "file";
        if (file) {
            readWrittenFile(p, records);
            continue;
        }
        p.string();
        p.expect("{");
        // Ids and strings are read one after the other as plain values and dropped; a library adds
        // nothing to the records.
        while (!p.at("}"))
            p.node();
        p.expect("}");
    }
    return true;
}
