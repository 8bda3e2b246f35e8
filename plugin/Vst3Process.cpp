/*
 * Splits one host process call into pieces of at most maxBlock samples and hands each piece to the
 * framework's processor. Pieces::process first copies the block's events and parameter points into
 * fixed storage with copyEvents and copyChanges, clamping them to the block and sorting them by
 * offset. For each piece, selectPiece advances cursors over those copies and moveBuses points the
 * channel arrays at the piece's samples. PieceEvents, PieceChanges and PieceQueue are the
 * read-only lists the processor sees, and they report offsets from the piece's start. nextEvent
 * and each queue's end carry over from one piece to the next, so pieces must be selected in order
 * from sample zero.
 */
#include "plugin/Vst3Process.h"

#include "core/Releases.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Velk::Vst3
{
namespace
{
// The most host events or points read from a block: a host may claim any
// count.
constexpr int32 maxScan = 32768;

// Keeps an offset inside the block. In a 512-sample block, 700 becomes 511 and -3 becomes 0. In an
// empty block every offset becomes 0.
int32 clampOffset(int32 offset, int32 numSamples)
{
    return numSamples > 0 ? std::clamp(offset, 0, numSamples - 1) : 0;
}

// An event as the framework can read it, or false to drop it.
bool sanitise(Vst::Event& e)
{
    switch (e.type)
    {
    case Vst::Event::kNoteOnEvent:
        // A note-on whose velocity is NaN is dropped; any other velocity passes unchanged and is
        // clamped later by the conversion below.
        return !std::isnan(e.noteOn.velocity);
    case Vst::Event::kNoteOffEvent:
        // A release still ends its note.
        if (std::isnan(e.noteOff.velocity))
            e.noteOff.velocity = 0.0f;
        return true;
    case Vst::Event::kPolyPressureEvent:
        return !std::isnan(e.polyPressure.pressure);
    // A controller event passes as it is; its channel, number and value are clamped or refused
    // when converted.
    case Vst::Event::kLegacyMIDICCOutEvent:
        return true;
    default:
        // The framework reads no other kind but system exclusive (data
        // events), which the instrument passes over: the framework would
        // read it from wherever the host points, and copy it on the audio
        // thread.
        return false;
    }
}

// The key that the framework's MIDI message for `e` (a sanitised event)
// releases (core/Releases.h), or -1: the framework clamps the channel and the
// note, and rounds the velocity to 0..127, a half to even.
int releaseKeyOf(const Vst::Event& e)
{
    // These lambdas repeat the framework's conversions so the key found here matches the message
    // it builds. Channel 20 becomes 15. A velocity of 0.5 scales to 63.5, which nearbyint rounds
    // to the even 64 under the default rounding mode.
    const auto channel = [](int c) { return (uint8_t)std::clamp(c, 0, 15); };
    const auto data = [](int v) { return (uint8_t)std::clamp(v, 0, 127); };
    const auto velocity = [](float v)
    { return (uint8_t)std::nearbyint(std::clamp(v * 127.0f, 0.0f, 127.0f)); };
    uint8_t m[3] = {};
    switch (e.type)
    {
    case Vst::Event::kNoteOffEvent:
        m[0] = (uint8_t)(0x80 | channel(e.noteOff.channel));
        m[1] = data(e.noteOff.pitch);
        m[2] = velocity(e.noteOff.velocity);
        break;
    case Vst::Event::kNoteOnEvent:
        m[0] = (uint8_t)(0x90 | channel(e.noteOn.channel));
        m[1] = data(e.noteOn.pitch);
        m[2] = velocity(e.noteOn.velocity);
        break;
    case Vst::Event::kLegacyMIDICCOutEvent:
        // A controller number above 127 is not read as a controller message, so it releases no
        // key.
        if (e.midiCCOut.controlNumber > 127)
            return -1;
        m[0] = (uint8_t)(0xB0 | channel(e.midiCCOut.channel));
        m[1] = e.midiCCOut.controlNumber;
        m[2] = data(e.midiCCOut.value);
        break;
    default:
        return -1;
    }
    return releaseKey(m, 3);
}

// `a + b` (b >= 0), at most the largest number a position can hold.
int64_t saturatedAdd(int64_t a, int64_t b)
{
    // Compares before adding so the sum cannot overflow: if a is the maximum minus 10 and b is 20,
    // the result is the maximum.
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// Orders by offset, with the host's index breaking ties. std::sort is not stable, so without the
// index, events at one sample could change order.
template <typename T> bool earlier(const T& a, const T& b)
{
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
}

// Copies the host's bus description, then fills room with the host's channel pointers advanced by
// start samples; a null channel stays null. Without a host channel array, room is untouched and
// piece keeps the host's null. room needs host.numChannels slots, which busesFit guarantees in
// total.
template <typename Sample>
void moveBus(const Vst::AudioBusBuffers& host, Vst::AudioBusBuffers& piece, Sample** room,
             Sample** hostChannels, int32 start)
{
    piece = host;
    if (hostChannels == nullptr)
        return;
    for (int32 c = 0; c < host.numChannels; ++c)
        room[c] = hostChannels[c] != nullptr ? hostChannels[c] + start : nullptr;
}
} // namespace

// Only the piece's slice [begin, end) of held is visible. An event at block sample 700, in a piece
// starting at 512, reads as offset 188.
tresult PLUGIN_API PieceEvents::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || (size_t)index >= end - begin)
        return kInvalidArgument;
    const auto& held_ = held[begin + (size_t)index];
    e = held_.event;
    e.sampleOffset -= start;
    return kResultOk;
}

