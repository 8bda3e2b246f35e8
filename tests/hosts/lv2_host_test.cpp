// Drives the built LV2 bundle the way an LV2 host does, through lilv and the
// LV2 headers only: discovery, ports, parameters and presets as the bundle
// describes them, then notes in, audio out, parameter changes and the state
// interface. The instrument's own code is never linked; what the bundle is
// compared against comes from the fixture files of velk_host_fixtures.
//
// usage: lv2_host_test <fixture folder> <bundle folder> <renamed program name>
//        lv2_host_test --ui   (the editor through the LV2 UI; needs a display)
// LV2_PATH must lead to the bundle (and to the LV2 schemas for the classes).
#include "PureSine.h"
#include "x11_pointer.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{
// Every URI the test builds starts here. A parameter is this URI, a colon and its fixture id; a
// preset is this URI, ":preset" and a number counted from 1.
const char* const pluginUri = "https://velk.invalid/plugins/velk";
// The rate the plug-in is instantiated at. It is also handed over as the sample-rate option and
// used to turn seconds into frames.
constexpr double sampleRate = 48000.0;
// The largest block run() may be asked for. The audio buffers hold this many frames, and the
// maxBlockLength option promises it.
constexpr uint32_t maxBlock = 256;
// The count that the bundle's parameters and each programs.tsv line are checked against.
constexpr int numParams = 82;

// Raised by every failed CHECK; each section's report and the exit status come from it.
int failures = 0;

// Prints one failure to stderr with the source position, the failed condition and a printf-style
// message, then counts it.
void fail(const char* file, int line, const char* what, const char* format, ...)
{
    ++failures;
    std::fprintf(stderr, "FAIL %s:%d: %s: ", file, line, what);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// Unlike assert, a failed condition is reported and the test goes on, so one run lists every
// failure. The do-while makes the macro a single statement.
#define CHECK(cond, ...)                                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
            fail(__FILE__, __LINE__, #cond, __VA_ARGS__);                                                    \
    } while (0)

// ---------------------------------------------------------------------------
// Fixture files

struct ParamRow
{
    // One line of parameters.tsv: id, name, range, default and, for a choice parameter, its texts
    // in step order.
    std::string id, name;
    float min = 0, max = 0, def = 0;
    std::vector<std::string> choices;
};

// One line of programs.tsv: the program's name, then its plain values in table order.
struct Program
{
    std::string name;
    std::vector<float> values;
};

// getline drops a trailing empty field, so one is added back when s ends with sep. For "a", a tab,
// "b" and a tab, the parts are a, b and an empty one; an empty s gives no parts. This keeps the
// empty choices column of a non-choice row as its sixth field.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    if (!s.empty() && s.back() == sep)
        parts.emplace_back();
    return parts;
}

// Returns all non-empty lines; a file that cannot be opened gives none.
std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<ParamRow> readParams(const std::string& folder)
{
    std::vector<ParamRow> rows;
    for (const auto& line : readLines(folder + "/parameters.tsv"))
    {
        const auto f = split(line, '\t');
        // Lines with fewer than six fields are skipped without a failure; checkParameters then
        // reports the short row count.
        if (f.size() < 6)
            continue;
        ParamRow r;
        r.id = f[0];
        r.name = f[1];
        // std::stof throws on a field that is not a number, and that ends the whole test.
        r.min = std::stof(f[2]);
        r.max = std::stof(f[3]);
        r.def = std::stof(f[4]);
        // An empty choices field leaves the row with no choices, not with one empty text.
        if (!f[5].empty())
            r.choices = split(f[5], '|');
        rows.push_back(r);
    }
    return rows;
}

std::vector<Program> readPrograms(const std::string& folder)
{
    std::vector<Program> programs;
    for (const auto& line : readLines(folder + "/programs.tsv"))
    {
        const auto f = split(line, '\t');
        // Only lines with a name and exactly numParams values count; all others are skipped.
        if (f.size() != numParams + 1)
            continue;
        Program p;
        p.name = f[0];
        for (size_t i = 1; i < f.size(); ++i)
            p.values.push_back(std::stof(f[i]));
        programs.push_back(p);
    }
    return programs;
}

// The whole file as bytes; a missing file gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The framework writes its state blob as "<size>.<6-bit groups>", bits packed
// least significant first, in its own alphabet.
bool decodeFrameworkBase64(const std::string& text, std::string& bytes)
{
    // A character's place in this string is its 6-bit value: '.' is 0, 'A' is 1 and '+' is 63.
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find('.');
    // The size prefix must have between 1 and 10 characters before the dot.
    if (dot == std::string::npos || dot == 0 || dot > 10)
        return false;
    const unsigned long long size = std::strtoull(text.substr(0, dot).c_str(), nullptr, 10);
    // Rejects a size larger than the text could carry. Every character from the dot on counts 6
    // bits, with one byte of slack. For a 6-character text with the dot at index 1, the bound is 5
    // * 6 / 8 + 1 = 4 bytes.
    if (size > (text.size() - dot) * 6 / 8 + 1)
        return false;
    bytes.assign((size_t)size, '\0');
    unsigned long long bit = 0;
    // Stops at an embedded NUL; characters outside the alphabet are skipped.
    for (size_t i = dot + 1; i < text.size() && text[i] != '\0'; ++i)
    {
        const char* p = std::strchr(alphabet, text[i]);
        // strchr also matches the string's terminating NUL, so that match is ruled out here.
        if (p == nullptr || *p == '\0')
            continue;
        const int v = (int)(p - alphabet);
        // Bit b of each value becomes the next output bit, and each byte fills from its lowest
        // bit; bits past size are dropped. For "1.A", the value 1 sets bit 0 of byte 0, giving the
        // single byte 0x01.
        for (int b = 0; b < 6; ++b, ++bit)
            if (bit / 8 < size && ((v >> b) & 1) != 0)
                bytes[(size_t)(bit / 8)] = (char)(bytes[(size_t)(bit / 8)] | (1 << (bit % 8)));
    }
    return true;
}

// ---------------------------------------------------------------------------
// URID map and the features the bundle asks for

class Urids
{
public:
    // Both LV2 structs carry this object as their handle and capture-less lambdas as callbacks, so
    // the object must stay where it was built.
    Urids()
    {
        map.handle = this;
        map.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Urids*>(h)->id(uri); };
        unmap.handle = this;
        unmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<Urids*>(h)->uri(u); };
    }

    // URIDs are 1-based indexes into uris, which leaves 0 free as LV2's "no URID". The first URI
    // mapped gets 1 and the next new one gets 2; a URI seen before gets its old number.
    LV2_URID id(const char* uri)
    {
        // Locked because a plug-in may map URIs from threads other than the test's.
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = ids.find(uri);
        if (it != ids.end())
            return it->second;
        // Each URI lives in its own heap string, so the pointer uri() hands out stays valid when
        // the vector grows.
        uris.push_back(std::make_unique<std::string>(uri));
        return ids[uri] = (LV2_URID)uris.size();
    }

    const char* uri(LV2_URID u)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // 0, and any number never handed out, gives nullptr.
        return u >= 1 && u <= uris.size() ? uris[u - 1]->c_str() : nullptr;
    }

    LV2_URID_Map map{};
    LV2_URID_Unmap unmap{};

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<std::string>> uris;
    std::unordered_map<std::string, LV2_URID> ids;
};

