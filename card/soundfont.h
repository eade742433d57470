#pragma once
// Reads the headers of a SoundFont bank file (.SBK, .SF2: a RIFF file of form type "sfbk"): the
// bank's description, its preset headers and the size of its sample data. The samples
// themselves are never read; the reader seeks over them, so a large bank costs header time only.
//
// A file with a structural defect is refused whole with the reason; nothing is kept from it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace card {

// Where the reader gets its bytes: a file or a byte array.
class SoundFontSource {
public:
    virtual ~SoundFontSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads exactly `length` bytes at `offset`; false on a short read or an error.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const = 0;
};

class MemorySoundFontSource : public SoundFontSource {
public:
    MemorySoundFontSource(const void* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override;

private:
    const void* data_;
    std::size_t size_;
};

struct SoundFontPreset {
    std::string name; // up to 20 bytes, cut at the first zero byte
    std::uint16_t program = 0;
    std::uint16_t bank = 0;
};

struct SoundFontHeaders {
    // The bank's name (INFO "INAM"), or its comment ("ICMT") when it has no name; control
    // characters become spaces, trailing spaces are dropped, at most kMaxDescription bytes.
    std::string description;
    // Every preset header in file order, the terminal record left out.
    std::vector<SoundFontPreset> presets;
    // Size of the 16-bit sample chunk ("smpl" in the "sdta" list); 0 for a bank without one.
    std::uint64_t sample_bytes = 0;
};

inline constexpr std::size_t kMaxDescription = 199;
inline constexpr std::size_t kPresetHeaderBytes = 38;
// Preset header records carry 16-bit indices into the preset zones, so a real file never has
// more; a larger "phdr" is refused rather than read.
inline constexpr std::size_t kMaxPresetRecords = 65536;

struct SoundFontReadResult {
    std::optional<SoundFontHeaders> headers; // empty when the file was refused
    std::string reason;                      // why it was refused
};

SoundFontReadResult ReadSoundFontHeaders(const SoundFontSource& source);
SoundFontReadResult ReadSoundFontHeaders(const std::filesystem::path& path);

} // namespace card
