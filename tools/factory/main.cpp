// velk_factory: builds the factory table from tools/factory/library.txt,
// renders every program, levels the trims and draws a spectrogram sheet.
//
//   velk_factory table             write resources/factory.csv from the source
//   velk_factory trims             also render, level and write resources/trims_factory.txt
//   velk_factory check             render with the current trims and report, write nothing
// Options: --only 2,5,40-43 (check only), --wav (write the takes), --out DIR.

#include "randomise/Character.h"
#include "tools/factory/Audition.h"
#include "tools/factory/LibrarySource.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <complex>
#include <cstdio>
#include <thread>

using namespace Velk;

namespace
{
// One table line being measured: the patch as the bank reads it, its trim replaced when the
// library fixes one, and the take rendered with that trim.
struct Row
{
    int line = 0; // 1-based table line
    Patch patch;
    bool fixedTrim = false;
    Factory::Take take;
    double deviation = 0.0; // dB from the common loudness
};

// Runs job(i) for i in [0, n) on a few threads.
void forEach(int n, const std::function<void(int)>& job)
{
    // next hands out indices: each thread takes the next unclaimed one, so every index runs
    // exactly once and threads that finish early take more. job must tolerate running on several
    // threads at once for different i.
    std::atomic<int> next{0};
    // hardware_concurrency may report 0; the max with 1 keeps at least one thread, and at most
    // four are used.
    const int threads = (int)std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(
            [&]
            {
                for (int i = next++; i < n; i = next++)
                    job(i);
            });
    for (auto& t : pool)
        t.join();
}

// Finds the trim that brings a program to the target; the result is rounded
// to the three decimals of the trims list and measured again.
void level(Row& row, double target)
{
    // Starts at unity and scales the trim by the remaining error each pass: a take 6 dB under the
    // target multiplies the trim by about 1.995. At most eight takes; it stops within 0.01 dB, on
    // a non-finite take or below -150 LUFS, keeping the last trim.
    float trim = 1.0f;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto take = Factory::audition(row.patch.values, trim);
        if (!take.finite || take.loudness < -150.0)
            break;
        const double error = target - take.loudness;
        if (std::abs(error) < 0.01)
            break;
        trim = juce::jlimit(0.001f, 100.0f, trim * (float)std::pow(10.0, error / 20.0));
    }
    // Rounded to three decimals, 1.23456 becoming 1.235, the precision trimsText writes; main
    // renders the take again with this rounded value.
    row.patch.trim = (float)(std::round(trim * 1000.0) / 1000.0);
}

// ---------------------------------------------------------------- pictures

void fft(std::vector<std::complex<float>>& a)
{
    // In-place radix-2 FFT; a.size() must be a power of two, 2048 here. The first loop reorders by
    // bit-reversed index, the second runs butterflies of growing length with the twiddle u stepped
    // by w.
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const float angle = -2.0f * juce::MathConstants<float>::pi / (float)len;
        const std::complex<float> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<float> u(1.0f);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto x = a[i + k], y = a[i + k + len / 2] * u;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
                u *= w;
            }
        }
    }
}

juce::Colour heat(float level) // 0..1
{
    const juce::Colour stops[] = {juce::Colour(0xff000000), juce::Colour(0xff20107a),
                                  juce::Colour(0xffb0205a), juce::Colour(0xfff07020),
                                  juce::Colour(0xffffe060), juce::Colour(0xffffffff)};
    // Level 0..1 spans five segments between six colour stops: 0.5 gives x 2.5, halfway from stop
    // 2 to stop 3. jmin keeps level 1 on the last segment, fully at white.
    const float x = juce::jlimit(0.0f, 1.0f, level) * 5.0f;
    const int i = juce::jmin(4, (int)x);
    return stops[i].interpolatedWith(stops[i + 1], x - (float)i);
}

