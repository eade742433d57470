// The ALSA sequencer half of the MIDI port tests, where there is no /dev/snd: the same tests
// run inside a small virtual machine (QEMU without acceleration, Debian's own kernel with
// snd-seq-dummy, this machine's / mounted read-only over 9p, the source and the build shared at
// their own paths wherever they are).
#include "tests/support/testwindir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/bin:/bin:/usr/sbin:/sbin";
    for (std::size_t start = 0; start < dirs.size();) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        if (end > start &&
            access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// An installed kernel whose modules are there too; empty when none.
fs::path InstalledKernel(fs::path& modules) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/boot", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vmlinuz-", 0) != 0)
            continue;
        const fs::path dir = fs::path("/lib/modules") / name.substr(8);
        if (fs::exists(dir / "modules.dep") && access(entry.path().c_str(), R_OK) == 0) {
            modules = dir;
            return entry.path();
        }
    }
    return {};
}

// Runs a test binary of the build inside the machine; false (the test skipped) where it cannot.
bool RunInMachine(const std::string& binary, const std::string& filter, int& code,
                  std::string& out) {
    if (!OnPath("qemu-system-x86_64")) {
        out = "qemu-system-x86_64 is not installed (Debian qemu-system-x86; scripts/setup adds it)";
        return false;
    }
    fs::path modules;
    const fs::path kernel = InstalledKernel(modules);
    if (kernel.empty()) {
        out = "no readable /boot/vmlinuz-* with its /lib/modules (Debian linux-image-amd64; "
              "scripts/setup adds it)";
        return false;
    }
    for (const char* tool : {"busybox", "cpio"})
        if (!OnPath(tool)) {
            code = -1;
            out = std::string(tool) + " is missing (scripts/setup installs it)";
            return true;
        }

    const fs::path work = testsupport::MakeTempFolder("alsavm");
    std::string err;
    code = testsupport::RunProgram(
        MERIDOLA_SOURCE_DIR "/tests/e2e/alsavm/run-in-vm.sh",
        {kernel.string(), modules.string(), work.string(),
         std::string(MERIDOLA_SOURCE_DIR) + ":" + testsupport::BinDir().parent_path().string(),
         (testsupport::BinDir() / binary).string(), "--gtest_filter=" + filter},
        &out, &err);
    out += err;
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return true;
}

TEST(AlsaSequencerInAVirtualMachine, TheMidiPortTestsPassOnTheAlsaSequencer) {
    int code = 0;
    std::string out;
    if (!RunInMachine("e2e_midiports", "*/ALSA", code, out))
        GTEST_SKIP() << out;
    EXPECT_EQ(code, 0) << out;
    // Every test ran on a real sequencer: none skipped for want of /dev/snd/seq.
    EXPECT_NE(out.find("[  PASSED  ] 7 tests"), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

TEST(AlsaSequencerInAVirtualMachine, TheRealCardsSynthReachesItsSequencerPort) {
    int code = 0;
    std::string out;
    if (!RunInMachine("e2e_emuxsequencer", "*", code, out))
        GTEST_SKIP() << out;
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 2 tests"), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

} // namespace
