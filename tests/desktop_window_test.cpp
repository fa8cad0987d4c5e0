// The desktop window's own rules, shared by the Linux and Windows hosts: its title, the border
// around the picture, the pause and dropped-file latches and the keys read through the bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop_window.hpp"

namespace kelvane::testing {
namespace {

TEST(DesktopWindow, TitleNamesThePlayersStageThenPausedOverTheLastRunTime) {
    enum class Do { Stage, GameStage, RunTime, Pause, Resume };
    struct Step {
        Do what;
        std::string_view text = {};
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string title;
    };
    const Case cases[] = {
        {"a new window", {}, "Kelvane"},
        {"the game's own stage", {{Do::GameStage}}, "Kelvane"},
        {"paused", {{Do::Pause}}, "Kelvane - Paused"},
        {"paused and going on again", {{Do::Pause}, {Do::Resume}}, "Kelvane"},
        {"a run finished",
         {{Do::RunTime, "goal in 60 frames (1.00 s), best 60 frames (1.00 s)"}},
         "Kelvane - goal in 60 frames (1.00 s), best 60 frames (1.00 s)"},
        {"the last run counts", {{Do::RunTime, "goal in 90"}, {Do::RunTime, "goal in 80"}}, "Kelvane - goal in 80"},
        {"paused after a run", {{Do::RunTime, "goal in 90"}, {Do::Pause}}, "Kelvane - Paused"},
        {"going on after a run gives its time back",
         {{Do::RunTime, "goal in 90"}, {Do::Pause}, {Do::Resume}},
         "Kelvane - goal in 90"},
        {"a run told while paused waits for the pause to end",
         {{Do::Pause}, {Do::RunTime, "goal in 70"}},
         "Kelvane - Paused"},
        {"and shows then", {{Do::Pause}, {Do::RunTime, "goal in 70"}, {Do::Resume}}, "Kelvane - goal in 70"},
        {"told paused twice, one resume ends it", {{Do::Pause}, {Do::Pause}, {Do::Resume}}, "Kelvane"},
        // A player's stage: its name after the caption, and the rest after the name.
        {"a player's stage", {{Do::Stage, "Crystal Run"}}, "Kelvane - Crystal Run"},
        {"its run", {{Do::Stage, "pit-goal"}, {Do::RunTime, "goal in 90"}}, "Kelvane - pit-goal - goal in 90"},
        {"paused on it",
         {{Do::Stage, "pit-goal"}, {Do::RunTime, "goal in 90"}, {Do::Pause}},
         "Kelvane - pit-goal - Paused"},
        {"the name shown as it is", {{Do::Stage, "A - B - Paused"}}, "Kelvane - A - B - Paused"},
        {"another stage puts the last one's run time by",
         {{Do::Stage, "pit-goal"}, {Do::RunTime, "goal in 90"}, {Do::Stage, "The Shaft"}},
         "Kelvane - The Shaft"},
        {"and a paused game stays paused on it",
         {{Do::Stage, "pit-goal"}, {Do::Pause}, {Do::Stage, "The Shaft"}},
         "Kelvane - The Shaft - Paused"},
        {"the game's own stage again",
         {{Do::Stage, "pit-goal"}, {Do::RunTime, "goal in 90"}, {Do::GameStage}},
         "Kelvane"},
    };
    for (const Case& c : cases) {
        DesktopWindow window(PictureMode{}, KeyBindings{});
        for (const Step& step : c.steps) {
            const std::string& shown = step.what == Do::Stage       ? window.ShowStage(std::string(step.text))
                                       : step.what == Do::GameStage ? window.ShowStage(std::nullopt)
                                       : step.what == Do::RunTime   ? window.ShowRunTime(step.text)
                                                                    : window.ShowPaused(step.what == Do::Pause);
            EXPECT_EQ(shown, window.Title()) << c.what;
        }
        EXPECT_EQ(window.Title(), c.title) << c.what;
    }
}

// The border for a picture placed as each mode places it: on every side, some, or none.
TEST(DesktopWindow, BordersAroundThePictureOnEachSideItLeaves) {
    struct Case {
        const char* what;
        PictureLayout at;
        int w, h;
        std::vector<AreaRect> borders; // above, below, left, right; the empty ones left out
    };
    const Case cases[] = {
        {"exactly the picture", {0, 0, 1}, 256, 224, {}},
        {"top-left in a larger window", {0, 0, 1}, 300, 250, {{0, 224, 300, 26}, {256, 0, 44, 224}}},
        {"top-left, wider only", {0, 0, 2}, 600, 448, {{512, 0, 88, 448}}},
        {"top-left, taller only", {0, 0, 2}, 512, 500, {{0, 448, 512, 52}}},
        {"top-left in a smaller window", {0, 0, 3}, 300, 300, {}},
        {"centred on every side",
         {144, 76, 2},
         800,
         600,
         {{0, 0, 800, 76}, {0, 524, 800, 76}, {0, 76, 144, 448}, {656, 76, 144, 448}}},
        {"an odd pixel goes right and below",
         {144, 76, 2},
         801,
         601,
         {{0, 0, 801, 76}, {0, 524, 801, 77}, {0, 76, 144, 448}, {656, 76, 145, 448}}},
        {"left and right only", {172, 0, 1}, 600, 224, {{0, 0, 172, 224}, {428, 0, 172, 224}}},
        {"above and below only", {0, 138, 1}, 256, 500, {{0, 0, 256, 138}, {0, 362, 256, 138}}},
        {"a screen smaller than the picture", {-28, -62, 1}, 200, 100, {}},
        {"narrower than the picture: above and below only",
         {-28, 38, 1},
         200,
         300,
         {{0, 0, 200, 38}, {0, 262, 200, 38}}},
        {"lower than the picture: beside it, cut to the area",
         {872, -62, 1},
         2000,
         100,
         {{0, 0, 872, 100}, {1128, 0, 872, 100}}},
    };
    for (const Case& c : cases) {
        const Borders borders = BordersAround(c.at, c.w, c.h);
        EXPECT_EQ(std::vector<AreaRect>(borders.begin(), borders.end()), c.borders) << c.what;
    }
}

// Whatever the mode and the size, the picture's visible part and the border cover the client area
// exactly once: nothing of an old picture is left, and nothing is drawn over the new one.
TEST(DesktopWindow, ThePictureAndItsBorderCoverTheAreaOnce) {
    const int sizes[][2] = {{256, 224}, {255, 223}, {100, 500}, {600, 100}, {511, 449}, {800, 600}, {1, 1}};
    for (const PictureMode mode : {PictureMode{1, false}, PictureMode{2, false}, PictureMode{1, true}}) {
        for (const bool fullscreen : {false, true}) {
            DesktopWindow window(mode, KeyBindings{});
            window.SetFullscreen(fullscreen);
            for (const auto& size : sizes) {
                const int w = size[0], h = size[1];
                const Placement placement = window.Place(w, h);
                EXPECT_EQ(placement.onBlack, window.OnBlack());
                std::vector<int> covered(static_cast<std::size_t>(w * h), 0);
                const auto cover = [&](int x0, int y0, int x1, int y1) {
                    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
                        for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
                            ++covered[static_cast<std::size_t>(y * w + x)];
                };
                const PictureLayout& at = placement.at;
                cover(at.x, at.y, at.x + at.width(), at.y + at.height());
                for (const AreaRect& r : BordersAround(at, w, h)) {
                    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= w && r.y + r.height <= h)
                        << "a border outside the area at " << w << "x" << h;
                    cover(r.x, r.y, r.x + r.width, r.y + r.height);
                }
                const auto wrong = std::count_if(covered.begin(), covered.end(), [](int n) { return n != 1; });
                EXPECT_EQ(wrong, 0) << "scale " << mode.scale << (mode.fit ? " fit" : "")
                                    << (fullscreen ? " fullscreen " : " ") << w << "x" << h;
            }
        }
    }
}

TEST(DesktopWindow, ThePauseKeyAndADroppedFileAreTakenOnce) {
    DesktopWindow window(PictureMode{}, KeyBindings{});
    EXPECT_FALSE(window.TakePauseRequest());
    EXPECT_FALSE(window.TakeDroppedFile());

    window.NotePauseKey();
    window.NotePauseKey(); // pressed twice between two looks: one pause request
    window.NoteDroppedFile("first.tmj");
    window.NoteDroppedFile("second.tmj"); // the last file dropped is the one played
    EXPECT_TRUE(window.TakePauseRequest());
    EXPECT_FALSE(window.TakePauseRequest());
    EXPECT_EQ(window.TakeDroppedFile(), std::filesystem::path("second.tmj"));
    EXPECT_FALSE(window.TakeDroppedFile());

    window.NotePauseKey(); // noted again after being taken
    EXPECT_TRUE(window.TakePauseRequest());
}

// The keyboard is asked after each action's key as the bindings give it; the pads add theirs.
TEST(DesktopWindow, KeysAreTheBoundKeysHeldWithThePads) {
    KeyBindings own;
    ReadKeyBindings("left=a,right=d,jump=Space,pause=Z", own);
    const Keys none{};
    const Keys padJump{false, false, false, true, false};
    struct Case {
        const char* what;
        const KeyBindings& bindings;
        std::set<std::string_view> held; // the keys down, by name
        Keys pads;
        Keys keys; // Left, Right, Down, Z, X
    };
    const KeyBindings defaults;
    const Case cases[] = {
        {"nothing held", defaults, {}, none, Keys{}},
        {"the game's keys", defaults, {"Left", "Down", "Z", "X"}, none, Keys{true, false, true, true, true}},
        {"the pause key is no key of the frame", defaults, {"P"}, none, Keys{}},
        {"keys bound to nothing", defaults, {"A", "Space"}, none, Keys{}},
        {"the player's keys", own, {"A", "D", "Space"}, none, Keys{true, true, false, true, false}},
        {"a default key bound away counts no more", own, {"Left", "Z"}, none, Keys{}},
        {"an action kept from the defaults", own, {"X", "Down"}, none, Keys{false, false, true, false, true}},
        {"a pad beside the keyboard", own, {"A"}, padJump, Keys{true, false, false, true, false}},
    };
    for (const Case& c : cases) {
        DesktopWindow window(PictureMode{}, c.bindings);
        const auto isDown = [&](const NamedKey& key) { return c.held.count(key.name) > 0; };
        EXPECT_EQ(window.SampleKeys(isDown, c.pads), c.keys) << c.what;
    }
}

// A message box's lines: broken at spaces at most `columns` wide, exactly at the width kept on one
// line and one past it broken; a word wider than a line cut; the message's own breaks kept.
TEST(DesktopWindow, AMessageBoxsLinesFitItsWidth) {
    struct Case {
        std::string message;
        std::size_t columns;
        std::string lines;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {"aaaa bbbbb", 10, "aaaa bbbbb"},        // exactly the width
        {"aaaa bbbbbb", 10, "aaaa\nbbbbbb"},     // one past it
        {"aaaa bbbbb cc", 10, "aaaa bbbbb\ncc"}, // full, then the next word
        {"/a/very/long/path/to/a/file", 10, "/a/very/lo\nng/path/to\n/a/file"},
        {"see: /a/very/long/path", 10, "see:\n/a/very/lo\nng/path"},
        {"one\ntwo three", 7, "one\ntwo\nthree"},
        {"  spaced   out  ", 20, "spaced out"},
        {"", 10, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapForMessageBox(c.message, c.columns), c.lines) << c.message;
    // At the default width: "cannot open", then the 200-character path in lines of 80, 80 and 40.
    const std::string path(200, 'x');
    EXPECT_EQ(WrapForMessageBox("cannot open " + path),
              "cannot open\n" + path.substr(0, 80) + "\n" + path.substr(80, 80) + "\n" + path.substr(160));
}

// A key pressed and let go between two frames counts as held in the next frame alone; one still
// held counts as held; a key bound to nothing, or pressed while the game is paused, counts for no
// frame.
TEST(DesktopWindow, AKeyTappedBetweenFramesIsHeldForOneFrame) {
    KeyBindings own;
    ReadKeyBindings("jump=Space", own);
    DesktopWindow window(PictureMode{}, own);
    const auto press = [&](std::string_view name) {
        window.NoteKeyPress([&](const NamedKey& key) { return key.name == name; });
    };
    const auto nothingDown = [](const NamedKey&) { return false; };
    const Keys jump{false, false, false, true, false}, jumpAndFire{false, false, false, true, true};

    press("Space");
    press("X");
    EXPECT_EQ(window.SampleKeys(nothingDown, Keys{}), jumpAndFire) << "the frame after the taps";
    EXPECT_EQ(window.SampleKeys(nothingDown, Keys{}), Keys{}) << "the frame after that";

    press("Space");
    EXPECT_EQ(window.SampleKeys([](const NamedKey& key) { return key.name == "Space"; }, Keys{}), jump)
        << "pressed and still held";

    press("Z"); // the jump key was bound away from Z
    press("Q");
    EXPECT_EQ(window.SampleKeys(nothingDown, Keys{}), Keys{}) << "keys of no action";

    press("Space");
    window.ShowPaused(true);
    window.ShowPaused(false);
    EXPECT_EQ(window.SampleKeys(nothingDown, Keys{}), Keys{}) << "a tap while paused";
}

} // namespace
// The stage menu's commands from the keys pressed, with the player's own keys and the game's, and
// from the pads' buttons as each is pressed; while the menu is open no key counts for the game.
// The menu's hint names the key that plays: the jump action's when it plays in the menu.
TEST(DesktopWindow, TheMenusPlayKeyIsTheJumpKeyWhenItPlaysElseEnter) {
    const struct {
        const char* keys; // --keys
        const char* name;
    } cases[] = {
        {"", "Z"},
        {"jump=Space", "Space"},
        {"jump=Left Shift", "Left Shift"},
        {"jump=Return", "Enter"},        // Return is Enter's key
        {"jump=Escape,menu=m", "Enter"}, // Escape closes the menu before it could play
        {"jump=Up", "Enter"},            // Up moves the choice
        {"down=s,jump=Down", "Enter"},   // so does Down, whatever the down action's key
        {"menu=Return,jump=k", "K"},     // the menu's key on Return: the jump key still plays
        {"menu=Return,jump=Escape", ""}, // and with jump on Escape no key plays (a pad does)
    };
    for (const auto& c : cases) {
        KeyBindings keys;
        if (*c.keys) ReadKeyBindings(c.keys, keys);
        EXPECT_EQ(MenuPlayKeyName(keys), c.name) << c.keys;
        DesktopWindow window(PictureMode{}, keys);
        if (!*c.name) { // none plays: neither Return nor the jump key
            for (const char* name : {"Return", "Escape"})
                window.NoteKeyPress([&](const NamedKey& key) { return key.name == name; });
            EXPECT_EQ(window.TakeMenuCommands(), (std::vector<MenuCommand>{MenuCommand::Toggle, MenuCommand::Close}));
            continue;
        }
        // What the hint says plays does play.
        const std::string said = MenuPlayKeyName(keys) == "Enter" ? "Return" : MenuPlayKeyName(keys);
        window.NoteKeyPress([&](const NamedKey& key) { return key.name == said; });
        EXPECT_EQ(window.TakeMenuCommands(), std::vector<MenuCommand>{MenuCommand::Choose}) << c.keys;
    }
}

TEST(DesktopWindow, KeysAndPadButtonsAreTheMenusCommands) {
    using C = MenuCommand;
    struct Case {
        const char* keys; // --keys
        std::vector<std::string> pressed;
        std::vector<C> commands;
    };
    const Case cases[] = {
        {"",
         {"Escape", "Up", "Down", "Return", "Z", "X", "Left", "P", "M"},
         {C::Toggle, C::Up, C::Down, C::Choose, C::Choose}},
        // The menu on M: Escape still closes; the down and jump actions' keys choose and play too.
        {"menu=m,down=s,jump=k",
         {"M", "Escape", "S", "Down", "K", "Return", "Z"},
         {C::Toggle, C::Close, C::Down, C::Down, C::Choose, C::Choose}},
        {"menu=Return", {"Return", "Escape"}, {C::Toggle, C::Close}}, // the menu key before Return's play
    };
    for (const Case& c : cases) {
        KeyBindings keys;
        if (*c.keys) ReadKeyBindings(c.keys, keys);
        DesktopWindow window(PictureMode{}, keys);
        for (const std::string& name : c.pressed)
            window.NoteKeyPress([&](const NamedKey& key) { return key.name == name; });
        EXPECT_EQ(window.TakeMenuCommands(), c.commands) << c.keys;
        EXPECT_EQ(window.TakeMenuCommands(), std::vector<C>{}) << "taken once";
    }

    DesktopWindow window(PictureMode{}, KeyBindings{});
    const auto nothingDown = [](const NamedKey&) { return false; };
    window.NoteKeyPress([](const NamedKey& key) { return key.name == "X"; }); // a tap before the menu opens
    window.ShowMenu(true);
    window.NoteKeyPress([](const NamedKey& key) { return key.name == "Z"; }); // plays the menu's stage
    window.ShowMenu(false);
    EXPECT_EQ(window.SampleKeys(nothingDown, Keys{}), Keys{})
        << "a key pressed in the menu, or before it, counts for no frame";
    window.NoteKeyPress([](const NamedKey& key) { return key.name == "Z"; });
    EXPECT_EQ(window.SampleKeys(nothingDown, Keys{}), (Keys{false, false, false, true, false}))
        << "closed, keys play again";

    // Pads: each button counts when pressed, not while held; two pressed at once in a fixed order.
    window.TakeMenuCommands();
    window.NotePadMenuButtons(PadMenuButtons{.toggle = true});
    window.NotePadMenuButtons(PadMenuButtons{.toggle = true});
    window.NotePadMenuButtons(PadMenuButtons{.down = true});
    window.NotePadMenuButtons(PadMenuButtons{});
    window.NotePadMenuButtons(PadMenuButtons{.up = true, .down = true, .choose = true, .close = true});
    EXPECT_EQ(window.TakeMenuCommands(), (std::vector<C>{C::Toggle, C::Down, C::Up, C::Down, C::Choose, C::Close}));
    EXPECT_EQ(MenuButtonsOf(PadState{.dpadUp = true, .south = true, .east = true, .start = true}),
              (PadMenuButtons{.up = true, .choose = true, .close = true, .toggle = true}));
    EXPECT_EQ(MenuButtonsOf(PadState{.dpadDown = true, .stickY = -1.0f, .west = true}), (PadMenuButtons{.down = true}))
        << "the stick and the west button move nothing in the menu";
}

} // namespace kelvane::testing