// Time left to right, 40 Hz to 16 kHz bottom to top on a log scale, 90 dB shown.
void drawSpectrogram(juce::Image& image, juce::Rectangle<int> area, const std::vector<float>& mono)
{
    constexpr int size = 2048;
    const int columns = area.getWidth(), rows = area.getHeight();
    // Each column centres a 2048-sample Hann window on its slice of the take, zero-padding where
    // the window passes either end; 124800 samples over 160 columns give a hop of 780.
    const int hop = juce::jmax(1, (int)mono.size() / columns);
    std::vector<std::complex<float>> bins((size_t)size);
    for (int c = 0; c < columns; ++c)
    {
        const int start = c * hop + hop / 2 - size / 2;
        for (int i = 0; i < size; ++i)
        {
            const int at = start + i;
            const float window =
                0.5f - 0.5f * std::cos(2.0f * juce::MathConstants<float>::pi * (float)i / size);
            bins[(size_t)i] = at >= 0 && at < (int)mono.size() ? mono[(size_t)at] * window : 0.0f;
        }
        fft(bins);
        for (int r = 0; r < rows; ++r)
        {
            // Row r spans 40*400^(r/rows) to 40*400^((r+1)/rows) Hz, so the rows run from 40 Hz to
            // 16 kHz; the loudest bin in the span is drawn. Bins are clamped to 1..1023, so low
            // rows narrower than one bin (23.4 Hz) share a bin.
            const double lo = 40.0 * std::pow(400.0, (double)r / rows),
                         hi = 40.0 * std::pow(400.0, (r + 1.0) / rows);
            const int b0 = juce::jlimit(1, size / 2 - 1, (int)(lo * size / Factory::auditionRate));
            const int b1 = juce::jlimit(b0, size / 2 - 1, (int)(hi * size / Factory::auditionRate));
            float power = 0.0f;
            for (int b = b0; b <= b1; ++b)
                power = std::max(power, std::norm(bins[(size_t)b]));
            // The power is divided by 0.25*size*size before conversion; the 1e-12 floor keeps
            // log10 finite, and heat maps -90 dB and below to black and 0 dB and above to white.
            const float db = 10.0f * std::log10(power / (0.25f * size * size) + 1e-12f);
            image.setPixelAt(area.getX() + c, area.getBottom() - 1 - r, heat((db + 90.0f) / 90.0f));
        }
    }
}

void writeSheet(const std::vector<Row>& rows, const juce::File& file)
{
    constexpr int columns = 8, tileW = 160, tileH = 96, labelH = 14, gap = 6;
    // 128 rows in 8 columns make 16 lines: the sheet is 1334 by 1862 pixels.
    const int lines = ((int)rows.size() + columns - 1) / columns;
    juce::Image sheet(juce::Image::RGB, columns * (tileW + gap) + gap, lines * (tileH + labelH + gap) + gap,
                      true);
    // Labels are drawn only when the system reports typefaces; otherwise the tiles stay
    // unlabelled.
    const bool haveFonts = !juce::Font::findAllTypefaceNames().isEmpty();
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff202020));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int x = gap + (int)(i % columns) * (tileW + gap),
                  y = gap + (int)(i / columns) * (tileH + labelH + gap);
        drawSpectrogram(sheet, {x, y, tileW, tileH}, rows[i].take.mono);
        if (haveFonts)
        {
            g.setColour(juce::Colours::white);
            g.setFont(juce::Font(11.0f));
            g.drawFittedText(juce::String(rows[i].line) + " " + rows[i].patch.name, x, y + tileH, tileW,
                             labelH, juce::Justification::centredLeft, 1, 1.0f);
        }
    }
    // JUCE's createOutputStream appends to an existing file, so the old sheet is deleted first.
    file.deleteFile();
    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream(sheet, *stream);
}

void writeWav(const Row& row, const juce::File& file)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), Factory::auditionRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return;
    // When createWriterFor fails, writer is null and the unique_ptr still frees the stream.
    stream.release(); // the writer owns it now
    const float* channels[] = {row.take.left.data(), row.take.right.data()};
    // The count comes from left; audition fills left and right together, and only when audio is
    // kept.
    writer->writeFromFloatArrays(channels, 2, (int)row.take.left.size());
}

// ------------------------------------------------------------------ table

std::vector<int> parseOnly(const juce::String& list)
{
    std::vector<int> lines;
    juce::StringArray parts;
    parts.addTokens(list, ",", "");
    for (const auto& part : parts)
    {
        // "40-43" gives 40 to 43 and a single number gives itself; lines outside 1..128 are
        // dropped, a reversed range such as 9-5 gives nothing, and text that is not a number reads
        // as 0 and is dropped.
        const int a = part.upToFirstOccurrenceOf("-", false, false).getIntValue();
        const int b = part.contains("-") ? part.fromFirstOccurrenceOf("-", false, false).getIntValue() : a;
        for (int i = a; i <= b; ++i)
            if (i >= 1 && i <= Factory::numPrograms)
                lines.push_back(i);
    }
    return lines;
}

