#pragma once

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// NetworkManager's answers are checked before use: a property of the wrong
// type, or one that is missing, counts as not there, never as some default.
namespace tevrin::nm {

// The a{sv} of a Properties.GetAll reply; nullopt for an error or any other
// shape.
std::optional<QVariantMap> propertiesOf(const QDBusMessage& reply);

// The value of a Properties.Get reply (its single v); nullopt otherwise.
std::optional<QVariant> propertyOf(const QDBusMessage& reply);

// A property of exactly the D-Bus type asked for: s, u, ao.
std::optional<QString> stringProperty(const QVariantMap& props, const QString& name);
std::optional<uint> uintProperty(const QVariantMap& props, const QString& name);
std::optional<uint> uintValue(const QVariant& value);
std::optional<QList<QDBusObjectPath>> pathListProperty(const QVariantMap& props,
                                                       const QString& name);

// A text from the bus made fit for one log line: printable characters only,
// at most maxLength of them.
QString printable(const QString& text, int maxLength);

} // namespace tevrin::nm
