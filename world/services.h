// The world's one seam to the rest of the game: the routines of the shell and of the renderer that
// the simulation calls. The shell fills the table at start-up (Services_Start), before anything of
// the world runs; the world's test harness fills it with its fakes. The world includes no header
// of the shell beyond its foundation (shell/base) and none of the renderer.
#pragma once
#include <cstdint>

// A camera: position (16.16 world units), heading and pitch (1/4096 turn).
struct WorldCamera {
    int32_t x, y, z;
    int32_t heading;
    int32_t pitch;
};

// What the view window shows the player's automatic aim: its size, its spreads (2 x tan of the
// half angles, 16.16) and its rows of colour and depth bytes (the depth bytes hold the depth-step
// index of the land seen there, 255 for sky, after a land ray cast).
struct AimView {
    int32_t width, height;
    int32_t hSpread, vSpread;
    uint8_t* const* rows; // per view row, its first pixel
};

// One sprite to draw: the record's position and scale, the object type (-1 for a soul object),
// the picture word of its phase item, mirrored (1) and translucent (1).
struct SpriteDraw {
    int32_t x, y, z;
    int32_t scale;
    int32_t objType;
    uint32_t picture;
    int32_t mirror;
    int32_t translucent;
};

struct WorldServices {
    // Game session.
    // The game state in force (GS_ values, shell/base/gamestate.h): mission loading filters and
    // places objects by it. Filled by the shell's game-state loop.
    int (*gameState)();

    // Picture library: the object types register the sprite phases they need while a mission loads.
    // Filled by the shell's picture library access.
    // The phase number the next registered phase gets (an object type's first phase).
    int (*getFirstFreeObjectPhase)();
    // Registers a phase by its item name; 1 when registered.
    int (*addObjectPhaseByName)(const char* name);
    // Registers the phases pattern % n for n from from to to (either way); 1 when all were registered.
    int (*multAddObjectPhaseByName)(const char* pattern, int from, int to);
    // The library offset of a phase item, for reading its sizes.
    uint32_t (*getOffsetOfPhaseByName)(const char* name);
    // The phase item's bytes from offset 2 (its size fields), valid until the next call.
    const uint8_t* (*temporaryReadPhaseSizes)(uint32_t offset);
    // The loaded phase item of a phase number and its size in bytes (the draw lists read the views
    // and pictures from it); null when there is none.
    const uint8_t* (*objectPhaseItem)(int phase, uint32_t* size);

    // Sound client: the objects' sounds. Filled by the shell's sound client.
    // A sound preset by name; its handle (0 not loaded).
    int32_t (*loadSoundByName)(const char* name);
    // Plays a sound at a world position (16.16); the second value is not used.
    int32_t (*soundFX)(int32_t handle, int32_t unused, int32_t x, int32_t y, int32_t z);
    // Plays a sound without a position.
    int32_t (*soundFXmono)(int32_t handle);

    // Message log: the mission's news ("target destroyed"), shown even when the same text is
    // already on screen. printf-style. Filled by the shell's message log.
    void (*showMsgEvenSame)(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Renderer: the camera set-up the simulation asks for. Filled by the shell with the renderer's
    // routines.
    // Forgets the camera position and the registered pitch (the view is set up anew).
    void (*resetCam)();
    // The screen record's camera (the draw lists may be asked to measure depths from it).
    void (*screenCamera)(WorldCamera* out);
    // Draws one sprite of the draw lists; 1 drawn, 0 clipped.
    int (*drawSprite)(const SpriteDraw* sprite);
    // The player's automatic aim: the view window and its rows.
    void (*aimView)(AimView* out);
    // Moves the screen record's camera to the gun and casts the land's depth into the view rows for
    // a window of view columns (width, first column).
    void (*aimCast)(const WorldCamera* camera, int windowWidth, int firstColumn);

    // Game session switches, set by the game-state loop: the player's automatic aim (non-zero on)
    // and the shooters' target prediction (0: they aim at the target's present position).
    int (*autoTarget)();
    int (*targetPrediction)();
};

// The table in force; every slot null until the shell or a test fills it.
extern WorldServices WorldSvc;
