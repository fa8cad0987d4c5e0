#pragma once
// The largest player's stages the game takes (16384 tiles): 1024 x 16 tiles, the widest, or
// 256 x 64, the tallest; a floor of tile 1 along the bottom and a ledge of tile 2 every few
// columns, every tenth row.
#include "game/data_files.hpp"
#include "game/player_stage.hpp"

namespace kelvane::bench {

inline MapData LargestStage(bool tall) {
    const int columns = tall ? static_cast<int>(kMaxStageTiles / kMaxStageRows) : kMaxStageColumns;
    const int rows = static_cast<int>(kMaxStageTiles) / columns;
    MapData stage;
    stage.width = columns * kTileSize;
    stage.height = rows * kTileSize;
    stage.map = TileMap(columns, rows);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            stage.map.at(c, r) = r == rows - 1 ? 1 : (r % 10 == 9 && c % 7 < 3 ? 2 : kEmptyCell);
    return stage;
}

} // namespace kelvane::bench
