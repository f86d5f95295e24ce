#include "shell/qt/application.h"

#include "shell/qt/version.h"

namespace tevrin {

TApplication::TApplication(int& argc, char** argv) : SessionApplication(argc, argv)
{
    // The name trays show for the icon; window titles are set on their own.
    setApplicationName(QStringLiteral("Tevrin"));
    setApplicationVersion(QStringLiteral(TEVRIN_VERSION));
    setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    hook_.run([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace tevrin
