#pragma once

// One owner for every kind of handle the programs hold: a move-only value
// that closes its handle once, when it is reset or goes out of scope.

#include <utility>

// Traits name the handle type, the value that means "no handle" (Null), which
// values hold something to close (Valid) and how to close one (Close):
//
//   struct Traits {
//       using Handle = ...;
//       static Handle Null() noexcept;
//       static bool Valid(Handle handle) noexcept;
//       static void Close(Handle handle) noexcept;
//   };
//
// NullIsEmpty fits handles whose one empty value is Null.
template <typename HandleType, HandleType NullValue>
struct NullIsEmpty {
    using Handle = HandleType;
    static constexpr Handle Null() noexcept { return NullValue; }
    static constexpr bool Valid(Handle handle) noexcept { return handle != NullValue; }
};

template <class Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;

    UniqueResource() noexcept = default;
    explicit UniqueResource(Handle handle) noexcept : handle_(handle) {}
    UniqueResource(UniqueResource&& other) noexcept : handle_(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { Reset(); }

    Handle Get() const noexcept { return handle_; }
    bool Valid() const noexcept { return Traits::Valid(handle_); }
    explicit operator bool() const noexcept { return Valid(); }

    // Closes the handle held (if any) and holds `handle` instead.
    void Reset(Handle handle = Traits::Null()) noexcept {
        if (Traits::Valid(handle_)) Traits::Close(handle_);
        handle_ = handle;
    }
    // Gives the handle up without closing it: to a call that takes it over,
    // or because it is already being closed.
    Handle Release() noexcept { return std::exchange(handle_, Traits::Null()); }

private:
    Handle handle_ = Traits::Null();
};
