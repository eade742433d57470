#pragma once
// A display of the test's own: Xvfb takes the first free number and tells us which, so that
// tests and benchmarks that need a real window run side by side.
#include <string>
#include <sys/types.h>

namespace testsupport {

class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& display() const { return display_; } // ":N"

private:
    std::string display_;
    pid_t pid_ = -1;
};

} // namespace testsupport
