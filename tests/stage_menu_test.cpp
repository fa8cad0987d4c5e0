// The stage menu's model (the list, the choice, scrolling) and its picture at fixed places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view.hpp"
#include "gfx/font.hpp"
#include "host/stage_menu.hpp"

namespace kelvane {
namespace {

MenuStage Opened(const std::string& name, const std::string& key) {
    return MenuStage{name, StageBytes{name + ".tmj", {}, std::nullopt}, key};
}
MenuStage Shipped(const std::string& name, const std::string& key) {
    return MenuStage{name, std::filesystem::path(name + ".tmj"), key};
}

std::vector<std::string> Names(const StageMenu& menu) {
    std::vector<std::string> names;
    for (const MenuStage& stage : menu.stages()) names.push_back(stage.name);
    return names;
}

const Bitmap kGame(kViewWidth, kViewHeight);

TEST(StageMenu, ListsTheGamesOwnThenTheShippedThenTheOpenedOnceEach) {
    StageMenu menu;
    EXPECT_EQ(Names(menu), std::vector<std::string>{"Kelvane's own stage"});
    // Opened before the shipped stages are known (--stage at start): kept after them, unless one of
    // them has its content.
    menu.AddOpened(Opened("the-shaft copy", "3333333333333333"));
    menu.AddOpened(Opened("mine", "9999999999999999"));
    EXPECT_EQ(menu.playing(), 2u);
    menu.SetShipped({Shipped("Crawlway", "1111111111111111"), Shipped("Crystal Run", "2222222222222222"),
                     Shipped("The Shaft", "3333333333333333")});
    EXPECT_EQ(Names(menu),
              (std::vector<std::string>{"Kelvane's own stage", "Crawlway", "Crystal Run", "The Shaft", "mine"}));
    EXPECT_EQ(menu.playing(), 4u) << "the stage that played is still the one that plays";
    // A stage opened again, or one of a listed stage's content under another name: no new row.
    menu.AddOpened(Opened("Crawlway renamed", "1111111111111111"));
    EXPECT_EQ(menu.stages().size(), 5u);
    EXPECT_EQ(menu.playing(), 1u);
    menu.AddOpened(Opened("mine", "9999999999999999"));
    EXPECT_EQ(menu.playing(), 4u);
    menu.AddOpened(Opened("edited", "8888888888888888")); // an edited stage has a row of its own
    EXPECT_EQ(menu.stages().size(), 6u);
    EXPECT_EQ(menu.playing(), 5u);
}

TEST(StageMenu, TheChoiceStopsAtTheEndsAndChooseOrCloseCloses) {
    StageMenu menu;
    menu.SetShipped({Shipped("A", "1111111111111111"), Shipped("B", "2222222222222222")});
    menu.SetPlaying(1);
    EXPECT_EQ(menu.Handle(MenuCommand::Down), std::nullopt) << "a closed menu does nothing";
    EXPECT_FALSE(menu.open());
    menu.Open(kGame);
    EXPECT_TRUE(menu.open());
    EXPECT_EQ(menu.selected(), 1u) << "it opens on the stage that plays";
    menu.Handle(MenuCommand::Up);
    menu.Handle(MenuCommand::Up); // one past the top
    EXPECT_EQ(menu.selected(), 0u);
    for (int i = 0; i < 3; ++i) menu.Handle(MenuCommand::Down); // one past the bottom
    EXPECT_EQ(menu.selected(), 2u);
    EXPECT_EQ(menu.Handle(MenuCommand::Choose), std::optional<std::size_t>(2));
    EXPECT_FALSE(menu.open());
    for (MenuCommand close : {MenuCommand::Close, MenuCommand::Toggle}) {
        menu.Open(kGame);
        EXPECT_EQ(menu.Handle(close), std::nullopt);
        EXPECT_FALSE(menu.open());
    }
    // A stage that plays and is not listed (the stage maker's): the menu opens on the first.
    menu.SetPlaying(StageMenu::kNone);
    menu.Open(kGame);
    EXPECT_EQ(menu.selected(), 0u);
}

TEST(StageMenu, ALongListScrollsToKeepTheChoiceInView) {
    StageMenu menu;
    std::vector<MenuStage> shipped;
    for (char c = 'a'; c < 'a' + 14; ++c) shipped.push_back(Shipped(std::string(1, c), std::string(16, c)));
    menu.SetShipped(std::move(shipped)); // 15 rows, 12 shown
    menu.Open(kGame);
    for (std::size_t i = 1; i <= 11; ++i) menu.Handle(MenuCommand::Down);
    EXPECT_EQ(menu.first(), 0u) << "the 12th row is the last shown";
    menu.Handle(MenuCommand::Down);
    EXPECT_EQ(menu.first(), 1u) << "the 13th scrolls by one";
    for (int i = 0; i < 5; ++i) menu.Handle(MenuCommand::Down);
    EXPECT_EQ(menu.selected(), 14u);
    EXPECT_EQ(menu.first(), 3u);
    for (int i = 0; i < 11; ++i) menu.Handle(MenuCommand::Up);
    EXPECT_EQ(menu.first(), 3u) << "the row at the top is still shown";
    menu.Handle(MenuCommand::Up);
    EXPECT_EQ(menu.first(), 2u);
    // Opened on a stage far down: in view at once.
    menu.SetPlaying(13);
    menu.Open(kGame);
    EXPECT_EQ(menu.first(), 2u);
}

TEST(StageMenu, BestTimesAreSecondsToTheHundredth) {
    BestTimes times;
    times.Record("1111111111111111", "A", 1861);
    times.Record("2222222222222222", "B", 1);
    times.Record("3333333333333333", "C", 60);
    struct Case {
        MenuStage stage;
        const char* shown;
    };
    const Case cases[] = {
        {Shipped("A", "1111111111111111"), "31.02 s"},
        {Shipped("B", "2222222222222222"), "0.02 s"},
        {Opened("C", "3333333333333333"), "1.00 s"},
        {Shipped("D", "4444444444444444"), "--"},                                 // never run to its goal
        {MenuStage{"bad", std::filesystem::path("bad.tmj"), std::nullopt}, "--"}, // cannot be read
        {MenuStage{"own", std::monostate{}, std::nullopt}, "no clock"},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuTime(c.stage, times), c.shown) << c.stage.name;
}

// What the menu looks like, pixel by pixel where it matters: the game's picture dimmed around
// the panel, the panel and its frame, the title, the chosen row's bar, the names and the times.
// The hint line names the key that plays, in 208 pixels at most (from the names' column to 8 pixels
// inside the panel's right edge): the whole line, or without the arrows, or the whole line with
// Enter.
TEST(StageMenu, TheHintNamesThePlayKeyInTheWidthOfTheLine) {
    const auto whole = [](const std::string& key) { return "Arrows choose, " + key + " plays, Esc closes"; };
    const auto shorter = [](const std::string& key) { return key + " plays, Esc closes"; };
    // A name that makes `line` exactly that wide: a first letter and a run of 'i', measured.
    const auto nameFor = [](const auto& line, int width) {
        for (std::string run; run.size() < 120; run += "i")
            for (char first = '!'; first <= '~'; ++first)
                if (TextWidth(line(first + run)) == width) return first + run;
        return std::string();
    };
    const std::string wholeFits = nameFor(whole, 208), wholeOver = nameFor(whole, 209);
    const std::string shortFits = nameFor(shorter, 208), shortOver = nameFor(shorter, 209);
    for (const std::string* name : {&wholeFits, &wholeOver, &shortFits, &shortOver})
        ASSERT_FALSE(name->empty()) << "no name of that width";
    const struct {
        std::string key, hint;
    } cases[] = {
        {"Z", whole("Z")},
        {"Space", whole("Space")},
        {"Left Shift", shorter("Left Shift")},
        {"Keypad Enter", shorter("Keypad Enter")},
        {wholeFits, whole(wholeFits)},
        {wholeOver, shorter(wholeOver)},
        {shortFits, shorter(shortFits)},
        {shortOver, whole("Enter")},
        {"", "Arrows choose, Esc closes"}, // no key plays
    };
    StageMenu menu;
    EXPECT_EQ(menu.hint(), whole("Z")) << "before any key is set";
    for (const auto& c : cases) {
        menu.SetPlayKey(c.key);
        EXPECT_EQ(menu.hint(), c.hint) << c.key;
    }
}

TEST(StageMenu, DrawnAtFixedPlacesOverTheDimmedGame) {
    Bitmap game(kViewWidth, kViewHeight);
    game.fill(Rgb{255, 255, 255});
    game.fill(0, 0, 1, 1, Rgb{80, 160, 8});
    StageMenu menu;
    menu.SetShipped({Shipped("Crawlway", "1111111111111111")});
    menu.Open(game);
    BestTimes times;
    times.Record("1111111111111111", "Crawlway", 1861);
    const Bitmap& picture = menu.Draw(times);
    ASSERT_EQ(picture.width(), 256);
    ASSERT_EQ(picture.height(), 224);
    const Rgb frame{96, 108, 156}, panel{16, 18, 36}, bar{52, 72, 140};
    const Rgb title{255, 216, 74}, chosen{255, 244, 170}, text{236, 236, 228}, time{176, 184, 204};
    struct Case {
        int x, y;
        Rgb colour;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, {30, 60, 15}, "the game's pixel at 3/8, blue + 12"},
        {255, 223, {95, 95, 107}, "white at 3/8, blue + 12"},
        {11, 10, {95, 95, 107}, "just left of the panel"},
        {12, 9, {95, 95, 107}, "just above the panel"},
        {12, 10, frame, "the panel's top-left corner"},
        {243, 213, frame, "the panel's bottom-right corner"},
        {244, 213, {95, 95, 107}, "just right of the panel"},
        {13, 11, panel, "inside the panel"},
        {29, 18, title, "'S' of Stages, row 0, column 1"},
        {28, 18, panel, "'S' of Stages, row 0, column 0: none"},
        {29, 19, panel, "under the title's first pixel: its shadow is the 'S' column's next pixel"},
        {16, 36, bar, "the chosen row's bar, top-left"},
        {239, 47, bar, "the chosen row's bar, bottom-right"},
        {28, 38, chosen, "'K' of the chosen row, row 0, column 0"},
        {229, 40, chosen, "'k' of 'no clock', row 2 '#..#', its last column, at the right edge"},
        {229, 41, bar, "'k' of 'no clock', row 3 '#.#.', its last column: none"},
        {15, 36, panel, "left of the bar"},
        {28, 50, panel, "'C' of Crawlway, row 0 is '.###.': column 0 is none"},
        {29, 50, text, "'C' of Crawlway, row 0, column 1"},
        {229, 50, panel, "'s' of '31.02 s', row 0: none (a small letter)"},
        {229, 52, time, "'s' of '31.02 s', row 2: '.####', its last column"},
    };
    for (const Case& c : cases) {
        const Rgb got = picture.pixel(c.x, c.y);
        EXPECT_EQ(got, c.colour) << c.what << " at " << c.x << "," << c.y << ": " << int(got.r) << " " << int(got.g)
                                 << " " << int(got.b);
    }
}

} // namespace
} // namespace kelvane
