// Outside tools the tests use as referees (qpdf, poppler-utils): a command's output with its
// exit status, a whole file's bytes, qpdf's check of a document.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// The command's standard output and error; "[exit n]" appended when it did not succeed.
inline std::string runTool(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    if (const int status = ::pclose(pipe); status != 0)
        out += "\n[exit " + std::to_string(status) + "]";
    return out;
}

// The command's exit code (-1 when it did not exit), its standard output and error in output.
inline int runToolStatus(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    const int status = ::pclose(pipe);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// qpdf's check with nothing to warn about.
inline ::testing::AssertionResult passesQpdfCheck(const std::string& path)
{
    const std::string report = runTool("qpdf --check " + path);
    if (report.find("No syntax or stream encoding errors") != std::string::npos &&
        report.find("WARNING") == std::string::npos && report.find("[exit") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << report;
}
