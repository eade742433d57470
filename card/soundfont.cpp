/*
 * Parses a RIFF "sfbk" bank through an abstract byte source, so the same checks serve a memory
 * block and an open file. The path overload opens the file, wraps the descriptor in a source and
 * passes it to the other overload, which runs a one-shot reader. That reader walks the top-level
 * chunks and, inside each LIST, its subchunks, noting the texts, the sample size and where the
 * preset headers lie. Presets are read after the whole walk has succeeded. A failing step stores
 * its reason and returns false, which unwinds to the caller.
 */
#include "card/soundfont.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace card {

// The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset 90 and
// length 20, 20 exceeds the remaining 10 and the read is refused, with no sum that could overflow.
bool MemorySoundFontSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const {
    if (offset > size_ || length > size_ - offset)
        return false;
    // memcpy must not be given a null pointer even for zero bytes, and an empty source may have
    // one.
    if (length != 0)
        std::memcpy(buffer, static_cast<const std::uint8_t*>(data_) + offset, length);
    return true;
}

namespace {

// Owns the descriptor and closes it on destruction; copying is deleted because two owners would
// close it twice.
class FileSoundFontSource : public SoundFontSource {
public:
    explicit FileSoundFontSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileSoundFontSource() override { close(fd_); }
    FileSoundFontSource(const FileSoundFontSource&) = delete;
    FileSoundFontSource& operator=(const FileSoundFontSource&) = delete;

    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override {
        auto* out = static_cast<char*>(buffer);
        while (length > 0) {
            // pread takes its own offset and leaves the file position alone, so the method can be
            // const. It may deliver fewer bytes than asked, hence the loop.
            ssize_t n = pread(fd_, out, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means end of file, for instance when the file shrank after its size was taken;
            // without this test the loop would never end.
            if (n <= 0)
                return false;
            out += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters: 10 02 00 00 gives 0x210, or 528.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool IdIs(const char (&id)[4], const char* want) {
    return std::memcmp(id, want, 4) == 0;
}

// A chunk identifier for a message: its four characters, or hexadecimal when they are not
// printable (a damaged file).
std::string ShowId(const char (&id)[4]) {
    bool printable = true;
    // Bytes from 0x80 up fail one of the two tests whether char is signed (negative, below 0x20)
    // or unsigned (above 0x7E).
    for (char c : id)
        printable = printable && c >= 0x20 && c < 0x7F;
    if (printable)
        return "'" + std::string(id, 4) + "'";
    char hex[16];
    // Without the casts a negative char would be sign-extended and print as eight digits instead
    // of two.
    std::snprintf(hex, sizeof hex, "0x%02X%02X%02X%02X", static_cast<std::uint8_t>(id[0]),
                  static_cast<std::uint8_t>(id[1]), static_cast<std::uint8_t>(id[2]),
                  static_cast<std::uint8_t>(id[3]));
    return hex;
}

struct Chunk {
    char id[4];
    std::uint64_t start; // offset of the chunk header
    std::uint64_t data;  // offset of the chunk data
    std::uint32_t size;  // bytes of data, pad byte not included
    // The sum is 64-bit, so a size near 4 GiB cannot wrap it.
    std::uint64_t End() const { return data + size; }
};

class HeaderReader {
public:
    explicit HeaderReader(const SoundFontSource& source) : source_(source) {}

    SoundFontReadResult Run() {
        // The headers are filled in a local and moved out on success, so presets gathered before a
        // failed read never reach the caller.
        SoundFontReadResult result;
        SoundFontHeaders headers;
        if (Read(headers))
            result.headers = std::move(headers);
        else
            result.reason = reason_;
        return result;
    }

private:
    // Returns false so that a check can record its reason and leave in one statement.
    bool Fail(std::string reason) {
        reason_ = std::move(reason);
        return false;
    }

    bool ReadBytes(std::uint64_t offset, void* buffer, std::size_t length) {
        if (source_.ReadAt(offset, buffer, length))
            return true;
        return Fail("read error at offset " + std::to_string(offset));
    }

    // The chunk whose header is at `at`, which must lie wholly inside its parent, data included.
    bool ChunkAt(std::uint64_t at, std::uint64_t parent_end, Chunk& chunk) {
        // Needs at <= parent_end, or the unsigned difference wraps; Walk's loop condition ensures
        // it.
        if (parent_end - at < 8)
            return Fail("chunk header at offset " + std::to_string(at) +
                        " is cut short by the end of its parent at " + std::to_string(parent_end));
        std::uint8_t head[8];
        if (!ReadBytes(at, head, sizeof head))
            return false;
        std::memcpy(chunk.id, head, 4);
        chunk.start = at;
        chunk.data = at + 8;
        chunk.size = Le32(head + 4);
        // Compares against the room left after the header, which the first check made
        // non-negative. A chunk at 12 in a parent ending at 100 has its data at 20 and may claim
        // at most 80 bytes.
        if (chunk.size > parent_end - chunk.data)
            return Fail("chunk " + ShowId(chunk.id) + " at offset " + std::to_string(at) +
                        " claims " + std::to_string(chunk.size) +
                        " bytes, past the end of its parent at " + std::to_string(parent_end));
        return true;
    }

    // Offset of the chunk after `chunk`: chunks start on even offsets, so an odd size has a pad
    // byte, which a writer may leave out at the very end of the parent.
    static std::uint64_t Next(const Chunk& chunk, std::uint64_t parent_end) {
        // Data at 20 with size 5 ends at 25, so the next header is at 26. If the parent also ends
        // at 25, the result is held to 25 and the walk stops there.
        std::uint64_t next = chunk.End() + (chunk.size & 1u);
        return next > parent_end ? parent_end : next;
    }

    // Calls visit(chunk) for each chunk from `begin` to `end`; false on the first defect.
    template <typename Visit> bool Walk(std::uint64_t begin, std::uint64_t end, Visit visit) {
        // Even a chunk of size zero moves `at` on by its 8 header bytes, so damaged sizes cannot
        // make this loop endless.
        for (std::uint64_t at = begin; at < end;) {
            Chunk chunk{};
            if (!ChunkAt(at, end, chunk) || !visit(chunk))
                return false;
            at = Next(chunk, end);
        }
        return true;
    }

    bool Read(SoundFontHeaders& headers) {
        const std::uint64_t file_size = source_.Size();
        if (file_size == 0)
            return Fail("the file is empty");
        if (file_size < 12)
            return Fail("the file is too short for a RIFF header (" + std::to_string(file_size) +
                        " bytes)");
        std::uint8_t head[12];
        if (!ReadBytes(0, head, sizeof head))
            return false;
        if (std::memcmp(head, "RIFF", 4) != 0)
            return Fail("not a RIFF file");
        if (std::memcmp(head + 8, "sfbk", 4) != 0) {
            char form[4];
            std::memcpy(form, head + 8, 4);
            return Fail("form type " + ShowId(form) + " is not 'sfbk': not a SoundFont bank");
        }
        // Held in 64 bits so that adding the 8 header bytes cannot overflow. The RIFF size counts
        // the form type, hence the minimum of 4; bytes after riff_end are ignored.
        const std::uint64_t riff_size = Le32(head + 4);
        if (riff_size < 4)
            return Fail("RIFF size " + std::to_string(riff_size) +
                        " is smaller than its form type");
        const std::uint64_t riff_end = 8 + riff_size;
        if (riff_end > file_size)
            return Fail("RIFF size " + std::to_string(riff_size) +
                        " runs past the end of the file (" + std::to_string(file_size) +
                        " bytes): the file is truncated or damaged");

        bool have_info = false;
        bool have_sdta = false;
        bool have_pdta = false;
        bool have_phdr = false;
        std::size_t records = 0;
        std::uint64_t phdr_data = 0;
        std::string name;
        std::string comment;

        // The chunks begin at 12, after "RIFF", the size and the form type.
        bool ok = Walk(12, riff_end, [&](const Chunk& list) {
            if (!IdIs(list.id, "LIST"))
                return true; // a chunk of no interest at the top level
            if (list.size < 4)
                return Fail("LIST chunk at offset " + std::to_string(list.start) +
                            " is too short for its list type");
            char type[4];
            if (!ReadBytes(list.data, type, 4))
                return false;
            // A second list of the same type is checked like the first and otherwise ignored.
            bool first_info = IdIs(type, "INFO") && !have_info;
            bool first_sdta = IdIs(type, "sdta") && !have_sdta;
            bool first_pdta = IdIs(type, "pdta") && !have_pdta;
            have_info = have_info || first_info;
            have_sdta = have_sdta || first_sdta;
            have_pdta = have_pdta || first_pdta;
            // Subchunks start after the 4-byte list type and are bounded by the list, not the
            // file, so one that overruns its list is refused.
            return Walk(list.data + 4, list.End(), [&](const Chunk& sub) {
                // The test is on the text, not on a flag, so a later INAM in the same list still
                // counts if the earlier one was empty.
                if (first_info && IdIs(sub.id, "INAM") && name.empty())
                    return ReadText(sub, name);
                if (first_info && IdIs(sub.id, "ICMT") && comment.empty())
                    return ReadText(sub, comment);
                if (first_sdta && IdIs(sub.id, "smpl") && headers.sample_bytes == 0)
                    headers.sample_bytes = sub.size;
                if (first_pdta && IdIs(sub.id, "phdr") && !have_phdr) {
                    // Just the position and record count are kept here, so a defect in a later
                    // chunk is found before any preset is read.
                    have_phdr = true;
                    if (sub.size % kPresetHeaderBytes != 0)
                        return Fail("preset header chunk of " + std::to_string(sub.size) +
                                    " bytes is not a whole number of 38-byte records");
                    records = sub.size / kPresetHeaderBytes;
                    phdr_data = sub.data;
                }
                return true;
            });
        });
        if (!ok)
            return false;
        if (!have_phdr)
            return Fail("the file has no preset headers");
        // The last record only ends the list ("EOP").
        if (records < 2)
            return Fail("the file defines no presets");
        // Checked before ReadPresets reserves memory, so a damaged size cannot demand a huge
        // allocation.
        if (records > kMaxPresetRecords)
            return Fail("the file has " + std::to_string(records) +
                        " preset header records, more than a SoundFont can index");
        // Passing records - 1 leaves out the terminal record: a chunk of 114 bytes holds 3 records
        // and yields 2 presets.
        if (!ReadPresets(phdr_data, records - 1, headers.presets))
            return false;
        headers.description = MakeDescription(name.empty() ? comment : name);
        return true;
    }

    // Enough of a text chunk for the description; zero bytes end it.
    bool ReadText(const Chunk& chunk, std::string& text) {
        // Larger than kMaxDescription because MakeDescription drops leading blanks before it cuts
        // to length.
        std::array<char, 1024> buffer{};
        std::size_t length = chunk.size < buffer.size() ? chunk.size : buffer.size();
        if (!ReadBytes(chunk.data, buffer.data(), length))
            return false;
        // The text may fill its chunk with no zero byte, so the search is bounded by the bytes
        // read.
        text.assign(buffer.data(), strnlen(buffer.data(), length));
        return true;
    }

    bool ReadPresets(std::uint64_t at, std::size_t count, std::vector<SoundFontPreset>& presets) {
        // Batches keep the buffer at a fixed 9728 bytes while avoiding a read per record; 600
        // presets take reads of 256, 256 and 88 records.
        constexpr std::size_t kBatch = 256;
        std::array<std::uint8_t, kBatch * kPresetHeaderBytes> buffer;
        presets.reserve(count);
        for (std::size_t done = 0; done < count;) {
            std::size_t batch = count - done < kBatch ? count - done : kBatch;
            if (!ReadBytes(at + done * kPresetHeaderBytes, buffer.data(),
                           batch * kPresetHeaderBytes))
                return false;
            for (std::size_t i = 0; i < batch; ++i) {
                const std::uint8_t* record = buffer.data() + i * kPresetHeaderBytes;
                const char* name = reinterpret_cast<const char*>(record);
                SoundFontPreset preset;
                // A name that uses all 20 bytes has no terminator. The program and bank follow it
                // at offsets 20 and 22, and the rest of the record is skipped.
                preset.name.assign(name, strnlen(name, 20));
                preset.program = Le16(record + 20);
                preset.bank = Le16(record + 22);
                presets.push_back(std::move(preset));
            }
            done += batch;
        }
        return true;
    }

    static std::string MakeDescription(std::string text) {
        for (char& c : text) {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                c = ' ';
        }
        std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            return {};
        text.erase(0, first);
        if (text.size() > kMaxDescription)
            text.resize(kMaxDescription);
        // Trimmed after the cut, which may itself leave a space at the end. A non-blank first
        // character is certain here, so the search finds something.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // Held by reference, so the source must outlive the reader.
    const SoundFontSource& source_;
    std::string reason_;
};

} // namespace

SoundFontReadResult ReadSoundFontHeaders(const SoundFontSource& source) {
    return HeaderReader(source).Run();
}

SoundFontReadResult ReadSoundFontHeaders(const std::filesystem::path& path) {
    SoundFontReadResult refused;
    int fd;
    do {
        // Not blocking: a FIFO given as a bank file must be refused, not waited on.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        refused.reason = "cannot open " + path.string() + ": " + std::strerror(errno);
        return refused;
    }
    struct stat st {};
    // Checked on the open descriptor rather than the path, so the file tested is the file read. No
    // source owns the descriptor yet, so this branch closes it by hand.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        refused.reason = path.string() + " is not a regular file";
        return refused;
    }
    // From here the source owns the descriptor and closes it on return; the result holds its own
    // strings and does not depend on it.
    FileSoundFontSource source(fd, static_cast<std::uint64_t>(st.st_size));
    return ReadSoundFontHeaders(source);
}

} // namespace card
