#pragma once
// A mutex whose holder takes on the priority of the threads that wait for it, so that a thread
// of normal priority that holds it on a busy machine does not keep a real-time thread waiting
// behind every other thread of normal priority. Lockable as std::mutex is; use it with
// std::condition_variable_any.
#include <pthread.h>

namespace platform {

class InheritingMutex {
public:
    InheritingMutex();
    ~InheritingMutex();
    InheritingMutex(const InheritingMutex&) = delete;
    InheritingMutex& operator=(const InheritingMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t mutex_;
};

} // namespace platform
