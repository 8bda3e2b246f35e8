// The LV2 entry point: the framework's wrapper, with what it leaves out for
// hosts that learn parameter values from patch:Set messages. The wrapper sends
// a parameter's value only when it changes, so a host sees none at
// instantiation, misses the unchanged ones after a state restore, and gets no
// answer to patch:Get. This descriptor forwards every call to the wrapper's
// and, around them, has the processor announce its values again (which the
// wrapper then sends as patch:Set on the next run):
//  - once after instantiation;
//  - after each state restore;
//  - before a run whose input holds a patch:Get for the plug-in (one
//    parameter, or all when the message names none).
// The framework's descriptor is compiled under another name (see the root
// CMakeLists.txt); its handle is the one hosts keep, so its state, UI and
// instance access work unchanged.
#include "core/Params.h"
#include "core/PluginProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wparentheses")
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <atomic>
#include <cstring>

extern "C" const LV2_Descriptor* velkFrameworkLv2Descriptor(uint32_t index);

namespace
{
// What one instance needs to answer patch:Get on the audio thread.
struct Instance
{
    VelkProcessor* processor = nullptr;
    uint32_t inputPort = 0;
    std::atomic<const LV2_Atom_Sequence*> input{nullptr};
    LV2_URID object = 0, blank = 0, get = 0, subject = 0, property = 0, urid = 0, plugin = 0;
    std::array<LV2_URID, Velk::numParams> rows{};
};

// Instances by the framework's handle, in fixed slots so that the audio thread
// looks them up without locks or allocation. An instance beyond the last slot
// still plays and still announces at instantiation and restore; only its
// patch:Get answers are lost.
constexpr size_t numSlots = 256;
std::array<std::atomic<LV2_Handle>, numSlots> handles{};
std::array<Instance, numSlots> instances;

Instance* find(LV2_Handle handle)
{
    for (size_t i = 0; i < numSlots; ++i)
        if (handles[i].load(std::memory_order_acquire) == handle)
            return &instances[i];
    return nullptr;
}

const LV2_Descriptor& framework()
{
    return *velkFrameworkLv2Descriptor(0);
}

const LV2_URID_Map* findMap(const LV2_Feature* const* features)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>((*f)->data);
    return nullptr;
}

void enrol(LV2_Handle handle, VelkProcessor& processor, const LV2_URID_Map& map)
{
    for (size_t i = 0; i < numSlots; ++i)
    {
        // The host uses the handle only once instantiation has returned, so
        // the slot is filled after it is claimed.
        LV2_Handle expected = nullptr;
        if (!handles[i].compare_exchange_strong(expected, handle, std::memory_order_acq_rel))
            continue;
        auto& slot = instances[i];
        const auto id = [&map](const char* uri) { return map.map(map.handle, uri); };
        slot.processor = &processor;
        slot.inputPort =
            (uint32_t)(processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
        slot.input.store(nullptr);
        slot.object = id(LV2_ATOM__Object);
        slot.blank = id(LV2_ATOM__Blank);
        slot.get = id(LV2_PATCH__Get);
        slot.subject = id(LV2_PATCH__subject);
        slot.property = id(LV2_PATCH__property);
        slot.urid = id(LV2_ATOM__URID);
        slot.plugin = id(JucePlugin_LV2URI);
        for (int row = 0; row < Velk::numParams; ++row)
            slot.rows[(size_t)row] =
                id((juce::String(JucePlugin_LV2URI) + ":" + Velk::paramDef(row).id).toRawUTF8());
        return;
    }
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle,
                       const LV2_Feature* const* features)
{
    VelkProcessor::takeNewestOnThisThread();
    LV2_Handle handle = framework().instantiate(descriptor, rate, bundle, features);
    VelkProcessor* processor = VelkProcessor::takeNewestOnThisThread();
    const LV2_URID_Map* map = findMap(features);
    if (handle != nullptr && processor != nullptr)
    {
        if (map != nullptr)
            enrol(handle, *processor, *map);
        processor->announceParameters();
    }
    return handle;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    if (auto* instance = find(handle); instance != nullptr && port == instance->inputPort)
        instance->input.store(static_cast<const LV2_Atom_Sequence*>(data));
    framework().connect_port(handle, port, data);
}

// Answers the patch:Get messages of one cycle's input.
void answerGets(Instance& instance)
{
    const auto* input = instance.input.load();
    if (input == nullptr)
        return;
    for (const auto* event = lv2_atom_sequence_begin(&input->body);
         !lv2_atom_sequence_is_end(&input->body, input->atom.size, event);
         event = lv2_atom_sequence_next(event))
    {
        if ((event->body.type != instance.object && event->body.type != instance.blank) ||
            event->body.size < sizeof(LV2_Atom_Object_Body))
            continue;
        const auto* message = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (message->body.otype != instance.get)
            continue;
        const LV2_Atom* subject = nullptr;
        const LV2_Atom* property = nullptr;
        lv2_atom_object_get(message, instance.subject, &subject, instance.property, &property, 0);
        const auto uridOf = [&instance](const LV2_Atom* a) {
            return a != nullptr && a->type == instance.urid ? reinterpret_cast<const LV2_Atom_URID*>(a)->body
                                                            : 0;
        };
        if (subject != nullptr && uridOf(subject) != instance.plugin)
            continue;
        if (property == nullptr)
        {
            instance.processor->announceParameters();
            continue;
        }
        const LV2_URID wanted = uridOf(property);
        for (int row = 0; row < Velk::numParams; ++row)
            if (wanted != 0 && instance.rows[(size_t)row] == wanted)
                instance.processor->announceParameters(row);
    }
}

void run(LV2_Handle handle, uint32_t frames)
{
    if (auto* instance = find(handle))
        answerGets(*instance);
    framework().run(handle, frames);
}

void cleanup(LV2_Handle handle)
{
    for (size_t i = 0; i < numSlots; ++i)
    {
        LV2_Handle expected = handle;
        if (handles[i].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            break;
    }
    framework().cleanup(handle);
}

const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*>(framework().extension_data(LV2_STATE__interface));
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         uint32_t flags, const LV2_Feature* const* features)
{
    const auto status = frameworkState()->restore(handle, retrieve, state, flags, features);
    if (auto* instance = find(handle))
        instance->processor->announceParameters();
    return status;
}

const void* extensionData(const char* uri)
{
    if (std::strcmp(uri, LV2_STATE__interface) == 0 && frameworkState() != nullptr)
    {
        static const LV2_State_Interface state{frameworkState()->save, restore};
        return &state;
    }
    return framework().extension_data(uri);
}
} // namespace

// LV2_SYMBOL_EXPORT gives it C linkage and default visibility.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0 || velkFrameworkLv2Descriptor(0) == nullptr)
        return nullptr;
    static const LV2_Descriptor descriptor{
        framework().URI,        instantiate, connectPort,  framework().activate, run,
        framework().deactivate, cleanup,     extensionData};
    return &descriptor;
}
