#pragma once

#include "core/base/exception_hook.h"
#include "qt/exception_log.h"
#include "shell/qt/session_end.h"

namespace tevrin {

// The application object: the event loop plus the exception hook, which is
// also the last safety net for anything a guarded handler let through.
class TApplication : public SessionApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    ExceptionHook& hook() { return hook_; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ExceptionHook hook_{logException};
};

} // namespace tevrin
