#pragma once
// An ALSA card's mixer controls by name, through alsa-lib's control interface. Integer
// controls only: every control of the card's mixer and synth is one.
#include <memory>
#include <optional>
#include <string>

namespace card {

class AlsaControls {
public:
    // `card` is a control device name ("hw:0"); a device that cannot be opened has no controls.
    explicit AlsaControls(const std::string& card);
    ~AlsaControls();
    AlsaControls(const AlsaControls&) = delete;
    AlsaControls& operator=(const AlsaControls&) = delete;

    // Why the device could not be opened; empty when it was.
    const std::string& Error() const { return error_; }
    bool Has(const std::string& name);
    // The first channel's value; empty when there is no such control.
    std::optional<long> Read(const std::string& name);
    // Every channel to `value`; false when there is no such control or it refused the value.
    bool Write(const std::string& name, long value);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string error_;
};

} // namespace card
