// The object-type and soul-object-type tables, in the order mission files and the network rely on.
#include "world/families.h"
#include "world/objects.h"

// Types 0..75. Only phaseBase and the Player entry's armourClass change at run time.
ObjType ObjTypes[N_OBJ_TYPES] = {
    /* 0 */ {.name = "Player", .AddDraw = Sprite_AddDraw, .Move = PlayerMove, .Hit = PlayerHit, .Predict = PlayerPredict, .Relations = PlayerRelations,
            .InitPhases = PlayerInitPhases, .InitPhases2 = PlayerInitPhases2, .Place = PlayerPlace, .Place2 = PlayerPlace2, .phaseBase = 0, .armourClass = 3},
    /* 1 */ {.name = "Exit", .AddDraw = Sprite_AddDraw, .Move = ExitMove, .Hit = ExitHit, .Predict = StaticPredict, .Relations = ExitRelations,
            .InitPhases = ExitInitPhases, .InitPhases2 = ExitInitPhases2, .Place = ExitPlace, .Place2 = ExitPlace2, .phaseBase = 0, .armourClass = 1},
    /* 2 */ {.name = "Navigate", .AddDraw = Sprite_AddDraw, .Move = NavigateMove, .Hit = NavigateHit, .Predict = StaticPredict, .Relations = NavigateRelations,
            .InitPhases = NavigateInitPhases, .InitPhases2 = NavigateInitPhases2, .Place = NavigatePlace, .Place2 = NavigatePlace2, .phaseBase = 0, .armourClass = 0},
    /* 3 */ {.name = "BoatA", .AddDraw = Sprite_AddDraw, .Move = BoatMove, .Hit = BoatHit, .Predict = BoatPredict, .Relations = BoatRelations,
            .InitPhases = BoatInitPhases, .InitPhases2 = BoatInitPhases2, .Place = BoatPlace, .Place2 = BoatPlace2, .phaseBase = 0, .armourClass = 0},
    /* 4 */ {.name = "BoatB", .AddDraw = Sprite_AddDraw, .Move = BoatMove, .Hit = BoatHit, .Predict = BoatPredict, .Relations = BoatRelations,
            .InitPhases = BoatInitPhases, .InitPhases2 = BoatInitPhases2, .Place = BoatPlace, .Place2 = BoatPlace2, .phaseBase = 0, .armourClass = 0},
    /* 5 */ {.name = "Sub_A", .AddDraw = Sprite_AddDraw, .Move = SubMove, .Hit = SubHit, .Predict = SubPredict, .Relations = SubRelations,
            .InitPhases = SubInitPhases, .InitPhases2 = SubInitPhases2, .Place = SubPlace, .Place2 = SubPlace2, .phaseBase = 0, .armourClass = 0},
    /* 6 */ {.name = "Sub_B", .AddDraw = Sprite_AddDraw, .Move = SubMove, .Hit = SubHit, .Predict = SubPredict, .Relations = SubRelations,
            .InitPhases = SubInitPhases, .InitPhases2 = SubInitPhases2, .Place = SubPlace, .Place2 = SubPlace2, .phaseBase = 0, .armourClass = 0},
    /* 7 */ {.name = "Sub_C", .AddDraw = Sprite_AddDraw, .Move = SubMove, .Hit = SubHit, .Predict = SubPredict, .Relations = SubRelations,
            .InitPhases = SubInitPhases, .InitPhases2 = SubInitPhases2, .Place = SubPlace, .Place2 = SubPlace2, .phaseBase = 0, .armourClass = 0},
    /* 8 */ {.name = "AeroA", .AddDraw = Sprite_AddDraw, .Move = AeroMove, .Hit = AeroHit, .Predict = AeroPredict, .Relations = AeroRelations,
            .InitPhases = AeroInitPhases, .InitPhases2 = AeroInitPhases2, .Place = AeroPlace, .Place2 = AeroPlace2, .phaseBase = 0, .armourClass = 0},
    /* 9 */ {.name = "AeroB", .AddDraw = Sprite_AddDraw, .Move = AeroMove, .Hit = AeroHit, .Predict = AeroPredict, .Relations = AeroRelations,
            .InitPhases = AeroInitPhases, .InitPhases2 = AeroInitPhases2, .Place = AeroPlace, .Place2 = AeroPlace2, .phaseBase = 0, .armourClass = 0},
    /* 10 */ {.name = "AeroC", .AddDraw = Sprite_AddDraw, .Move = AeroMove, .Hit = AeroHit, .Predict = AeroPredict, .Relations = AeroRelations,
            .InitPhases = AeroInitPhases, .InitPhases2 = AeroInitPhases2, .Place = AeroPlace, .Place2 = AeroPlace2, .phaseBase = 0, .armourClass = 0},
    /* 11 */ {.name = "Ball", .AddDraw = Sprite_AddDraw, .Move = BallMove, .Hit = BallHit, .Predict = BallPredict, .Relations = BallRelations,
            .InitPhases = BallInitPhases, .InitPhases2 = BallInitPhases2, .Place = BallPlace, .Place2 = BallPlace2, .phaseBase = 0, .armourClass = 0},
    /* 12 */ {.name = "Mushroom", .AddDraw = Sprite_AddDraw, .Move = MushroomMove, .Hit = MushroomHit, .Predict = MushroomPredict, .Relations = MushroomRelations,
            .InitPhases = MushroomInitPhases, .InitPhases2 = MushroomInitPhases2, .Place = MushroomPlace, .Place2 = MushroomPlace2, .phaseBase = 0, .armourClass = 0},
    /* 13 */ {.name = "Bee", .AddDraw = Sprite_AddDraw, .Move = BeeMove, .Hit = BeeHit, .Predict = BeePredict, .Relations = BeeRelations,
            .InitPhases = BeeInitPhases, .InitPhases2 = BeeInitPhases2, .Place = BeePlace, .Place2 = BeePlace2, .phaseBase = 0, .armourClass = 0},
    /* 14 */ {.name = "Karlson", .AddDraw = Sprite_AddDraw, .Move = KarlsonMove, .Hit = KarlsonHit, .Predict = KarlsonPredict, .Relations = KarlsonRelations,
            .InitPhases = KarlsonInitPhases, .InitPhases2 = KarlsonInitPhases2, .Place = KarlsonPlace, .Place2 = KarlsonPlace2, .phaseBase = 0, .armourClass = 0},
    /* 15 */ {.name = "Carrier", .AddDraw = Sprite_AddDraw, .Move = CarrierMove, .Hit = CarrierHit, .Predict = CarrierPredict, .Relations = CarrierRelations,
            .InitPhases = CarrierInitPhases, .InitPhases2 = CarrierInitPhases2, .Place = CarrierPlace, .Place2 = CarrierPlace2, .phaseBase = 0, .armourClass = 0},
    /* 16 */ {.name = "Car", .AddDraw = Sprite_AddDraw, .Move = CarMove, .Hit = CarHit, .Predict = CarPredict, .Relations = CarRelations,
            .InitPhases = CarInitPhases, .InitPhases2 = CarInitPhases2, .Place = CarPlace, .Place2 = CarPlace2, .phaseBase = 0, .armourClass = 0},
    /* 17 */ {.name = "Suicide", .AddDraw = Sprite_AddDraw, .Move = SuicideMove, .Hit = SuicideHit, .Predict = SuicidePredict, .Relations = SuicideRelations,
            .InitPhases = SuicideInitPhases, .InitPhases2 = SuicideInitPhases2, .Place = SuicidePlace, .Place2 = SuicidePlace2, .phaseBase = 0, .armourClass = 0},
    /* 18 */ {.name = "TankA", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 1},
    /* 19 */ {.name = "TankB", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 1},
    /* 20 */ {.name = "TankC", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 1},
    /* 21 */ {.name = "TankD", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 0},
    /* 22 */ {.name = "TankE", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 0},
    /* 23 */ {.name = "TankF", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 0},
    /* 24 */ {.name = "TankG", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 0},
    /* 25 */ {.name = "TankH", .AddDraw = Sprite_AddDraw, .Move = TankMove, .Hit = TankHit, .Predict = TankPredict, .Relations = TankRelations,
            .InitPhases = TankInitPhases, .InitPhases2 = TankInitPhases2, .Place = TankPlace, .Place2 = TankPlace2, .phaseBase = 0, .armourClass = 0},
    /* 26 */ {.name = "Walker", .AddDraw = Sprite_AddDraw, .Move = WalkerMove, .Hit = WalkerHit, .Predict = WalkerPredict, .Relations = WalkerRelations,
            .InitPhases = WalkerInitPhases, .InitPhases2 = WalkerInitPhases2, .Place = WalkerPlace, .Place2 = WalkerPlace2, .phaseBase = 0, .armourClass = 1},
    /* 27 */ {.name = "WalkerB", .AddDraw = Sprite_AddDraw, .Move = WalkerMove, .Hit = WalkerHit, .Predict = WalkerPredict, .Relations = WalkerRelations,
            .InitPhases = WalkerInitPhases, .InitPhases2 = WalkerInitPhases2, .Place = WalkerPlace, .Place2 = WalkerPlace2, .phaseBase = 0, .armourClass = 1},
    /* 28 */ {.name = "Frog", .AddDraw = Sprite_AddDraw, .Move = FrogMove, .Hit = FrogHit, .Predict = FrogPredict, .Relations = FrogRelations,
            .InitPhases = FrogInitPhases, .InitPhases2 = FrogInitPhases2, .Place = FrogPlace, .Place2 = FrogPlace2, .phaseBase = 0, .armourClass = 1},
    /* 29 */ {.name = "FrogB", .AddDraw = Sprite_AddDraw, .Move = FrogMove, .Hit = FrogHit, .Predict = FrogPredict, .Relations = FrogRelations,
            .InitPhases = FrogInitPhases, .InitPhases2 = FrogInitPhases2, .Place = FrogPlace, .Place2 = FrogPlace2, .phaseBase = 0, .armourClass = 1},
    /* 30 */ {.name = "Cluster", .AddDraw = Sprite_AddDraw, .Move = ClusterMove, .Hit = ClusterHit, .Predict = ClusterPredict, .Relations = ClusterRelations,
            .InitPhases = ClusterInitPhases, .InitPhases2 = ClusterInitPhases2, .Place = ClusterPlace, .Place2 = ClusterPlace2, .phaseBase = 0, .armourClass = 0},
    /* 31 */ {.name = "Pop_A", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 32 */ {.name = "Pop_B", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 33 */ {.name = "Pop_C", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 34 */ {.name = "Pop_D", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 35 */ {.name = "Pop_E", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 36 */ {.name = "Pop_F", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 37 */ {.name = "Pop_G", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 38 */ {.name = "Pop_H", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 39 */ {.name = "Pop_I", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 40 */ {.name = "Pop_J", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 41 */ {.name = "Pop_K", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 42 */ {.name = "Pop_L", .AddDraw = Sprite_AddDraw, .Move = PopupMove, .Hit = PopupHit, .Predict = StaticPredict, .Relations = PopupRelations,
            .InitPhases = PopupInitPhases, .InitPhases2 = PopupInitPhases2, .Place = PopupPlace, .Place2 = PopupPlace2, .phaseBase = 0, .armourClass = 0},
    /* 43 */ {.name = "Tur_A", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 44 */ {.name = "Tur_B", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 45 */ {.name = "Tur_C", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 1},
    /* 46 */ {.name = "Tur_D", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 1},
    /* 47 */ {.name = "Tur_E", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 48 */ {.name = "Tur_F", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 49 */ {.name = "Tur_G", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 50 */ {.name = "Tur_H", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 51 */ {.name = "Tur_I", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 52 */ {.name = "Tur_J", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 53 */ {.name = "Tur_K", .AddDraw = Sprite_AddDraw, .Move = TurretMove, .Hit = TurretHit, .Predict = StaticPredict, .Relations = TurretRelations,
            .InitPhases = TurretInitPhases, .InitPhases2 = TurretInitPhases2, .Place = TurretPlace, .Place2 = TurretPlace2, .phaseBase = 0, .armourClass = 0},
    /* 54 */ {.name = "FactA", .AddDraw = Sprite_AddDraw, .Move = FactoryMove, .Hit = FactoryHit, .Predict = StaticPredict, .Relations = FactoryRelations,
            .InitPhases = FactoryInitPhases, .InitPhases2 = FactoryInitPhases2, .Place = FactoryPlace, .Place2 = FactoryPlace2, .phaseBase = 0, .armourClass = 1},
    /* 55 */ {.name = "Fan_A", .AddDraw = Sprite_AddDraw, .Move = FanMove, .Hit = FanHit, .Predict = StaticPredict, .Relations = FanRelations,
            .InitPhases = FanInitPhases, .InitPhases2 = FanInitPhases2, .Place = FanPlace, .Place2 = FanPlace2, .phaseBase = 0, .armourClass = 0},
    /* 56 */ {.name = "Fan_B", .AddDraw = Sprite_AddDraw, .Move = FanMove, .Hit = FanHit, .Predict = StaticPredict, .Relations = FanRelations,
            .InitPhases = FanInitPhases, .InitPhases2 = FanInitPhases2, .Place = FanPlace, .Place2 = FanPlace2, .phaseBase = 0, .armourClass = 0},
    /* 57 */ {.name = "Fan_C", .AddDraw = Sprite_AddDraw, .Move = FanMove, .Hit = FanHit, .Predict = StaticPredict, .Relations = FanRelations,
            .InitPhases = FanInitPhases, .InitPhases2 = FanInitPhases2, .Place = FanPlace, .Place2 = FanPlace2, .phaseBase = 0, .armourClass = 0},
    /* 58 */ {.name = "Bld_A", .AddDraw = Sprite_AddDraw, .Move = BldMove, .Hit = BldHit, .Predict = StaticPredict, .Relations = BldRelations,
            .InitPhases = BldInitPhases, .InitPhases2 = BldInitPhases2, .Place = BldPlace, .Place2 = BldPlace2, .phaseBase = 0, .armourClass = 0},
    /* 59 */ {.name = "Bld_B", .AddDraw = Sprite_AddDraw, .Move = BldMove, .Hit = BldHit, .Predict = StaticPredict, .Relations = BldRelations,
            .InitPhases = BldInitPhases, .InitPhases2 = BldInitPhases2, .Place = BldPlace, .Place2 = BldPlace2, .phaseBase = 0, .armourClass = 0},
    /* 60 */ {.name = "Bld_C", .AddDraw = Sprite_AddDraw, .Move = BldMove, .Hit = BldHit, .Predict = StaticPredict, .Relations = BldRelations,
            .InitPhases = BldInitPhases, .InitPhases2 = BldInitPhases2, .Place = BldPlace, .Place2 = BldPlace2, .phaseBase = 0, .armourClass = 0},
    /* 61 */ {.name = "Bld_D", .AddDraw = Sprite_AddDraw, .Move = BldMove, .Hit = BldHit, .Predict = StaticPredict, .Relations = BldRelations,
            .InitPhases = BldInitPhases, .InitPhases2 = BldInitPhases2, .Place = BldPlace, .Place2 = BldPlace2, .phaseBase = 0, .armourClass = 0},
    /* 62 */ {.name = "Bld_E", .AddDraw = Sprite_AddDraw, .Move = BldMove, .Hit = BldHit, .Predict = StaticPredict, .Relations = BldRelations,
            .InitPhases = BldInitPhases, .InitPhases2 = BldInitPhases2, .Place = BldPlace, .Place2 = BldPlace2, .phaseBase = 0, .armourClass = 0},
    /* 63 */ {.name = "Bld_F", .AddDraw = Sprite_AddDraw, .Move = BldMove, .Hit = BldHit, .Predict = StaticPredict, .Relations = BldRelations,
            .InitPhases = BldInitPhases, .InitPhases2 = BldInitPhases2, .Place = BldPlace, .Place2 = BldPlace2, .phaseBase = 0, .armourClass = 0},
    /* 64 */ {.name = "Bld_G", .AddDraw = Sprite_AddDraw, .Move = BldMove, .Hit = BldHit, .Predict = StaticPredict, .Relations = BldRelations,
            .InitPhases = BldInitPhases, .InitPhases2 = BldInitPhases2, .Place = BldPlace, .Place2 = BldPlace2, .phaseBase = 0, .armourClass = 1},
    /* 65 */ {.name = "Lamp", .AddDraw = Sprite_AddDraw, .Move = LampMove, .Hit = LampHit, .Predict = StaticPredict, .Relations = LampRelations,
            .InitPhases = LampInitPhases, .InitPhases2 = LampInitPhases2, .Place = LampPlace, .Place2 = LampPlace2, .phaseBase = 0, .armourClass = 0},
    /* 66 */ {.name = "TreeA", .AddDraw = Sprite_AddDraw, .Move = TreeMove, .Hit = TreeHit, .Predict = StaticPredict, .Relations = TreeRelations,
            .InitPhases = TreeInitPhases, .InitPhases2 = TreeInitPhases2, .Place = TreePlace, .Place2 = TreePlace2, .phaseBase = 0, .armourClass = 2},
    /* 67 */ {.name = "TreeB", .AddDraw = Sprite_AddDraw, .Move = TreeMove, .Hit = TreeHit, .Predict = StaticPredict, .Relations = TreeRelations,
            .InitPhases = TreeInitPhases, .InitPhases2 = TreeInitPhases2, .Place = TreePlace, .Place2 = TreePlace2, .phaseBase = 0, .armourClass = 2},
    /* 68 */ {.name = "TreeC", .AddDraw = Sprite_AddDraw, .Move = TreeMove, .Hit = TreeHit, .Predict = StaticPredict, .Relations = TreeRelations,
            .InitPhases = TreeInitPhases, .InitPhases2 = TreeInitPhases2, .Place = TreePlace, .Place2 = TreePlace2, .phaseBase = 0, .armourClass = 2},
    /* 69 */ {.name = "TreeD", .AddDraw = Sprite_AddDraw, .Move = TreeMove, .Hit = TreeHit, .Predict = StaticPredict, .Relations = TreeRelations,
            .InitPhases = TreeInitPhases, .InitPhases2 = TreeInitPhases2, .Place = TreePlace, .Place2 = TreePlace2, .phaseBase = 0, .armourClass = 2},
    /* 70 */ {.name = "FlowerA", .AddDraw = Sprite_AddDraw, .Move = FlowerMove, .Hit = FlowerHit, .Predict = StaticPredict, .Relations = FlowerRelations,
            .InitPhases = FlowerInitPhases, .InitPhases2 = FlowerInitPhases2, .Place = FlowerPlace, .Place2 = FlowerPlace2, .phaseBase = 0, .armourClass = 2},
    /* 71 */ {.name = "FlowerB", .AddDraw = Sprite_AddDraw, .Move = FlowerMove, .Hit = FlowerHit, .Predict = StaticPredict, .Relations = FlowerRelations,
            .InitPhases = FlowerInitPhases, .InitPhases2 = FlowerInitPhases2, .Place = FlowerPlace, .Place2 = FlowerPlace2, .phaseBase = 0, .armourClass = 2},
    /* 72 */ {.name = "Volcano", .AddDraw = Sprite_AddDraw, .Move = VolcanoMove, .Hit = VolcanoHit, .Predict = StaticPredict, .Relations = VolcanoRelations,
            .InitPhases = VolcanoInitPhases, .InitPhases2 = VolcanoInitPhases2, .Place = VolcanoPlace, .Place2 = VolcanoPlace2, .phaseBase = 0, .armourClass = 1},
    /* 73 */ {.name = "Finish", .AddDraw = Sprite_AddDraw, .Move = FinishMove, .Hit = FinishHit, .Predict = StaticPredict, .Relations = FinishRelations,
            .InitPhases = FinishInitPhases, .InitPhases2 = FinishInitPhases2, .Place = FinishPlace, .Place2 = FinishPlace2, .phaseBase = 0, .armourClass = 0},
    /* 74 */ {.name = "Lightning", .AddDraw = Lightning_AddDraw, .Move = LightningMove, .Hit = LightningHit, .Predict = StaticPredict, .Relations = LightningRelations,
            .InitPhases = LightningInitPhases, .InitPhases2 = LightningInitPhases2, .Place = LightningPlace, .Place2 = LightningPlace2, .phaseBase = 0, .armourClass = 1},
    /* 75 */ {.name = "Droppings", .AddDraw = Droppings_AddDraw, .Move = DroppingsMove, .Hit = DroppingsHit, .Predict = StaticPredict, .Relations = DroppingsRelations,
            .InitPhases = DroppingsInitPhases, .InitPhases2 = DroppingsInitPhases2, .Place = DroppingsPlace, .Place2 = DroppingsPlace2, .phaseBase = 0, .armourClass = 1},
};

// Maximum energy and repair step per object type (RepairObjects, the Place handlers).
struct TypeEnergy {
    // The byte limits this to 0..255, and a larger constant in the braces below is a narrowing
    // error at compile time; the highest value in use is 200, for FactA. It matches the hero's
    // energy, which PainPlayer also stores in a byte after clamping to 0..255. Rows are filled by
    // position, not by field name, so swapping these two fields would still compile and turn {160,
    // 3} into a tank with energy 3 and step 160. Exit, Navigate, Volcano, Finish, Lightning and
    // Droppings hold 0 here.
    uint8_t maxEnergy;
    // Zero does not mean that the type has no energy: Player has 100 and the trees have 3, all
    // with step 0. A step need not divide the maximum evenly, so repeated steps can pass it. For
    // Bld_G, with 190 and 15, twelve steps from zero give 180 and the thirteenth gives 195; for
    // FactA, with 200 and 10, twenty steps land exactly on 200. With the present numbers, one step
    // added to a full object comes to at most 210, which still fits a byte.
    uint8_t repair;
};
// The row's position is the object type number, so this table must keep the same order as
// ObjTypes: row 18 is {160, 3} and ObjTypes[18] is TankA. The number and name after each row are
// only comments that the compiler does not check, so a row inserted or removed in the middle
// shifts the values of the types after it without an error. Energy is set apart from armourClass:
// Tur_B and Tur_C both have 110 here, though their classes are 0 and 1. The table is const and
// local to this source file; other modules get its values through the two functions below.
static const TypeEnergy kTypeEnergy[N_OBJ_TYPES] = {
    {100, 0}, // 0 Player
    {0, 0}, // 1 Exit
    {0, 0}, // 2 Navigate
    {55, 2}, // 3 BoatA
    {35, 2}, // 4 BoatB
    {75, 1}, // 5 Sub_A
    {80, 1}, // 6 Sub_B
    {90, 3}, // 7 Sub_C
    {35, 1}, // 8 AeroA
    {45, 1}, // 9 AeroB
    {30, 1}, // 10 AeroC
    {30, 3}, // 11 Ball
    {25, 2}, // 12 Mushroom
    {70, 1}, // 13 Bee
    {36, 1}, // 14 Karlson
    {55, 5}, // 15 Carrier
    {60, 2}, // 16 Car
    {17, 5}, // 17 Suicide
    {160, 3}, // 18 TankA
    {160, 3}, // 19 TankB
    {160, 3}, // 20 TankC
    {65, 2}, // 21 TankD
    {65, 2}, // 22 TankE
    {65, 2}, // 23 TankF
    {65, 2}, // 24 TankG
    {65, 2}, // 25 TankH
    {55, 3}, // 26 Walker
    {54, 3}, // 27 WalkerB
    {50, 3}, // 28 Frog
    {45, 3}, // 29 FrogB
    {30, 1}, // 30 Cluster
    {90, 3}, // 31 Pop_A
    {90, 3}, // 32 Pop_B
    {90, 3}, // 33 Pop_C
    {90, 3}, // 34 Pop_D
    {90, 3}, // 35 Pop_E
    {90, 3}, // 36 Pop_F
    {90, 3}, // 37 Pop_G
    {90, 3}, // 38 Pop_H
    {90, 3}, // 39 Pop_I
    {90, 3}, // 40 Pop_J
    {90, 3}, // 41 Pop_K
    {90, 3}, // 42 Pop_L
    {110, 2}, // 43 Tur_A
    {110, 2}, // 44 Tur_B
    {110, 2}, // 45 Tur_C
    {110, 2}, // 46 Tur_D
    {110, 2}, // 47 Tur_E
    {110, 2}, // 48 Tur_F
    {110, 2}, // 49 Tur_G
    {110, 2}, // 50 Tur_H
    {110, 2}, // 51 Tur_I
    {110, 2}, // 52 Tur_J
    {110, 2}, // 53 Tur_K
    {200, 10}, // 54 FactA
    {50, 1}, // 55 Fan_A
    {50, 1}, // 56 Fan_B
    {50, 1}, // 57 Fan_C
    {50, 1}, // 58 Bld_A
    {50, 1}, // 59 Bld_B
    {50, 1}, // 60 Bld_C
    {50, 1}, // 61 Bld_D
    {50, 4}, // 62 Bld_E
    {50, 2}, // 63 Bld_F
    {190, 15}, // 64 Bld_G
    {10, 5}, // 65 Lamp
    {3, 0}, // 66 TreeA
    {3, 0}, // 67 TreeB
    {3, 0}, // 68 TreeC
    {3, 0}, // 69 TreeD
    {2, 0}, // 70 FlowerA
    {2, 0}, // 71 FlowerB
    {0, 0}, // 72 Volcano
    {0, 0}, // 73 Finish
    {0, 0}, // 74 Lightning
    {0, 0}, // 75 Droppings
};
// Compares the number of elements, not the number of rows written. The declared bound N_OBJ_TYPES
// already fixes that number: surplus rows are a compile error, while rows left off the end are
// filled with {0, 0}, which reads as maximum energy 0 and no repair. When adding a type, check
// that the last numbered row is N_OBJ_TYPES - 1, now 75. Were the bound dropped from the
// declaration, the size would come from the rows themselves and this line would then count them.
static_assert(sizeof(kTypeEnergy) / sizeof(kTypeEnergy[0]) == N_OBJ_TYPES);

// The argument indexes the table directly, so the caller must pass an object type of 0..75;
// NO_OBJECT or another marker value has to be sorted out before the call. Soul object types are a
// separate numbering and must not be passed: 25 is BonAPlasmaGun among the souls, but here it
// selects TankH and gives 65. The byte is widened to int, so a caller can subtract from the result
// and go below zero without wrapping. A result of 0 is a regular value, for example for type 1,
// Exit, so test for it before dividing by the maximum.
int ObjTypeMaxEnergy(int type) { return kTypeEnergy[type].maxEnergy; }
// Takes the same index range as ObjTypeMaxEnergy, and both read the same row, so the two results
// for one type belong together: type 64 gives 190 and 15, type 65 gives 10 and 5. The step is an
// amount of energy, not a percentage or a time. It is 0 for Player, the trees and the flowers as
// well as for the types without energy, so a loop that adds the step until the maximum is reached
// would not end for Player, and a division by it needs a check first.
int ObjTypeRepairStep(int type) { return kTypeEnergy[type].repair; }

// Types 0..44; types 0..23 cannot be placed by a mission; types 24..44 are the bonuses.
SoulObjType SoulObjTypes[N_SOUL_TYPES] = {
    /* 0 */ {.name = "Action", .AddDraw = Sprite_AddDraw, .Move = ActionMove, .Hit = nullptr, .Relations = ActionRelations,
            .InitPhases = ActionInitPhases, .InitPhases2 = ActionInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 1 */ {.name = "Plasma", .AddDraw = Sprite_AddDraw, .Move = PlasmaMove, .Hit = PlasmaHit, .Relations = PlasmaRelations,
            .InitPhases = PlasmaInitPhases, .InitPhases2 = PlasmaInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 2 */ {.name = "Bullet", .AddDraw = Sprite_AddDraw, .Move = BulletMove, .Hit = BulletHit, .Relations = BulletRelations,
            .InitPhases = BulletInitPhases, .InitPhases2 = BulletInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 3 */ {.name = "Harpoon", .AddDraw = Sprite_AddDraw, .Move = HarpoonMove, .Hit = HarpoonHit, .Relations = HarpoonRelations,
            .InitPhases = HarpoonInitPhases, .InitPhases2 = HarpoonInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 4 */ {.name = "Spark", .AddDraw = Sprite_AddDraw, .Move = SparkMove, .Hit = SparkHit, .Relations = SparkRelations,
            .InitPhases = SparkInitPhases, .InitPhases2 = SparkInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 5 */ {.name = "Flame", .AddDraw = Sprite_AddDraw, .Move = FlameMove, .Hit = FlameHit, .Relations = FlameRelations,
            .InitPhases = FlameInitPhases, .InitPhases2 = FlameInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 6 */ {.name = "Shell", .AddDraw = Sprite_AddDraw, .Move = ShellMove, .Hit = ShellHit, .Relations = ShellRelations,
            .InitPhases = ShellInitPhases, .InitPhases2 = ShellInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 7 */ {.name = "Grenade", .AddDraw = Sprite_AddDraw, .Move = GrenadeMove, .Hit = GrenadeHit, .Relations = GrenadeRelations,
            .InitPhases = GrenadeInitPhases, .InitPhases2 = GrenadeInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 8 */ {.name = "Rocket", .AddDraw = Sprite_AddDraw, .Move = RocketMove, .Hit = RocketHit, .Relations = RocketRelations,
            .InitPhases = RocketInitPhases, .InitPhases2 = RocketInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 9 */ {.name = "Tornado", .AddDraw = Sprite_AddDraw, .Move = TornadoMove, .Hit = TornadoHit, .Relations = TornadoRelations,
            .InitPhases = TornadoInitPhases, .InitPhases2 = TornadoInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 10 */ {.name = "Napalm", .AddDraw = Sprite_AddDraw, .Move = NapalmMove, .Hit = NapalmHit, .Relations = NapalmRelations,
            .InitPhases = NapalmInitPhases, .InitPhases2 = NapalmInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 11 */ {.name = "Mine", .AddDraw = Sprite_AddDraw, .Move = MineMove, .Hit = MineHit, .Relations = MineRelations,
            .InitPhases = MineInitPhases, .InitPhases2 = MineInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 12 */ {.name = "Piece", .AddDraw = Sprite_AddDraw, .Move = PieceMove, .Hit = PieceHit, .Relations = PieceRelations,
            .InitPhases = PieceInitPhases, .InitPhases2 = PieceInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 13 */ {.name = "Explode", .AddDraw = Sprite_AddDraw, .Move = ExplodeMove, .Hit = nullptr, .Relations = ExplodeRelations,
            .InitPhases = ExplodeInitPhases, .InitPhases2 = ExplodeInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 14 */ {.name = "FxNapalm", .AddDraw = Sprite_AddDraw, .Move = FxNapalmMove, .Hit = nullptr, .Relations = FxNapalmRelations,
            .InitPhases = FxNapalmInitPhases, .InitPhases2 = FxNapalmInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 15 */ {.name = "FxFlame", .AddDraw = Sprite_AddDraw, .Move = FxFlameMove, .Hit = nullptr, .Relations = FxFlameRelations,
            .InitPhases = FxFlameInitPhases, .InitPhases2 = FxFlameInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 16 */ {.name = "Cracker", .AddDraw = Sprite_AddDraw, .Move = CrackerMove, .Hit = CrackerHit, .Relations = CrackerRelations,
            .InitPhases = CrackerInitPhases, .InitPhases2 = CrackerInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 17 */ {.name = "FxPlasma", .AddDraw = Sprite_AddDraw, .Move = FxPlasmaMove, .Hit = nullptr, .Relations = FxPlasmaRelations,
            .InitPhases = FxPlasmaInitPhases, .InitPhases2 = FxPlasmaInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 18 */ {.name = "SparkEx", .AddDraw = Sprite_AddDraw, .Move = SparkExMove, .Hit = SparkExHit, .Relations = SparkExRelations,
            .InitPhases = SparkExInitPhases, .InitPhases2 = SparkExInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 19 */ {.name = "SparkFa", .AddDraw = Sprite_AddDraw, .Move = SparkFaMove, .Hit = nullptr, .Relations = SparkFaRelations,
            .InitPhases = SparkFaInitPhases, .InitPhases2 = SparkFaInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 20 */ {.name = "FxPuff", .AddDraw = Sprite_AddDraw, .Move = FxPuffMove, .Hit = nullptr, .Relations = FxPuffRelations,
            .InitPhases = FxPuffInitPhases, .InitPhases2 = FxPuffInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 21 */ {.name = "FxSpark", .AddDraw = Sprite_AddDraw, .Move = FxSparkMove, .Hit = nullptr, .Relations = FxSparkRelations,
            .InitPhases = FxSparkInitPhases, .InitPhases2 = FxSparkInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 22 */ {.name = "FxBullet", .AddDraw = Sprite_AddDraw, .Move = FxBulletMove, .Hit = nullptr, .Relations = FxBulletRelations,
            .InitPhases = FxBulletInitPhases, .InitPhases2 = FxBulletInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 23 */ {.name = "FxShell", .AddDraw = Sprite_AddDraw, .Move = FxShellMove, .Hit = nullptr, .Relations = FxShellRelations,
            .InitPhases = FxShellInitPhases, .InitPhases2 = FxShellInitPhases2, .Place = WErrPlacPlace, .Place2 = WErrPlac2Place2, .phaseBase = 0},
    /* 24 */ {.name = "BonEnergy", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 25 */ {.name = "BonAPlasmaGun", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 26 */ {.name = "BonAMachineGun", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 27 */ {.name = "BonASparkGun", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 28 */ {.name = "BonAFlameThrower", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 29 */ {.name = "BonAMiniCannon", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 30 */ {.name = "BonAGrenadeLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 31 */ {.name = "BonARocketLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 32 */ {.name = "BonATornadoLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 33 */ {.name = "BonAMegaFlameThrower", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 34 */ {.name = "BonAMineLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 35 */ {.name = "BonGPlasmaGun", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 36 */ {.name = "BonGMachineGun", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 37 */ {.name = "BonGSparkGun", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 38 */ {.name = "BonGFlameThrower", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 39 */ {.name = "BonGMiniCannon", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 40 */ {.name = "BonGGrenadeLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 41 */ {.name = "BonGRocketLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 42 */ {.name = "BonGTornadoLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 43 */ {.name = "BonGMegaFlameThrower", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
    /* 44 */ {.name = "BonGMineLauncher", .AddDraw = Sprite_AddDraw, .Move = BonusMove, .Hit = BonusHit, .Relations = BonusRelations,
            .InitPhases = BonusInitPhases, .InitPhases2 = BonusInitPhases2, .Place = BonusPlace, .Place2 = BonusPlace2, .phaseBase = 0},
};

// ObjTypes is declared with N_OBJ_TYPES, so this pins that constant to 76, the types 0..75.
// Changing the constant stops the build here, a reminder that the type numbers are shared with
// mission files and the network, and that kTypeEnergy needs its own row for each type. A new type
// belongs at the end: put in at 18, it would turn TankA into 19, and a mission that names 18 would
// get the new type instead. As with the energy table, the element count does not show whether each
// row was written; a forgotten last row would have a null name and null handlers.
static_assert(sizeof(ObjTypes) / sizeof(ObjTypes[0]) == 76);
// Pins N_SOUL_TYPES to 45 in the same way, for soul types 0..44. The order matters inside the
// program too: NetCli_InitBag writes type 25 as a plain number, and the BonA rows 25..34 and BonG
// rows 35..44 list the guns in the same order, ten apart, so BonARocketLauncher is 31 and
// BonGRocketLauncher is 41. Unlike ObjTypes, some rows here have a null Hit: 0, 13 to 15, 17 and
// 19 to 23. Code that calls Hit through this table must test the pointer first. Rows 0..23 share
// the WErrPlac handlers for placement, while 24..44 use those of the bonuses.
static_assert(sizeof(SoulObjTypes) / sizeof(SoulObjTypes[0]) == 45);
