/*
 * Gives tests a scratch Windows directory, whole-file reads and writes, and a way to run a program
 * and capture its output. TempWindowsDirectory points WINDIR at a fresh folder for its lifetime,
 * then restores the variable and deletes the folder. WINDIR belongs to the whole process, so
 * overlapping instances must be destroyed in reverse order of creation.
 */
#include "tests/support/testwindir.h"

#include "platform/windows/windir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

std::filesystem::path MakeTempFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return buffer.data();
}

TempWindowsDirectory::TempWindowsDirectory(bool provision) {
    dir_ = MakeTempFolder("windir");
    // The old value is copied before setenv can invalidate the pointer. The flag tells an unset
    // WINDIR from an empty one.
    if (const char* old = std::getenv("WINDIR")) {
        had_windir_ = true;
        old_windir_ = old;
    }
    setenv("WINDIR", dir_.c_str(), 1);
    if (provision)
        platform::ProvisionWindowsDirectory(dir_);
}

TempWindowsDirectory::~TempWindowsDirectory() {
    if (had_windir_)
        setenv("WINDIR", old_windir_.c_str(), 1);
    else
        unsetenv("WINDIR");
    // The error_code overload keeps a failed deletion from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
std::string DrainFd(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return text;
}
} // namespace

int RunProgram(const std::filesystem::path& program, const std::initializer_list<std::string>& args,
               std::string* out, std::string* err) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        std::vector<std::string> words{program.string()};
        words.insert(words.end(), args.begin(), args.end());
        // The pointers refer into `words`, so that vector must be complete before they are taken.
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // DrainFd reads until end of file, which cannot come while the parent still holds a write end.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Standard error is small; read it after standard output.
    std::string out_text = DrainFd(out_pipe[0]);
    std::string err_text = DrainFd(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = out_text;
    if (err)
        *err = err_text;
    // Death by a signal gives 128 plus its number, as in a shell: SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace testsupport
