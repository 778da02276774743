// Sound synthesis: additive partials with envelopes, a little filtered noise, then the same
// finishing for all four: fades at both ends and a peak of -3 dBFS.
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace {

using TBuffer = std::vector<double>;

TBuffer Silence(double seconds) {
    return TBuffer(static_cast<std::size_t>(seconds * SoundRate), 0.0);
}

double Time(std::size_t i) {
    return double(i) / SoundRate;
}

// A fixed generator, so that the same program writes the same bytes everywhere.
class TNoise {
public:
    double Next() {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(State >> 11) / double(1ULL << 53) * 2.0 - 1.0;
    }

private:
    uint64_t State = 0x9E3779B97F4A7C15ULL;
};

// A resonant band-pass filter (the usual biquad), for the breath and clatter parts.
class TBandPass {
public:
    TBandPass(double centre, double q) {
        const double w = 2 * M_PI * centre / SoundRate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        B0 = alpha / a0;
        B2 = -alpha / a0;
        A1 = -2 * std::cos(w) / a0;
        A2 = (1 - alpha) / a0;
    }
    double Step(double x) {
        const double y = B0 * x + B2 * X2 - A1 * Y1 - A2 * Y2;
        X2 = X1;
        X1 = x;
        Y2 = Y1;
        Y1 = y;
        return y;
    }

private:
    double B0 = 0, B2 = 0, A1 = 0, A2 = 0;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
};

// A partial whose frequency may glide: the phase is integrated sample by sample.
template <typename FreqFn, typename AmpFn>
void AddPartial(TBuffer& out, std::size_t from, std::size_t count, FreqFn freq, AmpFn amp) {
    double phase = 0;
    for (std::size_t i = 0; i < count && from + i < out.size(); ++i) {
        const double t = Time(i);
        out[from + i] += amp(t) * std::sin(phase);
        phase += 2 * M_PI * freq(t) / SoundRate;
    }
}

// Win: a struck gong, inharmonic partials that beat gently and die away at different speeds.
TBuffer Gong() {
    TBuffer out = Silence(1.45);
    const double f0 = 196.0;
    struct TMode {
        double Ratio, Level, Decay;
    };
    const TMode modes[] = {{1.0, 1.0, 0.55},   {1.003, 0.5, 0.6},  {1.52, 0.55, 0.45},
                           {2.0, 0.45, 0.38},  {2.74, 0.35, 0.3},  {3.46, 0.25, 0.22},
                           {4.21, 0.18, 0.16}, {5.43, 0.12, 0.11}, {6.79, 0.08, 0.08}};
    for (const TMode& m : modes) {
        AddPartial(
            out, 0, out.size(), [&](double) { return f0 * m.Ratio; },
            [&](double t) {
                return m.Level * (1 - std::exp(-t / 0.004)) * std::exp(-t / m.Decay);
            });
    }
    // The soft knock of the beater.
    TNoise noise;
    TBandPass knock(900, 1.2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i);
        out[i] += 0.6 * knock.Step(noise.Next()) * std::exp(-t / 0.012);
    }
    return out;
}

// Pushed back: a voice crying "ow!", its pitch falling and its vowel closing, then a short
// breathy "ch".
TBuffer Ouch() {
    TBuffer out = Silence(0.62);
    const double vowel = 0.42;
    auto pitch = [&](double t) {
        const double rise = std::min(t / 0.05, 1.0);
        const double fall = std::max(0.0, (t - 0.05) / (vowel - 0.05));
        return 330 + 90 * rise - 190 * fall * fall * (3 - 2 * fall) +
               6 * std::sin(2 * M_PI * 7 * t);
    };
    // Formants glide from an open "a" to a rounded "u".
    auto formants = [&](double t, double(&f)[3]) {
        const double k = std::clamp((t - 0.08) / 0.28, 0.0, 1.0);
        f[0] = 780 + (380 - 780) * k;
        f[1] = 1250 + (850 - 1250) * k;
        f[2] = 2600 + (2350 - 2600) * k;
    };
    auto envelope = [&](double t) {
        if (t > vowel) {
            return 0.0;
        }
        const double attack = std::min(t / 0.02, 1.0);
        const double release = std::clamp((vowel - t) / 0.08, 0.0, 1.0);
        return attack * release;
    };
    for (int h = 1; h <= 30; ++h) {
        AddPartial(
            out, 0, out.size(), [&](double t) { return h * pitch(t); },
            [&](double t) {
                const double f = h * pitch(t);
                if (f > 6000) {
                    return 0.0;
                }
                double fm[3];
                formants(t, fm);
                const double widths[3] = {110, 140, 200};
                const double gains[3] = {1.0, 0.55, 0.25};
                double response = 0;
                for (int i = 0; i < 3; ++i) {
                    const double d = (f - fm[i]) / (widths[i] / 2);
                    response += gains[i] / std::sqrt(1 + d * d);
                }
                return envelope(t) * response / std::pow(h, 0.8) * 0.5;
            });
    }
    TNoise noise;
    TBandPass hiss(4200, 2.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Time(i) - (vowel - 0.03);
        const double env = t < 0 ? 0 : std::min(t / 0.015, 1.0) * std::exp(-t / 0.045);
        out[i] += 0.9 * hiss.Step(noise.Next()) * env;
    }
    return out;
}

