#include "programs/awe32engine/wavwriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {

constexpr std::uint32_t kRate = 44100;

void Put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

bool WavWriter::Open(const std::string& path, std::string* error) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        if (error)
            *error = "cannot write the capture " + path + ": " + std::strerror(errno);
        return false;
    }
    frames_ = frames_at_header_ = 0;
    WriteHeader();
    return true;
}

void WavWriter::WriteHeader() {
    // A file longer than a WAV can say keeps its largest size.
    const std::uint64_t bytes64 = frames_ * 4;
    const std::uint32_t bytes =
        bytes64 > 0xFFFFFFD0u ? 0xFFFFFFD0u : static_cast<std::uint32_t>(bytes64);
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1); // PCM
    Put16(h + 22, 2);
    Put32(h + 24, kRate);
    Put32(h + 28, kRate * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, bytes);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
    std::fseek(file_, 0, SEEK_END);
    frames_at_header_ = frames_;
}

void WavWriter::Write(const float* left, const float* right, int frames) {
    if (!file_ || frames <= 0)
        return;
    std::vector<std::int16_t>& pcm = pcm_;
    pcm.resize(static_cast<std::size_t>(frames) * 2);
    auto convert = [](float x) {
        const float scaled = std::nearbyint(x * 32767.0f);
        return static_cast<std::int16_t>(scaled > 32767.0f    ? 32767
                                         : scaled < -32768.0f ? -32768
                                                              : scaled);
    };
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = convert(left[i]);
        pcm[2 * i + 1] = convert(right[i]);
    }
    std::fwrite(pcm.data(), sizeof(std::int16_t), pcm.size(), file_);
    frames_ += static_cast<std::uint64_t>(frames);
    if (frames_ - frames_at_header_ >= kRate) {
        WriteHeader();
        std::fflush(file_);
    }
}

void WavWriter::Close() {
    if (!file_)
        return;
    WriteHeader();
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace engine
