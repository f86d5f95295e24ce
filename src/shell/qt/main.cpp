#include "shell/qt/about_form.h"
#include "shell/qt/application.h"
#include "shell/qt/command_line.h"
#include "shell/qt/display_check.h"
#include "shell/qt/exit_save.h"
#include "shell/qt/font_warm_up.h"
#include "shell/qt/main_form.h"
#include "shell/qt/platform_services.h"
#include "shell/qt/readable_group.h"
#include "shell/qt/session_end.h"
#include "shell/qt/show_request.h"
#include "shell/qt/single_instance.h"

#include <QScopeGuard>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    // Answered before the lock and the display, so they work beside a running
    // copy and on a console.
    const tevrin::CommandLine commandLine = tevrin::CommandLine::parse(argc, argv);
    if (commandLine.action != tevrin::CommandLine::Action::Run) {
        const QByteArray text = commandLine.text.toLocal8Bit();
        std::fputs(text.constData(),
                   commandLine.action == tevrin::CommandLine::Action::Misuse ? stderr : stdout);
        return commandLine.exitCode();
    }

    // One copy per user session: a second one brings the first one's window
    // up and leaves at once, silently.
    tevrin::SingleInstance instance;
    const tevrin::SingleInstance::Result lock = instance.acquire();
    if (lock == tevrin::SingleInstance::Result::AlreadyRunning) {
        // The launcher's token goes along, for a compositor that asks for one.
        const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
        tevrin::requestShow(instance.dir(), std::chrono::seconds(1), token ? token : "");
        return 0;
    }
    const tevrin::ShowRequestSocket showSocket(
        lock == tevrin::SingleInstance::Result::Acquired ? instance.dir() : QString());

    // With no display named, say so plainly rather than let Qt abort.
    const std::string noDisplay =
        tevrin::missingDisplayMessage(tevrin::DisplayEnvironment::current(), argc, argv);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }

    // The font configuration is read while the display connection is made.
    tevrin::FontWarmUp fonts;
    auto displayGuard = std::make_unique<tevrin::DisplayConnectGuard>();
    tevrin::TApplication app(argc, argv);
    displayGuard.reset();
    fonts.fillFontList();
    // Ended before the application object, however start-up ends.
    const auto fontsDone = qScopeGuard([&fonts] { fonts.wait(); });
    // Catches the end of the session from here on: the tray icon comes up
    // while the window is still being built, and a SIGTERM from then on must
    // end the program the orderly way, once start-up is through.
    // The seldom readable descriptors of the UI thread, as one in its poll set.
    tevrin::ReadableGroup seldomReadable;
    tevrin::SessionEnd sessionEnd(nullptr, &seldomReadable);
    tevrin::PlatformServices services = tevrin::PlatformServices::forThisMachine();

    tevrin::TMainForm form(services.platform(), app.hook());
    fonts.wait();
    // The display going away ends the program through exit(1) from inside Qt.
    tevrin::SaveAtExit saveAtExit([&form] { form.saveSettingsAtExit(); });
    QObject::connect(&sessionEnd, &tevrin::SessionEnd::endRequested, &form,
                     app.hook().guard([&form] { form.WMQueryEndSession(); }));
    QObject::connect(&sessionEnd, &tevrin::SessionEnd::saveRequested, &form,
                     app.hook().guard([&form, &saveAtExit] {
                         form.saveSettingsNow();
                         saveAtExit.renew();
                     }));

    form.FormCreate();
    saveAtExit.renew();
    tevrin::TAboutForm about;
    about.setMainWindow(&form);
    form.setAboutForm(&about);

    tevrin::ShowRequests showRequests(showSocket.fd(), nullptr, &seldomReadable);
    QObject::connect(&showRequests, &tevrin::ShowRequests::showRequested, &form,
                     app.hook().guard([&form](const QByteArray& activationToken) {
                         form.showOnRequest(activationToken);
                     }));

    if (form.showAtStart())
        form.show();
    return app.exec();
}