// One brass note: harmonics that brighten as the note swells, a small scoop up into pitch and
// a vibrato that grows on long notes.
void BrassNote(TBuffer& out, double start, double length, double freq) {
    const std::size_t from = static_cast<std::size_t>(start * SoundRate);
    const std::size_t count = static_cast<std::size_t>((length + 0.06) * SoundRate);
    auto envelope = [&](double t) {
        const double attack = std::min(t / 0.025, 1.0);
        const double release = std::clamp((length - t) / 0.05 + 1.0, 0.0, 1.0);
        const double swell = 0.85 + 0.15 * std::min(t / 0.15, 1.0);
        return attack * release * swell;
    };
    auto pitch = [&](double t) {
        const double scoop = -0.025 * std::exp(-t / 0.02);
        const double vib =
            0.006 * std::min(std::max(t - 0.2, 0.0) / 0.2, 1.0) * std::sin(2 * M_PI * 5.5 * t);
        return freq * (1 + scoop + vib);
    };
    for (int h = 1; h <= 14; ++h) {
        AddPartial(
            out, from, count, [&](double t) { return h * pitch(t); },
            [&](double t) {
                const double e = envelope(t);
                if (h * freq > 9000) {
                    return 0.0;
                }
                return e * std::pow(e, 0.35 * (h - 1)) / std::pow(h, 0.7);
            });
    }
}

// Carried forward: a bugle call up the notes of the horn, da-da-da-daa.
TBuffer Bugle() {
    TBuffer out = Silence(1.2);
    const double g4 = 392.0;
    const double c5 = 523.25;
    const double e5 = 659.26;
    const double g5 = 783.99;
    BrassNote(out, 0.00, 0.11, g4);
    BrassNote(out, 0.14, 0.11, c5);
    BrassNote(out, 0.28, 0.11, e5);
    BrassNote(out, 0.42, 0.62, g5);
    return out;
}

// A plain landing: a soft mallet chord, its notes struck a hair apart.
TBuffer Chord() {
    TBuffer out = Silence(0.75);
    const double notes[] = {261.63, 329.63, 392.0, 523.25};
    for (int i = 0; i < 4; ++i) {
        const std::size_t from = static_cast<std::size_t>(0.018 * i * SoundRate);
        const double f = notes[i];
        struct TMode {
            double Ratio, Level, Decay;
        };
        const TMode modes[] = {{1.0, 1.0, 0.32}, {3.93, 0.22, 0.06}, {9.2, 0.06, 0.02}};
        for (const TMode& m : modes) {
            AddPartial(
                out, from, out.size() - from, [&](double) { return f * m.Ratio; },
                [&](double t) {
                    return m.Level * std::min(t / 0.003, 1.0) * std::exp(-t / m.Decay);
                });
        }
    }
    return out;
}

// Fades both ends to silence over a few milliseconds (no click when playback starts or is cut
// short by the next sound), then scales the peak to -3 dBFS.
std::vector<int16_t> Finish(TBuffer buffer, double fadeOutSeconds) {
    const std::size_t n = buffer.size();
    const std::size_t fadeIn = static_cast<std::size_t>(0.003 * SoundRate);
    const std::size_t fadeOut = static_cast<std::size_t>(fadeOutSeconds * SoundRate);
    for (std::size_t i = 0; i < n; ++i) {
        double g = 1.0;
        if (i < fadeIn) {
            g *= 0.5 - 0.5 * std::cos(M_PI * double(i) / fadeIn);
        }
        if (i + fadeOut >= n) {
            const double k = double(n - 1 - i) / fadeOut;
            g *= 0.5 - 0.5 * std::cos(M_PI * k);
        }
        buffer[i] *= g;
    }
    double peak = 0;
    for (double v : buffer) {
        peak = std::max(peak, std::abs(v));
    }
    if (peak <= 0) {
        throw std::runtime_error("sound: silent");
    }
    const double target = 32767.0 * std::pow(10.0, -3.0 / 20.0);
    std::vector<int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<int16_t>(std::lround(buffer[i] / peak * target));
    }
    return out;
}

} // namespace

std::vector<TSound> MakeSounds() {
    std::vector<TSound> sounds;
    sounds.push_back({"gong", Finish(Gong(), 0.25)});
    sounds.push_back({"ouch", Finish(Ouch(), 0.05)});
    sounds.push_back({"bugle", Finish(Bugle(), 0.08)});
    sounds.push_back({"chord", Finish(Chord(), 0.12)});
    return sounds;
}

void WriteWav(const std::string& fileName, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(t[i]));
        }
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(SoundRate);
    u32(SoundRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (int16_t s : samples) {
        u16(static_cast<uint16_t>(s));
    }
    std::ofstream out(fileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + fileName);
    }
}
