#include "platform/linux/nm/nm_reply.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace tevrin::nm {

namespace {

bool isArgument(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QDBusArgument>();
}

} // namespace

std::optional<QVariantMap> propertiesOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}") ||
        reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant arg = reply.arguments().constFirst();
    if (!isArgument(arg))
        return std::nullopt;
    QVariantMap map;
    arg.value<QDBusArgument>() >> map;
    return map;
}

std::optional<QVariant> propertyOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("v") ||
        reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant arg = reply.arguments().constFirst();
    if (arg.metaType() != QMetaType::fromType<QDBusVariant>())
        return std::nullopt;
    return arg.value<QDBusVariant>().variant();
}

std::optional<QString> stringProperty(const QVariantMap& props, const QString& name)
{
    const auto it = props.constFind(name);
    if (it == props.constEnd() || it->metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return it->toString();
}

std::optional<uint> uintValue(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    return value.toUInt();
}

std::optional<uint> uintProperty(const QVariantMap& props, const QString& name)
{
    const auto it = props.constFind(name);
    return it == props.constEnd() ? std::nullopt : uintValue(*it);
}

std::optional<QList<QDBusObjectPath>> pathListProperty(const QVariantMap& props,
                                                       const QString& name)
{
    const auto it = props.constFind(name);
    if (it == props.constEnd())
        return std::nullopt;
    if (it->metaType() == QMetaType::fromType<QList<QDBusObjectPath>>())
        return it->value<QList<QDBusObjectPath>>();
    // Inside a variant QtDBus leaves an array of paths as a raw argument.
    if (!isArgument(*it))
        return std::nullopt;
    const QDBusArgument arg = it->value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("ao"))
        return std::nullopt;
    QList<QDBusObjectPath> paths;
    arg >> paths;
    return paths;
}

QString printable(const QString& text, int maxLength)
{
    QString out;
    for (const QChar c : text) {
        if (out.size() >= maxLength)
            break;
        if (c.isPrint() && !c.isSurrogate())
            out.append(c);
    }
    return out;
}

} // namespace tevrin::nm
