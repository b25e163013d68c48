// Firing windows: enemies that fire single shots wait through a pause, then open a short window in
// which they turn toward their target and fire once it is lined up; the shot ends the window.
#pragma once
#include "world/enemies/enemy.h"

#include <cstdint>

enum FireState : uint8_t { FIRE_PAUSE = 0, FIRE_WINDOW = 1 };

// Inside a window within this angle either side of the heading the target is lined up.
inline constexpr int WINDOW_LINED_UP = 256;

// One tick of the windows after movement: in a window the turn toward the target (turn a tick) or
// the shot (tryToShoot), then the countdown; nextPause and nextWindow give the timers of the pause
// and the window that follow.
template <class A, class Shoot, class NextPause, class NextWindow>
void Enemy_FireWindow(int self, A& a, int turn, Shoot tryToShoot, NextPause nextPause,
                      NextWindow nextWindow) {
    Object& o = ObjectsArray[self];
    if (a.fireState == FIRE_WINDOW) {
        if (a.alert == ALERT_NONE) {
            a.fireTimer = 0;
        } else {
            a.turnCount = 0;
            const int d = (ComputeAngle(self, o.target) - o.heading) & ANGLE_MASK;
            if (d > WINDOW_LINED_UP && d < 2048) {
                o.heading = (o.heading + turn) & ANGLE_MASK;
                a.wantedHeading = decltype(a.wantedHeading)((a.wantedHeading + turn) & ANGLE_MASK);
            } else if (d >= 2048 && d < ANGLE_STEPS - WINDOW_LINED_UP) {
                o.heading = (o.heading - turn) & ANGLE_MASK;
                a.wantedHeading = decltype(a.wantedHeading)((a.wantedHeading - turn) & ANGLE_MASK);
            } else if (a.alert == ALERT_SEEN) {
                tryToShoot();
                a.fireTimer = 0;
            }
        }
    }
    if (a.fireTimer-- > 0) {
        return;
    }
    if (a.fireState == FIRE_WINDOW) {
        a.fireState = FIRE_PAUSE;
        a.fireTimer = decltype(a.fireTimer)(nextPause());
    } else {
        a.fireState = FIRE_WINDOW;
        a.fireTimer = decltype(a.fireTimer)(nextWindow());
    }
}
