/*
 * Collects test cases while static objects are initialised, then runs them in the order they
 * registered. Each TEST makes a function and a static Register object that appends it to the list
 * in cases(), which the main() from ZUB_TEST_MAIN walks. A failed check prints a line and raises
 * the counter in failures(), but the case carries on; main() calls a case failed if the counter
 * rose while it ran. main() has no exception handler, so a case must catch what it expects to be
 * thrown.
 */
#pragma once
// A very small test harness for the C++ unit tests: TEST(name) defines a case,
// CHECK(cond) and CHECK_EQ(a, b) record failures, and main() runs every case
// and ends with the "N passed, N failed" line.

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zub::test {

struct Case {
    char const* name;
    std::function<void()> body;
};

// A local static is built on first use, so the list exists before the first Register object needs
// it.
inline std::vector<Case>& cases()
{
    static std::vector<Case> s_cases;
    return s_cases;
}

inline int& failures()
{
    static int s_failures = 0;
    return s_failures;
}

struct Register {
    Register(char const* name, std::function<void()> body) { cases().push_back({ name, std::move(body) }); }
};

template<typename T>
std::string show(T const& value)
{
    std::ostringstream out;
    // One-byte integers would print as characters; the cast shows uint8_t(65) as 65, not A.
    if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
        out << int(value);
    else
        out << value;
    return out.str();
}

inline void fail(char const* file, int line, std::string const& what)
{
    std::printf("  %s:%d: %s\n", file, line, what.c_str());
    ++failures();
}

}

// The function is declared first so that Register can take its address; the braces after the macro
// become its body.
#define TEST(name)                                                      \
    static void test_##name();                                          \
    static zub::test::Register register_##name(#name, test_##name);     \
    static void test_##name()

// The do/while makes the macro one statement, usable as the body of an unbraced loop.
#define CHECK(cond)                                                     \
    do {                                                                \
        if (!(cond))                                                    \
            zub::test::fail(__FILE__, __LINE__, "CHECK(" #cond ")");    \
    } while (0)

// Each argument is evaluated once, so calls with side effects, such as open_channel, can stand
// here. Both types need a << that show() can find.
#define CHECK_EQ(a, b)                                                  \
    do {                                                                \
        auto const& check_a = (a);                                      \
        auto const& check_b = (b);                                      \
        if (!(check_a == check_b))                                      \
            zub::test::fail(__FILE__, __LINE__, std::string(#a " == " #b ": ") + zub::test::show(check_a) + " != " + zub::test::show(check_b)); \
    } while (0)

// Each unit test file ends with ZUB_TEST_MAIN.
#define ZUB_TEST_MAIN                                                   \
    int main()                                                          \
    {                                                                   \
        int passed = 0, failed = 0;                                     \
        for (auto& c : zub::test::cases()) {                            \
            int before = zub::test::failures();                         \
            c.body();                                                   \
            if (zub::test::failures() == before) {                      \
                ++passed;                                               \
            } else {                                                    \
                ++failed;                                               \
                std::printf("FAILED %s\n", c.name);                     \
            }                                                           \
        }                                                               \
        std::printf("%d passed, %d failed\n", passed, failed);          \
        return failed ? 1 : 0;                                          \
    }
