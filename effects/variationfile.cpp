/*
 * Keeps named reverb and chorus variations in files of fixed-size records laid end to end with no
 * header, so record k starts at k times the record size. The encode and decode functions turn a
 * variation into such a record and back, and the file class moves whole records by index. The
 * class holds just a path and a kind; the record count and names are taken afresh from the disk on
 * each call, so an index is good only until the next deletion. Writing changes one record in
 * place, while deletion rebuilds the whole file.
 */
#include "effects/variationfile.h"

#include "platform/windows/atomicfile.h"
#include "platform/windows/savefailures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace effects {

namespace fs = std::filesystem;

namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void PutWord(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutDword(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t GetWord(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}
// Each byte is widened before its shift; a plain byte would become a signed int, and shifting it
// by 24 could reach the sign bit.
std::uint32_t GetDword(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

// A failed write, recorded for the user with the system's reason; closes `fd` when open.
bool Failed(const fs::path& path, int error, int fd) {
    // The caller's errno has already been copied into `error`, so this close cannot spoil the
    // reason recorded below.
    if (fd >= 0)
        close(fd);
    platform::RecordSaveFailure(path.string(), std::strerror(error));
    return false;
}

// Opens the file for writing in place; a FIFO, a folder or a device is refused at once, since a
// FIFO would block the open. -1 on failure, which is recorded.
int OpenForWriting(const fs::path& path, int flags) {
    // With O_NONBLOCK, a FIFO without a reader fails here instead of waiting for one. The mode
    // matters only when O_CREAT is among the flags.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags, 0666);
    if (fd < 0) {
        Failed(path, errno, -1);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        Failed(path, errno, fd);
        return -1;
    }
    // A FIFO that does have a reader opens successfully and is caught here. Testing the descriptor
    // rather than the path ensures that the object tested is the one written.
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        platform::RecordSaveFailure(path.string(), "not a regular file");
        return -1;
    }
    return fd;
}

// Cuts the name by bytes, not characters, to kNameBytes. The unused tail is zeroed, so equal
// variations give equal records.
template <typename Record> void PutName(Record& record, std::string_view name) {
    const std::size_t length = std::min(name.size(), kNameBytes);
    record.name_length = static_cast<std::uint8_t>(length);
    record.name.fill('\0');
    std::copy_n(name.data(), length, record.name.begin());
}

// The struct's memory image is the file format: reordering or resizing its members makes existing
// files unreadable.
template <typename Record> RecordBytes ToBytes(const Record& record) {
    RecordBytes bytes(sizeof(Record));
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

// A missing or unreadable file counts as empty rather than as an error.
std::uintmax_t FileSize(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

const char* VariationFileName(VariationKind kind) {
    return kind == VariationKind::Reverb ? "REVERB.DAT" : "CHORUS.DAT";
}

std::size_t RecordSize(VariationKind kind) {
    return kind == VariationKind::Reverb ? sizeof(ReverbRecord) : sizeof(ChorusRecord);
}

std::string RecordName(std::span<const std::uint8_t> record) {
    if (record.empty())
        return {};
    // The length byte comes from the file, so it is bounded by the name field and by the bytes
    // present: a 5-byte span whose first byte is 9 yields at most 4 characters.
    const std::size_t length = std::min<std::size_t>({record[0], kNameBytes, record.size() - 1});
    return std::string(reinterpret_cast<const char*>(record.data() + 1), length);
}

RecordBytes EncodeReverb(const ReverbVariation& variation) {
    ReverbRecord record{};
    PutName(record, variation.name);
    // Word i takes bytes 2i and 2i + 1, so the last of the 28 words lands in bytes 54 and 55.
    for (std::size_t i = 0; i < variation.parameters.words.size(); ++i)
        PutWord(&record.parameters[2 * i], variation.parameters.words[i]);
    return ToBytes(record);
}

RecordBytes EncodeChorus(const ChorusVariation& variation) {
    ChorusRecord record{};
    PutName(record, variation.name);
    for (std::size_t i = 0; i < variation.words.size(); ++i)
        PutWord(&record.words[2 * i], variation.words[i]);
    for (std::size_t i = 0; i < variation.dwords.size(); ++i)
        PutDword(&record.dwords[4 * i], variation.dwords[i]);
    return ToBytes(record);
}

// Only the size is checked; any register values are accepted as they stand.
std::optional<ReverbVariation> DecodeReverb(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != sizeof(ReverbRecord))
        return std::nullopt;
    ReverbRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    ReverbVariation variation;
    variation.name = RecordName(bytes);
    for (std::size_t i = 0; i < variation.parameters.words.size(); ++i)
        variation.parameters.words[i] = GetWord(&record.parameters[2 * i]);
    return variation;
}

std::optional<ChorusVariation> DecodeChorus(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != sizeof(ChorusRecord))
        return std::nullopt;
    ChorusRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    ChorusVariation variation;
    variation.name = RecordName(bytes);
    for (std::size_t i = 0; i < variation.words.size(); ++i)
        variation.words[i] = GetWord(&record.words[2 * i]);
    for (std::size_t i = 0; i < variation.dwords.size(); ++i)
        variation.dwords[i] = GetDword(&record.dwords[4 * i]);
    return variation;
}

VariationFile::VariationFile(fs::path path, VariationKind kind)
    : path_(std::move(path)), kind_(kind) {}

int VariationFile::Count() const {
    // The division drops an incomplete record at the end: two and a half records count as 2.
    const auto records = FileSize(path_) / RecordSize(kind_);
    return static_cast<int>(std::min<std::uintmax_t>(records, 0x7FFFFFFF));
}

// A name's position in the result is its record index. Reading stops at the first short read, so
// an incomplete tail adds no name.
std::vector<std::string> VariationFile::Names() const {
    std::vector<std::string> names;
    if (!platform::IsRegularFile(path_))
        return names; // a FIFO would block the open
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return names;
    RecordBytes record(RecordSize(kind_));
    while (in.read(reinterpret_cast<char*>(record.data()),
                   static_cast<std::streamsize>(record.size())))
        names.push_back(RecordName(record));
    return names;
}

std::optional<RecordBytes> VariationFile::Read(int k) const {
    if (k < 0 || k >= Count())
        return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    RecordBytes record(RecordSize(kind_));
    in.seekg(static_cast<std::streamoff>(k) * static_cast<std::streamoff>(record.size()));
    // The file may have shrunk since it was counted; a short read then gives nothing instead of a
    // partly filled record.
    if (!in.read(reinterpret_cast<char*>(record.data()),
                 static_cast<std::streamsize>(record.size())))
        return std::nullopt;
    return record;
}

// Compares bytes exactly, case included, and returns the first of several equal names. A name
// longer than kNameBytes is never found, since stored names are cut.
std::optional<int> VariationFile::Find(std::string_view name) const {
    const auto names = Names();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return std::nullopt;
    return static_cast<int>(found - names.begin());
}

// An index equal to the count appends. With 3 records, 0 to 2 overwrite, 3 appends and 4 is
// refused, as it would leave a gap. A wrong size or index returns false without recording a
// failure.
bool VariationFile::Write(int k, std::span<const std::uint8_t> record) const {
    if (record.size() != RecordSize(kind_) || k < 0 || k > Count())
        return false;
    // Only the first record may create the file; a later one belongs to a file that vanished.
    const int fd = OpenForWriting(path_, k == 0 ? O_CREAT : 0);
    if (fd < 0)
        return false;
    // Appending goes by the count of whole records, so it overwrites an incomplete tail and keeps
    // later records aligned.
    const off_t offset = static_cast<off_t>(k) * static_cast<off_t>(record.size());
    std::size_t done = 0;
    while (done < record.size()) {
        // One call may write only part of the record; the next resumes after the `done` bytes
        // already written.
        const ssize_t n = pwrite(fd, record.data() + done, record.size() - done,
                                 offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write without an error is a full disk.
            return Failed(path_, n < 0 ? errno : ENOSPC, fd);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a write error only on close. The descriptor must not be closed
    // again, hence the -1.
    if (close(fd) != 0)
        return Failed(path_, errno, -1);
    return true;
}

// Truncation happens in the open itself; a missing file is created empty.
bool VariationFile::Clear() const {
    const int fd = OpenForWriting(path_, O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    if (close(fd) != 0)
        return Failed(path_, errno, -1);
    return true;
}

bool VariationFile::Delete(int k, const fs::path& temp_path) const {
    const int count = Count();
    if (k < 0 || k >= count)
        return false;
    const std::size_t size = RecordSize(kind_);
    const auto offset_of = [size](int record) {
        return static_cast<std::streamoff>(record) * static_cast<std::streamoff>(size);
    };
    // The new file is made whole in the temporary file and then renamed over the old one:
    // whatever stops the program half-way, the file holds every record, deleted or not.
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return false;
    // The index check guarantees at least one record, so the size cannot be negative. With 4
    // records and k = 1, record 0 is read to the start, then records 2 and 3 right behind it. For
    // the last record the second read asks for zero bytes.
    std::vector<std::uint8_t> kept(static_cast<std::size_t>(offset_of(count - 1)));
    in.read(reinterpret_cast<char*>(kept.data()), offset_of(k));
    in.seekg(offset_of(k + 1));
    in.read(reinterpret_cast<char*>(kept.data()) + offset_of(k), offset_of(count - k - 1));
    // One check covers both reads and the seek, because a stream that has failed stays failed. The
    // old file is still untouched at this point.
    if (!in)
        return false;
    in.close();
    return platform::ReplaceFileContentsVia(path_, temp_path, kept);
}

} // namespace effects
