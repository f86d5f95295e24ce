#include "core/base/exception_hook.h"

#include <stdexcept>

namespace tevrin {

void ExceptionHook::report(const std::exception& e) const
{
    // A failing report must not take the program down: the handler's failure
    // falls through to the last resort, and the last resort's is dropped.
    if (handler_) {
        try {
            handler_(e);
            return;
        } catch (...) {
        }
    }
    try {
        if (lastResort_)
            lastResort_(e);
    } catch (...) {
    }
}

void ExceptionHook::reportUnknown() const
{
    report(std::runtime_error("Unknown exception"));
}

} // namespace tevrin
