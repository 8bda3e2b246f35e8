// A block of the host's process data, checked and copied before the
// framework's wrapper sees it, and handed over in pieces no longer than the
// block length it was prepared for: the wrapper renders into buffers of that
// length whatever the host's block says. Events and parameter changes are
// copied (what the wrapper would misread, and system exclusive, which the
// instrument passes over and the wrapper copies on the audio thread, dropped)
// and re-timed to the piece
// they fall in; the audio buses are the host's, moved on a piece each time.
// Nothing here allocates after the constructor.
#pragma once

#include "plugin/Vst3Sdk.h"
#include "plugin/Vst3Wrapped.h"

#include <cstdint>
#include <vector>

namespace Velk::Vst3
{
class PieceEvents final : public Unowned<Vst::IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return (int32)(end - begin); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override;
    tresult PLUGIN_API addEvent(Vst::Event&) override { return kResultFalse; }

    struct Held
    {
        Vst::Event event;
        int32 order; // the host's, which sorting keeps among events at one offset
    };
    std::vector<Held> held; // sized once; numHeld of them in use
    size_t numHeld = 0, begin = 0, end = 0;
    int32 start = 0;
};

class PieceQueue final : public Unowned<Vst::IParamValueQueue>
{
public:
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32)(end - begin); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    struct Point
    {
        int32 offset, order;
        double value;
    };
    Vst::ParamID id = 0;
    const Point* points = nullptr;
    size_t first = 0, count = 0; // this queue's points in the block
    size_t begin = 0, end = 0;   // and in the piece
    int32 start = 0;
};

class PieceChanges final : public Unowned<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32)numActive; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32& index) override
    {
        index = 0;
        return nullptr;
    }

    std::vector<PieceQueue> queues;
    std::vector<PieceQueue::Point> points;
    std::vector<PieceQueue*> active;
    size_t numQueues = 0, numPoints = 0, numActive = 0;
};

class Pieces
{
public:
    // The most a block carries on: more is dropped (the last release of each
    // key kept first, core/Releases.h).
    static constexpr size_t maxEvents = 2048, maxQueues = 2304, maxPoints = 8192;
    // The most buses and channels a block cut in pieces may have.
    static constexpr int32 maxBuses = 16, maxChannels = 256;
    // What the framework's MIDI buffer needs for a block: it makes a message
    // of at most 3 bytes of each event and of each point of a controller's
    // parameter, and keeps 6 more for each.
    static constexpr size_t midiBytes() { return (maxEvents + maxPoints) * (6 + 3); }

    Pieces();

    // Runs `data` through `processor` a piece of at most `maxBlock` samples
    // at a time; refuses a block that is negative or has buses it cannot
    // follow.
    tresult process(Vst::IAudioProcessor& processor, const Vst::ProcessData& data, int32 maxBlock,
                    int32 sampleSize);

private:
    void copyEvents(Vst::IEventList* list, int32 numSamples);
    void copyChanges(Vst::IParameterChanges* changes, int32 numSamples);
    void selectPiece(int32 start, int32 length, bool last);
    bool busesFit(const Vst::ProcessData& data) const;
    void moveBuses(const Vst::ProcessData& data, int32 start, int32 sampleSize);

    PieceEvents events;
    PieceChanges changes;
    size_t nextEvent = 0;
    std::vector<Vst::AudioBusBuffers> buses;
    std::vector<Vst::Sample32*> channels32;
    std::vector<Vst::Sample64*> channels64;
};
} // namespace Velk::Vst3
