#include "platform/linux/nm/nm_reply.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <gtest/gtest.h>

namespace tevrin::nm {
namespace {

const QString Key = QStringLiteral("P");

QVariantMap with(const QVariant& value)
{
    return {{Key, value}};
}

TEST(NmReply, PropertiesOfTheWrongTypeOrMissingAreNotThere)
{
    const QList<QDBusObjectPath> paths = {QDBusObjectPath("/org/freedesktop/NetworkManager/A/1")};
    const struct {
        const char* name;
        QVariantMap props;
        bool isString, isUint, isPaths;
    } cases[] = {
        {"a string", with(QStringLiteral("1.42.4")), true, false, false},
        {"a uint", with(QVariant::fromValue(2u)), false, true, false},
        {"a signed int where a uint belongs", with(QVariant::fromValue(2)), false, false, false},
        {"a uint as text", with(QStringLiteral("2")), true, false, false},
        {"a 64-bit uint", with(QVariant::fromValue(quint64{2})), false, false, false},
        {"a list of paths", with(QVariant::fromValue(paths)), false, false, true},
        {"a list of strings where paths belong", with(QStringList{QStringLiteral("/a")}), false,
         false, false},
        {"one path where a list belongs", with(QVariant::fromValue(paths.first())), false, false,
         false},
        {"a variant in a variant", with(QVariant::fromValue(QDBusVariant(2u))), false, false,
         false},
        {"missing", {{QStringLiteral("Other"), QStringLiteral("x")}}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reader runs on each row, so one that converts instead of matching, say the text "2"
        // to 2u, fails here.
        EXPECT_EQ(stringProperty(c.props, Key).has_value(), c.isString);
        EXPECT_EQ(uintProperty(c.props, Key).has_value(), c.isUint);
        EXPECT_EQ(pathListProperty(c.props, Key).has_value(), c.isPaths);
    }
    // The table asks only whether a value is there; these two check that its content comes through
    // unaltered.
    EXPECT_EQ(uintProperty(with(QVariant::fromValue(0x80u)), Key), 0x80u);
    EXPECT_EQ(pathListProperty(with(QVariant::fromValue(paths)), Key), paths);
}

TEST(NmReply, OnlyAReplyOfTheExpectedSignatureIsRead)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    const QDBusMessage error =
        call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "x");
    EXPECT_FALSE(propertiesOf(error));
    EXPECT_FALSE(propertyOf(error));
    // The argument is a string whose text happens to be a{sv}, not a map of that signature.
    EXPECT_FALSE(propertiesOf(call.createReply(QStringLiteral("a{sv}"))));
    // A bare uint, not wrapped in the variant that a property Get returns.
    EXPECT_FALSE(propertyOf(call.createReply(QVariant::fromValue(4u))));
    EXPECT_FALSE(propertiesOf(call.createReply(QVariantList{})));
    EXPECT_FALSE(propertiesOf(call));
}

TEST(NmReply, TextsFromTheBusArePrintableAndShort)
{
    EXPECT_EQ(printable(QStringLiteral("1.42.4"), 40), QStringLiteral("1.42.4"));
    // The line feed and the escape character go, while the printable [31m that followed them
    // stays.
    EXPECT_EQ(printable(QStringLiteral("1.42\n4\x1b[31m"), 40), QStringLiteral("1.424[31m"));
    EXPECT_EQ(printable(QString(100, QLatin1Char('9')), 40).size(), 40);
    EXPECT_EQ(printable(QString(), 40), QString());
}

} // namespace
} // namespace tevrin::nm
