#pragma once
// The keys the game reads, sampled once per frame by whoever drives it.

namespace kelvane {

struct Keys {
    bool Left = false;
    bool Right = false;
    bool Down = false;
    bool Z = false; // jump; with Down on the ground: slide
    bool X = false; // fire
    friend bool operator==(const Keys&, const Keys&) = default;
};

} // namespace kelvane
