#pragma once

#include "app/main_form.h"
#include "app/status_log.h"
#include "base/exception_hook.h"
#include "idlewatch/http/http_client.h"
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
        platform_.hivePath = dir_.filePath(QStringLiteral("config/tevrin/registry.reg"));
        platform_.autostartDir = dir_.filePath(QStringLiteral("config/autostart"));
        platform_.programPath = QStringLiteral("/usr/bin/tevrin");
    }

    TMainForm& create()
    {
        form_ = std::make_unique<TMainForm>(platform_, hook_);
        form_->FormCreate();
        return *form_;
    }

    void writeHive(const QByteArray& text)
    {
        QDir().mkpath(dir_.filePath(QStringLiteral("config/tevrin")));
        QFile file(platform_.hivePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readHive() const
    {
        QFile file(platform_.hivePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList log() const { return form_->logLines().lines(); }

    QTemporaryDir dir_;
    FakeDialUp dialup_;
    HttpClient http_{2000};
    std::int64_t nowMs_ = 1'000'000;
    Platform platform_;
    ExceptionHook hook_;
    std::unique_ptr<TMainForm> form_;
};

} // namespace tevrin::test
