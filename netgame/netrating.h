// The rating tables of a network game: four kinds of player tables cycled by a key and the
// results table captured when the local player leaves, built from the players' records by a
// small column engine and drawn over the view.
#pragma once
#include <cstdint>

// Table kinds: 0 none, 1..4 the tables, 5 the results.
inline constexpr int kRatingResults = 5;
int RatingTableShown();
void HideRatingTable();
// The next of the tables 1..4 (from the results: the one last used).
void SwitchRatingTable();
// Shows the table last used; its kind.
int SetLastUsedRatingTable();
// Captures the results table when a running network game is left.
void SetResultRatingTable();
// Draws the shown table into the screen buffer.
void NetCli_ShowRatings(uint8_t* buf);
// The running mission's title ("???" when the map list does not know it).
const char* NameOfNetLevel();

// The column engine, open for tests.
inline constexpr int kRatingMaxColumns = 8;
inline constexpr int kRatingRowBytes = 80;
void InitActiveColumns(const char* keys);
// 0 when no player record is in use.
int FillActiveColumns(const char* title);
int RatingRows();
// The player slot shown in a row, and the row's cell bytes.
int RatingRowPlayer(int row);
const uint8_t* RatingRowCells(int row);
// The right edge and data offset of an active column; -1 past the last.
int RatingColumnRight(int column);
int RatingColumnOffset(int column);
const char* RatingTitle();
