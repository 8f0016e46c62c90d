// How the driver's backslash paths live on Linux, and the UTF-16 text they are written in.
//
// A Windows path maps onto the host by turning every backslash into a slash; a drive prefix
// ("C:") is dropped, so every drive is the one host root. A host path goes the other way: its
// slashes become backslashes and it gets no drive. "/opt/zeph/libzephui.so" is
// "\opt\zeph\libzephui.so" to the driver, whose folder "\opt\zeph\" plus "zephres.zrs" comes back
// as "/opt/zeph/zephres.zrs". Host names holding a backslash cannot be reached.
#pragma once
#include <string>
#include <string_view>

#include "WinTypes.h"

std::u16string_view PLT_WideView(LPCWSTR text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string PLT_WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string PLT_Utf8ToWide(std::string_view text);

// Equal but for the case of ASCII letters, as Windows compares names of printers, sections and keys.
bool PLT_EqualNoCase(std::u16string_view a, std::u16string_view b);

std::string PLT_WindowsPathToHost(LPCWSTR path);
// The host folder a drive-prefixed path ("C:\\x") lands in; the host root unless set. A test
// points it at a scratch folder so that the driver's fixed drive paths stay inside it. Paths
// without a drive are not affected. Empty restores the root.
void PLT_SetDriveRoot(const std::string& hostFolder);
std::u16string PLT_HostPathToWindows(std::string_view path);
