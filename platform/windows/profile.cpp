#include "platform/windows/profile.h"

#include "platform/windows/profilelock.h"
#include "platform/windows/savefailures.h"
#include "platform/windows/textcase.h"
#include "platform/windows/windir.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// One line of a profile file as it stands, with what it means.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string text;  // without its line end
    bool crlf = false; // ended in "\r\n"
    std::string name;  // section or key name, trimmed
    std::string value; // entry value, trimmed
};

// Splits the file's text into lines and classifies each. Comments (';') and blank lines are
// kept as they are; a line without '=' inside a section is a key with an empty value.
std::vector<Line> ParseLines(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        const bool last = end == std::string::npos;
        std::string_view raw(bytes.data() + pos, (last ? bytes.size() : end) - pos);
        Line line;
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            line.crlf = true;
        }
        line.text = std::string(raw);
        lines.push_back(std::move(line));
        pos = last ? bytes.size() : end + 1;
    }
    bool in_section = false;
    for (Line& line : lines) {
        const std::string_view t = Trim(line.text);
        if (t.empty() || t.front() == ';')
            continue;
        if (t.front() == '[') {
            const auto close = t.find(']');
            line.kind = Line::Section;
            line.name = std::string(
                Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
            in_section = true;
            continue;
        }
        if (!in_section)
            continue;
        line.kind = Line::Entry;
        const auto eq = t.find('=');
        if (eq == std::string_view::npos) {
            line.name = std::string(t);
        } else {
            line.name = std::string(Trim(t.substr(0, eq)));
            line.value = std::string(Trim(t.substr(eq + 1)));
        }
    }
    return lines;
}

// The half-open range of lines [begin, end) of the first section named `section`: begin is
// its header line; npos when there is none.
struct SectionRange {
    std::size_t begin = std::string::npos;
    std::size_t end = 0;
};

SectionRange FindSection(const std::vector<Line>& lines, std::string_view section) {
    SectionRange r;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section)
            continue;
        if (r.begin != std::string::npos) {
            r.end = i;
            return r;
        }
        if (EqualIgnoringCase(lines[i].name, section))
            r.begin = i;
    }
    if (r.begin != std::string::npos)
        r.end = lines.size();
    return r;
}

// Reads a whole file through `fd`; false on a read error.
bool ReadAll(int fd, std::string& bytes) {
    bytes.clear();
    char chunk[8192];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The parsed lines of a settings file, parsed again only when the file changed. Writers replace
// the file by renaming a new one over it, so a file whose device, inode, size and modification
// time are those of the last read holds the same text. Readers (QUINTARO for every mixer
// message, MERIDOLA at start-up) then cost one stat instead of an open, a lock and a parse.
// File times are as coarse as the kernel's tick, and a freed inode number can come back: a file
// changed within the last moments is therefore not remembered, so that two writes in one tick
// cannot pass for the text read before them.
class ParsedFileCache {
public:
    std::shared_ptr<const std::vector<Line>> Lines(const fs::path& path) {
        struct stat now {};
        const bool exists = stat(path.c_str(), &now) == 0;
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = entries_.find(path.string());
        if (exists && it != entries_.end() && Same(it->second.identity, now))
            return it->second.lines;
        Entry entry;
        std::string bytes;
        // No lock: writers rename a whole new file into place, so a read sees one version.
        const int fd = OpenRegularFile(path, O_RDONLY, nullptr);
        if (fd >= 0) {
            if (!ReadAll(fd, bytes))
                bytes.clear();
            fstat(fd, &entry.identity);
            close(fd);
        }
        entry.lines = std::make_shared<const std::vector<Line>>(ParseLines(bytes));
        // A missing file is not remembered: it may appear any time.
        if (fd < 0 || !SettledBefore(entry.identity))
            return entry.lines;
        if (entries_.size() >= kMaxFiles)
            entries_.clear();
        auto lines = entry.lines;
        entries_[path.string()] = std::move(entry);
        return lines;
    }

    void Forget(const fs::path& path) {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.erase(path.string());
    }

private:
    static constexpr std::size_t kMaxFiles = 16;
    static constexpr long long kSettleNs = 100'000'000; // well above any kernel tick

    static bool SettledBefore(const struct stat& file) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const long long age = (now.tv_sec - file.st_mtim.tv_sec) * 1'000'000'000LL +
                              (now.tv_nsec - file.st_mtim.tv_nsec);
        return age > kSettleNs;
    }
    struct Entry {
        struct stat identity {};
        std::shared_ptr<const std::vector<Line>> lines;
    };
    static bool Same(const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    }
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

ParsedFileCache& Cache() {
    static ParsedFileCache cache;
    return cache;
}

std::shared_ptr<const std::vector<Line>> ReadProfileLines(const fs::path& path) {
    return Cache().Lines(path);
}

// A symbolic link to a settings file is followed: the rename replaces the file it names.
fs::path WriteTarget(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        fs::path target = fs::weakly_canonical(path, ec);
        if (!ec)
            return target;
    }
    return path;
}

