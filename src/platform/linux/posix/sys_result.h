#pragma once

#include <cassert>
#include <cerrno>
#include <optional>
#include <utility>

namespace tevrin {

// A failure with its errno; it turns into a failed SysResult of any type, so
// that a function can simply `return SysError{ENOENT};`.
struct SysError {
    int err;
};

// What a call into the operating system gives back: its value, or the errno
// it failed with. Code that talks to POSIX returns this instead of -1 and an
// out-parameter; the layers above turn a failure into their own codes or
// exceptions.
//
//     SysResult<ssize_t> n = socket.receive(buffer, size);
//     if (!n)
//         return n.error(); // an errno
//     use(n.value());
template <class T> class SysResult {
public:
    // Success. Implicit, so that a function can simply `return value;`.
    SysResult(T value) : value_(std::move(value)) {}

    // Failure with err, an errno. Never a success, even when err is 0.
    static SysResult failure(int err) { return SysResult(Failed{err}); }
    SysResult(SysError failed) : error_(failed.err) {}

    // Whether the call succeeded; for SysResult<bool> this is not the value.
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // The errno of a failure; 0 on success.
    int error() const { return error_; }

    // The value of a success; the caller checks ok() first.
    const T& value() const
    {
        assert(ok());
        return *value_;
    }
    T& value()
    {
        assert(ok());
        return *value_;
    }
    // The value of a success, else `fallback`.
    T valueOr(T fallback) const { return ok() ? *value_ : fallback; }

private:
    struct Failed {
        int err;
    };
    explicit SysResult(Failed failed) : error_(failed.err) {}

    std::optional<T> value_;
    int error_ = 0;
};

// A call that gives nothing back but how it went: success, or the errno.
template <> class SysResult<void> {
public:
    // Success. Implicit, so that a function can simply `return {};`.
    SysResult() = default;

    // Failure with err, an errno. Never a success, even when err is 0.
    static SysResult failure(int err) { return SysResult(SysError{err}); }
    SysResult(SysError failed) : failed_(true), error_(failed.err) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    // The errno of a failure; 0 on success.
    int error() const { return error_; }

private:
    bool failed_ = false;
    int error_ = 0;
};

// What a call that answered `succeeded` gave: success, or the errno it has
// just left. Read it right after the call, before anything else touches errno.
//
//     if (const SysResult<void> synced = sysResult(::fsync(fd) == 0); !synced)
//         return synced;
inline SysResult<void> sysResult(bool succeeded)
{
    return succeeded ? SysResult<void>() : SysResult<void>::failure(errno);
}

} // namespace tevrin
