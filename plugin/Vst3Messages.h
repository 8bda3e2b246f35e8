// A host's message or attribute list as the framework's code reads it: a
// text it asks for always ends inside the room it gave, whatever the host
// wrote there. And the framework's handshake between its component and its
// controller as ours hand it on: a message of ours, never the host's.
#pragma once

#include "plugin/Vst3Wrapped.h"

namespace Velk::Vst3
{
class CheckedAttributes final : public Unowned<Vst::IAttributeList>
{
public:
    explicit CheckedAttributes(Vst::IAttributeList& hostList) : host(hostList) {}

    tresult PLUGIN_API setInt(AttrID id, int64 value) override;
    tresult PLUGIN_API getInt(AttrID id, int64& value) override;
    tresult PLUGIN_API setFloat(AttrID id, double value) override;
    tresult PLUGIN_API getFloat(AttrID id, double& value) override;
    tresult PLUGIN_API setString(AttrID id, const Vst::TChar* text) override;
    tresult PLUGIN_API getString(AttrID id, Vst::TChar* text, uint32 sizeInBytes) override;
    tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) override;
    tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override;

private:
    Vst::IAttributeList& host;
};

class CheckedMessage final : public Unowned<Vst::IMessage>
{
public:
    // `hostMessage` must have an id and attributes.
    explicit CheckedMessage(Vst::IMessage& hostMessage)
        : host(hostMessage), attributes(*hostMessage.getAttributes())
    {
    }

    FIDString PLUGIN_API getMessageID() override { return host.getMessageID(); }
    void PLUGIN_API setMessageID(FIDString id) override { host.setMessageID(id); }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return &attributes; }

private:
    Vst::IMessage& host;
    CheckedAttributes attributes;
};

// The attribute (and message id) of the framework's handshake: the address of
// the controller it pairs with the component.
constexpr const char* handshakeKey = "JuceVST3EditController";

class HandshakeAttributes final : public Unowned<Vst::IAttributeList>
{
public:
    explicit HandshakeAttributes(int64 controllerAddress) : address(controllerAddress) {}

    tresult PLUGIN_API setInt(AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override;
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString(AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    int64 address;
};

class HandshakeMessage final : public Unowned<Vst::IMessage>
{
public:
    explicit HandshakeMessage(int64 controllerAddress) : attributes(controllerAddress) {}

    FIDString PLUGIN_API getMessageID() override { return handshakeKey; }
    void PLUGIN_API setMessageID(FIDString) override {}
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return &attributes; }

private:
    HandshakeAttributes attributes;
};
} // namespace Velk::Vst3
