/*
 * Writes 16-bit stereo sound to a WAV file whose header is rewritten in place as the data grows.
 * Open stores a header for zero frames, Write appends and refreshes it about once per second of
 * sound, and Close does so a last time. The first write failure stays in error_; after it Write
 * refuses everything and Close only closes the file.
 */
#include "programs/awe32engine/wavwriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

// WAV numbers are little-endian, and shifting gives that on any host: 0x12345678 is stored as 78
// 56 34 12.
void Put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

bool WavWriter::Open(const std::string& path, std::uint32_t rate_hz, std::string* error) {
    // Has to precede the new path and rate, because closing writes the old file's last header from
    // them.
    Close();
    error_.clear();
    path_ = path;
    rate_ = rate_hz;
    // Without blocking (a FIFO with no reader would hold the open for ever) and without
    // following a link; truncated only once it is known to be a regular file. The first look
    // gives the plain reason; the second, on what was opened, is the one that counts.
    struct stat before {};
    if (lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        if (error)
            *error = "cannot write the capture " + path + ": not a regular file";
        return false;
    }
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat st {};
    // The order matters: truncation is reached only after the regular-file test. The last call
    // clears O_NONBLOCK, which was wanted for the opening alone.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0 ||
        fcntl(fd, F_SETFL, 0) != 0) {
        // Saved at once, since close may change errno.
        const int code = errno;
        const bool regular = fd < 0 || S_ISREG(st.st_mode);
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = "cannot write the capture " + path + ": " +
                     (regular ? std::strerror(code) : "not a regular file");
        return false;
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        if (error)
            *error = "cannot write the capture " + path + ": " + std::strerror(errno);
        return false;
    }
    frames_ = frames_at_header_ = 0;
    if (!WriteHeader()) {
        if (error)
            *error = error_;
        return false;
    }
    return true;
}

bool WavWriter::Fail(const char* what) {
    if (error_.empty())
        error_ = std::string("the capture ") + path_ + " " + what + ": " + std::strerror(errno);
    return false;
}

bool WavWriter::WriteHeader() {
    // A file longer than a WAV can say keeps its largest size.
    const std::uint64_t bytes64 = frames_ * 4;
    // The cap is a multiple of 4, so it ends on a whole frame, and adding 36 still fits in 32
    // bits.
    const std::uint32_t bytes =
        bytes64 > 0xFFFFFFD0u ? 0xFFFFFFD0u : static_cast<std::uint32_t>(bytes64);
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // RIFF counts what follows its first 8 bytes: 100 frames are 400 bytes of data, so 436 here.
    Put32(h + 4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1); // PCM
    Put16(h + 22, 2);
    Put32(h + 24, rate_);
    Put32(h + 28, rate_ * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, bytes);
    frames_at_header_ = frames_;
    // Going back to the end lets the next Write append; the flush makes header and data visible to
    // a reader.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0)
        return Fail("cannot be written");
    return true;
}

bool WavWriter::Write(const std::int16_t* samples, std::size_t frames) {
    if (!file_ || !error_.empty())
        return false;
    if (frames == 0)
        return true;
    // The item size is one frame of 4 bytes, so the result compares directly with frames.
    if (std::fwrite(samples, 2 * sizeof(std::int16_t), frames, file_) != frames)
        return Fail("cannot be written");
    frames_ += frames;
    if (frames_ - frames_at_header_ >= rate_)
        return WriteHeader();
    return true;
}

void WavWriter::Close() {
    if (!file_)
        return;
    if (error_.empty())
        WriteHeader();
    // fclose may still have buffered data to write, so its failure counts. The stream is gone
    // either way, hence the null below, which also makes a second Close harmless.
    if (std::fclose(file_) != 0 && error_.empty())
        Fail("cannot be closed");
    file_ = nullptr;
}

} // namespace engine
