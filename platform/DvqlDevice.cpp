/*
 * Answers printer-configuration calls from scripts held in memory and logs the calls it receives.
 * One static State, guarded by stateMutex, holds the scripts, the forced failures, the open
 * devices and the log; public functions that touch it take the lock once and pass the State to
 * helpers that do not lock. A device is first opened, then selected, which ties it to a port name;
 * a read then goes from handle to port to script to typed value. The script parser and writer work
 * only on their arguments and need no lock.
 */
#include "DvqlDevice.h"

#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

namespace {

// What is known of an open handle. It starts with an empty port and selected false, and
// PLT_DvqlSelectDevice replaces both together.
struct Device {
    std::string port;
    bool selected;
};

struct State {
    std::map<std::string, PltDvqlScript> scripts;
    // Pairs of (entry, attribute); an empty attribute stands for every call of that entry.
    std::set<std::pair<std::string, std::string>> failures;
    std::map<uintptr_t, Device> devices;
    std::vector<PltDvqlCall> calls;
    // Handles are numbers made up here and never dereferenced: 0x1000, then 0x1010 and so on.
    // Starting above zero keeps a good handle distinct from the null that a failed open returns.
    uintptr_t next = 0x1000;
};

std::mutex stateMutex;

// The reference is handed out unguarded, so a caller must hold stateMutex for as long as it uses
// it.
State& state()
{
    static State s;
    return s;
}

// Null text from a caller becomes an empty string, because building a std::string from a null
// pointer is undefined.
std::string textOf(const char* text)
{
    return text != nullptr ? text : "";
}

bool fails(const State& s, const std::string& entry, const std::string& attribute)
{
    return s.failures.count({entry, std::string()}) != 0 || s.failures.count({entry, attribute}) != 0;
}

// Called with stateMutex held. The handle is kept as a plain number, so a record still names its
// device after that device is closed.
void log(State& s, const char* entry, void* device, const std::string& attribute, int index, const std::string& value,
         std::vector<std::string> arguments = {})
{
    s.calls.push_back({entry, reinterpret_cast<uintptr_t>(device), attribute, index, value, std::move(arguments)});
}

// The value of (attribute, index) in the script of the device's port; null for a device not
// selected, an attribute not scripted or scripted as another type.
const PltDvqlValue* scripted(const State& s, void* device, const std::string& attribute, WORD index,
                             PltDvqlType type)
{
    const auto found = s.devices.find(reinterpret_cast<uintptr_t>(device));
    if (found == s.devices.end() || !found->second.selected)
        return nullptr;
    // The device holds only the port's name, so a script set or replaced after the selection is
    // the one the next read sees.
    const auto script = s.scripts.find(found->second.port);
    if (script == s.scripts.end())
        return nullptr;
    const auto value = script->second.find({attribute, index});
    return value != script->second.end() && value->second.type == type ? &value->second : nullptr;
}

// Used in both directions, by the parser from name to type and by the writer from type to name, so
// a new type needs one row here.
constexpr struct {
    PltDvqlType type;
    const char* name;
} kTypeNames[] = {{PltDvqlType::Boolean, "boolean"},
                  {PltDvqlType::Integer, "integer"},
                  {PltDvqlType::UInteger, "uinteger"},
                  {PltDvqlType::String, "string"}};

}  // namespace

void PLT_ResetDvql()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // This also puts next back to 0x1000, so a handle kept from before the reset can equal one
    // handed out after it.
    state() = State{};
}

void PLT_SetDvqlScript(const std::string& port, const PltDvqlScript& script)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    state().scripts[port] = script;
}

std::map<std::string, PltDvqlScript> PLT_DvqlScripts()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return state().scripts;
}

void PLT_FailDvqlEntry(const std::string& entry, const std::string& attribute, bool fail)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Only the exact pair is taken back: erasing a failure for one attribute leaves a failure set
    // for the whole entry in force.
    if (fail)
        state().failures.insert({entry, attribute});
    else
        state().failures.erase({entry, attribute});
}

std::vector<PltDvqlCall> PLT_DvqlCalls()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return state().calls;
}

long PLT_OpenDvqlDevices()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return static_cast<long>(state().devices.size());
}

// Lines are gathered in a local script that is moved to *script after the last one, so a bad line
// leaves the caller's script as it was. error may be null, script may not.
bool PLT_ParseDvqlScript(const std::string& text, PltDvqlScript* script, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    PltDvqlScript parsed;
    while (std::getline(lines, line)) {
        // getline cuts at the line feed only, so text with CRLF line ends still carries the
        // carriage return here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        std::istringstream fields(line);
        std::string attribute;
        std::string typeName;
        long long index = -1;
        fields >> attribute >> index >> typeName;
        const PltDvqlType* type = nullptr;
        for (const auto& row : kTypeNames)
            if (typeName == row.name)
                type = &row.type;
        // The index must fit the 16-bit WORD the readers pass: 65535 is taken, 65536 is refused.
        if (!fields || attribute.empty() || index < 0 || index > 0xFFFF || type == nullptr) {
            if (error != nullptr)
                *error = line;
            return false;
        }
        PltDvqlValue value{*type, 0, std::string()};
        if (*type == PltDvqlType::String) {
            // rest still begins with the blank after the type name, and exactly one character is
            // dropped. Two blanks before "ab" therefore give " ab", and a line that ends at the
            // type gives an empty string.
            std::string rest;
            std::getline(fields, rest);
            value.text = rest.empty() ? rest : rest.substr(1);
        } else if (!(fields >> value.number)) {
            if (error != nullptr)
                *error = line;
            return false;
        }
        // A later line for the same attribute and index replaces the earlier one.
        parsed[{attribute, static_cast<int>(index)}] = value;
    }
    *script = std::move(parsed);
    return true;
}

