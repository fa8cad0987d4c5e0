#pragma once
// The effects' text source (assets/sounds.txt), read into Effects. The game's own set is built
// into every executable (ShippedEffects); a unit test reads it on every build, so a mistake in it
// fails the tests, and the reader reports any mistake by its line.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sound/synth.hpp"

namespace kelvane {

// A mistake in an effects source: "LABEL:LINE: what is wrong".
class EffectsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the effects of a source:
//   # a comment
//   effect NAME        starts an effect (a word; each name once)
//   wave square        square, triangle, saw or noise
//   pitch 440          Hz at the start, 20..12000
//   slide -2000        optional: Hz a second, -48000..48000 (default 0)
//   attack 2           milliseconds, 1..1000
//   sustain 30         optional: milliseconds, 0..2000 (default 0)
//   decay 120          milliseconds, 1..2000
//   duty 25            optional: percent of a square's period spent high, 1..99 (default 50)
//   volume 60          optional: percent, 1..100 (default 100)
// wave, pitch, attack and decay are required; each line at most once an effect.
std::vector<Effect> ReadEffects(std::string_view text, const std::string& label);

// The effects built into the game from assets/sounds.txt, read.
std::vector<Effect> ShippedEffects();
// Their text, as built in.
std::string_view ShippedEffectsText() noexcept;

} // namespace kelvane
