// The hive parser on arbitrary bytes: it must not crash, and whatever it
// loads must write out as a clean hive that reads back as the same tree and
// writes out the same again.
#include "platform/linux/store/hive_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tevrin::HiveParse first = tevrin::parseHive(input);
    const QByteArray text = tevrin::serializeHive(first.root);
    const tevrin::HiveParse second = tevrin::parseHive(text);
    if (!second.clean() || !second.root.sameAs(first.root))
        std::abort();
    if (tevrin::serializeHive(second.root) != text)
        std::abort();
    return 0;
}
