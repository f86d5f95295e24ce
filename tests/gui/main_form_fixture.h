/*
 * Builds the real main window over parts that a test can steer, so connections, time, settings and
 * the autostart entry stay inside the test. SetUp fills platform_ with pointers into the fixture's
 * own members, and create() makes the window from it and runs FormCreate. Tests therefore write
 * the hive or change platform_ before they call create(), then read results back through log() and
 * readHive().
 */
#pragma once

#include "core/base/exception_hook.h"
#include "platform/linux/net/linux_http_client.h"
#include "platform/linux/store/autostart.h"
#include "platform/linux/store/hive_registry_store.h"
#include "qt/exception_log.h"
#include "shell/qt/main_form.h"
#include "shell/qt/status_log.h"
#include "support/fake_dialup.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tevrin::test {

// A main window on the fake dial-up layer, a driven clock and a hive of its
// own in a temporary folder.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        platform_.connection = &dialup_;
        platform_.statistics = &dialup_;
        platform_.http = &http_;
        platform_.clock = [this] { return nowMs_; };
        hivePath_ = dir_.filePath(QStringLiteral("config/tevrin/registry.reg"));
        autostartDir_ = dir_.filePath(QStringLiteral("config/autostart"));
        registry_ = std::make_unique<HiveRegistryStore>(hivePath_);
        platform_.registry = registry_.get();
        useProgramPath(QStringLiteral("/usr/bin/tevrin"));
    }

    // The program's path that the autostart entry of the next window names.
    void useProgramPath(const QString& path)
    {
        autostart_ = std::make_unique<Autostart>(autostartDir_, path);
        platform_.autostart = autostart_.get();
    }

    TMainForm& create()
    {
        // On a second call the new window is built before the old one is destroyed; a test that
        // must not have both at once resets form_ first.
        form_ = std::make_unique<TMainForm>(platform_, hook_);
        form_->FormCreate();
        return *form_;
    }

    void writeHive(const QByteArray& text)
    {
        QDir().mkpath(dir_.filePath(QStringLiteral("config/tevrin")));
        QFile file(hivePath_);
        // A failed assertion here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readHive() const
    {
        QFile file(hivePath_);
        // A missing file and an empty one both read as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList log() const { return form_->logLines().lines(); }

    QTemporaryDir dir_;
    FakeDialUp dialup_;
    LinuxHttpClient http_{2000};
    std::int64_t nowMs_ = 1'000'000;
    QString hivePath_;
    QString autostartDir_;
    std::unique_ptr<HiveRegistryStore> registry_;
    std::unique_ptr<Autostart> autostart_;
    Platform platform_;
    ExceptionHook hook_{logException};
    // Declared last so that it is destroyed first, while the platform parts and the hook it was
    // given still exist.
    std::unique_ptr<TMainForm> form_;
};

} // namespace tevrin::test
