#pragma once
// One of the card's shared records, kept in a file of the Windows directory. It is mapped on
// first use and mapped anew when the Windows directory changes ($WINDIR moved), so a process
// always works on the card of the directory it is in.
#include "card/mappedfile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace card {

class StateRecord {
public:
    StateRecord(std::string file_name, const char (&magic)[8], std::uint32_t version,
                std::uint32_t size, void (*initialise)(void* record));

    // The mapping for the current Windows directory. A holder keeps it alive while a remap
    // happens. Throws std::runtime_error when the file cannot be created or mapped.
    std::shared_ptr<MappedFile> Get();

private:
    std::string file_name_;
    char magic_[8];
    std::uint32_t version_;
    std::uint32_t size_;
    void (*initialise_)(void*);
    std::mutex mutex_;
    std::filesystem::path path_;
    std::shared_ptr<MappedFile> file_;
};

} // namespace card
