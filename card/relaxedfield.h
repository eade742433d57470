#pragma once
// A field of a record that other processes read and write at the same time, loaded or stored
// whole without ordering: for values that stand alone (a register, a counter, a level).
namespace card {

template <typename T> T LoadRelaxed(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

template <typename T> void StoreRelaxed(T& field, T value) {
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

} // namespace card
