// The source of one of the driver's dialog templates (ui/res/dialogs), for a TemplateModule.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

inline std::string dialogSource(const std::string& file)
{
    std::string path = ZEPH_DIALOG_DIR;
    path += '/';
    path += file;
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