// RMS frequency of the mono take, a rough brightness.
double brightness(const std::vector<float>& mono)
{
    // The mean square of the first difference over the mean square of the signal is about the
    // squared radian frequency per sample, (2πf/rate)² for a sine of frequency f, so the root
    // scaled by rate/2π gives Hz.
    double power = 0.0, slope = 0.0;
    for (size_t i = 1; i < mono.size(); ++i)
    {
        power += (double)mono[i] * mono[i];
        slope += ((double)mono[i] - mono[i - 1]) * ((double)mono[i] - mono[i - 1]);
    }
    return power > 0.0
               ? std::sqrt(slope / power) * Factory::auditionRate / (2.0 * juce::MathConstants<double>::pi)
               : 0.0;
}

// The level over the phrase in 13 steps of 0.2 s, as a row of characters.
juce::String levelSketch(const std::vector<float>& mono)
{
    // A step of 0.2 s is 9600 samples; 2.6 s gives 13 marks and a partial last step is skipped.
    // Each mark is 5 dB wide from -60 dB: -60 dB or below is blank, -15 dB or above is '@'.
    const char* marks = " .:-=+*#%@";
    const size_t step = (size_t)(0.2 * Factory::auditionRate);
    juce::String sketch;
    for (size_t start = 0; start + step <= mono.size(); start += step)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + step; ++i)
            sum += (double)mono[i] * mono[i];
        const double db = 10.0 * std::log10(sum / (double)step + 1e-20);
        sketch << marks[juce::jlimit(0, 9, (int)((db + 60.0) / 5.0))];
    }
    return sketch;
}

void printReport(const std::vector<Row>& rows, double target)
{
    std::printf("common loudness %.2f LUFS (AstroFloot at trim 3.590)\n", target);
    std::printf("%4s %-26s %-6s %7s %6s %6s %7s %6s  %-13s\n", "line", "name", "char", "LUFS", "dev", "peak",
                "trim", "brght", "level");
    // StartingPoint is left out of the spread printed at the end; with no other row the seeds 1e9
    // and -1e9 are printed.
    double lo = 1e9, hi = -1e9;
    for (const auto& row : rows)
    {
        const auto c = Randomise::classify(row.patch.values);
        std::printf("%4d %-26s %-6s %7.2f %+6.2f %6.3f %7.3f %6.0f |%-13s|%s%s\n", row.line,
                    row.patch.name.toRawUTF8(), Randomise::characterName(c), row.take.loudness, row.deviation,
                    row.take.peak, row.patch.trim, brightness(row.take.mono),
                    levelSketch(row.take.mono).toRawUTF8(), row.fixedTrim ? " fixed" : "",
                    row.take.finite ? "" : " NOT FINITE");
        if (row.patch.name != "StartingPoint")
        {
            lo = std::min(lo, row.deviation);
            hi = std::max(hi, row.deviation);
        }
        if (row.fixedTrim && std::abs(row.deviation) > 0.3 && row.patch.name != "StartingPoint" &&
            row.line != 1)
            std::printf("     -> for its fixed trim set Volume to about %.3g\n",
                        row.patch.values[(size_t)ids()[Role::volume]] *
                            std::pow(10.0, -row.deviation / 20.0));
    }
    std::printf("deviation without StartingPoint: %+.2f .. %+.2f dB\n", lo, hi);
}

void printCharacters(const std::vector<Patch>& patches)
{
    // Counts are indexed by the character's integer value; only indices 1 to 5 of basic and 1 to 6
    // of classify are printed.
    int basic[7] = {}, classified[7] = {}, modulated = 0;
    for (const auto& p : patches)
    {
        ++basic[(int)Randomise::basicCharacter(p.values)];
        ++classified[(int)Randomise::classify(p.values)];
        modulated += Randomise::isModulated(p.values) ? 1 : 0;
    }
    std::printf("basic: %d Pad, %d Keys, %d Bell, %d Bass, %d Lead; %d modulated\n", basic[1], basic[2],
                basic[3], basic[4], basic[5], modulated);
    std::printf("classify: %d Pad, %d Keys, %d Bell, %d Bass, %d Lead, %d Morph\n", classified[1],
                classified[2], classified[3], classified[4], classified[5], classified[6]);
}

