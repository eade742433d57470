#pragma once
// Writes small SoundFont bank files (RIFF "sfbk") for tests and benchmarks: an INFO list with
// the version and optional name and comment, a sample chunk of a chosen size (zeros, a hole in
// a sparse file, or a wave written in full), and preset headers ending in the terminal "EOP"
// record.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct TestPreset {
    std::string name; // cut to 20 bytes
    std::uint16_t program = 0;
    std::uint16_t bank = 0;
};

struct TestSoundFont {
    std::string name = "Test Bank"; // INFO INAM; empty: no such chunk
    std::string comment;            // INFO ICMT; empty: no such chunk
    std::vector<TestPreset> presets{{"Test Piano", 0, 0}};
    std::uint64_t sample_bytes = 64;
};

// The bytes of a file, cut in two around the sample data, and where each chunk lies.
struct SoundFontLayout {
    std::string head; // up to the start of the sample data
    std::uint64_t sample_bytes = 0;
    std::string tail; // after the sample data
    // chunk id (lists by their type: "INFO", "sdta", "pdta") -> [header offset, end of data)
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> chunks;

    std::uint64_t Size() const { return head.size() + sample_bytes + tail.size(); }
    std::string Bytes() const { return head + std::string(sample_bytes, '\0') + tail; }
};

namespace soundfontwriter_detail {

inline void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline std::string Chunk(const char* id, const std::string& data) {
    std::string out(id, 4);
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    if (data.size() % 2)
        out.push_back('\0');
    return out;
}
inline std::string Text(const std::string& text) {
    std::string data = text;
    data.push_back('\0');
    return data;
}
inline std::string PresetRecord(const std::string& name, std::uint16_t program, std::uint16_t bank,
                                std::uint16_t bag) {
    std::string record(20, '\0');
    std::memcpy(record.data(), name.data(), name.size() < 20 ? name.size() : 20);
    Put16(record, program);
    Put16(record, bank);
    Put16(record, bag);
    record.append(12, '\0'); // library, genre, morphology
    return record;
}

} // namespace soundfontwriter_detail

inline SoundFontLayout LayOutSoundFont(const TestSoundFont& font) {
    using namespace soundfontwriter_detail;
    std::string ifil;
    Put16(ifil, 2);
    Put16(ifil, 1);
    std::string info = "INFO";
    std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> info_chunks;
    auto add_info = [&](const char* id, const std::string& data) {
        info_chunks.push_back({id, {info.size(), info.size() + 8 + data.size()}});
        info += Chunk(id, data);
    };
    add_info("ifil", ifil);
    if (!font.name.empty())
        add_info("INAM", Text(font.name));
    if (!font.comment.empty())
        add_info("ICMT", Text(font.comment));

    std::string phdr;
    std::uint16_t bag = 0;
    for (const auto& p : font.presets)
        phdr += PresetRecord(p.name, p.program, p.bank, bag++);
    phdr += PresetRecord("EOP", 0, 0, bag);
    std::string pbag;
    for (std::uint16_t i = 0; i <= bag; ++i) {
        Put16(pbag, 0);
        Put16(pbag, 0);
    }
    std::string pdta = "pdta" + Chunk("phdr", phdr) + Chunk("pbag", pbag);

    SoundFontLayout layout;
    layout.sample_bytes = font.sample_bytes;
    const std::uint64_t pad = font.sample_bytes % 2;
    const std::uint64_t sdta_size = 4 + 8 + font.sample_bytes + pad;
    const std::uint64_t riff_size = 4 + (8 + info.size()) + (8 + sdta_size) + (8 + pdta.size());
    if (riff_size > 0xFFFFFFFFu)
        throw std::invalid_argument("a RIFF file holds at most 4 GB");

    std::string& head = layout.head;
    head = "RIFF";
    Put32(head, static_cast<std::uint32_t>(riff_size));
    head += "sfbk";
    layout.chunks["INFO"] = {head.size(), head.size() + 8 + info.size()};
    for (const auto& [id, range] : info_chunks) // offsets inside the list, its header first
        layout.chunks[id] = {head.size() + 8 + range.first, head.size() + 8 + range.second};
    head += Chunk("LIST", info);
    layout.chunks["sdta"] = {head.size(), head.size() + 8 + sdta_size};
    head += "LIST";
    Put32(head, static_cast<std::uint32_t>(sdta_size));
    head += "sdta";
    layout.chunks["smpl"] = {head.size(), head.size() + 8 + font.sample_bytes};
    head += "smpl";
    Put32(head, static_cast<std::uint32_t>(font.sample_bytes));

    std::string& tail = layout.tail;
    if (pad)
        tail.push_back('\0');
    const std::uint64_t tail_start = head.size() + font.sample_bytes;
    layout.chunks["pdta"] = {tail_start + tail.size(), tail_start + tail.size() + 8 + pdta.size()};
    layout.chunks["phdr"] = {tail_start + tail.size() + 12,
                             tail_start + tail.size() + 12 + 8 + phdr.size()};
    tail += Chunk("LIST", pdta);
    return layout;
}

inline std::string SoundFontBytes(const TestSoundFont& font) {
    return LayOutSoundFont(font).Bytes();
}

namespace soundfontwriter_detail {

inline void WriteFile(const std::filesystem::path& path, const TestSoundFont& font,
                      bool real_samples) {
    const SoundFontLayout layout = LayOutSoundFont(font);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(layout.head.data(), static_cast<std::streamsize>(layout.head.size()));
    if (real_samples) {
        // A triangle wave of 16-bit samples, 64 KB at a time.
        std::string block(64 * 1024, '\0');
        for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
            const std::size_t phase = (i / 2) % 512;
            const auto value = static_cast<std::uint16_t>(
                static_cast<std::int16_t>((phase < 256 ? phase : 511 - phase) * 256 - 32768));
            block[i] = static_cast<char>(value & 0xFF);
            block[i + 1] = static_cast<char>(value >> 8);
        }
        for (std::uint64_t left = layout.sample_bytes; left > 0;) {
            const std::uint64_t n = left < block.size() ? left : block.size();
            out.write(block.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    } else {
        out.seekp(static_cast<std::streamoff>(layout.sample_bytes), std::ios::cur);
    }
    out.write(layout.tail.data(), static_cast<std::streamsize>(layout.tail.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace soundfontwriter_detail

// Writes the file; the sample data is a hole (a seek past the end), so a bank of any size costs
// only its headers.
inline void WriteSoundFont(const std::filesystem::path& path, const TestSoundFont& font) {
    soundfontwriter_detail::WriteFile(path, font, false);
}

// Writes the file with its sample data in full, as a real bank lies on the disk.
inline void WriteSoundFontWithSamples(const std::filesystem::path& path,
                                      const TestSoundFont& font) {
    soundfontwriter_detail::WriteFile(path, font, true);
}

} // namespace testsupport
