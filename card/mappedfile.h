#pragma once
// A fixed-layout record shared by every process through a memory-mapped file in the Windows
// directory: the card's registers, its sound memory and its synthesizer live in such records,
// so that all programs that reach the card see one card.
//
// The record is plain data (no pointers, trivially copyable). A file that is too short, foreign
// (wrong magic) or of another layout version is created anew: the card is powered on.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <pthread.h>
#include <string>

namespace card {

struct MappedHeader {
    char magic[8];
    std::uint32_t layout_version;
    std::uint32_t size;  // bytes of the whole record, header included
    std::uint32_t ready; // kReady once initialised
    std::uint32_t reserved;
    char boot_id[40];     // the machine's boot: a record of an earlier boot is powered on anew
    pthread_mutex_t lock; // process-shared, robust
};

class MappedFile {
public:
    // Maps `path`, creating or renewing it when it is missing, damaged, foreign or of another
    // version or left from an earlier boot of the machine; `initialise` then fills the record (the
    // header is already set). Throws std::runtime_error when the file cannot be created or mapped.
    MappedFile(const std::filesystem::path& path, const char (&magic)[8], std::uint32_t version,
               std::uint32_t size, void (*initialise)(void* record));
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    void* record() const { return record_; }
    MappedHeader& header() const { return *static_cast<MappedHeader*>(record_); }
    const std::filesystem::path& path() const { return path_; }

    // The record's lock; a holder that died leaves it consistent for the next one. False when
    // it could not be had within a few seconds (its holder is stopped or hung); after such a
    // failure the next attempts do not wait until one succeeds.
    bool Lock();
    void Unlock();
    std::string LockError() const; // why Lock() failed

    // Re-initialises the record in place (power cycle), under the lock.
    void Renew();

private:
    std::filesystem::path path_;
    void* record_ = nullptr;
    std::uint32_t size_ = 0;
    void (*initialise_)(void*) = nullptr;
    std::atomic<bool> stuck_{false};
};

class MappedLock {
public:
    // Throws std::runtime_error when the lock cannot be had (MappedFile::Lock).
    explicit MappedLock(MappedFile& file);
    ~MappedLock() { file_.Unlock(); }
    MappedLock(const MappedLock&) = delete;
    MappedLock& operator=(const MappedLock&) = delete;

private:
    MappedFile& file_;
};

} // namespace card
