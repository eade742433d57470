/*
 * Maps a record file on demand and hands out shared references to it.
 */
#include "card/staterecord.h"

#include "platform/windows/windir.h"

#include <cstring>

namespace card {

StateRecord::StateRecord(std::string file_name, const char (&magic)[8], std::uint32_t version,
                         std::uint32_t size, void (*initialise)(void* record))
    : file_name_(std::move(file_name)), version_(version), size_(size), initialise_(initialise) {
    std::memcpy(magic_, magic, sizeof magic_);
}

std::shared_ptr<MappedFile> StateRecord::Get() {
    std::filesystem::path path = platform::WindowsDirectory() / file_name_;
    std::lock_guard<std::mutex> guard(mutex_);
    // Replacing `file_` drops only this object's reference; earlier callers keep theirs. `path_`
    // is set last, so a throwing constructor leaves the previous pair unchanged.
    if (!file_ || path != path_) {
        file_ = std::make_shared<MappedFile>(path, magic_, version_, size_, initialise_);
        path_ = path;
    }
    return file_;
}

} // namespace card
