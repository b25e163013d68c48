// Network bags and bonuses.
#include "world/netbonus.h"

// Placeholder until the network bags are written: an empty, hidden bag slot that never collides.
void NetCli_InitBag(SoulObject* s) {
    s->type = 25;
    s->phase = NO_PHASE;
    s->light = 0;
    s->flags |= SF_NOCOLLIDE;
    s->x = s->y = s->z = 0;
}
