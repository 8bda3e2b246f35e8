// Mends the Turtle that the framework's LV2 helper writes into a bundle, so
// that the LV2 validators accept it and hosts read the right values. Runs
// after the helper on every build; every statement it does not name stays as
// the helper wrote it:
//  - manifest.ttl: the presets' program property is declared and labelled;
//  - dsp.ttl: the scale points of a stepped parameter carry its plain values
//    (the helper writes 0 to 1); parameters lose lv2:portProperty, which
//    belongs to ports; doap:maintainer and doap:release move from the plug-in
//    to a doap:Project that the plug-in names with lv2:project, and an empty
//    foaf:mbox <> (which reads as the file's own address) is left out;
//  - ui.ttl: ui:noUserResize leaves the extension data (it is a feature, and
//    the helper already lists the UI's resize feature), opts:interface moves
//    from the features to the extension data.
// It stops with an error when the files do not have the shape it knows, so a
// framework update that changes them fails the build instead of passing
// unmended.
//
// usage: velk_lv2_turtle <bundle folder>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "velk_lv2_turtle: %s\n", what.c_str());
    std::exit(1);
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string trimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

Lines readLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        die("cannot read " + path);
    Lines lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void writeLines(const std::string& path, const Lines& lines)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const auto& line : lines)
            out << line << '\n';
        if (!out.flush())
            die("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        die("cannot replace " + path);
}

std::string number(double v)
{
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

bool parseNumber(const std::string& text, double& v)
{
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(v);
}

// The value after "<key> " on a line, up to a blank, tab or ';'.
bool valueAfter(const std::string& line, const std::string& key, double& v)
{
    if (!startsWith(line, key))
        return false;
    const auto from = line.find_first_not_of(" \t", key.size());
    if (from == std::string::npos)
        return false;
    const auto to = line.find_first_of(" \t;", from);
    return parseNumber(line.substr(from, to == std::string::npos ? std::string::npos : to - from), v);
}

// Blocks of non-empty lines, as the helper separates its subjects in dsp.ttl.
std::vector<Lines> splitBlocks(const Lines& lines)
{
    std::vector<Lines> blocks;
    Lines current;
    for (const auto& line : lines)
    {
        if (trimRight(line).empty())
        {
            if (!current.empty())
                blocks.push_back(current);
            current.clear();
        }
        else
        {
            current.push_back(line);
        }
    }
    if (!current.empty())
        blocks.push_back(current);
    return blocks;
}

Lines joinBlocks(const std::vector<Lines>& blocks)
{
    Lines out;
    for (const auto& block : blocks)
    {
        out.insert(out.end(), block.begin(), block.end());
        out.emplace_back();
    }
    return out;
}

// A parameter: plain scale point values, no port properties. Returns the
// number of scale points mended.
int mendParameter(Lines& block, const std::string& subject)
{
    double minimum = 0, maximum = 0;
    bool haveMin = false, haveMax = false;
    std::vector<size_t> points;
    Lines kept;
    for (const auto& line : block)
    {
        if (startsWith(line, "\tlv2:portProperty "))
            continue;
        haveMin = haveMin || valueAfter(line, "\tlv2:minimum", minimum);
        haveMax = haveMax || valueAfter(line, "\tlv2:maximum", maximum);
        if (startsWith(line, "\t\trdf:value "))
            points.push_back(kept.size());
        kept.push_back(line);
    }
    if (points.empty())
    {
        block = kept;
        return 0;
    }
    if (!haveMin || !haveMax || points.size() < 2)
        die(subject + ": scale points without a range");

    const size_t last = points.size() - 1;
    for (size_t i = 0; i < points.size(); ++i)
    {
        std::string& line = kept[points[i]];
        double written = 0;
        if (!valueAfter(line, "\t\trdf:value", written))
            die(subject + ": unreadable scale point '" + line + "'");
        const double step = (double)i / (double)last;
        const double plain = minimum + step * (maximum - minimum);
        // The helper writes the points in order at i / last; a mended file has
        // the plain values already.
        if (std::fabs(written - step) > 1e-4 && std::fabs(written - plain) > 1e-4 * (maximum - minimum))
            die(subject + ": scale point " + std::to_string(i) + " is " + number(written) + ", expected " +
                number(step));
        line = "\t\trdf:value " + number(plain) + " ;";
    }
    block = kept;
    return (int)points.size();
}

// Cuts "\t<key> [" ... "\t] ;" out of block and returns it, or nothing.
Lines cutNode(Lines& block, const std::string& key)
{
    for (size_t i = 0; i < block.size(); ++i)
    {
        if (block[i] != "\t" + key + " [")
            continue;
        for (size_t j = i + 1; j < block.size(); ++j)
            if (block[j] == "\t] ;")
            {
                Lines node(block.begin() + (long)i, block.begin() + (long)j + 1);
                block.erase(block.begin() + (long)i, block.begin() + (long)j + 1);
                return node;
            }
        die("unterminated " + key);
    }
    return {};
}

void mendDsp(const std::string& path, const std::string& pluginUri)
{
    auto blocks = splitBlocks(readLines(path));
    int parameters = 0, points = 0;
    bool pluginFound = false;
    std::vector<Lines> out;
    for (auto& block : blocks)
    {
        if (block.size() >= 2 && startsWith(block[0], "plug:") && block[1] == "\ta lv2:Parameter ;")
        {
            ++parameters;
            points += mendParameter(block, block[0]);
            out.push_back(block);
            continue;
        }
        if (block[0] != "<" + pluginUri + ">")
        {
            out.push_back(block);
            continue;
        }

        pluginFound = true;
        std::string name;
        for (const auto& line : block)
            if (startsWith(line, "\tdoap:name "))
                name = line;
        Lines maintainer = cutNode(block, "doap:maintainer");
        const Lines release = cutNode(block, "doap:release");
        if (maintainer.empty() && release.empty())
        {
            out.push_back(block);
            continue;
        }
        for (auto it = maintainer.begin(); it != maintainer.end();)
            it = trimRight(*it) == "\t\tfoaf:mbox <> ;" ? maintainer.erase(it) : it + 1;

        // The plug-in names its project where the maintainer was.
        size_t at = 1;
        while (at < block.size() && startsWith(block[at], "\ta "))
            ++at;
        block.insert(block.begin() + (long)at, "\tlv2:project plug:project ;");
        out.push_back(block);

        Lines project{"plug:project", "\ta doap:Project ;"};
        if (!name.empty())
            project.push_back(name);
        project.insert(project.end(), maintainer.begin(), maintainer.end());
        project.insert(project.end(), release.begin(), release.end());
        project.back() = "\t] .";
        out.push_back(project);
    }
    if (!pluginFound)
        die(path + ": no description of <" + pluginUri + ">");
    if (parameters == 0)
        die(path + ": no parameters");
    writeLines(path, joinBlocks(out));
    std::printf("velk_lv2_turtle: %d parameters, %d scale points\n", parameters, points);
}

void mendManifest(const std::string& path)
{
    Lines lines = readLines(path);
    const std::string stateOpen = "\tstate:state [ <";
    std::string property;
    bool declared = false;
    for (const auto& line : lines)
    {
        if (startsWith(line, stateOpen))
        {
            const auto end = line.find('>', stateOpen.size());
            if (end == std::string::npos)
                die(path + ": unreadable preset state '" + line + "'");
            const std::string found = line.substr(stateOpen.size(), end - stateOpen.size());
            if (!property.empty() && found != property)
                die(path + ": presets use two state properties");
            property = found;
        }
        declared = declared || (!property.empty() && line == "<" + property + ">");
    }
    if (property.empty() || declared)
        return;
    if (!lines.empty() && !trimRight(lines.back()).empty())
        lines.emplace_back();
    lines.insert(lines.end(),
                 {"<" + property + ">", "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;",
                  "\trdfs:label \"Program\" ;",
                  "\trdfs:comment \"The index of the built-in program that a preset selects.\" ;",
                  "\trdfs:range xsd:int .", ""});
    writeLines(path, lines);
}

// The items of the list "\t<key>" (one per line, "\t\titem ,", the last "\t\titem ;").
struct List
{
    size_t header = 0, first = 0, end = 0; // item lines are [first, end)
};

bool findList(const Lines& lines, const std::string& key, List& list)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "\t" + key)
        {
            list.header = i;
            list.first = i + 1;
            size_t j = list.first;
            while (j < lines.size() && startsWith(lines[j], "\t\t") && endsWith(trimRight(lines[j]), " ,"))
                ++j;
            if (j >= lines.size() || !startsWith(lines[j], "\t\t") || !endsWith(trimRight(lines[j]), " ;"))
                die("unterminated list " + key);
            list.end = j + 1;
            return true;
        }
    return false;
}