// Temporary files are "NAME.~" and six characters; the writer holds a lock on its own while it
// exists, and every writer makes it only while it holds the lock of NAME.
constexpr std::string_view kTempMark = ".~";
constexpr std::size_t kTempRandom = 6;

bool IsTempOf(const std::string& entry, const std::string& name) {
    if (entry.size() != name.size() + kTempMark.size() + kTempRandom ||
        entry.compare(0, name.size(), name) != 0 ||
        entry.compare(name.size(), kTempMark.size(), kTempMark) != 0)
        return false;
    for (std::size_t i = entry.size() - kTempRandom; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return false;
    return true;
}

// Removes what writers killed half-way left of `path`'s temporary files. Called with the lock
// of `path` held, so no writer of this kind is at work; a temporary file whose own lock is
// still held belongs to a writer that is alive all the same, and stays. Once a file a process.
void RemoveDeadWritersTemps(const fs::path& path) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    static pid_t cleaner = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (cleaner != getpid()) { // a forked child is a process of its own
            cleaned.clear();
            cleaner = getpid();
        }
        if (cleaned.count(path.string()) != 0)
            return;
        if (cleaned.size() < 256)
            cleaned.insert(path.string());
    }
    const std::string name = path.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!IsTempOf(it->path().filename().string(), name))
            continue;
        const int fd = open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(it->path().c_str());
        close(fd);
    }
}

// Replaces `path` with `bytes`: a temporary file in the same folder, flushed to disk, renamed
// over the old one, so a reader sees either the old text or the new, never a part.
bool ReplaceFile(const fs::path& path, const std::string& bytes, mode_t mode, std::string& reason) {
    std::string temp = path.string() + std::string(kTempMark) + "XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    flock(fd, LOCK_EX); // a new file: nobody else has it
    auto step = [&](bool done) {
        if (!done && reason.empty())
            reason = std::strerror(errno);
        return done;
    };
    bool ok = step(WriteAll(fd, bytes));
    // Others may read settings but never write them, whatever mode the file had.
    ok = step(fchmod(fd, mode & 0644) == 0) && ok;
    ok = step(fsync(fd) == 0) && ok;
    if (ok && step(rename(temp.c_str(), path.c_str()) == 0)) {
        close(fd);
        return true;
    }
    unlink(temp.c_str());
    close(fd);
    return false;
}

std::string JoinLines(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) {
        out += line.text;
        out += line.crlf ? "\r\n" : "\n";
    }
    return out;
}

Line MakeLine(std::string text, bool crlf) {
    Line line;
    line.text = std::move(text);
    line.crlf = crlf;
    return line;
}

// A name or value that would change the file's structure (a line break, a key with '=' or
// beginning a section or comment) is refused rather than written.
bool SafeToWrite(std::string_view section, std::optional<std::string_view> key,
                 std::optional<std::string_view> value) {
    auto has_break = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (has_break(section) || section.find(']') != section.npos || Trim(section).empty())
        return false;
    if (key) {
        const std::string_view k = Trim(*key);
        if (has_break(*key) || k.empty() || k.find('=') != k.npos || k.front() == '[' ||
            k.front() == ';')
            return false;
    }
    return !value || !has_break(*value);
}

