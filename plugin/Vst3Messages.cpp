/*
 * Forwards every attribute call of a wrapped host list unchanged except getString, which refuses a
 * buffer with no room for even one unit and always terminates the last unit it was given.
 * HandshakeAttributes answers only the handshake's one integer, from a stored controller address.
 */
#include "plugin/Vst3Messages.h"

#include <cstring>

namespace Velk::Vst3
{
tresult PLUGIN_API CheckedAttributes::setInt(AttrID id, int64 value)
{
    return host.setInt(id, value);
}

tresult PLUGIN_API CheckedAttributes::getInt(AttrID id, int64& value)
{
    return host.getInt(id, value);
}

tresult PLUGIN_API CheckedAttributes::setFloat(AttrID id, double value)
{
    return host.setFloat(id, value);
}

tresult PLUGIN_API CheckedAttributes::getFloat(AttrID id, double& value)
{
    return host.getFloat(id, value);
}

tresult PLUGIN_API CheckedAttributes::setString(AttrID id, const Vst::TChar* text)
{
    return host.setString(id, text);
}

tresult PLUGIN_API CheckedAttributes::getString(AttrID id, Vst::TChar* text, uint32 sizeInBytes)
{
    // Rounds down to whole units: 5 bytes of two-byte TChar give 2 units, so the terminator goes
    // at text[1]. Below one unit there is nowhere to put it, hence the refusal.
    const uint32 units = sizeInBytes / sizeof(Vst::TChar);
    if (text == nullptr || units == 0)
        return kInvalidArgument;
    const auto result = host.getString(id, text, sizeInBytes);
    // Written whatever the host returned or left there, so the reader always finds an end inside
    // its room.
    text[units - 1] = 0;
    return result;
}

tresult PLUGIN_API CheckedAttributes::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    return host.setBinary(id, data, sizeInBytes);
}

tresult PLUGIN_API CheckedAttributes::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    return host.getBinary(id, data, sizeInBytes);
}

tresult PLUGIN_API HandshakeAttributes::getInt(AttrID id, int64& value)
{
    // A null or different id reads as absent, not as an error.
    if (id == nullptr || std::strcmp(id, handshakeKey) != 0)
        return kResultFalse;
    value = address;
    return kResultTrue;
}
} // namespace Velk::Vst3