std::string PLT_DvqlScriptText(const PltDvqlScript& script)
{
    std::string text;
    // The map yields its keys in order, so lines come out sorted by attribute and then index,
    // whatever order they were parsed in.
    for (const auto& [key, value] : script) {
        const char* name = "";
        for (const auto& row : kTypeNames)
            if (row.type == value.type)
                name = row.name;
        text += key.first + " " + std::to_string(key.second) + " " + name + " " +
                (value.type == PltDvqlType::String ? value.text : std::to_string(value.number)) + "\n";
    }
    return text;
}

void* PLT_DvqlOpenDevice(const char* first, const char* second, int reserved)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    State& s = state();
    void* device = nullptr;
    if (!fails(s, "DVQL_OpenDevice", std::string())) {
        device = reinterpret_cast<void*>(s.next);
        s.devices[s.next] = Device{std::string(), false};
        s.next += 0x10;
    }
    // A refused open is logged too, with device 0; reserved goes into the record's index field.
    log(s, "DVQL_OpenDevice", device, std::string(), reserved, std::string(), {textOf(first), textOf(second)});
    return device;
}

int PLT_DvqlCloseDevice(void* device)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    State& s = state();
    // Logged before the lookup, so closing an unknown handle leaves a record as well.
    log(s, "DVQL_CloseDevice", device, std::string(), 0, std::string());
    return s.devices.erase(reinterpret_cast<uintptr_t>(device)) != 0 ? 0 : 1;
}

int PLT_DvqlSelectDevice(void* device, HWND, const char* port, const char* model, const char* element)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    State& s = state();
    log(s, "DVQL_SelectDevice", device, std::string(), 0, std::string(),
        {textOf(port), textOf(model), textOf(element)});
    const auto found = s.devices.find(reinterpret_cast<uintptr_t>(device));
    // A refused selection returns before the assignment, so a device selected earlier keeps its
    // port.
    if (found == s.devices.end() || fails(s, "DVQL_SelectDevice", std::string()))
        return 1;
    found->second = Device{textOf(port), true};
    return 0;
}

int PLT_DvqlSetAttribute(void* device, const char* name, const void* value)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    State& s = state();
    const std::string attribute = textOf(name);
    std::string shown;
    if (value != nullptr) {
        // The attribute's name decides how many bytes are read behind value: two, four, or text up
        // to its terminator. memcpy is used because an untyped pointer need not be aligned for the
        // number.
        if (attribute == "_DVQL_LangId" || attribute == "_DVQL_Mode") {
            uint16_t number = 0;
            std::memcpy(&number, value, sizeof number);
            shown = std::to_string(number);
        } else if (attribute == "_DVQL_SNMPVersion") {
            uint32_t number = 0;
            std::memcpy(&number, value, sizeof number);
            shown = std::to_string(number);
        } else {
            shown = static_cast<const char*>(value);
        }
    }
    log(s, "DVQL_SetAttribute", device, attribute, 0, shown);
    // Setting needs only an open handle, while a read also needs a selected one.
    return s.devices.count(reinterpret_cast<uintptr_t>(device)) == 0 || value == nullptr ||
                   fails(s, "DVQL_SetAttribute", attribute)
               ? 1
               : 0;
}

int PLT_DvqlGetNumber(PltDvqlType type, void* device, const char* name, WORD index, DWORD* out)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    State& s = state();
    const std::string attribute = textOf(name);
    const char* entry = type == PltDvqlType::Boolean   ? "DVQL_GetValueBoolean"
                        : type == PltDvqlType::Integer ? "DVQL_GetValueInteger"
                                                       : "DVQL_GetValueUInteger";
    const PltDvqlValue* value = scripted(s, device, attribute, index, type);
    if (value == nullptr || out == nullptr || fails(s, entry, attribute)) {
        log(s, entry, device, attribute, index, std::string());
        return 1;
    }
    *out = static_cast<DWORD>(value->number);
    // The log keeps the full 64-bit number while *out got its low 32 bits: a scripted -1 is logged
    // as "-1" and read as 0xFFFFFFFF.
    log(s, entry, device, attribute, index, std::to_string(value->number));
    return 0;
}

// out must have room for 256 bytes. A text of 255 bytes gets its terminator in the last of them;
// longer texts are cut to 256.
int PLT_DvqlGetString(void* device, const char* name, WORD index, char* out)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    State& s = state();
    const std::string attribute = textOf(name);
    const PltDvqlValue* value = scripted(s, device, attribute, index, PltDvqlType::String);
    if (value == nullptr || out == nullptr || fails(s, "DVQL_GetValueString", attribute)) {
        log(s, "DVQL_GetValueString", device, attribute, index, std::string());
        return 1;
    }
    // The device's bytes as they come: 256 of them leave no terminator.
    const size_t n = value->text.size() < 256 ? value->text.size() : 256;
    std::memcpy(out, value->text.data(), n);
    if (n < 256)
        out[n] = '\0';
    log(s, "DVQL_GetValueString", device, attribute, index, value->text.substr(0, n));
    return 0;
}
