/*
 * Builds SoundFont files in memory or on disk, passes them to ReadSoundFontHeaders and checks
 * either the headers that come back or the reason for refusing. In-memory cases go through
 * ReadBytes, CountingSource plays a file too big to hold, and the path overload meets real files,
 * a folder and a FIFO. The damage cases take a valid font, spoil it by a cut, a renamed id, a
 * rewritten size or a lack of presets, and look for the matching part of the reason.
 */
#include "card/soundfont.h"

#include "tests/support/soundfontwriter.h"
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

namespace {

using card::ReadSoundFontHeaders;
using testsupport::LayOutSoundFont;
using testsupport::SoundFontBytes;
using testsupport::TestSoundFont;

// The source is a temporary that ends with this call, so what the tests inspect later is a result
// with no source behind it.
card::SoundFontReadResult ReadBytes(const std::string& bytes) {
    return ReadSoundFontHeaders(card::MemorySoundFontSource(bytes.data(), bytes.size()));
}

// Stores the low byte first, the order of RIFF sizes: 0x12345678 becomes 78 56 34 12. The four
// bytes from `at` must already exist, since the string is overwritten and not grown.
void Poke32(std::string& bytes, std::uint64_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Copies in the host's byte order, so it undoes Poke32 on a little-endian host. memcpy is used
// because `at` need not be aligned.
std::uint32_t Peek32(const std::string& bytes, std::uint64_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(SoundFontReader, ReadsDescriptionPresetsAndSampleSize) {
    TestSoundFont font;
    font.name = "Grand Pianos";
    font.sample_bytes = 1001; // odd: the chunk is followed by a pad byte
    font.presets = {{"Concert Grand", 0, 0}, {"Honky", 3, 0}, {"Drums", 0, 128}};
    auto result = ReadBytes(SoundFontBytes(font));
    ASSERT_TRUE(result.headers) << result.reason;
    const auto& h = *result.headers;
    EXPECT_EQ(h.description, "Grand Pianos");
    // The size is the chunk's own 1001, not 1002 with the pad byte. The presets after it are found
    // only if the pad is skipped.
    EXPECT_EQ(h.sample_bytes, 1001u);
    ASSERT_EQ(h.presets.size(), 3u); // the terminal record is not a preset
    EXPECT_EQ(h.presets[0].name, "Concert Grand");
    // This preset has only its program set and the next only its bank, so a reader that swapped
    // the two fields would fail.
    EXPECT_EQ(h.presets[1].program, 3);
    EXPECT_EQ(h.presets[2].bank, 128);
}

// The name fills its 20-byte field, leaving no room for a zero. A reader that stopped only at a
// zero would run on into the preset number.
TEST(SoundFontReader, TwentyByteNameWithoutZeroIsWhole) {
    TestSoundFont font;
    font.presets = {{"ABCDEFGHIJKLMNOPQRST", 1, 0}};
    auto result = ReadBytes(SoundFontBytes(font));
    ASSERT_TRUE(result.headers) << result.reason;
    EXPECT_EQ(result.headers->presets[0].name, "ABCDEFGHIJKLMNOPQRST");
}

// Carriage return and line feed each become a blank, hence the two blanks in "First line  second".
// Outer blanks are trimmed, 300 characters are cut to 199, and a font with neither text still
// reads, with an empty description.
TEST(SoundFontReader, DescriptionIsTheNameElseTheCommentCleanedAndCut) {
    struct Case {
        std::string name, comment, expected;
    } cases[] = {
        {"Bank Name", "A comment", "Bank Name"},
        {"", "First line\r\nsecond", "First line  second"},
        {"  padded  ", "", "padded"},
        {"", "", ""},
        {std::string(300, 'x'), "", std::string(199, 'x')},
    };
    for (const auto& c : cases) {
        TestSoundFont font;
        font.name = c.name;
        font.comment = c.comment;
        auto result = ReadBytes(SoundFontBytes(font));
        ASSERT_TRUE(result.headers) << result.reason;
        EXPECT_EQ(result.headers->description, c.expected) << "name '" << c.name << "'";
    }
}

// Counts what the reader asks for from a file whose sample chunk is far larger than memory.
class CountingSource : public card::SoundFontSource {
public:
    explicit CountingSource(const testsupport::SoundFontLayout& layout) : layout_(layout) {}
    std::uint64_t Size() const override { return layout_.Size(); }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override {
        // Counted before the range check, so a request that fails adds to the total too.
        bytes_read += length;
        auto* out = static_cast<char*>(buffer);
        for (std::size_t i = 0; i < length; ++i) {
            std::uint64_t at = offset + i;
            // Offsets fall into three parts: the stored head, samples answered as zeros without
            // being held anywhere, and the stored tail, which is indexed from the end of the
            // samples.
            const std::uint64_t samples_end = layout_.head.size() + layout_.sample_bytes;
            if (at >= Size())
                return false;
            out[i] = at < layout_.head.size() ? layout_.head[at]
                     : at < samples_end       ? '\0'
                                              : layout_.tail[at - samples_end];
        }
        return true;
    }
    // Mutable because ReadAt is const in the interface yet has to count.
    mutable std::uint64_t bytes_read = 0;

private:
    // Held by reference, so the layout must outlive the source.
    const testsupport::SoundFontLayout& layout_;
};

TEST(SoundFontReader, SeeksOverTheSampleData) {
    TestSoundFont font;
    // Above 2,147,483,647 but below 4,294,967,295: the size fits an unsigned 32-bit field and
    // would turn negative in a signed one.
    font.sample_bytes = 3'000'000'000ull;
    auto layout = LayOutSoundFont(font);
    CountingSource source(layout);
    auto result = ReadSoundFontHeaders(source);
    ASSERT_TRUE(result.headers) << result.reason;
    EXPECT_EQ(result.headers->sample_bytes, 3'000'000'000ull);
    // Reading even a small share of the samples would break this bound; only chunk headers and the
    // small chunks fit under it.
    EXPECT_LT(source.bytes_read, 1024u);
}

TEST(SoundFontReader, ReadsALargeSparseFile) {
    auto dir = testsupport::MakeTempFolder("soundfont");
    TestSoundFont font;
    font.sample_bytes = 140ull * 1024 * 1024;
    font.presets = {{"Big", 0, 0}};
    testsupport::WriteSoundFont(dir / "BIG.SF2", font);
    auto result = ReadSoundFontHeaders(dir / "BIG.SF2");
    ASSERT_TRUE(result.headers) << result.reason;
    EXPECT_EQ(result.headers->sample_bytes, font.sample_bytes);
    EXPECT_EQ(result.headers->presets.at(0).name, "Big");
    std::filesystem::remove_all(dir);
}

TEST(SoundFontReader, RefusesWhatCannotBeOpened) {
    auto dir = testsupport::MakeTempFolder("soundfont");
    auto missing = ReadSoundFontHeaders(dir / "NONE.SBK");
    EXPECT_FALSE(missing.headers);
    EXPECT_NE(missing.reason.find("cannot open"), std::string::npos) << missing.reason;
    auto folder = ReadSoundFontHeaders(dir);
    EXPECT_FALSE(folder.headers);
    EXPECT_NE(folder.reason.find("not a regular file"), std::string::npos) << folder.reason;
    // A FIFO with no writer would block a reader that waits on it; it is refused at once.
    ASSERT_EQ(mkfifo((dir / "PIPE.SBK").c_str(), 0600), 0);
    auto fifo = ReadSoundFontHeaders(dir / "PIPE.SBK");
    EXPECT_FALSE(fifo.headers);
    EXPECT_NE(fifo.reason.find("not a regular file"), std::string::npos) << fifo.reason;
    std::filesystem::remove_all(dir);
}

// `make` runs when the test reaches the row, so the table itself builds no font at program start.
struct Damage {
    const char* what;
    std::function<std::string()> make;
    const char* reason; // a part of the refusal's reason
};

std::string Valid() {
    TestSoundFont font;
    font.comment = "comment";
    return SoundFontBytes(font);
}

// The file cut in the middle of chunk `id`'s data (or its header when the data is empty).
std::string CutInside(const char* id) {
    TestSoundFont font;
    font.comment = "comment";
    auto layout = LayOutSoundFont(font);
    // The pair holds the offset of the chunk's id and the offset where its data ends; `at` throws
    // for an id the layout lacks.
    auto [start, end] = layout.chunks.at(id);
    // The 8 bytes are the id and the size. For a chunk from 100 to 140, the data is 32 bytes and
    // the cut falls at 100 + 8 + 16 = 124.
    return layout.Bytes().substr(0, start + 8 + (end - start - 8) / 2);
}

// Rewrites only the size field, 4 bytes after the chunk's id. The data and the sizes of the
// enclosing lists stay as they were, so the chunk disagrees with its surroundings.
std::string WithChunkSize(const char* id, std::function<std::uint32_t(std::uint32_t)> change) {
    TestSoundFont font;
    font.comment = "comment";
    auto layout = LayOutSoundFont(font);
    std::string bytes = layout.Bytes();
    std::uint64_t at = layout.chunks.at(id).first + 4;
    Poke32(bytes, at, change(Peek32(bytes, at)));
    return bytes;
}

// Small changes pick out one check: adding 2 to the sample size oversteps its list though the file
// goes on, and taking 2 from the preset headers leaves a size that 38 does not divide.
const Damage kDamages[] = {
    {"zero-length file", [] { return std::string(); }, "empty"},
    {"shorter than a RIFF header", [] { return Valid().substr(0, 11); }, "too short"},
    {"not RIFF", [] { return "RIFX" + Valid().substr(4); }, "not a RIFF"},
    {"wrong form type",
     [] {
         std::string b = Valid();
         b.replace(8, 4, "WAVE");
         return b;
     },
     "form type 'WAVE'"},
    {"cut inside the INFO list", [] { return CutInside("INFO"); }, "past the end of the file"},
    {"cut inside the name", [] { return CutInside("INAM"); }, "past the end of the file"},
    {"cut inside the comment", [] { return CutInside("ICMT"); }, "past the end of the file"},
    {"cut inside the samples", [] { return CutInside("smpl"); }, "past the end of the file"},
    {"cut inside the preset headers", [] { return CutInside("phdr"); }, "past the end of the file"},
    {"cut inside the preset list", [] { return CutInside("pdta"); }, "past the end of the file"},
    {"RIFF size past the end",
     [] {
         // The RIFF size is at offset 4; raised by 100, it promises bytes the file does not have.
         std::string b = Valid();
         Poke32(b, 4, Peek32(b, 4) + 100);
         return b;
     },
     "past the end of the file"},
    {"sample chunk past its list",
     [] { return WithChunkSize("smpl", [](std::uint32_t s) { return s + 2; }); },
     "past the end of its parent"},
    {"name chunk past its list",
     [] { return WithChunkSize("INAM", [](std::uint32_t) { return 0x7FFFFFFF; }); },
     "past the end of its parent"},
    {"preset headers not whole records",
     [] { return WithChunkSize("phdr", [](std::uint32_t s) { return s - 2; }); },
     "not a whole number of 38-byte records"},
    {"only the terminal preset",
     [] {
         TestSoundFont font;
         font.presets.clear();
         return SoundFontBytes(font);
     },
     "no presets"},
    {"no preset headers",
     [] {
         TestSoundFont font;
         auto layout = LayOutSoundFont(font);
         std::string b = layout.Bytes();
         // Renaming the id in place keeps every size right, so the missing chunk is the only thing
         // to refuse.
         b.replace(layout.chunks.at("phdr").first, 4, "xhdr");
         return b;
     },
     "no preset headers"},
};

TEST(SoundFontReader, RefusesDamagedFilesWhole) {
    ASSERT_TRUE(ReadBytes(Valid()).headers) << "the undamaged file must be read";
    for (const auto& damage : kDamages) {
        std::string bytes = damage.make();
        auto result = ReadBytes(bytes);
        EXPECT_FALSE(result.headers) << damage.what;
        // The reason is compared too, so a file refused by some other check does not pass.
        EXPECT_NE(result.reason.find(damage.reason), std::string::npos)
            << damage.what << ": " << result.reason;
    }
}

// Every prefix of a valid file is refused, never read past its end.
TEST(SoundFontReader, RefusesEveryTruncation) {
    std::string bytes = Valid();
    // Starts at the empty file and stops one byte short of the whole, which is valid.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        std::string cut = bytes.substr(0, length);
        EXPECT_FALSE(ReadBytes(cut).headers) << "cut at " << length;
    }
}

} // namespace
