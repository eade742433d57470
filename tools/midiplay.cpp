// midiplay: the sequencer of the command line. Lists the MIDI output devices, or sends a file
// to one of them through the multimedia system: a .syx file as one long message, a standard
// MIDI file played through the MCI sequencer in its own time.
#include "platform/program/commandline.h"
#include "platform/windows/handles.h"
#include "platform/windows/mcisequencer.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/savefailures.h"
#include "platform/windows/windir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr const char* kUsage =
    "Usage: midiplay --list\n"
    "       midiplay -d DEVICE FILE.syx\n"
    "       midiplay -d DEVICE FILE.mid\n"
    "Lists the MIDI output devices (number, then name), or sends FILE to DEVICE\n"
    "(a number from the list, a device's exact name, or \"MIDI Mapper\"). A .syx\n"
    "file holds one system-exclusive message, F0 to F7, and is sent as one long\n"
    "message. A standard MIDI file (format 0 or 1) is played to its end in its own\n"
    "time, its system-exclusive messages as long messages; an interrupt stops it\n"
    "with its notes off.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n";

// Long messages are finished inside the driver's call as a rule; a driver that finishes later
// gets this long before midiplay gives up.
constexpr int kDoneTimeoutMs = 10000;
// A .syx file is one message; anything bigger than this is not one we send.
constexpr std::size_t kMaxMessageBytes = 1 << 20;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "midiplay: %s\n", reason.c_str());
    return 1;
}

std::string DeviceName(std::uint16_t device) {
    MIDIOUTCAPS caps{};
    if (midiOutGetDevCaps(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return {};
    return std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
}

int List() {
    if (const std::string problem = WindowsDirectoryProblem(); !problem.empty())
        return Fail("the Windows directory cannot be used: " + problem);
    const std::uint16_t count = midiOutGetNumDevs();
    if (count == 0)
        return Fail("no MIDI output devices: SYSTEM.INI [drivers] names none that loads");
    for (std::uint16_t device = 0; device < count; ++device)
        std::printf("%u %s\n", device, DeviceName(device).c_str());
    return 0;
}

// A device by number, else by exact name.
std::optional<std::uint16_t> FindDevice(const std::string& text) {
    if (text == kMidiMapperName)
        return MIDI_MAPPER;
    const std::uint16_t count = midiOutGetNumDevs();
    if (!text.empty() && text.size() <= 5 &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        const unsigned long number = std::stoul(text);
        if (number < count)
            return static_cast<std::uint16_t>(number);
        return std::nullopt;
    }
    for (std::uint16_t device = 0; device < count; ++device)
        if (DeviceName(device) == text)
            return device;
    return std::nullopt;
}

// Empty when the bytes are one system-exclusive message, else why not.
std::string CheckSysEx(const std::vector<std::uint8_t>& bytes) {
    if (bytes.front() != 0xF0)
        return "does not begin with F0";
    if (bytes.size() < 2 || bytes.back() != 0xF7)
        return "does not end with F7";
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] & 0x80)
            return "holds more than one message (status byte inside at offset " +
                   std::to_string(i) + ")";
    return {};
}

// What the driver recorded of its failure: "; " and a reason a place, or nothing.
std::string Reasons() {
    std::string text;
    for (const SaveFailure& failure : TakeSaveFailures())
        text += "; " + failure.file + ": " + failure.reason;
    return text;
}

int SendSysEx(std::uint16_t device, const std::vector<std::uint8_t>& bytes) {
    // The notification comes to this program's task; the loop below delivers it.
    bool done = false;
    SetTaskHandler([&done](std::uint16_t message, std::uint16_t, std::uintptr_t) {
        if (message == MOM_DONE)
            done = true;
    });
    HMIDIOUT handle = 0;
    MMRESULT result = midiOutOpen(&handle, device, CurrentTask(), 0, CALLBACK_TASK);
    if (result != MMSYSERR_NOERROR)
        return Fail("cannot open device " + std::to_string(device) + " (error " +
                    std::to_string(result) + ")");

    MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(bytes.data());
    header.dwBufferLength = static_cast<std::uint32_t>(bytes.size());
    result = midiOutPrepareHeader(handle, &header, sizeof header);
    if (result == MMSYSERR_NOERROR) {
        result = midiOutLongMsg(handle, &header, sizeof header);
        if (result == MMSYSERR_NOERROR) {
            for (int waited = 0; !done && waited < kDoneTimeoutMs; waited += 100)
                WaitAndDispatchPostedMessages(100);
            if (!done)
                midiOutReset(handle); // gives the buffer back before it is freed
        }
        midiOutUnprepareHeader(handle, &header, sizeof header);
    }
    midiOutClose(handle);
    DispatchPostedMessages(); // MOM_CLOSE
    SetTaskHandler(nullptr);
    if (result != MMSYSERR_NOERROR)
        return Fail("the device refused the message (error " + std::to_string(result) + ")" +
                    Reasons());
    if (!done)
        return Fail("the device did not finish the message");
    return 0;
}

volatile std::sig_atomic_t interrupted = 0;

void Interrupt(int) {
    interrupted = 1;
}

int PlayMidiFile(std::uint16_t device, const std::string& file) {
    MciSequencer sequencer;
    MCIERROR error = sequencer.Open(file, device);
    if (error != MCIERR_NOERROR)
        return Fail(file + ": " + sequencer.ErrorText(error));
    error = sequencer.Play();
    if (error != MCIERR_NOERROR)
        return Fail(file + ": " + sequencer.ErrorText(error));
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    while (sequencer.Mode() == McMode::Playing && !interrupted)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Stopping sends the note-offs of whatever the song still holds.
    sequencer.Close();
    if (interrupted)
        return Fail(file + ": interrupted");
    return 0;
}

std::string NotAFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder, not a file";
    if (S_ISFIFO(mode))
        return "a pipe, not a file";
    return "not a regular file";
}

int Send(const std::string& device_text, const std::string& file) {
    const std::optional<std::uint16_t> device = FindDevice(device_text);
    if (!device) {
        if (const std::string problem = WindowsDirectoryProblem(); !problem.empty())
            return Fail("the Windows directory cannot be used: " + problem);
        return Fail("no MIDI output device " + device_text + " (see midiplay --list)");
    }

    // A folder or a pipe is no file to send: refused at once, without waiting at the open.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Fail(file + ": cannot be read: " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(file + ": " + NotAFile(st.st_mode));
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return Fail(file + ": cannot be read: " + std::strerror(error));
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > kMaxMessageBytes) {
            close(fd);
            return Fail(file + ": larger than " + std::to_string(kMaxMessageBytes) +
                        " bytes, not one message");
        }
    }
    close(fd);
    // Standard MIDI files are told apart from system-exclusive files by their header chunk.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0)
        return PlayMidiFile(*device, file);
    if (bytes.empty())
        return Fail(file + ": empty");

    if (const std::string why = CheckSysEx(bytes); !why.empty())
        return Fail(file +
                    ": neither a standard MIDI file nor one system-exclusive message: " + why);
    return SendSysEx(*device, bytes);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1)
        if (const auto code = platform::StandardOption(args[0], "midiplay", kUsage))
            return *code;
    if (args.size() == 1 && args[0] == "--list")
        return List();
    if (args.size() == 3 && args[0] == "-d")
        return Send(args[1], args[2]);
    return platform::BadCommandLine("midiplay", "expected --list or -d DEVICE FILE");
}