std::string itemOf(const std::string& line)
{
    const auto text = trimRight(line);
    return text.substr(2, text.size() - 4);
}

bool removeItem(Lines& lines, const std::string& key, const std::string& item)
{
    List list;
    if (!findList(lines, key, list))
        return false;
    for (size_t i = list.first; i < list.end; ++i)
    {
        if (itemOf(lines[i]) != item)
            continue;
        const bool lastItem = i + 1 == list.end;
        lines.erase(lines.begin() + (long)i);
        if (list.end - list.first == 1)
            lines.erase(lines.begin() + (long)list.header);
        else if (lastItem)
            lines[i - 1] = "\t\t" + itemOf(lines[i - 1]) + " ;";
        return true;
    }
    return false;
}

void addItem(Lines& lines, const std::string& key, const std::string& item)
{
    List list;
    if (!findList(lines, key, list))
        die("no list " + key);
    for (size_t i = list.first; i < list.end; ++i)
        if (itemOf(lines[i]) == item)
            return;
    lines.insert(lines.begin() + (long)list.first, "\t\t" + item + " ,");
}

void mendUi(const std::string& path)
{
    std::ifstream probe(path);
    if (!probe)
        return; // no editor, no ui.ttl
    Lines lines = readLines(path);
    removeItem(lines, "lv2:extensionData", "ui:noUserResize");
    if (removeItem(lines, "lv2:optionalFeature", "opts:interface"))
        addItem(lines, "lv2:extensionData", "opts:interface");
    writeLines(path, lines);
}

std::string pluginUriOf(const std::string& manifestPath)
{
    const Lines lines = readLines(manifestPath);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (startsWith(lines[i], "<") && endsWith(trimRight(lines[i]), ">") &&
            lines[i + 1] == "\ta lv2:Plugin ;")
        {
            const auto text = trimRight(lines[i]);
            return text.substr(1, text.size() - 2);
        }
    die(manifestPath + ": no plug-in");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <bundle folder>\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    const std::string uri = pluginUriOf(bundle + "/manifest.ttl");
    mendManifest(bundle + "/manifest.ttl");
    mendDsp(bundle + "/dsp.ttl", uri);
    mendUi(bundle + "/ui.ttl");
    return 0;
}
