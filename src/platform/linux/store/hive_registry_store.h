#pragma once

#include "core/ports/registry_store.h"

#include <QString>

namespace tevrin {

// The registry store on Linux: HKEY_CURRENT_USER held in one hive file,
// each accessor a Registry over it. Names and data cross from UTF-8 to the
// hive's QString names here; every failure of the hive (its exceptions
// included) becomes the port's false or nothing.
class HiveRegistryStore : public RegistryStore {
public:
    // hivePath: the file that holds HKEY_CURRENT_USER (see defaultHivePath()).
    explicit HiveRegistryStore(QString hivePath) : hivePath_(std::move(hivePath)) {}

    std::unique_ptr<RegistryAccessor> accessor() override;
    std::string location() const override { return hivePath_.toStdString(); }
    // The errno value's words, as the system gives them.
    std::string errorText(int error) const override;

    const QString& hivePath() const { return hivePath_; }

private:
    QString hivePath_;
};

} // namespace tevrin
