#include "app/application.h"
#include "app/display_check.h"
#include "app/exit_save.h"
#include "app/main_form.h"
#include "app/platform_services.h"
#include "app/session_end.h"
#include "app/single_instance.h"
#include "tray/about_form.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // One copy per user session: a second one leaves at once, silently.
    tevrin::SingleInstance instance;
    if (instance.acquire() == tevrin::SingleInstance::Result::AlreadyRunning)
        return 0;

    // With no display named, say so plainly rather than let Qt abort.
    const std::string noDisplay =
        tevrin::missingDisplayMessage(tevrin::DisplayEnvironment::current(), argc, argv);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }

    auto displayGuard = std::make_unique<tevrin::DisplayConnectGuard>();
    tevrin::TApplication app(argc, argv);
    displayGuard.reset();
    // Catches the end of the session from here on: the tray icon comes up
    // while the window is still being built, and a SIGTERM from then on must
    // end the program the orderly way, once start-up is through.
    tevrin::SessionEnd sessionEnd;
    tevrin::PlatformServices services = tevrin::PlatformServices::forThisMachine();

    tevrin::TMainForm form(services.platform(), app.hook());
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

    if (form.showAtStart())
        form.show();
    return app.exec();
}
