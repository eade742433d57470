/*
 * Wraps a pthread mutex that asks for priority inheritance and falls back to a plain one, with
 * failures to create or lock it thrown as exceptions.
 */
#include "platform/windows/inheritingmutex.h"

#include <system_error>

namespace platform {

InheritingMutex::InheritingMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    int result = pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
    // Where the system has no priority inheritance, a plain mutex still locks.
    if (result != 0)
        result = pthread_mutex_init(&mutex_, nullptr);
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "pthread_mutex_init");
}

InheritingMutex::~InheritingMutex() {
    pthread_mutex_destroy(&mutex_);
}

void InheritingMutex::lock() {
    // The pthread calls return their error code and do not set errno, so the result itself goes
    // into the exception.
    if (const int result = pthread_mutex_lock(&mutex_); result != 0)
        throw std::system_error(result, std::generic_category(), "pthread_mutex_lock");
}

bool InheritingMutex::try_lock() {
    // Any failure, not just a mutex already held, reads as false.
    return pthread_mutex_trylock(&mutex_) == 0;
}

void InheritingMutex::unlock() {
    pthread_mutex_unlock(&mutex_);
}

} // namespace platform
