/*
 * Runs the program on a private X display and works it from outside, as a user would. SetUp copies
 * the program and its INI into the test's folder, StartMeridola forks and executes that copy with
 * the display in its environment, and keys and mouse steps go through xdotool. WaitForWindow
 * yields the window id that ChooseMidiOutput and CloseWindow take, so it comes after the start.
 * The test keeps the process id in `meridola`; TearDown kills and reaps what still runs under it
 * before the folder is removed.
 */
#include "meridolaunderx.h"

#include "xclient.h"

#include <fcntl.h>
#include <grp.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The card's own records: every access to the card, a read of a mixer register too, writes
// them, so they change while any program uses the card.
bool IsCardState(const fs::path& path) {
    return path.filename() == "AWE32.CRD" || path.extension() == ".state";
}

} // namespace

pid_t Spawn(const std::vector<std::string>& words, const std::map<std::string, std::string>& env,
            uid_t as_user) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        // Groups and group id go before the user id: once setuid has given up root, the other two
        // calls would be refused.
        if (as_user != 0 && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(as_user) != 0 || setuid(as_user) != 0))
            _exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv;
        for (const auto& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Polls every 20 ms and reaps the process when it has ended. Death by a signal gives 128 plus its
// number, so SIGKILL (9) gives 137. An id already reaped runs into the timeout and gives -1.
int WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

std::vector<std::string> LogMessages(const std::string& log) {
    std::vector<std::string> messages;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        messages.push_back(line.substr(line.find(' ') + 1)); // without the time stamp
    return messages;
}

void MeridolaUnderX::SetUp() {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // ProgramDir is the executable's folder: the program and its INI move together.
    fs::copy_file(testsupport::BinDir() / "meridola", program_dir / "meridola");
    fs::copy_file(testsupport::BinDir() / "MERIDOLA.INI", program_dir / "MERIDOLA.INI");
}

void MeridolaUnderX::TearDown() {
    EndMeridola();
    fs::remove_all(program_dir);
}

void MeridolaUnderX::EndMeridola() {
    // Only a program still running (not yet reaped by the test) is killed: a reaped id may
    // already be another process's.
    if (meridola > 0 && waitpid(meridola, nullptr, WNOHANG) == 0) {
        kill(meridola, SIGKILL);
        WaitFor(meridola, 5s);
    }
    // TearDown of a derived fixture may already have called this; with -1 the second call does
    // nothing.
    meridola = -1;
}

std::map<std::string, std::string> MeridolaUnderX::Env() const {
    // The copied program is away from the build's lib/meridola/ that its RUNPATH names.
    return {{"DISPLAY", x.display()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"LD_LIBRARY_PATH", testsupport::LibDir().string()}};
}

pid_t MeridolaUnderX::StartMeridola(std::map<std::string, std::string> extra, uid_t as_user) {
    std::map<std::string, std::string> env = Env();
    // merge adds only keys that are not there yet, so `extra` cannot replace a value from Env().
    env.merge(extra);
    return Spawn({(program_dir / "meridola").string()}, env, as_user);
}

std::string MeridolaUnderX::Xdotool(std::initializer_list<std::string> args) {
    setenv("DISPLAY", x.display().c_str(), 1);
    std::string out;
    testsupport::RunProgram("/usr/bin/xdotool", args, &out);
    return Trim(out);
}

std::string MeridolaUnderX::WaitForWindow() {
    for (int i = 0; i < 200; ++i) {
        // The anchors demand the whole title, so a dialog with a longer one does not match.
        std::string id = Xdotool({"search", "--onlyvisible", "--name", "^Meridola \\(2nd try\\)$"});
        if (!id.empty())
            return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

void MeridolaUnderX::ChooseMidiOutput(const std::string& window, int device) {
    Xdotool({"mousemove", "--window", window, "190", "17", "click", "1"});
    std::this_thread::sleep_for(300ms);
    // From entry 0, device 2 takes three steps down, to entry 3.
    for (int i = 0; i < device + 1; ++i)
        Xdotool({"key", "Down"});
    Xdotool({"key", "Return"});
    std::this_thread::sleep_for(300ms);
    Xdotool({"windowfocus", "--sync", window});
}

void MeridolaUnderX::CloseWindow(const std::string& id) {
    // std::stoul throws on an empty id, so a test checks WaitForWindow's result first.
    ASSERT_TRUE(e2e::CloseWindow(x.display(), std::stoul(id)));
}

int MeridolaUnderX::DeviceNumber(const std::string& name) {
    std::string out;
    testsupport::RunProgram(testsupport::BinDir() / "midiplay", {"--list"}, &out);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(name) != std::string::npos)
            return std::stoi(line);
    return -1;
}

// Two snapshots are equal when no file was added, removed, resized or given a new time; contents
// are not compared.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> MeridolaUnderX::Snapshot() {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const fs::path& root : {windir.path(), program_dir})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && !IsCardState(entry.path()))
                files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

} // namespace e2e