struct Features
{
    // The option entries point at this object's own fields, so a Features must not be copied or
    // moved once built.
    explicit Features(Urids& u) : urids(u)
    {
        const LV2_URID intType = u.id(LV2_ATOM__Int);
        const LV2_URID floatType = u.id(LV2_ATOM__Float);
        // Block lengths, sequence size and sample rate as instance options, closed by an all-zero
        // entry.
        options = {
            {LV2_OPTIONS_INSTANCE, 0, u.id(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
             &minBlock},
            {LV2_OPTIONS_INSTANCE, 0, u.id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
             &maxBlockInt},
            {LV2_OPTIONS_INSTANCE, 0, u.id(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType,
             &sequenceSize},
            {LV2_OPTIONS_INSTANCE, 0, u.id(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &rate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        mapFeature = {LV2_URID__map, &u.map};
        unmapFeature = {LV2_URID__unmap, &u.unmap};
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        // boundedBlockLength carries no data; it only promises that blocks stay between minBlock
        // and maxBlock.
        boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        // Null-terminated, as LV2 feature arrays are; checkDescription skips that last entry.
        list = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
    }

    Urids& urids;
    // minBlock is 1 because render() runs single-frame blocks. sequenceSize matches the 65536
    // bytes of Instance's 8192-word event buffers.
    int32_t minBlock = 1, maxBlockInt = (int32_t)maxBlock, sequenceSize = 65536;
    float rate = (float)sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{}, unmapFeature{}, optionsFeature{}, boundedFeature{};
    std::vector<const LV2_Feature*> list;
};

// ---------------------------------------------------------------------------
// What the bundle says about the plug-in

struct ParamInfo
{
    // Label, range and default as the bundle states them. A field is NaN where the bundle gives no
    // value, or one that is neither float nor integer.
    std::string label;
    float min = NAN, max = NAN, def = NAN;
    std::vector<std::string> scaleLabels; // in the order of their values
    std::vector<float> scaleValues;
};

struct PortLayout
{
    // UINT32_MAX marks a port that was not found.
    uint32_t left = UINT32_MAX, right = UINT32_MAX, eventsIn = UINT32_MAX, eventsOut = UINT32_MAX;
    std::map<uint32_t, std::string> controlPorts; // index -> symbol
    // Total number of ports; Instance sizes its control values by it.
    uint32_t count = 0;
};

// Float literals as they are and integers converted; anything else, or nullptr, gives NaN.
float nodeFloat(const LilvNode* n)
{
    return n != nullptr && lilv_node_is_float(n) ? lilv_node_as_float(n)
           : n != nullptr && lilv_node_is_int(n) ? (float)lilv_node_as_int(n)
                                                 : NAN;
}

std::string nodeString(const LilvNode* n)
{
    return n != nullptr ? lilv_node_as_string(n) : std::string();
}

class World
{
public:
    World()
    {
        // Loads every bundle lilv can find, which is where LV2_PATH takes effect.
        world = lilv_world_new();
        lilv_world_load_all(world);
        rdfsLabel = uri(LILV_NS_RDFS "label");
        rdfValue = uri(LILV_NS_RDF "value");
        lv2Minimum = uri(LV2_CORE__minimum);
        lv2Maximum = uri(LV2_CORE__maximum);
        lv2Default = uri(LV2_CORE__default);
        lv2ScalePoint = uri(LV2_CORE__scalePoint);
        patchWritable = uri(LV2_PATCH__writable);
        patchReadable = uri(LV2_PATCH__readable);
        presetClass = uri(LV2_PRESETS__Preset);
    }

    ~World()
    {
        for (auto* n : nodes)
            lilv_node_free(n);
        lilv_world_free(world);
    }

    // The World keeps each node it creates and frees it in its destructor, so the returned pointer
    // lives as long as the World. Each call adds a new node, even for a URI made before.
    const LilvNode* uri(const std::string& s)
    {
        nodes.push_back(lilv_new_uri(world, s.c_str()));
        return nodes.back();
    }

    LilvWorld* world = nullptr;
    const LilvNode *rdfsLabel, *rdfValue, *lv2Minimum, *lv2Maximum, *lv2Default, *lv2ScalePoint;
    const LilvNode *patchWritable, *patchReadable, *presetClass;

private:
    std::vector<LilvNode*> nodes;
};

// Collects every object the plug-in has under predicate (patch:writable or patch:readable), keyed
// by its URI. Each entry holds the label, range, default and scale points.
std::map<std::string, ParamInfo> readParameterInfo(World& w, const LilvPlugin* plugin,
                                                   const LilvNode* predicate)
{
    std::map<std::string, ParamInfo> params;
    LilvNodes* found = lilv_world_find_nodes(w.world, lilv_plugin_get_uri(plugin), predicate, nullptr);
    LILV_FOREACH(nodes, i, found)
    {
        const LilvNode* p = lilv_nodes_get(found, i);
        ParamInfo info;
        // lilv_world_get returns owned nodes; each is freed right after its value is copied.
        LilvNode* label = lilv_world_get(w.world, p, w.rdfsLabel, nullptr);
        LilvNode* mn = lilv_world_get(w.world, p, w.lv2Minimum, nullptr);
        LilvNode* mx = lilv_world_get(w.world, p, w.lv2Maximum, nullptr);
        LilvNode* df = lilv_world_get(w.world, p, w.lv2Default, nullptr);
        info.label = nodeString(label);
        info.min = nodeFloat(mn);
        info.max = nodeFloat(mx);
        info.def = nodeFloat(df);
        lilv_node_free(label);
        lilv_node_free(mn);
        lilv_node_free(mx);
        lilv_node_free(df);

        // (value, label) pairs are sorted by value and then by label, so the labels come out in
        // the order of their values.
        std::vector<std::pair<float, std::string>> points;
        LilvNodes* sps = lilv_world_find_nodes(w.world, p, w.lv2ScalePoint, nullptr);
        LILV_FOREACH(nodes, j, sps)
        {
            const LilvNode* sp = lilv_nodes_get(sps, j);
            LilvNode* l = lilv_world_get(w.world, sp, w.rdfsLabel, nullptr);
            LilvNode* v = lilv_world_get(w.world, sp, w.rdfValue, nullptr);
            points.emplace_back(nodeFloat(v), nodeString(l));
            lilv_node_free(l);
            lilv_node_free(v);
        }
        lilv_nodes_free(sps);
        std::sort(points.begin(), points.end());
        for (const auto& pt : points)
        {
            info.scaleValues.push_back(pt.first);
            info.scaleLabels.push_back(pt.second);
        }

        // A URI found twice keeps its last description.
        params[lilv_node_as_uri(p)] = info;
    }
    lilv_nodes_free(found);
    return params;
}

// Sorts each port into audio, event or control and checks the layout an instrument needs. That
// means no audio inputs, a left and a right output, one MIDI input and at most one event output.
PortLayout readPorts(World& w, const LilvPlugin* plugin)
{
    PortLayout layout;
    const LilvNode* audio = w.uri(LV2_CORE__AudioPort);
    const LilvNode* control = w.uri(LV2_CORE__ControlPort);
    const LilvNode* atom = w.uri(LV2_ATOM__AtomPort);
    const LilvNode* input = w.uri(LV2_CORE__InputPort);
    const LilvNode* output = w.uri(LV2_CORE__OutputPort);
    const LilvNode* midiEvent = w.uri(LV2_MIDI__MidiEvent);
    const LilvNode* left = w.uri(LV2_PORT_GROUPS__left);
    const LilvNode* right = w.uri(LV2_PORT_GROUPS__right);
    const LilvNode* designation = w.uri(LV2_CORE__designation);

    layout.count = lilv_plugin_get_num_ports(plugin);
    int audioIns = 0, audioOuts = 0, eventIns = 0, eventOuts = 0;
    for (uint32_t i = 0; i < layout.count; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const std::string symbol = nodeString(lilv_port_get_symbol(plugin, port));
        const bool isInput = lilv_port_is_a(plugin, port, input);
        const bool isOutput = lilv_port_is_a(plugin, port, output);
        // A port must be exactly one of input and output.
        CHECK(isInput != isOutput, "port %s is neither input nor output", symbol.c_str());
        if (lilv_port_is_a(plugin, port, audio))
        {
            if (isInput)
            {
                ++audioIns;
                continue;
            }
            ++audioOuts;
            // Only a port's first designation is compared. An output designated neither left nor
            // right is still counted but not recorded.
            LilvNodes* d = lilv_port_get_value(plugin, port, designation);
            const LilvNode* first = d != nullptr ? lilv_nodes_get_first(d) : nullptr;
            if (first != nullptr && lilv_node_equals(first, left))
                layout.left = i;
            else if (first != nullptr && lilv_node_equals(first, right))
                layout.right = i;
            lilv_nodes_free(d);
        }
        else if (lilv_port_is_a(plugin, port, atom))
        {
            // The event input must take MIDI, and the output must not claim to send it.
            const bool midi = lilv_port_supports_event(plugin, port, midiEvent);
            if (isInput)
            {
                ++eventIns;
                CHECK(midi, "the event input does not take MIDI");
                // If there are several such ports, the last one is kept; the counts below catch
                // that case.
                layout.eventsIn = i;
            }
            else
            {
                ++eventOuts;
                CHECK(!midi, "the event output says it carries MIDI");
                layout.eventsOut = i;
            }
        }
        else if (lilv_port_is_a(plugin, port, control))
        {
            // Control ports are kept by index with their symbol, for connecting them and for
            // portValue.
            layout.controlPorts[i] = symbol;
        }
        else
        {
            CHECK(false, "port %s has an unknown type", symbol.c_str());
        }
    }
    CHECK(audioIns == 0, "%d audio inputs", audioIns);
    CHECK(audioOuts == 2, "%d audio outputs", audioOuts);
    CHECK(layout.left != UINT32_MAX && layout.right != UINT32_MAX, "no left/right designations");
    CHECK(eventIns == 1, "%d event inputs", eventIns);
    CHECK(eventOuts <= 1, "%d event outputs", eventOuts);
    return layout;
}

// ---------------------------------------------------------------------------
// One running instance

struct MidiEvent
{
    // A frame within the first block that run() or render() is given; bytes holds the status and
    // up to two data bytes.
    uint32_t frame;
    uint8_t bytes[3];
};

class Instance
{
public:
    // Maps the URIDs it needs, instantiates with the shared features and connects every port, then
    // activates. If instantiation fails, nothing is connected and ok() is false.
    Instance(World& w, const LilvPlugin* p, const PortLayout& l, Urids& u, Features& f)
        : world(w), plugin(p), layout(l), urids(u), features(f), inBuffer(8192), outBuffer(8192),
          left(maxBlock), right(maxBlock)
    {
        midiEvent = u.id(LV2_MIDI__MidiEvent);
        patchSet = u.id(LV2_PATCH__Set);
        patchGet = u.id(LV2_PATCH__Get);
        patchProperty = u.id(LV2_PATCH__property);
        patchValue = u.id(LV2_PATCH__value);
        atomFloat = u.id(LV2_ATOM__Float);
        atomUrid = u.id(LV2_ATOM__URID);
        lv2_atom_forge_init(&forge, &u.map);

        instance = lilv_plugin_instantiate(plugin, sampleRate, f.list.data());
        if (instance == nullptr)
            return;
        // One float per port index. The vector is never resized afterwards, so the connected
        // pointers stay valid.
        controls.resize(layout.count, 0.0f);
        for (const auto& c : layout.controlPorts)
        {
            // The port with the symbol enabled starts at 1; every other control starts at 0.
            controls[c.first] = c.second == "enabled" ? 1.0f : 0.0f;
            lilv_instance_connect_port(instance, c.first, &controls[c.first]);
        }
        lilv_instance_connect_port(instance, layout.left, left.data());
        lilv_instance_connect_port(instance, layout.right, right.data());
        lilv_instance_connect_port(instance, layout.eventsIn, inBuffer.data());
        // The event output is optional; it is connected and read only if present.
        if (layout.eventsOut != UINT32_MAX)
            lilv_instance_connect_port(instance, layout.eventsOut, outBuffer.data());
        lilv_instance_activate(instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    bool ok() const { return instance != nullptr; }

    // Queued until the next run(), which sends it as a patch:Set at frame 0.
    void setParameter(const std::string& uri, float value)
    {
        pendingSets.emplace_back(urids.id(uri.c_str()), value);
    }

    // Asks, as a host does with patch:Get, for one parameter's value or (with
    // no URI) for all of them.
    void requestValues(const std::string& uri = {})
    {
        // 0 stands for no property, which run() sends as a patch:Get without one.
        pendingGets.push_back(uri.empty() ? 0 : urids.id(uri.c_str()));
    }

    // Runs one cycle of n frames with the queued parameter sets and the given
    // MIDI events, appending the audio to outL/outR.
    void run(uint32_t n, const std::vector<MidiEvent>& midi, std::vector<float>& outL,
             std::vector<float>& outR)
    {
        // The input sequence is rebuilt from scratch in every run: queued sets first, then gets,
        // then the MIDI events. So a Get sent in the same run as a Set already sees the new value.
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(inBuffer.data()),
                                  inBuffer.size() * sizeof(uint64_t));
        LV2_Atom_Forge_Frame seq;
        // Unit 0 gives frame time stamps.
        lv2_atom_forge_sequence_head(&forge, &seq, 0);
        for (const auto& s : pendingSets)
        {
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame obj;
            lv2_atom_forge_object(&forge, &obj, 0, patchSet);
            lv2_atom_forge_key(&forge, patchProperty);
            lv2_atom_forge_urid(&forge, s.first);
            lv2_atom_forge_key(&forge, patchValue);
            lv2_atom_forge_float(&forge, s.second);
            lv2_atom_forge_pop(&forge, &obj);
        }
        pendingSets.clear();
        for (const LV2_URID property : pendingGets)
        {
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame obj;
            lv2_atom_forge_object(&forge, &obj, 0, patchGet);
            if (property != 0)
            {
                lv2_atom_forge_key(&forge, patchProperty);
                lv2_atom_forge_urid(&forge, property);
            }
            lv2_atom_forge_pop(&forge, &obj);
        }
        pendingGets.clear();
        for (const auto& m : midi)
        {
            lv2_atom_forge_frame_time(&forge, m.frame);
            // Program change and channel pressure have one data byte and everything else here has
            // two. 0xC5 gives 2 bytes and 0xE3 gives 3.
            const uint32_t size = (m.bytes[0] & 0xf0) == 0xc0 || (m.bytes[0] & 0xf0) == 0xd0 ? 2 : 3;
            lv2_atom_forge_atom(&forge, size, midiEvent);
            lv2_atom_forge_write(&forge, m.bytes, size);
        }
        lv2_atom_forge_pop(&forge, &seq);

        // An output sequence starts as a chunk holding the space the plug-in may use.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(outBuffer.data());
        // The host's side of the output convention: the port holds an empty Chunk as large as the
        // buffer minus its header, which the plug-in replaces with its output Sequence.
        out->atom.type = urids.id(LV2_ATOM__Chunk);
        out->atom.size = (uint32_t)(outBuffer.size() * sizeof(uint64_t) - sizeof(LV2_Atom));

        // n must not exceed maxBlock, the size of the audio buffers.
        lilv_instance_run(instance, n);
        if (layout.eventsOut != UINT32_MAX)
            readOutput(out);
        // Only the first n frames are appended; the rest of each buffer holds older samples.
        outL.insert(outL.end(), left.begin(), left.begin() + n);
        outR.insert(outR.end(), right.begin(), right.begin() + n);
    }

    // Renders the given time in blocks of varying size, the events at its start.
    void render(double seconds, const std::vector<MidiEvent>& midi, std::vector<float>& outL,
                std::vector<float>& outR)
    {
        // Block sizes cycle through this list, and the last block is cut to what remains. For
        // example, 0.5 s is 24000 frames: 22 whole cycles of 1078 frames, then blocks of 256, 1
        // and 27.
        static const uint32_t sizes[] = {maxBlock, 1, 77, maxBlock, 200, 32, maxBlock};
        auto remaining = (size_t)std::llround(seconds * sampleRate);
        bool first = true;
        for (size_t k = 0; remaining > 0; ++k)
        {
            const uint32_t n = (uint32_t)std::min<size_t>(remaining, sizes[k % 7]);
            // All events go into the first block, so their frames must lie inside its length.
            run(n, first ? midi : std::vector<MidiEvent>{}, outL, outR);
            first = false;
            remaining -= n;
        }
    }

    // nullptr when the plug-in offers no state interface.
    LV2_State_Interface* stateInterface() const
    {
        return (LV2_State_Interface*)lilv_instance_get_extension_data(instance, LV2_STATE__interface);
    }

    World& world;
    const LilvPlugin* plugin;
    const PortLayout& layout;
    Urids& urids;
    Features& features;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::map<LV2_URID, float> reported; // latest value the plug-in announced per parameter
    // midiOut counts MIDI events seen on the event output; reports counts the patch:Set values
    // taken from it.
    int midiOut = 0;
    int reports = 0;

private:
    void readOutput(const LV2_Atom_Sequence* out)
    {
        // If the plug-in wrote nothing, the port still holds the Chunk and is skipped.
        if (out->atom.type != urids.id(LV2_ATOM__Sequence))
            return;
        LV2_ATOM_SEQUENCE_FOREACH(out, ev)
        {
            if (ev->body.type == midiEvent)
                ++midiOut;
            // Only patch:Set objects with a URID property and a float value are recorded, and the
            // newest value for a property wins.
            if (ev->body.type != urids.id(LV2_ATOM__Object))
                continue;
            const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (obj->body.otype != patchSet)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // Looks up both keys in one call. The key list ends with 0, and a missing key leaves
            // its pointer null.
            lv2_atom_object_get(obj, patchProperty, &property, patchValue, &value, 0);
            if (property != nullptr && property->type == atomUrid && value != nullptr &&
                value->type == atomFloat)
            {
                reported[reinterpret_cast<const LV2_Atom_URID*>(property)->body] =
                    reinterpret_cast<const LV2_Atom_Float*>(value)->body;
                ++reports;
            }
        }
    }

    LV2_Atom_Forge forge{};
    // uint64_t words keep the atom buffers 8-byte aligned; each buffer holds 65536 bytes.
    std::vector<uint64_t> inBuffer, outBuffer;
    std::vector<float> left, right;
    std::vector<std::pair<LV2_URID, float>> pendingSets;
    std::vector<LV2_URID> pendingGets;
    LV2_URID midiEvent, patchSet, patchGet, patchProperty, patchValue, atomFloat, atomUrid;
};

// ---------------------------------------------------------------------------
// Listening

struct Level
{
    // peak ignores non-finite samples and sets finite to false instead.
    float peak = 0;
    double rms = 0;
    bool finite = true;
};

// to may go past the end of x; the loop stops at x's end.
Level level(const std::vector<float>& x, size_t from, size_t to)
{
    Level l;
    double sum = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
    {
        if (!std::isfinite(x[i]))
            l.finite = false;
        else
            l.peak = std::max(l.peak, std::fabs(x[i]));
        sum += (double)x[i] * x[i];
    }
    l.rms = to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
    return l;
}

// Frequency from the rising zero crossings, interpolated between samples.
double frequency(const std::vector<float>& x, size_t from, size_t to)
{
    // Each step from a negative sample to a non-negative one is placed linearly between the two.
    // For -0.2 at sample 9 and 0.6 at sample 10, the crossing lies at 9 + 0.2 / 0.8 = 9.25.
    std::vector<double> crossings;
    for (size_t i = from + 1; i < std::min(to, x.size()); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back((double)(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    // Fewer than three crossings give 0, which cents() turns into a failure.
    if (crossings.size() < 3)
        return 0.0;
    // The number of crossings minus one is the number of whole periods between the first and last
    // crossing. For example, 11 crossings spread over 1000 frames at 48000 Hz give 480 Hz.
    return (double)(crossings.size() - 1) * sampleRate / (crossings.back() - crossings.front());
}

double cents(double f, double reference)
{
    // A doubling is 1200 cents. An f of 0 or less gives 1e9, so any tolerance check fails.
    return f > 0 ? 1200.0 * std::log2(f / reference) : 1e9;
}

size_t frames(double seconds)
{
    // Seconds rounded to the nearest frame: 0.15 s is 7200 frames.
    return (size_t)std::llround(seconds * sampleRate);
}

MidiEvent noteOn(uint32_t frame, uint8_t note, uint8_t channel = 0)
{
    // Velocity 100; channel runs from 0 to 15 and goes into the low nibble of the status byte.
    return {frame, {(uint8_t)(0x90 | channel), note, 100}};
}

MidiEvent noteOff(uint32_t frame, uint8_t note, uint8_t channel = 0)
{
    // Note off with velocity 0.
    return {frame, {(uint8_t)(0x80 | channel), note, 0}};
}

// ---------------------------------------------------------------------------
// The checks

struct Context
{
    World& world;
    const LilvPlugin* plugin;
    PortLayout layout;
    Urids& urids;
    Features& features;
    std::vector<ParamRow> rows;
    std::vector<Program> programs;
    // Filled by checkParameters; the later checks find parameters by display name through param().
    std::map<std::string, std::string> uriByName;
    std::map<std::string, std::vector<float>> scaleValue; // per parameter URI, by choice

    // Rows whose reported value differs from values (or is not reported).
    int wrongValues(const Instance& inst, const std::vector<float>& values) const
    {
        int wrong = 0;
        for (size_t row = 0; row < rows.size(); ++row)
        {
            // The tolerance is 1e-4 of the row's range, which is 0.001 for a range of 0 to 10.
            // values needs one entry per row, in table order.
            const auto v =
                inst.reported.find(urids.id((std::string(pluginUri) + ":" + rows[row].id).c_str()));
            if (v == inst.reported.end() ||
                std::fabs(v->second - values[row]) > 1e-4f * (rows[row].max - rows[row].min))
                ++wrong;
        }
        return wrong;
    }

    // The values an instance reported, in table order.
    std::vector<float> reportedValues(const Instance& inst) const
    {
        // NaN marks a row the plug-in has not reported.
        std::vector<float> values;
        for (const auto& row : rows)
        {
            const auto v = inst.reported.find(urids.id((std::string(pluginUri) + ":" + row.id).c_str()));
            values.push_back(v != inst.reported.end() ? v->second : NAN);
        }
        return values;
    }

    // The parameter URI for a display name, or an empty string for a name not in the table.
    std::string param(const std::string& name) const
    {
        const auto it = uriByName.find(name);
        return it != uriByName.end() ? it->second : std::string();
    }
};

// Checks the plug-in's name and class, and that lilv found the bundle given on the command line.
// It also checks that lilv accepts the bundle's data and that the plug-in needs no feature beyond
// what Features offers.
void checkDescription(Context& c, const std::string& bundleFolder)
{
    LilvNode* n = lilv_plugin_get_name(c.plugin);
    CHECK(nodeString(n) == "Velk", "name is '%s'", nodeString(n).c_str());
    lilv_node_free(n);

    const std::string klass = nodeString(lilv_plugin_class_get_uri(lilv_plugin_get_class(c.plugin)));
    CHECK(klass == LV2_CORE__InstrumentPlugin, "class is %s", klass.c_str());

    // The bundle that was found is the one just built.
    char* bundlePath = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(c.plugin)), nullptr);
    // Both paths go through realpath, so links and relative parts cause no mismatch. A path that
    // does not exist gives nullptr and a failure.
    char* real = realpath(bundlePath, nullptr);
    char* expected = realpath(bundleFolder.c_str(), nullptr);
    CHECK(real != nullptr && expected != nullptr && std::string(real) == expected, "bundle is %s, not %s",
          bundlePath, bundleFolder.c_str());
    std::free(real);
    std::free(expected);
    lilv_free(bundlePath);

    CHECK(lilv_plugin_verify(c.plugin), "lilv does not accept the plug-in's data");
    LilvNodes* required = lilv_plugin_get_required_features(c.plugin);
    LILV_FOREACH(nodes, i, required)
    {
        const std::string f = nodeString(lilv_nodes_get(required, i));
        // end() - 1 leaves out the list's null terminator.
        const bool offered = std::any_of(c.features.list.begin(), c.features.list.end() - 1,
                                         [&](const LV2_Feature* x) { return f == x->URI; });
        CHECK(offered, "required feature %s is not one a plain host offers", f.c_str());
    }
    lilv_nodes_free(required);
}

// Compares each fixture row with the bundle's writable parameter of the same URI: label, range,
// default, and the choice labels and their values. It also checks that the parameter is readable,
// and records its URI by name and its scale values for the later checks.
void checkParameters(Context& c)
{
    const auto writable = readParameterInfo(c.world, c.plugin, c.world.patchWritable);
    const auto readable = readParameterInfo(c.world, c.plugin, c.world.patchReadable);
    CHECK(writable.size() == (size_t)numParams, "%zu writable parameters", writable.size());
    CHECK(readable.size() == writable.size(), "%zu readable parameters", readable.size());
    CHECK(c.rows.size() == (size_t)numParams, "%zu rows in the fixture", c.rows.size());

    for (const auto& row : c.rows)
    {
        const std::string uri = std::string(pluginUri) + ":" + row.id;
        const auto it = writable.find(uri);
        if (it == writable.end())
        {
            CHECK(false, "parameter %s (%s) is missing", row.id.c_str(), row.name.c_str());
            continue;
        }
        const auto& info = it->second;
        // The tolerances grow with the range. For a range of 0 to 10, the bounds may be off by
        // 1.01e-4 and the default by 1e-3. The added 1e-6 keeps the range check from demanding
        // exact equality when min equals max.
        const float tolerance = 1e-5f * (row.max - row.min) + 1e-6f;
        CHECK(info.label == row.name, "%s is labelled '%s', not '%s'", row.id.c_str(), info.label.c_str(),
              row.name.c_str());
        CHECK(std::fabs(info.min - row.min) <= tolerance && std::fabs(info.max - row.max) <= tolerance,
              "%s range %g..%g, not %g..%g", row.id.c_str(), info.min, info.max, row.min, row.max);
        CHECK(std::fabs(info.def - row.def) <= 1e-4f * (row.max - row.min), "%s default %g, not %g",
              row.id.c_str(), info.def, row.def);
        // Equal vectors mean the same labels in the same value order; a non-choice row expects
        // none.
        CHECK(info.scaleLabels == row.choices, "%s has %zu scale points, expected %zu", row.id.c_str(),
              info.scaleLabels.size(), row.choices.size());
        // A scale point carries the plain value of its choice.
        for (size_t k = 0; k < info.scaleValues.size(); ++k)
            CHECK(info.scaleValues[k] == row.min + (float)k, "%s: '%s' has the value %g, not %g",
                  row.id.c_str(), info.scaleLabels[k].c_str(), info.scaleValues[k], row.min + (float)k);
        // Kept for checkReadBack, which sets each choice through these values.
        c.scaleValue[uri] = info.scaleValues;
        CHECK(readable.count(uri) == 1, "%s is not readable", row.id.c_str());
        // emplace fails on a name already present, so a repeated display name is reported.
        CHECK(c.uriByName.emplace(row.name, uri).second, "name %s twice", row.name.c_str());
    }
}

// Loads a built-in program as a host's preset menu does; false where the
// preset has no state.
bool loadPreset(Context& c, Instance& inst, size_t program)
{
    // program counts from 0 and preset numbers from 1, so program 0 is preset1.
    const std::string uri = std::string(pluginUri) + ":preset" + std::to_string(program + 1);
    LilvNode* node = lilv_new_uri(c.world.world, uri.c_str());
    // Builds the preset's state from the data already loaded into the world.
    LilvState* state = lilv_state_new_from_world(c.world.world, &c.urids.map, node);
    lilv_node_free(node);
    CHECK(state != nullptr, "preset %zu has no state", program + 1);
    if (state == nullptr)
        return false;
    // Restored straight into the instance, with no callback for port values.
    lilv_state_restore(state, inst.instance, nullptr, nullptr, 0, c.features.list.data());
    lilv_state_free(state);
    return true;
}

// Expects 128 presets, one per program, each labelled with its program's name. Loading each one
// into a single instance must make the plug-in report that program's values.
void checkPresets(Context& c)
{
    LilvNodes* presets = lilv_plugin_get_related(c.plugin, c.world.presetClass);
    std::map<std::string, std::string> labels;
    LILV_FOREACH(nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // The preset's own data is loaded here so that its label, and later its state, can be
        // found.
        lilv_world_load_resource(c.world.world, preset);
        LilvNode* label = lilv_world_get(c.world.world, preset, c.world.rdfsLabel, nullptr);
        labels[lilv_node_as_uri(preset)] = nodeString(label);
        lilv_node_free(label);
    }
    // A preset URI listed twice counts only once in labels.
    CHECK(labels.size() == c.programs.size() && labels.size() == 128, "%zu presets for %zu programs",
          labels.size(), c.programs.size());

    Instance inst(c.world, c.plugin, c.layout, c.urids, c.features);
    CHECK(inst.ok(), "no instance");
    if (!inst.ok())
        return;

    std::vector<float> l, r;
    for (size_t p = 0; p < c.programs.size(); ++p)
    {
        const std::string uri = std::string(pluginUri) + ":preset" + std::to_string(p + 1);
        const auto it = labels.find(uri);
        CHECK(it != labels.end() && it->second == c.programs[p].name, "preset %zu is '%s', not '%s'", p + 1,
              it != labels.end() ? it->second.c_str() : "(missing)", c.programs[p].name.c_str());

        // Loading a preset selects that program: the plug-in announces its values.
        inst.reported.clear();
        if (!loadPreset(c, inst, p))
            continue;
        // 64 frames give the plug-in one run in which to send its patch:Set messages.
        inst.run(64, {}, l, r);
        const int wrong = c.wrongValues(inst, c.programs[p].values);
        CHECK(wrong == 0, "preset %zu: %d parameters not at the program's values", p + 1, wrong);
    }
    lilv_nodes_free(presets);
    // Loading presets must not make the plug-in write MIDI.
    CHECK(inst.midiOut == 0, "%d MIDI events written", inst.midiOut);
}

// What a host that follows patch:Set reads: every value right after
// instantiation, again on patch:Get, and a choice set to its scale point.
void checkReadBack(Context& c)
{
    Instance inst(c.world, c.plugin, c.layout, c.urids, c.features);
    CHECK(inst.ok(), "no instance");
    if (!inst.ok() || c.programs.empty())
        return;
    std::vector<float> l, r;
    // The first run after instantiation must report all 82 parameters at the first program's
    // values, without being asked.
    inst.run(64, {}, l, r);
    int wrong = c.wrongValues(inst, c.programs[0].values);
    CHECK(wrong == 0 && inst.reported.size() == (size_t)numParams,
          "after instantiation: %d of %zu reported values not at the first program's", wrong,
          inst.reported.size());

    inst.reported.clear();
    inst.run(64, {}, l, r);
    // A run with nothing queued must report nothing.
    CHECK(inst.reported.empty(), "%zu values reported again without a change", inst.reported.size());
    // A patch:Get without a property must bring every value again.
    inst.requestValues();
    inst.run(64, {}, l, r);
    wrong = c.wrongValues(inst, c.programs[0].values);
    CHECK(wrong == 0, "patch:Get: %d parameters not reported at their values", wrong);

    // Each choice, set by its scale point's value, is the value the plug-in holds.
    for (const auto& row : c.rows)
    {
        const std::string uri = std::string(pluginUri) + ":" + row.id;
        const auto& values = c.scaleValue[uri];
        for (size_t k = 0; k < values.size() && k < row.choices.size(); ++k)
        {
            // The value is set, the reports are cleared and the value is asked for, all in one
            // run. Because sets go out before gets, the single report must already hold min + k;
            // for a choice starting at 0, its third label must read back as 2.
            inst.setParameter(uri, values[k]);
            inst.reported.clear();
            inst.requestValues(uri);
            inst.run(64, {}, l, r);
            const auto v = inst.reported.find(c.urids.id(uri.c_str()));
            CHECK(inst.reported.size() == 1 && v != inst.reported.end() && v->second == row.min + (float)k,
                  "%s set to the value of '%s' holds %g", row.name.c_str(), row.choices[k].c_str(),
                  v != inst.reported.end() ? v->second : NAN);
        }
    }
}

// A patch that sounds as one sine at the note's pitch.
void setPureSine(Context& c, Instance& inst)
{
    // Harmonic 1 of both sets goes to 10 and harmonics 2 to 16 to 0, using names such as Harmonic
    // 3 B.
    for (int h = 1; h <= 16; ++h)
        for (const char* set : {" A", " B"})
            inst.setParameter(c.param("Harmonic " + std::to_string(h) + set), h == 1 ? 10.0f : 0.0f);
    // Then the rest of pureSineSettings. Everything is queued and goes out with the next run.
    for (const auto& [name, value] : pureSineSettings)
        inst.setParameter(c.param(name), value);
}

struct Heard
{
    // The frequency while held, the level while held, and the level after the release.
    double hz = 0;
    Level held, tail;
};

// Plays one note, measures its pitch while held and its level after release.
Heard playNote(Instance& inst, uint8_t note)
{
    std::vector<float> l, r;
    // Half a second held, then 0.6 s after the note off, both rendered in mixed block sizes.
    inst.render(0.5, {noteOn(0, note)}, l, r);
    inst.render(0.6, {noteOff(0, note)}, l, r);
    Heard h;
    // Pitch and held level skip the first 0.15 s of the attack. The tail starts 0.3 s after the
    // note off, at 0.8 s.
    h.hz = frequency(l, frames(0.15), frames(0.5));
    h.held = level(l, frames(0.15), frames(0.5));
    h.tail = level(l, frames(0.8), l.size());
    // Both channels, over the whole note, must be finite and within full scale.
    const Level right = level(r, 0, r.size());
    CHECK(right.finite && right.peak <= 1.0f, "right channel peak %g", right.peak);
    const Level all = level(l, 0, l.size());
    CHECK(all.finite && all.peak <= 1.0f, "left channel peak %g", all.peak);
    return h;
}

// One instance goes from silence through pitch, octave, note 60, pitch bend and all-notes-off. A
// second instance then plays a loud chord. Throughout, levels and pitches are checked, and that no
// MIDI comes out.
void checkAudio(Context& c)
{
    Instance inst(c.world, c.plugin, c.layout, c.urids, c.features);
    CHECK(inst.ok(), "no instance");
    if (!inst.ok())
        return;

    std::vector<float> l, r;
    inst.render(0.2, {}, l, r);
    const Level quiet = level(l, 0, l.size());
    // With no note played, the output must stay below 1e-6.
    CHECK(quiet.finite && quiet.peak < 1e-6f, "sound without notes: peak %g", quiet.peak);

    setPureSine(c, inst);
    const Heard a = playNote(inst, 69);
    CHECK(a.held.rms > 1e-3, "note 69 is silent (rms %g)", a.held.rms);
    // Within 3 cents of 440 Hz, a frequency ratio of about 1.0017.
    CHECK(std::fabs(cents(a.hz, 440.0)) < 3.0, "note 69 sounds at %.3f Hz", a.hz);
    CHECK(a.tail.finite && a.tail.peak < 1e-4f, "still sounding after the release: peak %g", a.tail.peak);
    std::printf("  note 69: %.3f Hz, rms %.4f, peak %.4f; %.2e after the release\n", a.hz, a.held.rms,
                a.held.peak, a.tail.peak);

    // A parameter change is heard: Octave's "+1" step plays an octave higher.
    inst.setParameter(c.param("Octave"), 7.5f);
    const Heard b = playNote(inst, 69);
    CHECK(std::fabs(cents(b.hz, 880.0)) < 3.0, "note 69 an octave up sounds at %.3f Hz", b.hz);
    CHECK(b.tail.peak < 1e-4f, "still sounding after the release: peak %g", b.tail.peak);
    // Note 60 is nine semitones below note 69: 440 * 2^(-9/12), about 261.63 Hz.
    const double expected = std::pow(2.0, (60 - 69) / 12.0) * 440.0;
    inst.setParameter(c.param("Octave"), 5.0f);
    const Heard middleC = playNote(inst, 60);
    CHECK(std::fabs(cents(middleC.hz, expected)) < 3.0, "note 60 sounds at %.3f Hz", middleC.hz);

    // Full pitch bend up is an octave; controller 123 on any channel releases.
    std::vector<float> bl, br;
    // 0xE3 is pitch bend on the fourth channel, and data 0x7F 0x7F is its highest value. The note
    // plays on that same channel.
    inst.render(0.5, {{0, {0xe3, 0x7f, 0x7f}}, noteOn(0, 69, 3)}, bl, br);
    const double bent = frequency(bl, frames(0.15), frames(0.5));
    CHECK(std::fabs(cents(bent, 880.0)) < 3.0, "note 69 bent up sounds at %.3f Hz", bent);
    // Controller 123 on the eighth channel, not the note's own, must still release the note. The
    // bend is then set back to its centre, 0x00 0x40.
    inst.render(0.6, {{0, {0xb7, 123, 0}}, {0, {0xe3, 0x00, 0x40}}}, bl, br);
    CHECK(level(bl, frames(0.8), bl.size()).peak < 1e-4f, "still sounding after all-notes-off");

    // A full chord on every channel at full volume with the default program's
    // effects stays within the output range; controller messages pass through
    // the plug-in without coming out as MIDI.
    Instance loud(c.world, c.plugin, c.layout, c.urids, c.features);
    // A fresh instance keeps the default program's effects; only Volume is raised to its top.
    loud.setParameter(c.param("Volume"), 10.0f);
    std::vector<MidiEvent> chord;
    // Nine notes on channels 1 to 9, three frames apart, from note 36 up in steps of 7 to note 92.
    for (uint8_t k = 0; k < 9; ++k)
        chord.push_back(noteOn(k * 3, (uint8_t)(36 + k * 7), k));
    chord.push_back({100, {0xe0, 0x7f, 0x7f}}); // pitch bend up
    chord.push_back({120, {0xb0, 1, 64}});      // modulation, ignored
    chord.push_back({140, {0xc0, 5, 0}});       // program change, ignored
    std::vector<float> ll, lr;
    loud.render(1.0, chord, ll, lr);
    std::vector<MidiEvent> stop;
    // Controller 123 on all 16 channels, one frame apart.
    for (uint8_t ch = 0; ch < 16; ++ch)
        stop.push_back({(uint32_t)ch, {(uint8_t)(0xb0 | ch), 123, 0}});
    loud.render(0.2, stop, ll, lr);
    const Level chordLevel = level(ll, 0, ll.size());
    const Level chordRight = level(lr, 0, lr.size());
    CHECK(chordLevel.finite && chordRight.finite, "non-finite output");
    CHECK(chordLevel.peak <= 1.0f && chordRight.peak <= 1.0f, "peak %g / %g", chordLevel.peak,
          chordRight.peak);
    // Only the first second, while the chord is held, must be audible.
    CHECK(level(ll, 0, frames(1.0)).rms > 1e-3, "the chord is silent");
    std::printf("  octave up: %.3f Hz; note 60: %.3f Hz; bent up: %.3f Hz; chord peak %.4f / %.4f\n", b.hz,
                middleC.hz, bent, chordLevel.peak, chordRight.peak);
    // Neither instance may write MIDI to the event output.
    CHECK(inst.midiOut == 0 && loud.midiOut == 0, "MIDI written to the output: %d, %d", inst.midiOut,
          loud.midiOut);
}

// Collects what the plug-in stores through the state interface.
std::map<std::string, std::string> storeDirect(Instance& inst)
{
    // Maps each key's URI to the stored bytes; a key that cannot be unmapped is filed under a
    // question mark.
    std::map<std::string, std::string> stored;
    // The store callback must be a plain function pointer, so the capture-less lambda reaches the
    // map and the URID table through this handle.
    struct Sink
    {
        std::map<std::string, std::string>* out;
        Urids* urids;
    } sink{&stored, &inst.urids};
    auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t,
                    uint32_t) -> LV2_State_Status
    {
        auto* s = static_cast<Sink*>(h);
        const char* k = s->urids->uri(key);
        (*s->out)[k != nullptr ? k : "?"] = std::string(static_cast<const char*>(value), size);
        return LV2_STATE_SUCCESS;
    };
    const LV2_State_Interface* iface = inst.stateInterface();
    CHECK(iface != nullptr, "no state interface");
    if (iface != nullptr)
        iface->save(lilv_instance_get_handle(inst.instance), store, &sink,
                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, inst.features.list.data());
    return stored;
}

// lilv's port-value callback while saving. For a known control port symbol it hands out the
// instance's own float. For any other symbol it returns null with size 0 and type 0.
const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
    auto* inst = static_cast<Instance*>(user);
    for (const auto& c : inst->layout.controlPorts)
        if (c.second == symbol)
        {
            *size = sizeof(float);
            *type = inst->urids.id(LV2_ATOM__Float);
            return &inst->controls[c.first];
        }
    *size = 0;
    *type = 0;
    return nullptr;
}

// Restores a host preset built from the renamed-state fixture and edits parameters on top. It then
// saves the state to files and loads those into a fresh instance. Finally it checks the values,
// the pitch, and that the new name is still in the stored state.
void checkState(Context& c, const std::string& fixtures, const std::string& newName)
{
    const std::string stateKey = std::string(pluginUri) + ":StateString";
    std::string blob = readFile(fixtures + "/renamed-state.b64");
    // Trailing line breaks are stripped so the blob fits inside the Turtle string literal.
    while (!blob.empty() && (blob.back() == '\n' || blob.back() == '\r'))
        blob.pop_back();

    Instance a(c.world, c.plugin, c.layout, c.urids, c.features);
    CHECK(a.ok(), "no instance");
    if (!a.ok())
        return;

    // A host project holding a renamed program (the plug-in's own text form).
    const std::string turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                               "<urn:velk:renamed> a pset:Preset ;\n"
                               "  lv2:appliesTo <" +
                               std::string(pluginUri) + "> ;\n  state:state [ <" + stateKey + "> \"" + blob +
                               "\" ] .\n";
    // lilv parses the Turtle text into a state that holds the blob under the StateString key.
    LilvState* renamed = lilv_state_new_from_string(c.world.world, &c.urids.map, turtle.c_str());
    CHECK(renamed != nullptr, "lilv cannot read the renamed state");
    if (renamed != nullptr)
    {
        lilv_state_restore(renamed, a.instance, nullptr, nullptr, 0, c.features.list.data());
        lilv_state_free(renamed);
    }

    // Change parameters on top, then save the project to disk as a host does.
    setPureSine(c, a);
    // Octave is raised on top of the pure sine, so the restored patch must play an octave up.
    a.setParameter(c.param("Octave"), 7.5f);
    std::vector<float> l, r;
    // This run sends the queued sets. The next one asks for every value and records what the
    // plug-in then holds.
    a.run(64, {}, l, r);
    a.reported.clear();
    a.requestValues();
    a.run(64, {}, l, r);
    const std::vector<float> savedValues = c.reportedValues(a);

    char folderTemplate[] = "/tmp/velk-lv2-state-XXXXXX";
    // mkdtemp replaces the X characters to make a new folder, and returns nullptr when that fails.
    const char* folder = mkdtemp(folderTemplate);
    CHECK(folder != nullptr, "no temporary folder");
    if (folder == nullptr)
        return;
    // A state taken from the live instance, with port values from portValue, to be written under
    // the folder.
    LilvState* saved = lilv_state_new_from_instance(
        c.plugin, a.instance, &c.urids.map, nullptr, nullptr, nullptr, folder, portValue, &a,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, c.features.list.data());
    CHECK(saved != nullptr, "no state from the instance");
    if (saved == nullptr)
        return;
    // Writes state.ttl in the folder; lilv also writes a manifest.ttl there, and both are removed
    // at the end.
    const int saveResult =
        lilv_state_save(c.world.world, &c.urids.map, &c.urids.unmap, saved, nullptr, folder, "state.ttl");
    CHECK(saveResult == 0, "saving the state failed (%d)", saveResult);
    lilv_state_free(saved);

    // A new instance, as after reopening the project.
    Instance b(c.world, c.plugin, c.layout, c.urids, c.features);
    const std::string path = std::string(folder) + "/state.ttl";
    LilvState* loaded = lilv_state_new_from_file(c.world.world, &c.urids.map, nullptr, path.c_str());
    CHECK(loaded != nullptr, "cannot read back %s", path.c_str());
    if (loaded != nullptr && b.ok())
    {
        b.run(64, {}, l, r); // what instantiation announces goes out before the restore
        lilv_state_restore(loaded, b.instance, nullptr, nullptr, 0, c.features.list.data());
        lilv_state_free(loaded);
        b.reported.clear();
        // No patch:Get here: the restore itself must make the plug-in announce the saved values.
        b.run(64, {}, l, r);
        const int wrong = c.wrongValues(b, savedValues);
        CHECK(wrong == 0, "after the restore: %d parameters not reported at the saved values", wrong);
        const auto octave = b.reported.find(c.urids.id(c.param("Octave").c_str()));
        // Octave must come back exactly as 7.5, not just within the tolerance.
        CHECK(octave != b.reported.end() && octave->second == 7.5f, "Octave did not come back as 7.5 (%g)",
              octave != b.reported.end() ? octave->second : NAN);
        const Heard heard = playNote(b, 69);
        CHECK(std::fabs(cents(heard.hz, 880.0)) < 3.0, "the restored patch plays note 69 at %.3f Hz",
              heard.hz);

        const auto stored = storeDirect(b);
        const auto it = stored.find(stateKey);
        std::string bytes;
        // The StateString value is in the framework's own base64. It must decode and contain both
        // a Velk element and the new program name.
        CHECK(it != stored.end() && decodeFrameworkBase64(it->second, bytes), "no state string stored");
        CHECK(bytes.find("<Velk") != std::string::npos, "the state holds no Velk element");
        CHECK(bytes.find(newName) != std::string::npos, "the renamed program '%s' did not come back",
              newName.c_str());
    }
    // Only these two files are expected in the folder, so removing them lets rmdir succeed.
    for (const char* f : {"state.ttl", "manifest.ttl"})
        std::remove((std::string(folder) + "/" + f).c_str());
    rmdir(folder);
}
// The plain values of the PARAM elements in what the plug-in stores, by id.
std::map<std::string, float> storedValues(Instance& inst)
{
    std::map<std::string, float> values;
    const auto stored = storeDirect(inst);
    const auto it = stored.find(std::string(pluginUri) + ":StateString");
    std::string xml;
    if (it == stored.end() || !decodeFrameworkBase64(it->second, xml))
        return values;
    // Walks each PARAM element up to its next '>' and takes its id and value attributes. An
    // element like <PARAM id="x" value="2.5"/> gives x mapped to 2.5; an element missing either
    // attribute is skipped.
    for (size_t at = xml.find("<PARAM "); at != std::string::npos; at = xml.find("<PARAM ", at + 1))
    {
        const size_t end = xml.find('>', at);
        const std::string element = xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const auto attribute = [&element](const char* name)
        {
            // The search is for a space, the name, '=' and a quote, so a longer attribute name
            // ending in the same letters does not match.
            const std::string key = std::string(" ") + name + "=\"";
            const size_t from = element.find(key);
            if (from == std::string::npos)
                return std::string();
            const size_t start = from + key.size();
            return element.substr(start, element.find('"', start) - start);
        };
        const std::string id = attribute("id"), value = attribute("value");
        // strtof turns text that is not a number into 0.
        if (!id.empty() && !value.empty())
            values[id] = std::strtof(value.c_str(), nullptr);
    }
    return values;
}

// A project with a program picked from the preset menu and edited after the
// pick, reopened with the host's calls around the state in several orders:
// the instance holds what was saved, in what it reports and in what it stores
// next. Picking the program again once the project has played loads it again.
void checkReopen(Context& c)
{
    // The index of the program named Eko Xylo. If it stays 0 it counts as not found, so the first
    // program cannot serve here.
    size_t picked = 0;
    for (size_t p = 0; p < c.programs.size(); ++p)
        if (c.programs[p].name == "Eko Xylo")
            picked = p;
    CHECK(picked > 0, "no program \"Eko Xylo\"");
    Instance a(c.world, c.plugin, c.layout, c.urids, c.features);
    CHECK(a.ok(), "no instance");
    if (picked == 0 || !a.ok())
        return;
    std::vector<float> l, r;
    a.run(64, {}, l, r);
    // The run before the pick sends out what instantiation announces. The edits come after the
    // pick, in their own run.
    loadPreset(c, a, picked);
    a.run(64, {}, l, r);
    a.setParameter(c.param("LFO Wave"), 5.0f);
    a.setParameter(c.param("Octave"), 8.75f);
    a.run(64, {}, l, r);
    a.requestValues();
    a.run(64, {}, l, r);
    const std::vector<float> edited = c.reportedValues(a);
    // A state kept in memory only, since no folder is given.
    LilvState* saved = lilv_state_new_from_instance(
        c.plugin, a.instance, &c.urids.map, nullptr, nullptr, nullptr, nullptr, portValue, &a,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, c.features.list.data());
    CHECK(saved != nullptr, "no state from the instance");
    if (saved == nullptr)
        return;

    // state restores the saved state and program loads the picked preset. parameters sends every
    // edited value as a patch:Set, and block runs 64 frames between steps.
    enum class Step
    {
        state,
        program,
        parameters,
        block
    };
    const struct
    {
        const char* order;
        std::vector<Step> steps;
        bool programAgain; // ends at the program's own values
    } orders[] = {
        {"state, program", {Step::state, Step::program}, false},
        {"state, program, parameters", {Step::state, Step::program, Step::parameters}, false},
        {"program, state", {Step::program, Step::state}, false},
        {"state, block, program", {Step::state, Step::block, Step::program}, true},
    };
    // Each order gets a fresh instance whose instantiation announcements are run out first. Only
    // picking the program after a block has played is expected to return to the program's values;
    // in every other order the saved values must win.
    for (const auto& o : orders)
    {
        Instance b(c.world, c.plugin, c.layout, c.urids, c.features);
        CHECK(b.ok(), "no instance");
        if (!b.ok())
            break;
        b.run(64, {}, l, r);
        for (const auto step : o.steps)
            if (step == Step::state)
                lilv_state_restore(saved, b.instance, nullptr, nullptr, 0, c.features.list.data());
            else if (step == Step::program)
                loadPreset(c, b, picked);
            else if (step == Step::parameters)
                for (size_t row = 0; row < c.rows.size(); ++row)
                    b.setParameter(std::string(pluginUri) + ":" + c.rows[row].id, edited[row]);
            else
                b.run(64, {}, l, r);
        // Sends anything still queued, such as the parameter sets, before the reports are cleared
        // and every value is asked for.
        b.run(64, {}, l, r);
        b.reported.clear();
        b.requestValues();
        b.run(64, {}, l, r);

        const auto& expected = o.programAgain ? c.programs[picked].values : edited;
        const int wrong = c.wrongValues(b, expected);
        CHECK(wrong == 0, "reopened (%s): %d parameters reported off the %s values", o.order, wrong,
              o.programAgain ? "program's" : "saved");
        // What the instance would store next must match as well, row by row with the same
        // tolerance. A row missing from the stored PARAM elements counts as wrong.
        const auto own = storedValues(b);
        int ownWrong = 0;
        for (size_t row = 0; row < c.rows.size(); ++row)
        {
            const auto v = own.find(c.rows[row].id);
            if (v == own.end() ||
                std::fabs(v->second - expected[row]) > 1e-4f * (c.rows[row].max - c.rows[row].min))
                ++ownWrong;
        }
        CHECK(ownWrong == 0, "reopened (%s): %d parameters stored off the %s values", o.order, ownWrong,
              o.programAgain ? "program's" : "saved");
    }
    lilv_state_free(saved);
}
} // namespace

// ---------------------------------------------------------------------------
// The editor through the bundle's UI, in a window of the test's own: a host
// whose window follows each ui:resize request, as the LV2 UI extension asks.

namespace
{
// The bundle's plug-in on LV2_PATH, or none (said on stderr).
const LilvPlugin* findPlugin(World& world)
{
    LilvNode* uri = lilv_new_uri(world.world, pluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world.world), uri);
    lilv_node_free(uri);
    if (plugin == nullptr)
        std::fprintf(stderr, "FAIL: no plug-in %s on LV2_PATH\n", pluginUri);
    return plugin;
}

// What every run sets up: the URID map, the features and the plug-in.
struct Setup
{
    // Members are built in declaration order. features takes urids and plugin is looked up in
    // world, so neither may move above what it uses.
    Urids urids;
    Features features{urids};
    World world;
    const LilvPlugin* plugin = findPlugin(world);
};

struct UiHost
{
    std::vector<std::pair<int, int>> requests; // every ui:resize the UI made
    unsigned long window = 0;                  // the host's window, which holds the UI's
};

// The UI's ui:resize callback: it records the request, resizes the host's window to match, and
// returns 0 for success.
int recordResize(LV2UI_Feature_Handle handle, int width, int height)
{
    auto* host = static_cast<UiHost*>(handle);
    host->requests.emplace_back(width, height);
    velkHostResize(host->window, width, height);
    return 0;
}

int uiTest()
{
    Setup s;
    if (s.plugin == nullptr)
        return 1;
    const auto plugin = s.plugin;
    auto& features = s.features;
    const auto layout = readPorts(s.world, plugin);
    Instance inst(s.world, plugin, layout, s.urids, features);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    // Exactly one UI is expected; anything else leaves ui null and fails.
    const LilvUI* ui = lilv_uis_size(uis) == 1 ? lilv_uis_get(uis, lilv_uis_begin(uis)) : nullptr;
    CHECK(inst.ok() && ui != nullptr, "no instance or not one UI");
    if (!inst.ok() || ui == nullptr)
    {
        lilv_uis_free(uis);
        return 1;
    }
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
    const std::string uiUri = lilv_node_as_uri(lilv_ui_get_uri(ui));
    // The UI binary is loaded directly. Its descriptors are walked by index until one has the UI's
    // URI or the list ends with null.
    void* library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        library != nullptr ? (LV2UI_DescriptorFunction)dlsym(library, "lv2ui_descriptor") : nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; entry != nullptr && (descriptor = entry(i)) != nullptr; ++i)
        if (uiUri == descriptor->URI)
            break;
    CHECK(descriptor != nullptr, "no UI descriptor %s in %s", uiUri.c_str(), binary);

    UiHost host;
    host.window = velkHostWindow(400, 300);
    CHECK(host.window != 0, "no display");
    LV2UI_Resize resize{&host, recordResize};
    // The UI gets the host window as its parent, the resize callback, the idle interface, and
    // direct access to the plug-in instance.
    const LV2_Feature parentFeature{LV2_UI__parent, (void*)host.window};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature accessFeature{"http://lv2plug.in/ns/ext/instance-access",
                                    lilv_instance_get_handle(inst.instance)};
    const LV2_Feature* uiFeatures[] = {
        &features.mapFeature, &features.unmapFeature, &parentFeature, &resizeFeature,
        &idleFeature,         &accessFeature,         nullptr};
    LV2UI_Widget widget = nullptr;
    // The UI's write function does nothing, since this test only watches sizes.
    LV2UI_Handle handle = descriptor != nullptr && host.window != 0
                              ? descriptor->instantiate(
                                    descriptor, pluginUri, bundle,
                                    [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                    nullptr, &widget, uiFeatures)
                              : nullptr;
    // Without the idle interface the UI's events could not be run, so that also counts as not
    // opened.
    const auto* idle = handle != nullptr && descriptor->extension_data != nullptr
                           ? (const LV2UI_Idle_Interface*)descriptor->extension_data(LV2_UI__idleInterface)
                           : nullptr;
    CHECK(handle != nullptr && idle != nullptr, "the UI did not open");
    if (handle != nullptr && idle != nullptr)
    {
        // The widget is the UI's own window id, which is compared against the host's window below.
        const auto editor = (unsigned long)(uintptr_t)widget;
        // Runs the UI's events until `done` holds, for at most five seconds.
        const auto until = [&](const std::function<bool()>& done)
        {
            // Idles the UI in 5 ms steps, at most 1000 of them, then returns done() once more
            // after the last step.
            for (int i = 0; i < 1000 && !done(); ++i)
            {
                idle->idle(handle);
                usleep(5000);
            }
            return done();
        };
        // True when the newest resize request is w x h and both the UI's window and the host's
        // window have that size.
        const auto shows = [&](int w, int h)
        {
            return [&, w, h]
            {
                int ew = 0, eh = 0, hw = 0, hh = 0;
                return !host.requests.empty() && host.requests.back() == std::make_pair(w, h) &&
                       velkWindowSize(editor, &ew, &eh) == 0 && ew == w && eh == h &&
                       velkWindowSize(host.window, &hw, &hh) == 0 && hw == w && hh == h;
            };
        };
        const auto last = [&]
        {
            return host.requests.empty() ? std::string("none")
                                         : std::to_string(host.requests.back().first) + " x " +
                                               std::to_string(host.requests.back().second);
        };
        const auto click = [&](int x, int y) {
            CHECK(velkPointerPress(x, y) == 0 && velkPointerRelease(x, y) == 0, "no UI window at %d, %d", x,
                  y);
        };

        // The modern view must open at 1120 x 777 and be shown before the click. Its button at
        // 1194, 30 is scaled from 1280 down to 1120 wide, giving 1044, 26.
        CHECK(until(shows(1120, 777)), "the UI opened asking for %s", last().c_str());
        CHECK(until([&] { return velkWindowViewable(editor) != 0; }), "the UI's window is not shown");
        // The modern view's "Original panel" button, drawn at 1120 / 1280.
        click(1194 * 1120 / 1280, 30 * 1120 / 1280);
        // After the button is clicked, the classic view asks for 780 x 375.
        CHECK(until(shows(780, 375)), "after a switch to the classic view the UI asked for %s",
              last().c_str());
        // The view's resize grip, just above the classic view's button strip,
        // dragged out by (100, 48).
        CHECK(velkPointerPress(776, 347) == 0, "no resize corner");
        // Four drag steps of 25 x 12 move the grip by 100 x 48 in all, ending at 876, 395.
        for (int step = 1; step <= 4; ++step)
        {
            // Each step asks for a size before the next comes.
            const auto asked = host.requests.size();
            CHECK(velkPointerDrag(776 + 25 * step, 347 + 12 * step) == 0, "the drag was not sent");
            CHECK(until([&] { return host.requests.size() > asked; }), "drag step %d asked nothing", step);
        }
        CHECK(velkPointerRelease(876, 395) == 0, "the drag's release was not sent");
        // 780 + 100 by 375 + 48 gives 880 x 423.
        CHECK(until(shows(880, 423)), "after a corner drag of 100 x 48 the UI asked for %s", last().c_str());
        // The classic view's button at 728, 363 in a 780 x 375 view is scaled to the enlarged 880
        // x 423, giving 821, 409 after integer division.
        click(728 * 880 / 780, 363 * 423 / 375);
        CHECK(until(shows(1120, 777)), "after a switch to the modern view the UI asked for %s",
              last().c_str());
        // The UI is cleaned up before the host window it lives in is destroyed.
        descriptor->cleanup(handle);
    }
    velkHostDestroy(host.window);
    velkPointerClose();
    lilv_free(binary);
    lilv_free(bundle);
    lilv_uis_free(uis);
    std::printf("lv2 ui test: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
} // namespace

// --ui on its own runs only the editor test; otherwise the fixture, bundle and name arguments are
// all required.
int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--ui")
        return uiTest();
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <fixture folder> <bundle folder> <renamed program name>\n", argv[0]);
        return 2;
    }
    const std::string fixtures = argv[1], bundle = argv[2], newName = argv[3];

    Setup s;
    if (s.plugin == nullptr)
        return 1;
    // Ports are read and checked while the context is built, before any section starts. A port
    // failure therefore shows only in the exit status, not in any section's result.
    Context c{s.world,
              s.plugin,
              readPorts(s.world, s.plugin),
              s.urids,
              s.features,
              readParams(fixtures),
              readPrograms(fixtures),
              {},
              {}};
    // Prints ok for a section in which no CHECK failed since before was taken.
    const auto section = [](const char* name, int before)
    { std::printf("%-12s %s\n", name, failures == before ? "ok" : "FAILED"); };
    int before = failures;
    checkDescription(c, bundle);
    section("description", before);
    before = failures;
    checkParameters(c);
    section("parameters", before);
    // The later checks find parameters by display name, so the test stops here without all 82
    // names.
    if (c.uriByName.size() != (size_t)numParams)
        return 1;
    before = failures;
    checkPresets(c);
    section("presets", before);
    before = failures;
    checkReadBack(c);
    section("read back", before);
    before = failures;
    checkAudio(c);
    section("audio", before);
    before = failures;
    checkState(c, fixtures, newName);
    section("state", before);
    before = failures;
    checkReopen(c);
    section("reopen", before);
    return failures == 0 ? 0 : 1;
}