// Reads the same way as getEvent, over this queue's slice of the shared points array, and returns
// kResultTrue rather than kResultOk.
tresult PLUGIN_API PieceQueue::getPoint(int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || (size_t)index >= end - begin)
        return kInvalidArgument;
    const auto& p = points[begin + (size_t)index];
    offset = p.offset - start;
    value = p.value;
    return kResultTrue;
}

// Lists only the queues that have points in the current piece, so indexes run over active, not
// over every copied queue.
Vst::IParamValueQueue* PLUGIN_API PieceChanges::getParameterData(int32 index)
{
    return index >= 0 && (size_t)index < numActive ? active[(size_t)index] : nullptr;
}

Pieces::Pieces()
{
    // Every store is sized to its cap here, so the process path only writes into room that already
    // exists.
    events.held.resize(maxEvents);
    changes.queues.resize(maxQueues);
    changes.points.resize(maxPoints);
    changes.active.resize(maxQueues);
    for (auto& q : changes.queues)
        q.points = changes.points.data();
    // Inputs come first, then outputs, with up to maxBuses of each.
    buses.resize(2 * (size_t)maxBuses);
    channels32.resize((size_t)maxChannels);
    channels64.resize((size_t)maxChannels);
}

void Pieces::copyEvents(Vst::IEventList* list, int32 numSamples)
{
    // Cleared first, so a null list leaves no events from the previous block.
    events.numHeld = 0;
    if (list == nullptr)
        return;
    // A negative count reads nothing, because the loops below do not run.
    const int32 count = std::min(list->getEventCount(), maxScan);
    const auto read = [&](int32 i, Vst::Event& e)
    {
        // e is reset before each read, so a host that fills only some fields leaves zeros rather
        // than the previous event's values.
        e = {};
        if (list->getEvent(i, e) != kResultOk || !sanitise(e))
            return false;
        e.sampleOffset = clampOffset(e.sampleOffset, numSamples);
        return true;
    };
    const auto hold = [&](const Vst::Event& e, int32 i) { events.held[events.numHeld++] = {e, i}; };
    Vst::Event e{};
    // Within the cap, every readable event fits in held's maxEvents slots.
    if (count <= (int32)maxEvents)
    {
        for (int32 i = 0; i < count; ++i)
            if (read(i, e))
                hold(e, i);
    }
    else
    {
        // Past the cap, as the LV2 input keeps its room: the last release of
        // each key, then the others in order in what the releases leave. A
        // host's list that answers differently the second time changes what
        // is kept, never how many.
        LastReleases last;
        // The first pass records, for each release key, the index of its last release.
        for (int32 i = 0; i < count; ++i)
            if (read(i, e))
                if (const int key = releaseKeyOf(e); key >= 0)
                    last.note(key, (uint64_t)i);
        // The room the recorded releases leave goes to every other kind of event.
        const size_t others = maxEvents - (size_t)last.count();
        size_t numOthers = 0;
        for (int32 i = 0; i < count; ++i)
        {
            if (!read(i, e))
                continue;
            const int key = releaseKeyOf(e);
            // A release is held only at the index where the first pass saw its key last. Any other
            // event is held while room remains, in host order. With 2000 recorded keys, for
            // example, only 48 other events are held.
            if (key >= 0 ? !last.isLast(key, (uint64_t)i) : numOthers == others)
                continue;
            // Only non-releases count against the others' share.
            numOthers += key < 0 ? 1u : 0u;
            hold(e, i);
        }
    }
    auto* first = events.held.data();
    // Sorting makes each piece's events one contiguous run, which is what selectPiece walks.
    std::sort(first, first + events.numHeld,
              [](const PieceEvents::Held& a, const PieceEvents::Held& b)
              {
                  return a.event.sampleOffset != b.event.sampleOffset
                             ? a.event.sampleOffset < b.event.sampleOffset
                             : a.order < b.order;
              });
}

