#pragma once
// REVERB.DAT and CHORUS.DAT: custom effect variations as fixed-size records without a header,
// numbers little-endian. A record starts with a name of up to 20 bytes of the Windows
// character set behind its length byte. Only whole records count: a short tail left by a
// damaged file is neither read nor written past.
#include "access/emu8000.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace effects {

enum class VariationKind { Reverb, Chorus };

inline constexpr std::size_t kNameBytes = 20;
// The first custom entry of a variation list; 0..7 are the chip's built-in types.
inline constexpr int kFirstCustomEntry = 8;

struct ReverbRecord {
    std::uint8_t name_length; // 0..20
    std::array<char, kNameBytes> name;
    std::array<std::uint8_t, 56> parameters; // 28 words, parameter 0 first
};
static_assert(sizeof(ReverbRecord) == 77);

struct ChorusRecord {
    std::uint8_t name_length;
    std::array<char, kNameBytes> name;
    std::array<std::uint8_t, 6> words;  // feedback level, delay offset, LFO depth
    std::array<std::uint8_t, 8> dwords; // LFO frequency, second delay offset
};
static_assert(sizeof(ChorusRecord) == 35);

const char* VariationFileName(VariationKind kind);
std::size_t RecordSize(VariationKind kind);

// A record's contents. The chorus carries five of the block's seven values; the last two
// 32-bit words are not stored.
struct ReverbVariation {
    std::string name; // bytes of the Windows character set
    awe::ReverbParameterBlock parameters;
    friend bool operator==(const ReverbVariation&, const ReverbVariation&) = default;
};
struct ChorusVariation {
    std::string name;
    std::array<std::uint16_t, 3> words{};
    std::array<std::uint32_t, 2> dwords{};
    friend bool operator==(const ChorusVariation&, const ChorusVariation&) = default;
};

using RecordBytes = std::vector<std::uint8_t>;

// The name of a record; a length byte above 20 counts as 20.
std::string RecordName(std::span<const std::uint8_t> record);

// A name longer than 20 bytes is cut; the name bytes past its length are zero.
RecordBytes EncodeReverb(const ReverbVariation& variation);
RecordBytes EncodeChorus(const ChorusVariation& variation);
// Nothing unless `record` is one whole record of its kind.
std::optional<ReverbVariation> DecodeReverb(std::span<const std::uint8_t> record);
std::optional<ChorusVariation> DecodeChorus(std::span<const std::uint8_t> record);

// One variation file. Every operation opens the file and closes it before it returns.
class VariationFile {
public:
    VariationFile(std::filesystem::path path, VariationKind kind);

    const std::filesystem::path& Path() const { return path_; }
    VariationKind Kind() const { return kind_; }

    // Whole records in the file; 0 when it cannot be read.
    int Count() const;
    // The names of all records, in file order; empty when the file cannot be read.
    std::vector<std::string> Names() const;
    // Record k, or nothing when the file does not hold it.
    std::optional<RecordBytes> Read(int k) const;
    // The first record whose name equals `name`, letter case counting.
    std::optional<int> Find(std::string_view name) const;
    // Writes record k over the one there, or appends it when k is the count; creates a missing
    // file for k = 0. False when the file cannot be written or k lies past the end; a file that
    // cannot be written is recorded with its reason (platform::RecordSaveFailure).
    bool Write(int k, std::span<const std::uint8_t> record) const;
    // The file anew, empty; a failure is recorded as for Write.
    bool Clear() const;
    // Removes record k: the records after it go into `temp_path`, the file is cut off at k and
    // they come back from there. The file is not cut unless the temporary copy is whole, so a
    // failure loses nothing.
    bool Delete(int k, const std::filesystem::path& temp_path) const;

private:
    std::filesystem::path path_;
    VariationKind kind_;
};

} // namespace effects
