#include "qt/exception_log.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(tevrinHook, "tevrin.exception")

namespace tevrin {

void logException(const std::exception& e)
{
    qCWarning(tevrinHook, "%s", e.what());
}

} // namespace tevrin
