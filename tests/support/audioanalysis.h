#pragma once
// What a test hears in a captured WAV file (44.1 kHz stereo 16-bit, as the engine writes it):
// levels, the power at one frequency (Goertzel), energy above or below a frequency, the
// energy of octave bands.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

struct StereoAudio {
    std::vector<float> left, right;
    std::size_t frames() const { return left.size(); }
    double Seconds() const { return frames() / 44100.0; }
};

// An empty result for a file that is not such a WAV.
inline StereoAudio ReadStereoWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StereoAudio audio;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return audio;
    std::uint32_t data_size = 0;
    std::memcpy(&data_size, bytes.data() + 40, 4);
    const std::size_t available = bytes.size() - 44;
    const std::size_t frames = (data_size < available ? data_size : available) / 4;
    for (std::size_t i = 0; i < frames; ++i) {
        std::int16_t l, r;
        std::memcpy(&l, bytes.data() + 44 + 4 * i, 2);
        std::memcpy(&r, bytes.data() + 44 + 4 * i + 2, 2);
        audio.left.push_back(l / 32768.0f);
        audio.right.push_back(r / 32768.0f);
    }
    return audio;
}

// Headerless 16-bit little-endian stereo frames.
inline StereoAudio ReadStereoRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StereoAudio audio;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::int16_t l, r;
        std::memcpy(&l, bytes.data() + i, 2);
        std::memcpy(&r, bytes.data() + i + 2, 2);
        audio.left.push_back(l / 32768.0f);
        audio.right.push_back(r / 32768.0f);
    }
    return audio;
}

// Frames [from_s, to_s) of one channel.
inline std::vector<float> Span(const std::vector<float>& x, double from_s, double to_s) {
    const auto a = static_cast<std::size_t>(std::max(0.0, from_s) * 44100);
    const auto b = std::min(x.size(), static_cast<std::size_t>(std::max(0.0, to_s) * 44100));
    return a < b ? std::vector<float>(x.begin() + a, x.begin() + b) : std::vector<float>();
}

// The first moment at or after `from_s` where the channel leaves silence (|sample| above
// `threshold`); `from_s` when it never does. A song's start as heard, whatever a busy machine
// made of the time its player took to begin.
inline double Onset(const std::vector<float>& x, double from_s, float threshold = 1e-3f) {
    for (auto i = static_cast<std::size_t>(std::max(0.0, from_s) * 44100); i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return i / 44100.0;
    return from_s;
}

inline double RmsDb(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    const double rms = x.empty() ? 0 : std::sqrt(sum / x.size());
    return rms > 0 ? 20 * std::log10(rms) : -300.0;
}

inline double PeakDb(const std::vector<float>& x) {
    double peak = 0;
    for (float v : x)
        peak = std::max(peak, double(std::fabs(v)));
    return peak > 0 ? 20 * std::log10(peak) : -300.0;
}

// Power at `hz` (Goertzel), normalised by the length.
inline double PowerAt(const std::vector<float>& x, double hz) {
    const double w = 2 * M_PI * hz / 44100, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return x.empty() ? 0 : power / (double(x.size()) * x.size());
}

// The frequency of the strongest partial between low and high, searched in 0.25 Hz steps.
inline double PeakFrequency(const std::vector<float>& x, double low, double high) {
    double best = low, best_power = -1;
    for (double hz = low; hz <= high; hz += 0.25)
        if (double p = PowerAt(x, hz); p > best_power) {
            best_power = p;
            best = hz;
        }
    return best;
}

// Energy of the part of the signal above (or below) `hz`, from a one-pole split: enough to
// compare two renderings of the same notes.
inline double EnergyAbove(const std::vector<float>& x, double hz) {
    const double a = std::exp(-2 * M_PI * hz / 44100);
    double low = 0, sum = 0;
    for (float v : x) {
        low = (1 - a) * v + a * low;
        const double high = v - low;
        sum += high * high;
    }
    return sum;
}
inline double EnergyBelow(const std::vector<float>& x, double hz) {
    const double a = std::exp(-2 * M_PI * hz / 44100);
    double low = 0, sum = 0;
    for (float v : x) {
        low = (1 - a) * v + a * low;
        sum += low * low;
    }
    return sum;
}

// The energy of each octave band [centre / sqrt 2, centre * sqrt 2) of `x`, in dB, from one
// Hann-windowed FFT over the longest power-of-two stretch at its start.
inline std::vector<double> OctaveBandsDb(const std::vector<float>& x,
                                         const std::vector<double>& centres_hz) {
    std::size_t n = 1;
    while (n * 2 <= x.size())
        n *= 2;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i)
        a[i] = x[i] * 0.5 * (1 - std::cos(2 * M_PI * i / n));
    // In place, iterative radix 2: bit-reversed order, then the butterflies.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> bands;
    for (double centre : centres_hz) {
        double sum = 0;
        for (std::size_t k = 1; k < n / 2; ++k) {
            const double hz = k * 44100.0 / n;
            if (hz >= centre / std::sqrt(2.0) && hz < centre * std::sqrt(2.0))
                sum += std::norm(a[k]);
        }
        bands.push_back(sum > 0 ? 10 * std::log10(sum) : -300.0);
    }
    return bands;
}

} // namespace testsupport
