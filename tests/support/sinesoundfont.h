#pragma once
// A SoundFont that plays: each preset one looped sine of its own pitch at key 60, with the
// SoundFont's default envelopes (1 ms attack, 1 ms release), so an analysis knows exactly what
// a note must sound like. A few kilobytes; the RIFF chunks and preset headers are those of
// the bank writer.
#include "tests/support/soundfontwriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

struct SinePreset {
    std::uint16_t bank = 0;
    std::uint16_t program = 0;
    double hz_at_60 = 261.63; // the pitch of key 60
};

namespace sinesoundfont_detail {

using soundfontwriter_detail::Chunk;
using soundfontwriter_detail::PresetRecord;
using soundfontwriter_detail::Put16;
using soundfontwriter_detail::Put32;

inline std::string Name(const std::string& name) {
    std::string field(20, '\0');
    std::memcpy(field.data(), name.data(), name.size() < 19 ? name.size() : 19);
    return field;
}
inline std::string Gen(std::uint16_t op, std::uint16_t amount) {
    std::string out;
    Put16(out, op);
    Put16(out, amount);
    return out;
}

} // namespace sinesoundfont_detail

inline std::string SineSoundFont(const std::vector<SinePreset>& presets) {
    using namespace sinesoundfont_detail;
    constexpr std::uint32_t kCycle = 100; // samples of one cycle, as the sample rate says
    constexpr std::uint32_t kCycles = 4;
    constexpr std::uint32_t kGuard = 46; // zero samples after each sample
    std::string smpl, phdr, pbag, pgen, inst, ibag, igen, shdr;
    std::uint16_t pgen_index = 0, igen_index = 0;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::uint32_t start = static_cast<std::uint32_t>(smpl.size() / 2);
        for (std::uint32_t s = 0; s < kCycle * kCycles; ++s)
            Put16(smpl, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                            std::lround(16000.0 * std::sin(2 * M_PI * s / kCycle)))));
        for (std::uint32_t s = 0; s < kGuard; ++s)
            Put16(smpl, 0);
        const auto index = static_cast<std::uint16_t>(i);
        phdr +=
            PresetRecord("Sine " + std::to_string(i), presets[i].program, presets[i].bank, index);
        Put16(pbag, pgen_index);
        Put16(pbag, 0);
        pgen += Gen(41, index); // instrument
        ++pgen_index;
        inst += Name("Sine " + std::to_string(i));
        Put16(inst, index);
        Put16(ibag, igen_index);
        Put16(ibag, 0);
        igen += Gen(54, 1);     // sample modes: loop
        igen += Gen(53, index); // sample
        igen_index += 2;
        shdr += Name("Sine " + std::to_string(i));
        Put32(shdr, start);
        Put32(shdr, start + kCycle * kCycles);
        Put32(shdr, start + kCycle);     // loop start
        Put32(shdr, start + 3 * kCycle); // loop end
        Put32(shdr, static_cast<std::uint32_t>(std::lround(presets[i].hz_at_60 * kCycle)));
        shdr.push_back(60); // original key
        shdr.push_back(0);  // correction
        Put16(shdr, 0);     // link
        Put16(shdr, 1);     // mono
    }
    const auto count = static_cast<std::uint16_t>(presets.size());
    phdr += PresetRecord("EOP", 0, 0, count);
    Put16(pbag, pgen_index);
    Put16(pbag, 0);
    pgen += Gen(0, 0);
    inst += Name("EOI");
    Put16(inst, count);
    Put16(ibag, igen_index);
    Put16(ibag, 0);
    igen += Gen(0, 0);
    shdr += Name("EOS");
    shdr.append(26, '\0');
    const std::string mod(10, '\0');
    std::string ifil;
    Put16(ifil, 2);
    Put16(ifil, 1);
    const std::string info = "INFO" + Chunk("ifil", ifil) +
                             Chunk("isng", std::string("EMU8000\0", 8)) +
                             Chunk("INAM", std::string("Sine Test\0", 10));
    const std::string sdta = "sdta" + Chunk("smpl", smpl);
    const std::string pdta = "pdta" + Chunk("phdr", phdr) + Chunk("pbag", pbag) +
                             Chunk("pmod", mod) + Chunk("pgen", pgen) + Chunk("inst", inst) +
                             Chunk("ibag", ibag) + Chunk("imod", mod) + Chunk("igen", igen) +
                             Chunk("shdr", shdr);
    const std::string body =
        std::string("sfbk") + Chunk("LIST", info) + Chunk("LIST", sdta) + Chunk("LIST", pdta);
    return Chunk("RIFF", body);
}

} // namespace testsupport
