// Handlers of every object and soul-object family, entered only through the type tables.
#pragma once
#include "world/core/objects.h"

#include <cstdint>

// Offsets of the looping-sound word in the areas of the families that keep their area to themselves.
inline constexpr int32_t EXIT_SOUND_WORD = 4;
// Equal to the fan's offset but not to the exit's 4, so the word has to be read with the constant
// of the object's own family.
inline constexpr int32_t BLD_SOUND_WORD = 12;
// A bare number that the compiler cannot tie to a field: if the layout of the fan's area changes,
// this has to change with it.
inline constexpr int32_t FAN_SOUND_WORD = 12;

// player.cpp
void PlayerMove();
// Takes no argument, so the object concerned has to reach the handler through shared state set
// before the call. The same holds for the other Hit and Move handlers declared here.
int PlayerHit();
// The array parameter is a plain pointer in C++, so the caller must supply room for three values
// and no length is checked. Here the object is passed in, unlike in PlayerMove.
int PlayerPredict(int32_t ticks, Object* o, int32_t point[3]);
// Relations and the two InitPhases handlers get a type number and no object, so through their
// arguments they work on a type as a whole, not on one instance.
void PlayerRelations(int type);
int PlayerInitPhases(int type);
int PlayerInitPhases2(int type);
int PlayerPlace(Object* o, ObjectPlace* place);
// Gets a pass number instead of the ObjectPlace that PlayerPlace receives, so whatever this step
// needs from the place record must already be kept elsewhere, for instance in the object.
int PlayerPlace2(Object* o, int pass);

// exit.cpp
void ExitMove();
// No Predict is declared for the exit family, so its type-table entry cannot name one of its own.
int ExitHit();
void ExitRelations(int type);
int ExitInitPhases(int type);
int ExitInitPhases2(int type);
int ExitPlace(Object* o, ObjectPlace* place);
int ExitPlace2(Object* o, int pass);

// carrier.cpp
void NavigateMove();
// Shares carrier.cpp with the Carrier handlers but is a family of its own, and unlike Carrier it
// has no Predict.
int NavigateHit();
void NavigateRelations(int type);
int NavigateInitPhases(int type);
int NavigateInitPhases2(int type);
int NavigatePlace(Object* o, ObjectPlace* place);
int NavigatePlace2(Object* o, int pass);

// boat.cpp
void BoatMove();
int BoatHit();
// Same signature as PlayerPredict, which lets one function pointer type serve the families that
// have this handler; a changed parameter has to be changed in all of them.
int BoatPredict(int32_t ticks, Object* o, int32_t point[3]);
void BoatRelations(int type);
int BoatInitPhases(int type);
int BoatInitPhases2(int type);
int BoatPlace(Object* o, ObjectPlace* place);
int BoatPlace2(Object* o, int pass);

// sub.cpp
void SubMove();
int SubHit();
int SubPredict(int32_t ticks, Object* o, int32_t point[3]);
void SubRelations(int type);
int SubInitPhases(int type);
int SubInitPhases2(int type);
int SubPlace(Object* o, ObjectPlace* place);
int SubPlace2(Object* o, int pass);

// aero.cpp
void AeroMove();
int AeroHit();
int AeroPredict(int32_t ticks, Object* o, int32_t point[3]);
void AeroRelations(int type);
int AeroInitPhases(int type);
int AeroInitPhases2(int type);
int AeroPlace(Object* o, ObjectPlace* place);
int AeroPlace2(Object* o, int pass);

// ball.cpp
void BallMove();
int BallHit();
int BallPredict(int32_t ticks, Object* o, int32_t point[3]);
void BallRelations(int type);
int BallInitPhases(int type);
int BallInitPhases2(int type);
int BallPlace(Object* o, ObjectPlace* place);
int BallPlace2(Object* o, int pass);

// mushroom.cpp
void MushroomMove();
int MushroomHit();
int MushroomPredict(int32_t ticks, Object* o, int32_t point[3]);
void MushroomRelations(int type);
int MushroomInitPhases(int type);
int MushroomInitPhases2(int type);
int MushroomPlace(Object* o, ObjectPlace* place);
int MushroomPlace2(Object* o, int pass);