// Applies one write to the lines; false when nothing changes.
bool ApplyWrite(std::vector<Line>& lines, std::string_view section,
                std::optional<std::string_view> key, std::optional<std::string_view> value) {
    const bool crlf = !lines.empty() && lines.front().crlf;
    SectionRange range = FindSection(lines, section);
    if (!key) {
        if (range.begin == std::string::npos)
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range.begin),
                    lines.begin() + static_cast<std::ptrdiff_t>(range.end));
        return true;
    }
    const std::string_view k = Trim(*key);
    if (range.begin == std::string::npos) {
        if (!value)
            return false;
        if (!lines.empty() && !Trim(lines.back().text).empty())
            lines.push_back(MakeLine("", crlf));
        lines.push_back(MakeLine("[" + std::string(Trim(section)) + "]", crlf));
        lines.push_back(MakeLine(std::string(k) + "=" + std::string(*value), crlf));
        return true;
    }
    bool changed = false;
    bool found = false;
    std::size_t last_content = range.begin;
    for (std::size_t i = range.begin + 1; i < range.end;) {
        Line& line = lines[i];
        if (line.kind == Line::Entry && EqualIgnoringCase(line.name, k)) {
            if (!value || found) {
                // Delete the key; a repeated key goes too, so a stale copy never shows again.
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                --range.end;
                changed = true;
                continue;
            }
            found = true;
            std::string text = line.name + "=" + std::string(*value);
            if (text != line.text) {
                line = MakeLine(std::move(text), line.crlf);
                changed = true;
            }
        }
        if (!Trim(lines[i].text).empty())
            last_content = i;
        ++i;
    }
    if (!found && value) {
        // New keys go after the section's last line, before the blank lines that part it from
        // the next section.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last_content + 1),
                     MakeLine(std::string(k) + "=" + std::string(*value), crlf));
        changed = true;
    }
    return changed;
}

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                    std::string_view def, const std::string& file,
                                    std::size_t max_len) {
    const auto parsed = ReadProfileLines(ResolveWindowsFile(file));
    const std::vector<Line>& lines = *parsed;
    const SectionRange range = FindSection(lines, Trim(section));
    if (!key) {
        // The key names, each ended by a NUL, as the system has always returned them.
        std::string names;
        if (range.begin == std::string::npos)
            return names;
        for (std::size_t i = range.begin + 1; i < range.end; ++i)
            if (lines[i].kind == Line::Entry) {
                names += lines[i].name;
                names += '\0';
            }
        return names;
    }
    std::string_view result = def.substr(0, def.find_last_not_of(' ') + 1);
    if (range.begin != std::string::npos) {
        const std::string_view k = Trim(*key);
        for (std::size_t i = range.begin + 1; i < range.end; ++i)
            if (lines[i].kind == Line::Entry && EqualIgnoringCase(lines[i].name, k)) {
                result = lines[i].value;
                break;
            }
    }
    return std::string(result.substr(0, max_len));
}

std::vector<std::string> GetPrivateProfileSection(std::string_view section,
                                                  const std::string& file) {
    std::vector<std::string> names;
    const auto parsed = ReadProfileLines(ResolveWindowsFile(file));
    const std::vector<Line>& lines = *parsed;
    const SectionRange range = FindSection(lines, Trim(section));
    if (range.begin == std::string::npos)
        return names;
    for (std::size_t i = range.begin + 1; i < range.end; ++i)
        if (lines[i].kind == Line::Entry)
            names.emplace_back(lines[i].name);
    return names;
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& file) {
    const ProfileWrite write{key, value};
    return WritePrivateProfileStrings(section, std::span(&write, 1), file);
}

bool WritePrivateProfileStrings(std::string_view section, std::span<const ProfileWrite> writes,
                                const std::string& file) {
    for (const ProfileWrite& write : writes)
        if (!SafeToWrite(section, write.key, write.value))
            return false;
    auto apply = [&](std::vector<Line>& lines) {
        bool changed = false;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (!ApplyWrite(lines, Trim(section), writes[i].key, writes[i].value))
                continue;
            changed = true;
            // Lines a write added are text only: classified again for the next write.
            if (i + 1 < writes.size())
                lines = ParseLines(JoinLines(lines));
        }
        return changed;
    };
    const fs::path resolved = ResolveWindowsFile(file);
    // A write the file already holds changes nothing: no lock, no rewrite. QUINTARO writes the
    // same equalizer keys for every mixer message of a song.
    {
        std::vector<Line> lines = *ReadProfileLines(resolved);
        if (!apply(lines))
            return true;
    }
    Cache().Forget(resolved);
    const fs::path path = WriteTarget(resolved);
    auto fail = [&](const std::string& reason) {
        RecordSaveFailure(path.string(), reason);
        return false;
    };
    // In a folder others can write to, a link planted in the file's place would be followed.
    if (const std::string unsafe = UnsafeFolderReason(resolved.parent_path()); !unsafe.empty())
        return fail(unsafe);
    // Deleting from a file that does not exist has nothing to do, and creates nothing.
    const bool deletes = std::all_of(writes.begin(), writes.end(),
                                     [](const ProfileWrite& w) { return !w.key || !w.value; });
    ExclusiveFileLock lock(path, !deletes);
    if (!lock.held())
        return deletes && lock.missing() ? true : fail(lock.reason());
    // A file marked read-only keeps its settings, as it did on the old system.
    if ((lock.mode() & S_IWUSR) == 0)
        return fail("the file is marked read-only");
    RemoveDeadWritersTemps(path);
    std::string bytes;
    if (!ReadAll(lock.fd(), bytes))
        return fail(std::strerror(errno));
    std::vector<Line> lines = ParseLines(bytes);
    if (!apply(lines))
        return true;
    std::string reason;
    return ReplaceFile(path, JoinLines(lines), lock.mode(), reason) || fail(reason);
}

long ParseProfileInteger(std::string_view text, long def) {
    text = Trim(text);
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1); // from_chars takes '-' but not '+'
        if (!text.empty() && text[0] == '-')
            return def;
    }
    // A sign after a hexadecimal prefix is not a number.
    if (text.empty() || (base == 16 && (text[0] == '-' || text[0] == '+')))
        return def;
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return def;
    return value;
}

} // namespace platform
