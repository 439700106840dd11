#pragma once
// Test classes add themselves here so that one program runs them all.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace dorirav::testing {

using TestMaker = std::function<std::unique_ptr<QObject>()>;

inline std::vector<TestMaker>& FrameTests() {
    static std::vector<TestMaker> tests;
    return tests;
}

template <class Test>
struct RegisterFrameTest {
    RegisterFrameTest() {
        FrameTests().push_back([] { return std::make_unique<Test>(); });
    }
};

}  // namespace dorirav::testing
