/*
 * Keeps one process-wide list of failed saves behind a mutex; the message text is built from a
 * list passed in, without the lock.
 */
#include "platform/windows/savefailures.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
std::vector<SaveFailure> g_failures;

} // namespace

void RecordSaveFailure(const std::string& file, const std::string& reason) {
    std::lock_guard<std::mutex> guard(g_mutex);
    // Paths are compared as plain text, so two spellings of one file give two entries.
    for (const SaveFailure& failure : g_failures)
        if (failure.file == file)
            return;
    g_failures.push_back({file, reason});
}

std::vector<SaveFailure> TakeSaveFailures() {
    std::lock_guard<std::mutex> guard(g_mutex);
    std::vector<SaveFailure> taken;
    // Swapping with an empty vector hands over and clears in one locked step, so no failure
    // recorded meanwhile is lost.
    taken.swap(g_failures);
    return taken;
}

std::string DescribeSaveFailures(const std::vector<SaveFailure>& failures) {
    if (failures.empty())
        return {};
    std::string text = "Settings could not be saved to these files; they keep what they held:\n";
    for (const SaveFailure& failure : failures)
        text += "\n" + failure.file + ": " + failure.reason;
    return text;
}

} // namespace platform