void Pieces::copyChanges(Vst::IParameterChanges* list, int32 numSamples)
{
    // Both counts are reset, so a null list leaves no queues from the previous block.
    changes.numQueues = changes.numPoints = 0;
    if (list == nullptr)
        return;
    // At most maxQueues queues are read. The loop also stops once the shared points array is full,
    // so later queues get nothing.
    const int32 count = std::min(list->getParameterCount(), (int32)maxQueues);
    for (int32 i = 0; i < count && changes.numPoints < maxPoints; ++i)
    {
        auto* queue = list->getParameterData(i);
        if (queue == nullptr)
            continue;
        // This slot is claimed only by the ++numQueues below, so a queue left empty is overwritten
        // by the next one.
        auto& q = changes.queues[changes.numQueues];
        q.id = queue->getParameterId();
        q.first = changes.numPoints;
        const int32 numPoints = std::min(queue->getPointCount(), maxScan);
        for (int32 j = 0; j < numPoints && changes.numPoints < maxPoints; ++j)
        {
            int32 offset = 0;
            Vst::ParamValue value = 0;
            // A value that is no finite number is dropped before anything
            // converts it; the rest are normalised values.
            if (queue->getPoint(j, offset, value) != kResultTrue || !std::isfinite(value))
                continue;
            // Values are clamped to 0..1; the host's point index is kept to break ties between
            // equal offsets.
            changes.points[changes.numPoints++] = {clampOffset(offset, numSamples), j,
                                                   std::clamp(value, 0.0, 1.0)};
        }
        q.count = changes.numPoints - q.first;
        // A queue with no usable point is dropped; its slot is reused by the next queue.
        if (q.count == 0)
            continue;
        auto* first = changes.points.data() + q.first;
        std::sort(first, first + q.count, earlier<PieceQueue::Point>);
        // end is the cursor selectPiece starts each piece from, so it begins at the queue's first
        // point.
        q.end = q.first;
        ++changes.numQueues;
    }
}

// Advances the event cursor and each queue's cursor past every item before start + length. The
// last piece takes everything left. Over 1000 samples in pieces of 512, the first piece takes
// offsets 0..511 and the second takes the rest.
void Pieces::selectPiece(int32 start, int32 length, bool last)
{
    // Computed in 64 bits, so start + length cannot wrap.
    const int64_t limit = (int64_t)start + length;
    events.start = start;
    events.begin = events.end = nextEvent;
    while (events.end < events.numHeld && (last || events.held[events.end].event.sampleOffset < limit))
        ++events.end;
    nextEvent = events.end;

    changes.numActive = 0;
    for (size_t i = 0; i < changes.numQueues; ++i)
    {
        auto& q = changes.queues[i];
        q.start = start;
        q.begin = q.end;
        while (q.end < q.first + q.count && (last || changes.points[q.end].offset < limit))
            ++q.end;
        // A queue with no point in this piece is left out of the list the processor sees.
        if (q.end > q.begin)
            changes.active[changes.numActive++] = &q;
    }
}

bool Pieces::busesFit(const Vst::ProcessData& data) const
{
    // Cutting needs our own room for every bus and channel pointer, so a block beyond the caps is
    // refused.
    if (data.numInputs > maxBuses || data.numOutputs > maxBuses)
        return false;
    int64_t total = 0;
    for (int dir = 0; dir < 2; ++dir)
    {
        const auto* host = dir == 0 ? data.inputs : data.outputs;
        const int32 n = dir == 0 ? data.numInputs : data.numOutputs;
        for (int32 b = 0; b < n; ++b)
        {
            // A negative count would move moveBuses' channel cursor backwards, so it is refused.
            if (host[b].numChannels < 0)
                return false;
            // Summed in 64 bits, so many large counts cannot wrap past the cap.
            total += host[b].numChannels;
        }
    }
    return total <= maxChannels;
}

