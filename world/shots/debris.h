// Debris pieces: soul objects thrown by destroyed objects, blasts and craters that fly under gravity,
// bounce off the land up to three times and end in a small explosion or, for earth, a puff of dust.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// Piece kinds: 0 camouflage, 1 metal, 2 tubes, 3 earth (thrown by craters).
inline constexpr int PIECE_EARTH = 3;
inline constexpr int PIECE_DUST = 8; // the piece index of an earth piece's dust puff

// Throws between least and most pieces of a kind, sizeCm centimetres, from a point or from a record's
// position; owner is spared by the collision test (255 nobody), shooter is credited with their hits.
void CreateManyPieces(int least, int most, int kind, int32_t sizeCm, int owner, int shooter, int32_t x,
                      int32_t y, int32_t z);
void CreateManyPieces(int least, int most, int kind, int32_t sizeCm, int owner, int shooter,
                      const Object* source);
void CreateManyPieces(int least, int most, int kind, int32_t sizeCm, int owner, int shooter,
                      const SoulObject* source);
// The launch speed factor (16.16; 0 or less: 1.0) of the next CreateManyPieces that throws any.
void Piece_SetSpeedKoef(int32_t factor);
// The sprite and box sizes of a piece of the given size, for the next Create_Piece calls.
void ComputePieceSizes(int entry, int32_t sizeCm);
int Create_Piece(int index, int owner, int shooter, int32_t dustScale, int big, int32_t x, int32_t y,
                 int32_t z, int32_t sizeCm);
// The end of the current piece: dust or a small explosion, and the record deleted.
void ExplodePiece(SoulObject* piece);

// The Piece family's handlers, entered through the soul-object type table.
int PieceMove();
int PieceHit();
void PieceRelations(int type);
int PieceInitPhases(int type);
int PieceInitPhases2(int type);
inline constexpr SoulFamily PieceFamily = {
    .Move = PieceMove,
    .Hit = PieceHit,
    .Relations = PieceRelations,
    .InitPhases = PieceInitPhases,
    .InitPhases2 = PieceInitPhases2,
};
