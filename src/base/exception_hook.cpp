#include "base/exception_hook.h"

#include <QLoggingCategory>
#include <stdexcept>

Q_LOGGING_CATEGORY(tevrinHook, "tevrin.exception")

namespace tevrin {

void ExceptionHook::report(const std::exception& e) const
{
    if (handler_) {
        try {
            handler_(e);
            return;
        } catch (...) {
            // A failing report must not take the program down; fall through.
        }
    }
    qCWarning(tevrinHook, "%s", e.what());
}

void ExceptionHook::reportUnknown() const
{
    report(std::runtime_error("Unknown exception"));
}

} // namespace tevrin