// bee.cpp
void BeeMove();
int BeeHit();
int BeePredict(int32_t ticks, Object* o, int32_t point[3]);
void BeeRelations(int type);
int BeeInitPhases(int type);
int BeeInitPhases2(int type);
int BeePlace(Object* o, ObjectPlace* place);
int BeePlace2(Object* o, int pass);

// karlson.cpp
void KarlsonMove();
int KarlsonHit();
int KarlsonPredict(int32_t ticks, Object* o, int32_t point[3]);
void KarlsonRelations(int type);
int KarlsonInitPhases(int type);
int KarlsonInitPhases2(int type);
int KarlsonPlace(Object* o, ObjectPlace* place);
int KarlsonPlace2(Object* o, int pass);

// carrier.cpp
void CarrierMove();
int CarrierHit();
// This handler is what sets the Carrier set apart from the Navigate set of the same source file.
int CarrierPredict(int32_t ticks, Object* o, int32_t point[3]);
void CarrierRelations(int type);
int CarrierInitPhases(int type);
int CarrierInitPhases2(int type);
int CarrierPlace(Object* o, ObjectPlace* place);
int CarrierPlace2(Object* o, int pass);

// car.cpp
void CarMove();
int CarHit();
int CarPredict(int32_t ticks, Object* o, int32_t point[3]);
void CarRelations(int type);
int CarInitPhases(int type);
int CarInitPhases2(int type);
int CarPlace(Object* o, ObjectPlace* place);
int CarPlace2(Object* o, int pass);

// suicide.cpp
void SuicideMove();
int SuicideHit();
int SuicidePredict(int32_t ticks, Object* o, int32_t point[3]);
void SuicideRelations(int type);
int SuicideInitPhases(int type);
int SuicideInitPhases2(int type);
int SuicidePlace(Object* o, ObjectPlace* place);
int SuicidePlace2(Object* o, int pass);

// tank.cpp
void TankMove();
int TankHit();
int TankPredict(int32_t ticks, Object* o, int32_t point[3]);
void TankRelations(int type);
int TankInitPhases(int type);
int TankInitPhases2(int type);
int TankPlace(Object* o, ObjectPlace* place);
int TankPlace2(Object* o, int pass);

// walker.cpp
void WalkerMove();
int WalkerHit();
int WalkerPredict(int32_t ticks, Object* o, int32_t point[3]);
void WalkerRelations(int type);
int WalkerInitPhases(int type);
int WalkerInitPhases2(int type);
int WalkerPlace(Object* o, ObjectPlace* place);
int WalkerPlace2(Object* o, int pass);

// frog.cpp
void FrogMove();
int FrogHit();
int FrogPredict(int32_t ticks, Object* o, int32_t point[3]);
void FrogRelations(int type);
int FrogInitPhases(int type);
int FrogInitPhases2(int type);
int FrogPlace(Object* o, ObjectPlace* place);
int FrogPlace2(Object* o, int pass);

// cluster.cpp
void ClusterMove();
int ClusterHit();
int ClusterPredict(int32_t ticks, Object* o, int32_t point[3]);
void ClusterRelations(int type);
int ClusterInitPhases(int type);
int ClusterInitPhases2(int type);
int ClusterPlace(Object* o, ObjectPlace* place);
int ClusterPlace2(Object* o, int pass);

// popup.cpp
void PopupMove();
// From this family down to Droppings the object families declare no Predict; their other handlers
// keep the signatures used above.
int PopupHit();
void PopupRelations(int type);
int PopupInitPhases(int type);
int PopupInitPhases2(int type);
int PopupPlace(Object* o, ObjectPlace* place);
int PopupPlace2(Object* o, int pass);

// turret.cpp
void TurretMove();
int TurretHit();
void TurretRelations(int type);
int TurretInitPhases(int type);
int TurretInitPhases2(int type);
int TurretPlace(Object* o, ObjectPlace* place);
int TurretPlace2(Object* o, int pass);

// factory.cpp
void FactoryMove();
int FactoryHit();
void FactoryRelations(int type);
int FactoryInitPhases(int type);
int FactoryInitPhases2(int type);
int FactoryPlace(Object* o, ObjectPlace* place);
int FactoryPlace2(Object* o, int pass);

