/*
 * Keeps the application running after its last window closes and delivers events inside hook_.
 */
#include "app/application.h"

namespace tevrin {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("tevrin"));
    setApplicationVersion(QStringLiteral("1.0.0.14"));
    setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Stays false unless the delivery inside the hook completes.
    bool result = false;
    hook_.run([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace tevrin
