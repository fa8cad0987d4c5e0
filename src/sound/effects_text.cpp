/*
 * Turns a line-based description of sound effects into a list of checked Effects. ReadEffects
 * numbers the lines and feeds them in order to a Reader, which holds one open effect at a time: an
 * effect line closes the previous one and opens the next, field lines fill it, and Finish closes
 * the last. The first mistake throws, so a caller gets the whole list or nothing.
 */
#include "sound/effects_text.hpp"

#include <charconv>
#include <optional>

namespace kelvane {

namespace {

// A field's place in kFields is also its index in seen_ and in End's list of required fields, so
// reordering the table means changing End too.
struct Field {
    std::string_view name;
    std::int64_t lowest, highest;
};

// clang-format off
constexpr Field kFields[] = {
    {"wave", 0, 0},
    {"pitch", kLowestPitch, kHighestPitch},
    {"slide", -48000, 48000},
    {"attack", 1, 1000},
    {"sustain", 0, 2000},
    {"decay", 1, 2000},
    {"duty", 1, 99},
    {"volume", 1, 100},
};
// clang-format on
constexpr std::size_t kFieldCount = sizeof(kFields) / sizeof(kFields[0]);

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A word in quotation marks, for the messages.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// At 48000 samples a second, 2 ms gives 2 * 48000 / 1000 = 96. The 1 ms minimum for attack and
// decay keeps both above zero, as the synth divides by them.
std::uint32_t Samples(std::int64_t ms) { return static_cast<std::uint32_t>(ms * kSampleRate / 1000); }

class Reader {
public:
    explicit Reader(const std::string& label) : label_(label) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw EffectsError(label_ + ":" + std::to_string(line_) + ": " + what);
    }

    void Line(std::size_t number, std::string_view text) {
        line_ = number;
        text = Trim(text);
        // A # counts only at the start of a line: in "effect jump # high" it belongs to the name,
        // which Begin refuses for its spaces.
        if (text.empty() || text.front() == '#') return;
        const std::size_t space = text.find_first_of(" \t");
        const std::string_view key = text.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view{} : Trim(text.substr(space));
        if (key == "effect") return Begin(value);
        if (!current_) Fail(Quoted(key) + " before the first \"effect NAME\" line");
        for (std::size_t i = 0; i < kFieldCount; ++i)
            if (kFields[i].name == key) return Set(i, value);
        Fail("unknown line " + Quoted(key) + " (effect, wave, pitch, slide, attack, sustain, decay, duty, volume)");
    }

    std::vector<Effect> Finish() {
        End();
        if (effects_.empty()) Fail("no effect");
        return std::move(effects_);
    }

private:
    void Begin(std::string_view name) {
        // Closing the previous effect first puts it in effects_, so the search for a repeated name
        // covers it too.
        End();
        if (name.empty() || name.find_first_of(" \t") != std::string_view::npos)
            Fail("an effect needs a one-word name: \"effect NAME\"");
        for (const Effect& e : effects_)
            if (e.name == name) Fail("a second effect named " + Quoted(name));
        current_.emplace();
        current_->name = std::string(name);
        seen_ = {};
        begun_ = line_;
    }

    void End() {
        if (!current_) return;
        for (const std::size_t required : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5}})
            if (!seen_[required]) {
                // A missing field shows only at the next effect line or at the end of the text, so
                // the message points back to where the effect began.
                line_ = begun_;
                Fail("the effect " + Quoted(current_->name) + " has no " + Quoted(kFields[required].name) + " line");
            }
        effects_.push_back(std::move(*current_));
        current_.reset();
    }

    void Set(std::size_t field, std::string_view value) {
        const Field& f = kFields[field];
        if (seen_[field]) Fail("a second " + Quoted(f.name) + " line in the effect " + Quoted(current_->name));
        seen_[field] = true;
        Effect& e = *current_;
        // The wave is a word and returns before the number checks, so its 0..0 range goes unused.
        if (f.name == "wave") {
            if (value == "square") e.wave = Wave::Square;
            else if (value == "triangle") e.wave = Wave::Triangle;
            else if (value == "saw") e.wave = Wave::Saw;
            else if (value == "noise") e.wave = Wave::Noise;
            else Fail("unknown wave " + Quoted(value) + " (square, triangle, saw or noise)");
            return;
        }
        std::int64_t n = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        // Parsing stops at the first character that doesn't fit, so "12x" ends short of the
        // value's end and is refused, as are a leading plus and a number too large for 64 bits.
        if (value.empty() || error != std::errc{} || end != value.data() + value.size())
            Fail(Quoted(f.name) + " needs a whole number, got " + Quoted(value));
        if (n < f.lowest || n > f.highest)
            Fail(Quoted(f.name) + " must be " + std::to_string(f.lowest) + ".." + std::to_string(f.highest) + ", got " +
                 std::to_string(n));
        if (f.name == "pitch") e.pitch = static_cast<std::uint32_t>(n);
        else if (f.name == "slide") e.slide = static_cast<std::int32_t>(n);
        else if (f.name == "attack") e.attack = Samples(n);
        else if (f.name == "sustain") e.sustain = Samples(n);
        else if (f.name == "decay") e.decay = Samples(n);
        else if (f.name == "duty") e.duty = static_cast<std::uint32_t>(n);
        else e.volume = static_cast<std::uint32_t>(n);
    }

    // Held by reference, so the caller's string must outlive the Reader.
    const std::string& label_;
    std::size_t line_ = 0;
    std::size_t begun_ = 0;
    std::vector<Effect> effects_;
    std::optional<Effect> current_;
    std::array<bool, kFieldCount> seen_{};
};

} // namespace

std::vector<Effect> ReadEffects(std::string_view text, const std::string& label) {
    Reader reader(label);
    std::size_t number = 0;
    // Blank lines are counted, but a final newline opens no further line: "a\n\nb\n" is three
    // lines.
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        reader.Line(++number, text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    }
    return reader.Finish();
}

std::vector<Effect> ShippedEffects() { return ReadEffects(ShippedEffectsText(), "assets/sounds.txt"); }

} // namespace kelvane
