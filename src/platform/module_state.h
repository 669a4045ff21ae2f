// What a module's state struct is made of: each module keeps its globals as the fields of one
// struct (`extern WeaponsState Weapons;`) and its reset puts the whole struct back to the
// fields' initial values (`Weapons = WeaponsState{}`).
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>

// An atomic field of a state struct. A plain std::atomic cannot be copied, which would keep
// the whole struct from being reset by assignment; this one copies by value, one relaxed load
// and one store per field, which is what a reset on the main thread did field by field. It is
// still every bit a std::atomic for the threads that share it.
template <typename T>
struct SharedValue : std::atomic<T> {
    constexpr SharedValue() noexcept : std::atomic<T>(T{}) {}
    constexpr SharedValue(T value) noexcept : std::atomic<T>(value) {}
    SharedValue(const SharedValue& other) noexcept : std::atomic<T>(other.load()) {}
    SharedValue& operator=(const SharedValue& other) noexcept {
        this->store(other.load());
        return *this;
    }
    using std::atomic<T>::operator=;
};

// Resets a state struct too large to build as a temporary on the stack (the level tables):
// the same result as `state = T{}`, made in place.
template <typename T>
void ResetInPlace(T& state) {
    static_assert(std::is_nothrow_default_constructible_v<T>);
    std::destroy_at(&state);
    std::construct_at(&state);
}