void Pieces::moveBuses(const Vst::ProcessData& data, int32 start, int32 sampleSize)
{
    // bus and channel run over inputs and then outputs, in the same order busesFit counted them.
    // Each bus takes the next numChannels slots of our channel arrays.
    size_t bus = 0, channel = 0;
    for (int dir = 0; dir < 2; ++dir)
    {
        const auto* host = dir == 0 ? data.inputs : data.outputs;
        const int32 n = dir == 0 ? data.numInputs : data.numOutputs;
        for (int32 b = 0; b < n; ++b, ++bus)
        {
            auto& piece = buses[bus];
            if (sampleSize == Vst::kSample64)
            {
                moveBus(host[b], piece, channels64.data() + channel, host[b].channelBuffers64, start);
                if (host[b].channelBuffers64 != nullptr)
                    piece.channelBuffers64 = channels64.data() + channel;
            }
            else
            {
                moveBus(host[b], piece, channels32.data() + channel, host[b].channelBuffers32, start);
                if (host[b].channelBuffers32 != nullptr)
                    piece.channelBuffers32 = channels32.data() + channel;
            }
            // The cursor advances even for a bus with no channel array, keeping each later bus on
            // the slots busesFit counted.
            channel += (size_t)host[b].numChannels;
        }
    }
}

tresult Pieces::process(Vst::IAudioProcessor& processor, const Vst::ProcessData& data, int32 maxBlock,
                        int32 sampleSize)
{
    // A negative count, or claimed buses with no array, is refused before anything is copied.
    if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0 ||
        (data.numInputs > 0 && data.inputs == nullptr) || (data.numOutputs > 0 && data.outputs == nullptr))
        return kInvalidArgument;
    const int32 numSamples = data.numSamples;
    copyEvents(data.inputEvents, numSamples);
    copyChanges(data.inputParameterChanges, numSamples);
    // Restarts the event cursor for the new block.
    nextEvent = 0;

    Vst::ProcessData piece = data;
    // Our copies are passed only where the host gave a list, so the processor still sees null
    // where the host did.
    piece.inputEvents = data.inputEvents != nullptr ? &events : nullptr;
    piece.inputParameterChanges = data.inputParameterChanges != nullptr ? &changes : nullptr;
    // A block that fits goes through whole in one piece, with the host's buses and context
    // untouched.
    if (numSamples <= maxBlock)
    {
        selectPiece(0, numSamples, true);
        return processor.process(piece);
    }
    if (!busesFit(data))
        return kResultFalse;

    Vst::ProcessContext context{};
    tresult result = kResultTrue;
    // start is 64-bit so adding maxBlock cannot wrap. With 1000 samples and maxBlock 512, the
    // pieces are 0..511 and then 512..999, which is the last.
    for (int64_t start = 0; start < numSamples; start += maxBlock)
    {
        const auto length = (int32)std::min<int64_t>(maxBlock, numSamples - start);
        const bool last = start + length == numSamples;
        selectPiece((int32)start, length, last);
        moveBuses(data, (int32)start, sampleSize);
        piece.numSamples = length;
        piece.inputs = buses.data();
        // Outputs follow the inputs in buses, matching moveBuses' layout.
        piece.outputs = buses.data() + data.numInputs;
        // The changes since the block began, told once.
        piece.outputParameterChanges = last ? data.outputParameterChanges : nullptr;
        if (data.processContext != nullptr)
        {
            // The context is copied fresh for each piece, so start is added to the host's values
            // rather than accumulated.
            context = *data.processContext;
            // A host's position may be anywhere up to the end of its range.
            context.projectTimeSamples = saturatedAdd(context.projectTimeSamples, start);
            if ((context.state & Vst::ProcessContext::kContTimeValid) != 0)
                context.continousTimeSamples = saturatedAdd(context.continousTimeSamples, start);
            if ((context.state & Vst::ProcessContext::kProjectTimeMusicValid) != 0 &&
                (context.state & Vst::ProcessContext::kTempoValid) != 0 && context.sampleRate > 0.0)
                context.projectTimeMusic += (double)start / context.sampleRate * context.tempo / 60.0;
            piece.processContext = &context;
        }
        result = processor.process(piece);
        // The first piece that does not return kResultTrue ends the block; its result is returned,
        // and later pieces are not processed.
        if (result != kResultTrue)
            break;
    }
    return result;
}
} // namespace Velk::Vst3
