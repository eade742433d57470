/*
 * Starts programs in two ways. WinExec spawns a child, files its pid under a 16-bit instance
 * handle and returns while it runs; GetModuleUsage looks that handle up later, and its poll is
 * also what reaps the child and frees the handle. StartDetached files nothing: it spawns into a
 * new session and blocks until that process ends. The map and the handle counter are shared, both
 * under started_mutex.
 */
#include "platform/windows/programstart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {

std::mutex started_mutex;
std::map<std::uint16_t, pid_t> started; // running programs by instance handle
std::uint16_t next_instance = kFirstInstance;

// Called with started_mutex held, since it reads the map and moves the counter.
std::uint16_t NewInstance() {
    // Skip handles still in use after a wrap-around.
    for (;;) {
        const std::uint16_t instance = next_instance;
        next_instance = next_instance == 0xFFFF ? kFirstInstance
                                                : static_cast<std::uint16_t>(next_instance + 1);
        if (!started.contains(instance))
            return instance;
    }
}

} // namespace

// A quote switches quoting on or off and is dropped, even inside a word: a"b c"d gives the single
// word ab cd. An unclosed quote runs to the end of the text.
std::vector<std::string> SplitCommandWords(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            // Set by the quote itself, so that "" yields an empty word rather than none.
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word)
                words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word.
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    return words;
}

std::uint16_t StartErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return kStartFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return kStartPathNotFound;
    case EACCES:
    case EPERM:
        return kStartAccessDenied;
    case ENOMEM:
    case EAGAIN:
        return kStartOutOfMemory;
    case ENOEXEC:
    case EISDIR:
        return kStartBadFormat;
    default:
        return kStartFailed;
    }
}

std::uint16_t WinExec(const std::vector<std::string>& words, std::uint16_t /*show*/) {
    if (words.empty() || words.front().empty())
        return kStartFileNotFound;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    // The argument array must end in a null pointer; the others point into `words`, which outlives
    // the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp reports a failed exec as its result, so a missing program is known here.
    const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return StartErrorFromErrno(error);
    std::lock_guard lock(started_mutex);
    const std::uint16_t instance = NewInstance();
    started[instance] = pid;
    return instance;
}

int GetModuleUsage(std::uint16_t instance) {
    std::lock_guard lock(started_mutex);
    const auto it = started.find(instance);
    if (it == started.end())
        return 0;
    int status = 0;
    // WNOHANG makes this a poll: 0 means the child still runs.
    const pid_t result = waitpid(it->second, &status, WNOHANG);
    if (result == 0)
        return 1;
    // Ended (reaped now) or no longer our child: either way no longer in use.
    started.erase(it);
    return 0;
}

bool StartDetached(const std::vector<std::string>& words) {
    if (words.empty())
        return false;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    // Blocked and ignored signals carry over into a new program, so the child gets an empty mask
    // and default handling of these four.
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Actions run in the order added: 0 to 2 are on /dev/null before everything from 3 up is
    // closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Unlike WinExec, no PATH search: the first word must be a path.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as failure, like a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform
