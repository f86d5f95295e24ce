#include "app/application.h"
#include "app/main_form.h"
#include "app/platform_services.h"
#include "app/session_end.h"
#include "app/single_instance.h"
#include "tray/about_form.h"

int main(int argc, char** argv)
{
    // One copy per user session: a second one leaves at once, silently.
    tevrin::SingleInstance instance;
    if (instance.acquire() == tevrin::SingleInstance::Result::AlreadyRunning)
        return 0;

    tevrin::TApplication app(argc, argv);
    // Catches the end of the session from here on: the tray icon comes up
    // while the window is still being built, and a SIGTERM from then on must
    // end the program the orderly way, once start-up is through.
    tevrin::SessionEnd sessionEnd;
    tevrin::PlatformServices services = tevrin::PlatformServices::forThisMachine();

    tevrin::TMainForm form(services.platform(), app.hook());
    QObject::connect(&sessionEnd, &tevrin::SessionEnd::endRequested, &form,
                     app.hook().guard([&form] { form.WMQueryEndSession(); }));
    QObject::connect(&sessionEnd, &tevrin::SessionEnd::saveRequested, &form,
                     app.hook().guard([&form] { form.saveSettingsNow(); }));

    form.FormCreate();
    tevrin::TAboutForm about;
    form.setAboutForm(&about);

    if (form.showAtStart())
        form.show();
    return app.exec();
}
