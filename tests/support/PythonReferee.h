// Python as a referee: a script run over request lines, its output lines answered.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs a Python script over request lines (one per line on its standard input) and answers
// its output lines.
inline std::vector<std::string> askPython(const std::string& script, const std::vector<std::string>& requests)
{
    char scriptPath[] = "/tmp/zeph-referee-XXXXXX";
    char inputPath[] = "/tmp/zeph-requests-XXXXXX";
    const int scriptFd = mkstemp(scriptPath);
    const int inputFd = mkstemp(inputPath);
    std::vector<std::string> answers;
    if (scriptFd >= 0 && inputFd >= 0) {
        std::string input;
        for (const std::string& r : requests)
            input += r + "\n";
        if (write(scriptFd, script.data(), script.size()) == ssize_t(script.size()) &&
            write(inputFd, input.data(), input.size()) == ssize_t(input.size())) {
            const std::string command = std::string("python3 ") + scriptPath + " < " + inputPath;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char line[16384];
                while (fgets(line, sizeof line, pipe) != nullptr) {
                    std::string answer(line);
                    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
                        answer.pop_back();
                    answers.push_back(answer);
                }
                pclose(pipe);
            }
        }
    }
    if (scriptFd >= 0) {
        close(scriptFd);
        unlink(scriptPath);
    }
    if (inputFd >= 0) {
        close(inputFd);
        unlink(inputPath);
    }
    return answers;
}
