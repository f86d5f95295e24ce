#pragma once

#include "core/settings/my_reg.h"
#include "platform/linux/store/hive_registry_store.h"

#include <QString>

namespace tevrin::test {

// TMyReg on the hive file at a path, as the program puts the two together.
struct HiveReg {
    explicit HiveReg(const QString& hivePath) : store(hivePath) {}

    HiveRegistryStore store;
    TMyReg reg{store};
};

} // namespace tevrin::test