// fan.cpp
void FanMove();
int FanHit();
void FanRelations(int type);
int FanInitPhases(int type);
int FanInitPhases2(int type);
int FanPlace(Object* o, ObjectPlace* place);
int FanPlace2(Object* o, int pass);

// building.cpp
void BldMove();
// The looping-sound word of this family is found through BLD_SOUND_WORD, so the handlers must
// leave that place in the area to it.
int BldHit();
void BldRelations(int type);
int BldInitPhases(int type);
int BldInitPhases2(int type);
int BldPlace(Object* o, ObjectPlace* place);
int BldPlace2(Object* o, int pass);

// lamp.cpp
void LampMove();
int LampHit();
void LampRelations(int type);
int LampInitPhases(int type);
int LampInitPhases2(int type);
int LampPlace(Object* o, ObjectPlace* place);
int LampPlace2(Object* o, int pass);

// tree.cpp
void TreeMove();
int TreeHit();
void TreeRelations(int type);
int TreeInitPhases(int type);
int TreeInitPhases2(int type);
int TreePlace(Object* o, ObjectPlace* place);
int TreePlace2(Object* o, int pass);

// flower.cpp
void FlowerMove();
int FlowerHit();
void FlowerRelations(int type);
int FlowerInitPhases(int type);
int FlowerInitPhases2(int type);
int FlowerPlace(Object* o, ObjectPlace* place);
int FlowerPlace2(Object* o, int pass);

// volcano.cpp
void VolcanoMove();
int VolcanoHit();
void VolcanoRelations(int type);
int VolcanoInitPhases(int type);
int VolcanoInitPhases2(int type);
int VolcanoPlace(Object* o, ObjectPlace* place);
int VolcanoPlace2(Object* o, int pass);

// finish.cpp
void FinishMove();
int FinishHit();
void FinishRelations(int type);
int FinishInitPhases(int type);
int FinishInitPhases2(int type);
int FinishPlace(Object* o, ObjectPlace* place);
int FinishPlace2(Object* o, int pass);

// lightning.cpp
void LightningMove();
// A bolt is drawn by Lightning_AddDraw instead of the sprite default and enters the draw list as a
// translucent entry through DrawList_AddBolt.
int LightningHit();
void LightningRelations(int type);
int LightningInitPhases(int type);
int LightningInitPhases2(int type);
int LightningPlace(Object* o, ObjectPlace* place);
int LightningPlace2(Object* o, int pass);

// rain.cpp
void DroppingsMove();
// The rain layer is drawn as cuts whose draw entries have null object and soul pointers, so code
// walking the draw list cannot get from a cut back to this object.
int DroppingsHit();
void DroppingsRelations(int type);
int DroppingsInitPhases(int type);
int DroppingsInitPhases2(int type);
int DroppingsPlace(Object* o, ObjectPlace* place);
int DroppingsPlace2(Object* o, int pass);

// crater.cpp
int ActionMove();
// From ActionMove on, Move returns int where the families above return void, so the two groups
// cannot share one function pointer type for it. This family also has no Hit.
void ActionRelations(int type);
int ActionInitPhases(int type);
int ActionInitPhases2(int type);

// projectile.cpp
int PlasmaMove();
// Together with Move, Relations and the two InitPhases steps this makes the usual set for the
// families below. They have no Place handlers, except for Bonus at the end.
int PlasmaHit();
void PlasmaRelations(int type);
int PlasmaInitPhases(int type);
int PlasmaInitPhases2(int type);

// projectile.cpp
int BulletMove();
int BulletHit();
void BulletRelations(int type);
int BulletInitPhases(int type);
int BulletInitPhases2(int type);

// projectile.cpp
int HarpoonMove();
int HarpoonHit();
void HarpoonRelations(int type);
int HarpoonInitPhases(int type);
int HarpoonInitPhases2(int type);

// spark.cpp
int SparkMove();
int SparkHit();
void SparkRelations(int type);
int SparkInitPhases(int type);
int SparkInitPhases2(int type);

// projectile.cpp
int FlameMove();
int FlameHit();
void FlameRelations(int type);
int FlameInitPhases(int type);
int FlameInitPhases2(int type);

// projectile.cpp
int ShellMove();
int ShellHit();
void ShellRelations(int type);
int ShellInitPhases(int type);
int ShellInitPhases2(int type);

