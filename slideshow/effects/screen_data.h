// Small tables the screen effects draw from: the spiral zoom's centre path and the
// sliding puzzle's moves.
#pragma once

// The centre path of the spiral zooms: 30 points (X, Y) in a 240 x 196 design space.
constexpr int kZoomPathPoints = 30;
extern const int kZoomPath[kZoomPathPoints][2];

// The sliding puzzle: 5 variants of 10 steps, each the source block shown in cells 0 to 8
// (-1 for the empty cell). Cell k is column k mod 3, row band k div 3 from the bottom.
constexpr int kPuzzleVariants = 5, kPuzzleSteps = 10, kPuzzleCells = 9;
extern const int kPuzzleMoves[kPuzzleVariants][kPuzzleSteps][kPuzzleCells];
