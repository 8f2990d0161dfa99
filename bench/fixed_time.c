/* Preloaded by hover_x11.sh: time() always answers the same, so the game,
   which seeds its deal from the clock, deals the same board every run. */
#include <time.h>

time_t time(time_t* t)
{
    if (t) *t = 7;
    return 7;
}