// grenade.cpp
int GrenadeMove();
int GrenadeHit();
void GrenadeRelations(int type);
int GrenadeInitPhases(int type);
int GrenadeInitPhases2(int type);

// projectile.cpp
int RocketMove();
int RocketHit();
void RocketRelations(int type);
int RocketInitPhases(int type);
int RocketInitPhases2(int type);

// tornado.cpp
int TornadoMove();
int TornadoHit();
void TornadoRelations(int type);
int TornadoInitPhases(int type);
int TornadoInitPhases2(int type);

// grenade.cpp
int NapalmMove();
// Napalm is implemented beside Grenade and has a Hit handler; FxNapalm is a separate family in
// effects.cpp without one.
int NapalmHit();
void NapalmRelations(int type);
int NapalmInitPhases(int type);
int NapalmInitPhases2(int type);

// mine.cpp
int MineMove();
int MineHit();
void MineRelations(int type);
int MineInitPhases(int type);
int MineInitPhases2(int type);

// debris.cpp
int PieceMove();
int PieceHit();
void PieceRelations(int type);
int PieceInitPhases(int type);
int PieceInitPhases2(int type);

// effects.cpp
int ExplodeMove();
// The families implemented in effects.cpp declare no Hit, so a hit on one of them has no handler
// of its own to go to.
void ExplodeRelations(int type);
int ExplodeInitPhases(int type);
int ExplodeInitPhases2(int type);

// effects.cpp
int FxNapalmMove();
void FxNapalmRelations(int type);
int FxNapalmInitPhases(int type);
int FxNapalmInitPhases2(int type);

// effects.cpp
int FxFlameMove();
void FxFlameRelations(int type);
int FxFlameInitPhases(int type);
int FxFlameInitPhases2(int type);

// mine.cpp
int CrackerMove();
int CrackerHit();
void CrackerRelations(int type);
int CrackerInitPhases(int type);
int CrackerInitPhases2(int type);

// effects.cpp
int FxPlasmaMove();
void FxPlasmaRelations(int type);
int FxPlasmaInitPhases(int type);
int FxPlasmaInitPhases2(int type);

// spark.cpp
int SparkExMove();
int SparkExHit();
void SparkExRelations(int type);
int SparkExInitPhases(int type);
int SparkExInitPhases2(int type);

// spark.cpp
int SparkFaMove();
// Of the three families in spark.cpp, Spark and SparkEx have a Hit handler and this one does not.
void SparkFaRelations(int type);
int SparkFaInitPhases(int type);
int SparkFaInitPhases2(int type);

// effects.cpp
int FxPuffMove();
void FxPuffRelations(int type);
int FxPuffInitPhases(int type);
int FxPuffInitPhases2(int type);

// effects.cpp
int FxSparkMove();
void FxSparkRelations(int type);
int FxSparkInitPhases(int type);
int FxSparkInitPhases2(int type);

// effects.cpp
int FxBulletMove();
// Not interchangeable with BulletRelations: the signatures are equal, so the compiler would accept
// either one in a type table without complaint.
void FxBulletRelations(int type);
int FxBulletInitPhases(int type);
int FxBulletInitPhases2(int type);

// effects.cpp
int FxShellMove();
void FxShellRelations(int type);
int FxShellInitPhases(int type);
int FxShellInitPhases2(int type);

// bonus.cpp
int BonusMove();
int BonusHit();
void BonusRelations(int type);
int BonusInitPhases(int type);
int BonusInitPhases2(int type);
// Takes the soul-object types, so it needs a function pointer type of its own and cannot stand in
// a table slot meant for the object families' Place.
int BonusPlace(SoulObject* s, SoulObjectPlace* place);
// Has no pass number, unlike the Place2 handlers of the object families.
int BonusPlace2(SoulObject* s);

// Draw handlers of the two types that are not sprites, and the sprite default (drawlist.cpp).
void Sprite_AddDraw(Object* o);
// An overload of the function above. When the name is put into a type table, the pointer type of
// the slot decides which of the two is taken.
void Sprite_AddDraw(SoulObject* s);
// Also declared in world/core/drawlist.h, and the two must stay alike: a different parameter type
// in one of them would declare a second overload instead of raising an error there.
void Lightning_AddDraw(Object* o);
void Droppings_AddDraw(Object* o);
