#pragma once
// For fuzz targets that read their input from a file: folders of the target's own that go when
// it ends (libFuzzer ends with exit()), and bytes written whole or the target stops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzzfiles {

// A new empty folder /tmp/<stem>-XXXXXX, removed at exit.
inline std::filesystem::path TempFolder(const std::string& stem) {
    static std::vector<std::filesystem::path> dirs;
    std::string name = "/tmp/" + stem + "-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
        std::abort();
    if (dirs.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& d : dirs)
                std::filesystem::remove_all(d, ec);
        });
    dirs.push_back(name);
    return name;
}

// The file holds exactly these bytes afterwards; a failed write aborts.
inline void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data,
                       std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}

} // namespace fuzzfiles
