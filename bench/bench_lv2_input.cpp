// What checking and copying the LV2 input costs the audio thread each cycle,
// and what answering a patch:Get for every parameter adds.

#include "Registry.h"

#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "plugin/Lv2Input.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Hands out URIDs as a host's urid:map would: a new URI gets the table's size plus one, so the
// first is 1 and 0 is never given out, and a URI asked for again keeps its first URID because
// emplace leaves an existing entry alone.
struct Map
{
    std::map<std::string, LV2_URID> ids;
    // The feature's handle is this object, so a copy of a Map would still map into the original's
    // table.
    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle h, const char* uri)
                         {
                             auto& known = static_cast<Map*>(h)->ids;
                             return known.emplace(uri, (LV2_URID)known.size() + 1).first->second;
                         }};
    LV2_URID operator()(const char* uri) { return feature.map(this, uri); }
};

// Copies the raw bytes of value to byte offset at and moves at past them; nothing checks the size,
// so the caller must size words for every write.
template <typename T> void put(std::vector<uint64_t>& words, size_t& at, const T& value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(words.data()) + at, &value, sizeof value);
    at += sizeof value;
}

// A sequence of `notes` MIDI messages and `sets` patch:Set messages, with one
// patch:Get for everything where asked.
std::vector<uint64_t> cycleOf(Map& id, const std::vector<LV2_URID>& rows, int notes, int sets, bool get)
{
    // Bytes per MIDI event are 16 of event header and 8 of padded message (24); per patch:Set, 16
    // of header and 56 of object (72); 64 more cover the sequence header and the patch:Get. With
    // 16 notes and 2 sets that is 592 bytes, so 75 words. The words start at zero, so every
    // padding byte is zero.
    std::vector<uint64_t> words(1 + (size_t)(notes * 24 + sets * 72 + 64) / 8, 0);
    // Events follow the sequence header, which is written last, once the total size is known.
    size_t at = sizeof(LV2_Atom_Sequence);
    for (int k = 0; k < notes; ++k)
    {
        put(words, at, LV2_Atom_Event{{k}, {3, id(LV2_MIDI__MidiEvent)}});
        // Three message bytes: note-on for even k and note-off for odd, pitches 40 to 79, velocity
        // 100; the other bytes pad the event to 64 bits.
        const uint8_t note[8] = {(uint8_t)(k % 2 == 0 ? 0x90 : 0x80), (uint8_t)(40 + k % 40), 100};
        put(words, at, note);
    }
    for (int k = 0; k < sets; ++k)
    {
        put(words, at, LV2_Atom_Event{{0}, {56, id(LV2_ATOM__Object)}});
        put(words, at, LV2_Atom_Object_Body{0, id(LV2_PATCH__Set)});
        put(words, at, LV2_Atom_Property_Body{id(LV2_PATCH__property), 0, {4, id(LV2_ATOM__URID)}});
        // The URID is written as 8 bytes so the next property stays 64-bit aligned; rows repeat
        // once k passes their count.
        put(words, at, uint64_t{rows[(size_t)k % rows.size()]});
        put(words, at, LV2_Atom_Property_Body{id(LV2_PATCH__value), 0, {4, id(LV2_ATOM__Float)}});
        const float value[2] = {0.5f, 0.0f}; // and the padding
        put(words, at, value);
    }
    if (get)
    {
        put(words, at, LV2_Atom_Event{{0}, {8, id(LV2_ATOM__Object)}});
        put(words, at, LV2_Atom_Object_Body{0, id(LV2_PATCH__Get)});
    }
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(words.data());
    // The size counts everything after the LV2_Atom header: the sequence body, still zero, and
    // every event.
    sequence->atom = {(uint32_t)(at - sizeof(LV2_Atom)), id(LV2_ATOM__Sequence)};
    return words;
}

void lv2InputCost()
{
    Map id;
    std::vector<LV2_URID> rows;
    for (int row = 0; row < Velk::numParams; ++row)
        rows.push_back(
            id((std::string("https://velk.invalid/plugins/velk:") + Velk::paramDef(row).id).c_str()));
    Velk::Lv2::Urids urids;
    urids.map(id.feature, "https://velk.invalid/plugins/velk");
    // rows points into the local vector, which outlives every fill below.
    urids.rows = rows.data();
    urids.numRows = (int)rows.size();
    Velk::Lv2::InputCopy copy;
    copy.allocate(65536, VelkProcessor::maxEventsPerBlock, 65536);

    struct Case
    {
        const char* name;
        int notes, sets;
        bool get;
    };
    const Case cases[] = {{"empty cycle", 0, 0, false},
                          {"16 notes, 2 patch:Set", 16, 2, false},
                          {"16 notes and a patch:Get", 16, 0, true},
                          {"2000 MIDI (past the cap)", 2000, 0, false},
                          {"200 patch:Set", 0, 200, false}};
    // Each timed run fills 20000 cycles; 1000 * ms / cycles turns the best run into microseconds a
    // cycle, so a best of 40 ms prints 2 us.
    constexpr int cycles = 20000;
    for (const auto& c : cases)
    {
        const auto input = cycleOf(id, rows, c.notes, c.sets, c.get);
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(input.data());
        // One Requests per case, shared by every fill of that case.
        Velk::Lv2::Requests requests;
        const auto ms = Bench::millisecondsOf(5,
                                              [&]
                                              {
                                                  for (int k = 0; k < cycles; ++k)
                                                      copy.fill(sequence, 256, 0, 256, urids, &requests);
                                              });
        std::printf("lv2 input  %-28s %8.3f us a cycle (best of 5)\n", c.name, 1000.0 * ms.front() / cycles);
    }

    // Answering a patch:Get for all: each parameter tells its listeners once.
    VelkProcessor processor;
    const auto ms = Bench::millisecondsOf(5,
                                          [&]
                                          {
                                              // A run is 1000 rounds, so the best run's
                                              // milliseconds read directly as microseconds a
                                              // round: 3 ms over 1000 rounds is 3 us.
                                              for (int k = 0; k < 1000; ++k)
                                                  for (auto* p : processor.getParameters())
                                                      p->sendValueChangedMessageToListeners(p->getValue());
                                          });
    std::printf("lv2 input  %-28s %8.3f us a cycle (best of 5; the framework's own listener not counted)\n",
                "a patch:Get for all 82", ms.front());
}

// Constructed during static initialisation, before main, so the case is in the registry when main
// walks it.
const Bench::Register lv2Input("lv2 input", lv2InputCost);
} // namespace
