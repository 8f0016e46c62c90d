// Runs a check in a fresh process of the test program, for state a process decides once (caches
// filled by the first call, a resource module loaded for good). The check answers what went
// wrong, or nothing; the child's report shows when the test fails.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The threadsafe style re-runs the test program for the one test, so the child starts clean
// rather than as a copy of a parent that may have filled the caches already.
#define EXPECT_IN_FRESH_PROCESS(...)                                                     \
    do {                                                                                 \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                  \
        EXPECT_EXIT(                                                                     \
            {                                                                            \
                const std::string problems = (__VA_ARGS__)();                                  \
                std::fprintf(stderr, "%s", problems.empty() ? "ok" : problems.c_str());  \
                std::fflush(stderr);                                                     \
                std::_Exit(problems.empty() ? 0 : 1);                                    \
            },                                                                           \
            ::testing::ExitedWithCode(0), "ok");                                         \
    } while (0)

// Collects what differs, for the checks above.
class Problems {
public:
    template <typename A, typename B>
    void equal(const A& actual, const B& expected, const char* what)
    {
        if (!(actual == expected))
            text_ += std::string(what) + ": got " + std::to_string(actual) + ", expected " + std::to_string(expected) + "\n";
    }
    void check(bool ok, const char* what)
    {
        if (!ok)
            text_ += std::string(what) + "\n";
    }
    std::string text() const { return text_; }

private:
    std::string text_;
};
