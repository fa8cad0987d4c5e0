// The hero's tests against the tile grid: the stage clamp, wall pushes, ledges, ceilings, landings.
#include <gtest/gtest.h>

#include "game_fixture.hpp"

namespace kelvane::testing {
namespace {

// A bare hero on a grid made from text, with direct access to his collision tests.
struct Probe {
    explicit Probe(const std::vector<std::string>& rows) : map(StageFromText(rows).map) {}
    void Place(float px, float py, HeroState state) {
        hero.SetPX(px);
        hero.SetPY(py);
        hero.State = state;
    }
    TileMap map;
    Vantor hero;
};

std::vector<std::string> Empty() { return std::vector<std::string>(14, std::string(32, '.')); }

TEST(CheckWalls, StageClampActsOnPXAloneAndReturnsFalse) {
    struct Case {
        float px, expected;
    };
    for (const Case c : {Case{-0.5f, 0.0f}, Case{0.0f, 0.0f}, Case{480.0f, 480.0f}, Case{481.0f, 480.0f},
                         Case{-1e9f, 0.0f}, Case{1e9f, 480.0f}}) {
        Probe p(Empty());
        p.Place(c.px, 100.0f, Stand);
        EXPECT_FALSE(p.hero.CheckWalls(p.map, 512)) << c.px;
        EXPECT_EQ(p.hero.PX, c.expected) << c.px;
        EXPECT_EQ(p.hero.X, static_cast<int>(c.expected)) << c.px;
    }
}

TEST(CheckWalls, PushesOutOfTheTileOnEitherSide) {
    struct Case {
        const char* what;
        int wallColumn, wallRow;
        float px, py;
        HeroState state;
        int expectedX; // -1: no push
    };
    // Standing at Y 100: wall rows Y+20 = 120 (row 7), Y+9 = 109 (row 6), Y+30 = 130 (row 8).
    const Case cases[] = {
        {"walk right into column 10", 10, 7, 135.0f, 100.0f, Walk, 134},
        {"walk left into column 3", 3, 7, 58.0f, 100.0f, Walk, 59},
        {"upper stand row", 10, 6, 135.0f, 100.0f, Stand, 134},
        {"lower stand row", 10, 8, 135.0f, 100.0f, Stand, 134},
        {"row between the probes is not tested", 10, 5, 135.0f, 100.0f, Stand, -1},
        {"air row Y+4", 10, 6, 135.0f, 100.0f, Air, 134},
        {"slide rows Y+16 and Y+30 only", 10, 6, 135.0f, 100.0f, Slide, -1},
        {"slide lower row", 10, 8, 135.0f, 100.0f, Slide, 134},
    };
    for (const Case& c : cases) {
        auto rows = Empty();
        rows[static_cast<std::size_t>(c.wallRow)][static_cast<std::size_t>(c.wallColumn)] = '#';
        Probe p(rows);
        p.Place(c.px, c.py, c.state);
        const bool pushed = p.hero.CheckWalls(p.map, 512);
        EXPECT_EQ(pushed, c.expectedX >= 0) << c.what;
        if (c.expectedX >= 0) {
            EXPECT_EQ(p.hero.X, c.expectedX) << c.what;
            EXPECT_EQ(p.hero.PX, static_cast<float>(c.expectedX)) << c.what;
        }
        EXPECT_EQ(p.hero.PY, c.py) << c.what;
        EXPECT_EQ(p.hero.State, c.state) << c.what;
    }
}

TEST(CheckWalls, BothSidesHitPushesLeftOnly) {
    auto rows = Empty();
    rows[7][4] = rows[7][5] = '#'; // X = 60: X+25 = 85 in column 5, X+5 = 65 in column 4
    Probe p(rows);
    p.Place(60.0f, 100.0f, Stand);
    EXPECT_TRUE(p.hero.CheckWalls(p.map, 512));
    EXPECT_EQ(p.hero.X, 5 * 16 - 26);
}

TEST(CheckWalls, PushPastTheLeftEdgeIsClampedBackOnTheNextCall) {
    auto rows = Empty();
    rows[7][1] = '#';
    Probe p(rows);
    p.Place(0.0f, 100.0f, Stand);
    EXPECT_TRUE(p.hero.CheckWalls(p.map, 512));
    EXPECT_EQ(p.hero.X, -10);
    EXPECT_EQ(p.hero.PX, -10.0f);
    // The next call clamps him back to 0 before it tests the walls, and the wall pushes him again.
    p.hero.Direction = Left;
    p.hero.SetPX(-10.0f);
    auto open = Empty();
    Probe q(open);
    q.Place(-10.0f, 100.0f, Stand);
    EXPECT_FALSE(q.hero.CheckWalls(q.map, 512));
    EXPECT_EQ(q.hero.X, 0);
    EXPECT_TRUE(p.hero.CheckWalls(p.map, 512));
    EXPECT_EQ(p.hero.X, -10);
    // At X -10 the probes X+5 and X+6 lie in column 0, not -1: division truncates toward zero.
    auto floorAtZero = Empty();
    floorAtZero[10][0] = '#';
    Probe r(floorAtZero);
    r.Place(-10.0f, 128.0f, Stand);
    EXPECT_FALSE(r.hero.CheckFloor(r.map));
}

TEST(CheckWalls, ProbesOutsideTheGridCountAsEmpty) {
    // A left push can carry him to X 491, whose probes reach column 32 of a 32-column grid.
    auto rows = Empty();
    rows[7][30] = '#';
    Probe p(rows);
    p.Place(475.0f, 100.0f, Stand); // X+25 = 500 (column 31, empty), X+5 = 480 (column 30)
    EXPECT_TRUE(p.hero.CheckWalls(p.map, 512));
    EXPECT_EQ(p.hero.X, 491);
    for (float py : {-1000.0f, -20.0f, 300.0f, 1e9f}) {
        p.Place(491.0f, py, Air);
        EXPECT_FALSE(p.hero.CheckFloor(p.map)) << py;
        p.Place(491.0f, py, Stand);
        EXPECT_TRUE(p.hero.CheckFloor(p.map)) << py; // no floor outside the grid
    }
}

TEST(CheckFloor, StandingKeepsToTheFloorWhileEitherFootIsOnIt) {
    struct Case {
        int floorColumn;
        bool falls;
    };
    // X = 100: feet at 106 (column 6) and 124 (column 7), floor row at Y+32.
    for (const Case c : {Case{6, false}, Case{7, false}, Case{8, true}, Case{5, true}}) {
        auto rows = Empty();
        rows[10][static_cast<std::size_t>(c.floorColumn)] = '#';
        for (HeroState state : {Stand, Walk}) {
            Probe p(rows);
            p.Place(100.0f, 128.0f, state);
            EXPECT_EQ(p.hero.CheckFloor(p.map), c.falls) << c.floorColumn;
            if (c.falls) {
                EXPECT_EQ(p.hero.State, Air);
                EXPECT_EQ(p.hero.PY, 134.0f);
                EXPECT_EQ(p.hero.Y, 134);
                EXPECT_EQ(p.hero.VSpeed, 0);
                EXPECT_EQ(p.hero.AnimFrames[0], 6);
            } else {
                EXPECT_EQ(p.hero.State, state);
                EXPECT_EQ(p.hero.PY, 128.0f);
            }
        }
    }
}

TEST(CheckFloor, SlidingKeepsToAOneTilePillarUnderHisMiddle) {
    auto rows = Empty();
    rows[10][6] = '#'; // x 96..111; at X 88 the probes are 94 (5), 103 (6) and 112 (7)
    Probe slide(rows);
    slide.Place(88.0f, 128.0f, Slide);
    EXPECT_FALSE(slide.hero.CheckFloor(slide.map));
    Probe stand(rows);
    stand.Place(88.0f, 128.0f, Stand);
    EXPECT_TRUE(stand.hero.CheckFloor(stand.map)); // standing, only the outer feet count
    Probe off(rows);
    off.Place(66.0f, 128.0f, Slide); // 72, 81, 90: all over empty cells
    EXPECT_TRUE(off.hero.CheckFloor(off.map));
    EXPECT_EQ(off.hero.State, Air);
    EXPECT_EQ(off.hero.PY, 137.0f);
    EXPECT_EQ(off.hero.VSpeed, 0);
}

TEST(CheckFloor, SlideHeadRoomReturnsTrueAndChangesNothing) {
    auto rows = Empty();
    rows[10] = std::string(32, '#');
    rows[8][7] = '#'; // Y = 128: head probes at Y+11 = 139, row 8
    Probe p(rows);
    p.Place(100.0f, 128.0f, Slide);
    EXPECT_TRUE(p.hero.CheckFloor(p.map));
    EXPECT_EQ(p.hero.State, Slide);
    EXPECT_EQ(p.hero.PY, 128.0f);
}

TEST(CheckFloor, CeilingStopsTheRiseOnlyWhenRising) {
    struct Case {
        std::int32_t vspeed, after;
    };
    for (const Case c : {Case{-7, 0}, Case{3, 3}, Case{0, 0}}) {
        auto rows = Empty();
        rows[5][7] = '#'; // ceiling row 5: y 80..95
        Probe p(rows);
        p.Place(100.0f, 90.0f, Air); // Y+3 = 93 in row 5
        p.hero.VSpeed = c.vspeed;
        EXPECT_TRUE(p.hero.CheckFloor(p.map));
        EXPECT_EQ(p.hero.VSpeed, c.after);
        EXPECT_EQ(p.hero.PY, 6 * 16 - 2.0f); // probe row Y+3 on the second pixel row under the tile
        EXPECT_EQ(p.hero.State, Air);
    }
}

TEST(CheckFloor, LandingSnapsByTheFramesBottomRow) {
    // Floor row R = 10 (y 160..175). Landing probes at Y+25.
    struct Case {
        float py;
        std::int32_t y;
    };
    // Y+25 from 160 (0 deep) to 169 (9 deep) lands on top: Y+31 = 159. From 170 (10 deep) on,
    // (Y+31) div 16 is 12 and he ends a row lower.
    for (const Case c : {Case{135.0f, 128}, Case{144.5f, 128}, Case{145.0f, 144}, Case{150.0f, 144}}) {
        auto rows = Empty();
        rows[10] = std::string(32, '#');
        Probe p(rows);
        p.Place(100.0f, c.py, Air);
        p.hero.VSpeed = -3; // the sign plays no part
        EXPECT_TRUE(p.hero.CheckFloor(p.map)) << c.py;
        EXPECT_EQ(p.hero.Y, c.y) << c.py;
        EXPECT_EQ(p.hero.State, Stand);
        EXPECT_EQ(p.hero.VSpeed, 0);
        EXPECT_EQ(p.hero.AnimFrames[0], 11);
    }
    auto rows = Empty();
    rows[10] = std::string(32, '#');
    Probe miss(rows);
    miss.Place(100.0f, 134.0f, Air); // Y+25 = 159: just above
    EXPECT_FALSE(miss.hero.CheckFloor(miss.map));
    EXPECT_EQ(miss.hero.PY, 134.0f);
}

TEST(CheckFloor, CeilingAndLandingInOneCallMakeBothSnaps) {
    auto rows = Empty();
    rows[5][7] = '#'; // ceiling: Y+3 = 93 -> snapped to Y 94
    rows[7][7] = '#'; // floor under the snapped frame: Y+25 = 119 (row 7)
    Probe p(rows);
    p.Place(100.0f, 90.0f, Air);
    p.hero.VSpeed = -5;
    EXPECT_TRUE(p.hero.CheckFloor(p.map));
    EXPECT_EQ(p.hero.State, Stand);
    EXPECT_EQ(p.hero.Y, ((94 + 31) / 16 - 2) * 16);
}

TEST(CheckFloor, OtherStatesReturnFalse) {
    Probe p(Empty());
    p.Place(100.0f, 100.0f, static_cast<HeroState>(7));
    EXPECT_FALSE(p.hero.CheckFloor(p.map));
    EXPECT_FALSE(p.hero.CheckWalls(p.map, 512));
}

} // namespace
} // namespace kelvane::testing