bool writeIfChanged(const juce::File& file, const juce::String& text)
{
    // Comparing first leaves an unchanged file untouched and lets the caller report only real
    // writes.
    if (file.existsAsFile() && file.loadFileAsString() == text)
        return false;
    file.replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    // With no arguments the command is table; options are read only after the command word.
    const auto command = args.isEmpty() ? juce::String("table") : args[0];
    const auto root = juce::File(VELK_SOURCE_DIR);
    auto out = juce::File(VELK_FACTORY_OUT);
    std::vector<int> only;
    bool wavs = false;
    // --only and --out take the next argument; given last, without a value, they fall to the
    // unknown-option branch.
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--only" && i + 1 < args.size())
            only = parseOnly(args[++i]);
        else if (args[i] == "--out" && i + 1 < args.size())
            out = juce::File::getCurrentWorkingDirectory().getChildFile(args[++i]);
        else if (args[i] == "--wav")
            wavs = true;
        else
        {
            std::fprintf(stderr, "unknown option %s\n", args[i].toRawUTF8());
            return 2;
        }
    }
    if (command != "table" && command != "trims" && command != "check")
    {
        std::fprintf(stderr, "usage: velk_factory table|trims|check [--only 2,5-9] [--wav] [--out DIR]\n");
        return 2;
    }

    const auto source = root.getChildFile("tools/factory/library.txt");
    const auto library = Factory::parseLibrary(source.loadFileAsString());
    // Any error in the source stops the tool before anything is written.
    if (!library.errors.isEmpty())
    {
        for (const auto& e : library.errors)
            std::fprintf(stderr, "%s: %s\n", source.getFullPathName().toRawUTF8(), e.toRawUTF8());
        return 1;
    }
    const auto table = Factory::tableText(library);
    const auto tableFile = root.getChildFile("resources/factory.csv");
    const auto trimsFile = root.getChildFile("resources/trims_factory.txt");
    // check never writes the table; trims writes it too before rendering.
    if (command != "check" && writeIfChanged(tableFile, table))
        std::printf("wrote %s\n", tableFile.getFullPathName().toRawUTF8());
    if (command == "table")
        return 0;

    // The programs exactly as the built-in bank will read them.
    const auto bank =
        parseFactoryTable(table, command == "check" ? trimsFile.loadFileAsString() : juce::String());
    printCharacters(bank.patches);
    std::vector<Row> rows;
    for (int i = 0; i < Factory::numPrograms; ++i)
    {
        if (command == "check" && !only.empty() && std::find(only.begin(), only.end(), i + 1) == only.end() &&
            i != 0)
            continue;
        Row row;
        row.line = i + 1;
        row.patch = bank.patches[(size_t)i];
        row.fixedTrim = library.programs[(size_t)i].fixedTrim;
        // A fixed trim from the library replaces the one the bank gave the patch.
        if (row.fixedTrim)
            row.patch.trim = library.programs[(size_t)i].trim;
        rows.push_back(row);
    }

    // The common loudness is AstroFloot's at its fixed trim.
    const double target = Factory::audition(rows[0].patch.values, rows[0].patch.trim).loudness;
    // Each worker touches only its own row and reads target and command; every audition builds its
    // own processor. Under trims the row is levelled first and then rendered again, with audio
    // kept, at its rounded trim.
    forEach((int)rows.size(),
            [&](int i)
            {
                auto& row = rows[(size_t)i];
                if (command == "trims" && !row.fixedTrim)
                    level(row, target);
                row.take = Factory::audition(row.patch.values, row.patch.trim, true);
                row.deviation = row.take.loudness - target;
            });

    printReport(rows, target);
    bool bad = false;
    for (const auto& row : rows)
    {
        // A take that is not finite or is below -100 LUFS fails the run; a trim outside its range
        // is only reported.
        bad = bad || !row.take.finite || row.take.loudness < -100.0;
        if (!row.fixedTrim && (row.patch.trim < 0.21f || row.patch.trim > 36.144f))
            std::printf("line %d: trim %.3f is outside 0.210 .. 36.144; change its Volume\n", row.line,
                        row.patch.trim);
    }

    // The sheet is written under every rendering command, check included.
    out.createDirectory();
    const auto sheet = out.getChildFile("factory_sheet.png");
    writeSheet(rows, sheet);
    std::printf("sheet: %s\n", sheet.getFullPathName().toRawUTF8());
    if (wavs)
    {
        const auto folder = out.getChildFile("wav");
        folder.createDirectory();
        for (const auto& row : rows)
            writeWav(row, folder.getChildFile(juce::String(row.line).paddedLeft('0', 3) + ".wav"));
        std::printf("takes: %s\n", folder.getFullPathName().toRawUTF8());
    }

    // Under trims no row is filtered, so the list holds all 128 trims in table order.
    if (command == "trims")
    {
        std::vector<float> trims;
        for (const auto& row : rows)
            trims.push_back(row.patch.trim);
        if (writeIfChanged(trimsFile, Factory::trimsText(trims)))
            std::printf("wrote %s\n", trimsFile.getFullPathName().toRawUTF8());
    }
    // Exit code 1 when any take failed, else 0; refusals earlier return 2.
    return bad ? 1 : 0;
}
