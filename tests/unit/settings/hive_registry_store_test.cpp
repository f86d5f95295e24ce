#include "hive_test_util.h"
#include "platform/linux/store/hive_file.h"
#include "platform/linux/store/hive_registry_store.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tevrin {
namespace {

using test::TempConfig;

// The hive as the core reaches it: names and data cross as UTF-8 bytes, and
// the hive's failures come back as values, never as exceptions.
TEST(HiveRegistryStore, ValuesCrossAsUtf8AndBytes)
{
    TempConfig cfg;
    HiveRegistryStore store(cfg.hivePath());
    EXPECT_EQ(store.location(), cfg.hivePath().toStdString());
    const std::unique_ptr<RegistryAccessor> reg = store.accessor();
    ASSERT_TRUE(reg->openKey("\\Software\\Caf\xc3\xa9", true, KeyAccess::All));
    const std::string data("\x00\xff\xc3\xa9", 4);
    ASSERT_TRUE(reg->writeValue("Na\xc3\xafve", RegBinary, data));

    // In the file under the names decoded, with the bytes as they were.
    const HiveParse p = parseHive(cfg.hiveBytes());
    const HiveKey* key =
        test::findKey(p.root, {QStringLiteral("Software"), QStringLiteral("Caf\u00e9")});
    ASSERT_NE(key, nullptr);
    const HiveValue* value = key->value(QStringLiteral("Na\u00efve"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data, QByteArray(data.data(), 4));

    // Read back by another accessor, the name in another case.
    const std::unique_ptr<RegistryAccessor> other = store.accessor();
    ASSERT_TRUE(other->openKey("\\SOFTWARE\\CAF\xc3\x89", false, KeyAccess::Read));
    const std::optional<RegValueInfo> info = other->valueInfo("NA\xc3\x8fVE");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, RegBinary);
    EXPECT_EQ(info->size, 4u);
    EXPECT_EQ(other->readValue("na\xc3\xafve"), data);
}

TEST(HiveRegistryStore, FailuresAreValues)
{
    TempConfig cfg;
    HiveRegistryStore store(cfg.hivePath());
    const std::unique_ptr<RegistryAccessor> reg = store.accessor();
    // No key open.
    EXPECT_FALSE(reg->valueInfo("v"));
    EXPECT_FALSE(reg->readValue("v"));
    EXPECT_FALSE(reg->writeValue("v", RegSz, std::string(1, '\0')));
    EXPECT_FALSE(reg->deleteValue("v"));
    // Invalid paths, and a key not there that may not be made.
    EXPECT_FALSE(reg->openKey("\\a\\\\b", true, KeyAccess::All));
    EXPECT_FALSE(reg->openKey("\\missing", false, KeyAccess::All));
    EXPECT_EQ(reg->lastError(), 0);

    ASSERT_TRUE(reg->openKey("\\k", true, KeyAccess::All));
    ASSERT_TRUE(reg->writeValue("v", RegDword, std::string(4, '\1')));
    EXPECT_FALSE(reg->readValue("w"));
    EXPECT_FALSE(reg->deleteValue("w")); // not there
    EXPECT_FALSE(reg->writeValue("bad\nname", RegSz, std::string(1, '\0')));
    ASSERT_TRUE(reg->deleteValue("V"));
    EXPECT_FALSE(reg->valueInfo("v"));

    // A key opened for reading is not written.
    ASSERT_TRUE(reg->openKey("\\k", false, KeyAccess::Read));
    EXPECT_FALSE(reg->writeValue("v", RegSz, std::string(1, '\0')));

    // A hive that cannot be written refuses opens for All with the system's code.
    const QByteArray file = QFile::encodeName(cfg.hivePath());
    ASSERT_EQ(::chmod(file.constData(), 0400), 0);
    const std::unique_ptr<RegistryAccessor> refused = store.accessor();
    EXPECT_FALSE(refused->openKey("\\k", false, KeyAccess::All));
    EXPECT_EQ(refused->lastError(), EACCES);
    EXPECT_EQ(store.errorText(EACCES), qt_error_string(EACCES).toStdString());
    EXPECT_TRUE(refused->openKey("\\k", false, KeyAccess::Read));
}

} // namespace
} // namespace tevrin
