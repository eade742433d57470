#include "platform/qt/runandwait.h"

#include "platform/windows/programstart.h"

#include <QEventLoop>
#include <QTimer>

namespace platform {

namespace {
// How often the started program's usage is looked at; the loop sleeps in between.
constexpr int kPollInterval_ms = 100;
} // namespace

std::uint16_t RunAndWait(const std::vector<std::string>& words, std::uint16_t show) {
    const std::uint16_t instance = WinExec(words, show);
    if (instance < kFirstInstance)
        return instance;
    if (GetModuleUsage(instance) == 0)
        return kFirstInstance;
    // QCoreApplication::exit (the application told to terminate) ends every running event
    // loop, this nested one too.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (GetModuleUsage(instance) == 0)
            loop.quit();
    });
    poll.start(kPollInterval_ms);
    loop.exec();
    return kFirstInstance;
}

} // namespace platform
